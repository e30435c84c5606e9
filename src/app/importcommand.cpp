/*
 * Runs the Paradox import as one command on the open tables. It stops early while a record is
 * being edited or when no folder is chosen; only after that are the tables closed. The import may
 * run twice, the second time in append mode with the user's consent. Then the tables are reopened
 * and the report is shown, in that order.
 */
#include "importcommand.h"

#include <QApplication>
#include <QCursor>
#include <exception>
#include <import/importer.h>
#include <store/table.h>
#include <session/tableset.h>

namespace app {

namespace {

const QString kTitle = QStringLiteral("Импорт таблиц Paradox");

// A null table pointer counts as not being edited.
bool editing(const session::Tables& t)
{
    for (const store::Table* table :
         {t.TablPlat, t.TableTreb, t.TableTrebPor, t.Firma, t.Pol, t.Nazn}) {
        if (table && (table->state() == store::State::Edit ||
                      table->state() == store::State::Insert))
            return true;
    }
    return false;
}

/// The wait cursor for as long as the import runs.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    // Being a destructor, this also brings the cursor back when the import throws.
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

ImportCommand::ImportCommand(ui::AppContext& context, session::TableSet& tables,
                             ui::FolderChooser& folders, ui::ReportViewer& reports,
                             QWidget* window)
    : ctx_(context), tables_(tables), folders_(folders), reports_(reports), window_(window)
{
}

bool ImportCommand::execute(const std::function<void(const QString&)>& progress)
{
    if (editing(ctx_.tables)) {
        ctx_.dialogs->warning(
            QStringLiteral("Сначала сохраните или отмените запись, которую вы редактируете."));
        return false;
    }
    const QString folder = folders_.chooseFolder(
        QStringLiteral("Папка с таблицами Paradox (Plat.db, Firma.db...)"), window_);
    if (folder.isEmpty())
        return false;

    import::ImportOptions options;
    options.progress = progress;
    const QString dataDir = ctx_.globals->dataDir;
    // The import holds each table alone while it writes: the window lets them go meanwhile.
    tables_.closeAll();
    import::ImportResult result;
    {
        // The inner block ends the wait cursor before the question below is shown.
        WaitCursor wait;
        result = import::importParadox(folder, dataDir, options);
    }
    // Asked only when the first run found tables that already hold rows; on a refusal that run's
    // result is what gets reported.
    if (!result.occupied.isEmpty() &&
        ctx_.dialogs->question(
            (result.occupied.size() == 1 ? QStringLiteral("Таблица %1 уже содержит записи.")
                                         : QStringLiteral("Таблицы %1 уже содержат записи."))
                .arg(result.occupied.join(QStringLiteral(", "))) +
            QStringLiteral("\nДобавить к ним записи из таблиц Paradox? Номера N, которые уже "
                           "заняты, будут заменены новыми."))) {
        options.append = true;
        WaitCursor wait;
        // The second result replaces the first, so the report covers this run alone.
        result = import::importParadox(folder, dataDir, options);
    }
    // A failure to reopen is held back so that the user still sees the report, and is raised again
    // afterwards.
    std::exception_ptr reopenFailure;
    try {
        tables_.openAll();
    } catch (...) {
        reopenFailure = std::current_exception();
    }
    if (progress)
        progress(QString());
    reports_.showReport(kTitle, import::reportText(result), window_);
    if (reopenFailure)
        std::rethrow_exception(reopenFailure);
    return true;
}

} // namespace app
