#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace exporting {

/// No spreadsheet could be started, no workbook made, or the finished workbook could not be
/// shown to the user. The export answers it with its own fixed message; what() tells the reason.
class SpreadsheetUnavailable : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// A running spreadsheet application with one active sheet, driven cell by cell. The operations
/// are those the export needs and no more: show the application, make a new workbook, select a
/// cell, give the selection a number format, and put a value (text, 32-bit integer or date) into
/// a cell. Rows and columns count from 1. Each cell operation addresses its cell afresh.
class Spreadsheet
{
public:
    virtual ~Spreadsheet() = default;

    /// Shows (or hides) the application window with its workbook.
    virtual void setVisible(bool visible) = 0;
    /// A new empty workbook becomes the active one; its active sheet receives all later cells.
    /// Raises SpreadsheetUnavailable when no workbook can be made.
    virtual void newWorkbook() = 0;
    /// The cell (row, column) becomes the selection.
    virtual void selectCell(int row, int column) = 0;
    /// The selected cells get the number format `format` ("@" is the text format).
    virtual void setSelectionNumberFormat(const QString& format) = 0;
    /// The cell holds the text; an empty text leaves the cell without a value.
    virtual void setText(int row, int column, const QString& text) = 0;
    /// The cell holds the number.
    virtual void setInteger(int row, int column, int value) = 0;
    /// The cell holds the date as a date, not as text.
    virtual void setDate(int row, int column, const QDate& date) = 0;
    /// Lets go of the application: the workbook stays with the user, unsaved by the program.
    /// Raises SpreadsheetUnavailable when the workbook cannot be handed over.
    virtual void release() = 0;
};

/// Starts a new spreadsheet application; never attaches to one that runs already. Returns
/// nullptr or raises when none can be started.
using SpreadsheetStarter = std::function<std::unique_ptr<Spreadsheet>()>;

} // namespace exporting
