#pragma once

#include <ui/appcontext.h>

class QWidget;

namespace exchangeui {

/// The window commands "Выгрузить в банк..." and "Загрузить из файла..." of the payment-order
/// and payment-demand pages. Both refuse while the page's document is being edited; files are
/// asked for in the folder used last (the documents folder at first).
class ExchangeCommands
{
public:
    ExchangeCommands(ui::AppContext& ctx, QWidget* window);

    /// Whether the page of `pageMode` has the two commands.
    static bool carries(int pageMode);

    /// Asks for the period, the payer's account and the encoding, then the file; checks the
    /// documents, shows the faults (the user may write the others) and writes the file.
    void uploadExecute(int pageMode);
    /// Asks for a file, adds its documents of the page's kind and reports what it did.
    void loadExecute(int pageMode);

private:
    store::Table* pageTable(int pageMode) const;
    void remember(const QString& file);

    ui::AppContext& ctx_;
    QWidget* window_;
    QString folder_;
};

} // namespace exchangeui
