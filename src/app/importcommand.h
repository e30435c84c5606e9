#pragma once

#include <QString>
#include <functional>
#include <ui/appcontext.h>

class QWidget;

namespace session {
class TableSet;
}

namespace app {

/// "Импорт таблиц Paradox...": the user picks the folder of the old tables; the six tables are
/// closed, the rows brought across (after a question, added to tables that hold rows already),
/// the tables opened again, and the report shown.
class ImportCommand
{
public:
    ImportCommand(ui::AppContext& context, session::TableSet& tables, ui::FolderChooser& folders,
                  ui::ReportViewer& reports, QWidget* window);

    /// Returns true when the tables were closed and opened again, so that the page shown must be
    /// entered anew. Raises (after the report) when they cannot be opened again.
    bool execute(const std::function<void(const QString&)>& progress);

private:
    ui::AppContext& ctx_;
    session::TableSet& tables_;
    ui::FolderChooser& folders_;
    ui::ReportViewer& reports_;
    QWidget* window_;
};

} // namespace app
