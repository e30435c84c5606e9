#pragma once

#include <QDialog>
#include <exchange/checks.h>

namespace exchangeui {

/// "Документы с ошибками": a table of the faults (number, date, field, what is wrong); the user
/// writes the documents without faults (accept) or cancels. With none left, only cancel.
class FaultsDialog : public QDialog
{
    Q_OBJECT
public:
    FaultsDialog(const std::vector<exchange::Fault>& faults, int documents, int faulty,
                 QWidget* parent = nullptr);
};

} // namespace exchangeui
