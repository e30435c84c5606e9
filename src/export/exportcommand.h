#pragma once

#include "spreadsheet.h"

#include <ui/appcontext.h>

class QWidget;

namespace exporting {

/// The command "Конвертация в Excel": copies the table of the current page into a new workbook.
///
/// Page mode 1, 7 or 8 writes the document table of that kind (headings in row 1, one sheet row
/// per table row, in the order of the active index); 2 the current payer, turned on its side;
/// 3 the recipients (rb1 checked) or the purpose examples (rb2 checked); any other mode leaves
/// the new workbook empty. A table sheet leaves its table on the last row.
///
/// When no spreadsheet starts, no workbook can be made or the result cannot be shown, the user
/// sees the error box "Excel не стартовал." with the reason as its detailed text, and nothing
/// else happens. Any other failure (a table
/// that cannot be read, a cell the sheet refuses) raises and reaches the handler's guard.
class ExportCommand
{
public:
    /// Writes xlsx files into the user's documents folder (the temporary folder when that cannot
    /// take the file) and opens each in the desktop's application through `ctx.launcher`.
    ExportCommand(ui::AppContext& ctx, QWidget* window);
    /// As above, with the spreadsheet that `start` makes.
    ExportCommand(ui::AppContext& ctx, QWidget* window, SpreadsheetStarter start);

    /// konExExecute: exports by `pageMode` and, on the directories page, by which of the radio
    /// buttons rb1 (recipients) and rb2 (purpose examples) is checked.
    void konExExecute(int pageMode, bool rb1Checked, bool rb2Checked);

private:
    bool run(int pageMode, bool rb1Checked, bool rb2Checked, QString& why);

    ui::AppContext& ctx_;
    [[maybe_unused]] QWidget* window_; // the window the command runs for
    SpreadsheetStarter start_;
};

} // namespace exporting
