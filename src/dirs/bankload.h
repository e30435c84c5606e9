#pragma once

#include <QString>
#include <ui/appcontext.h>

class QWidget;

namespace dirs {

/// "Загрузить справочник БИК...": the user picks the Bank of Russia's file (the zip as
/// published or the XML inside it); it is read on a thread of its own behind a progress bar,
/// replaces the content of Banks.db in one transaction, and the report (the directory's date,
/// the entries taken, deleted and restricted) is shown. A refused file leaves the old
/// directory and is reported in the error box.
class BankLoad
{
public:
    BankLoad(ui::AppContext& context, QWidget* window);

    /// Asks for the file (through the context's file dialogs), then loads it. Raises what
    /// load() raises.
    void execute();
    /// Loads `path` and reports. Raises banks::ImportError or store::StoreError.
    void load(const QString& path);

    /// Whether the data directory has a BIK directory to load into.
    bool available() const;

private:
    ui::AppContext& ctx_;
    QWidget* window_;
};

} // namespace dirs
