#pragma once

#include <QDialog>
#include <exchange/format.h>

class QComboBox;
class QDateEdit;

namespace exchangeui {

/// A payer's account offered for the upload, with the payer's name.
struct PayerAccount
{
    QString account;
    QString name;
};

/// "Выгрузка в банк": the period, the payer's account and the encoding.
class UploadDialog : public QDialog
{
    Q_OBJECT
public:
    /// Both dates start at `today`; `current` is the account chosen first (the first of
    /// `accounts` when it is none of them).
    UploadDialog(const std::vector<PayerAccount>& accounts, const QString& current,
                 const QDate& today, QWidget* parent = nullptr);

    QDate from() const;
    QDate to() const;
    QString account() const;
    exchange::Encoding encoding() const;

private:
    QDateEdit* from_;
    QDateEdit* to_;
    QComboBox* account_;
    QComboBox* encoding_;
};

} // namespace exchangeui
