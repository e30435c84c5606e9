#pragma once

#include "spreadsheet.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace ui {
class Launcher;
}

namespace exporting {

/// A spreadsheet that builds an .xlsx file and, on release, opens it in the desktop's application
/// for such files.
///
/// newWorkbook creates a new private file (mode 0600) under a unique name "Квиталь-XXXXXX.xlsx"
/// in the first of `directories` where it can be made; an existing file is never overwritten.
/// When none takes it, SpreadsheetUnavailable says for each folder why. The cells keep their
/// values and kinds (text, number, date with a date format), the number format "@" and the final selection; a
/// column holding dates is wide enough to show them. A date before 1900 or after 9999, which the
/// file format cannot hold as a date, is written as the text "dd.MM.yyyy"; a text longer than
/// the 32767 characters a cell holds raises at once. The file is complete on release and then
/// opened through the launcher, when the spreadsheet was made visible; if no application opens
/// it, the file is removed and SpreadsheetUnavailable carries the launcher's reason. Until the
/// release has written its last bytes no reader takes the file for a workbook, so a process
/// killed meanwhile leaves no file that looks whole.
///
/// Rows stream to the file once the sheet has moved 16 rows past them, so memory stays flat
/// however long the table; a cell more than 16 rows above the latest one written raises. Worker
/// threads of the spreadsheet's own turn the streamed rows into the file's XML and compress them
/// meanwhile. A write the disk refuses (no room, say) stops that work and raises
/// SpreadsheetUnavailable at release, with the file removed; nothing raises on those threads.
class XlsxSpreadsheet : public Spreadsheet
{
public:
    XlsxSpreadsheet(QStringList directories, ui::Launcher& launcher);
    XlsxSpreadsheet(const QString& directory, ui::Launcher& launcher);
    ~XlsxSpreadsheet() override;

    /// The user's documents folder, then the temporary folder.
    static QStringList defaultDirectories();

    /// The workbook's file, once newWorkbook has made it.
    QString filePath() const;

    void setVisible(bool visible) override;
    void newWorkbook() override;
    void selectCell(int row, int column) override;
    void setSelectionNumberFormat(const QString& format) override;
    void setText(int row, int column, const QString& text) override;
    void setInteger(int row, int column, int value) override;
    void setDate(int row, int column, const QDate& date) override;
    void release() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace exporting
