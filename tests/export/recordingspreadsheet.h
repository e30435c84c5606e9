#pragma once
// A spreadsheet that records every call in order and keeps the sheet those calls would make.

#include <QApplication>
#include <QDate>
#include <QStringList>
#include <QVariant>
#include <export/spreadsheet.h>
#include <map>
#include <utility>

namespace testsupport {

class RecordingSpreadsheet : public exporting::Spreadsheet
{
public:
    struct Cell
    {
        QVariant value; ///< QString, int or QDate; invalid when no value was written
        QString format; ///< number format given through the selection
    };

    // --- what the calls did ---------------------------------------------------------------
    QStringList calls;                         ///< "select 2,1", "format @", "int 2,1 5", ...
    std::map<std::pair<int, int>, Cell> cells; ///< (row, column) → cell
    std::pair<int, int> selection{1, 1};       ///< as in a new workbook: A1
    bool visible = false;
    bool released = false;
    QList<bool> busyAtCall; ///< whether the wait cursor showed, per call

    // --- how it fails ---------------------------------------------------------------------
    bool failWorkbook = false; ///< newWorkbook raises SpreadsheetUnavailable
    bool failRelease = false;  ///< release raises SpreadsheetUnavailable
    int failAtCall = -1;       ///< the call with this index (0-based) raises std::runtime_error

    const Cell* cell(int row, int column) const
    {
        auto it = cells.find({row, column});
        return it == cells.end() ? nullptr : &it->second;
    }
    QVariant value(int row, int column) const
    {
        const Cell* c = cell(row, column);
        return c ? c->value : QVariant();
    }
    QString format(int row, int column) const
    {
        const Cell* c = cell(row, column);
        return c ? c->format : QString();
    }

    void setVisible(bool v) override
    {
        record(QStringLiteral("visible %1").arg(v));
        visible = v;
    }
    void newWorkbook() override
    {
        record(QStringLiteral("workbook"));
        if (failWorkbook)
            throw exporting::SpreadsheetUnavailable("no workbook");
    }
    void selectCell(int r, int c) override
    {
        record(QStringLiteral("select %1,%2").arg(r).arg(c));
        selection = {r, c};
    }
    void setSelectionNumberFormat(const QString& f) override
    {
        record(QStringLiteral("format ") + f);
        cells[selection].format = f;
    }
    void setText(int r, int c, const QString& t) override
    {
        record(QStringLiteral("text %1,%2 %3").arg(r).arg(c).arg(t));
        cells[{r, c}].value = t;
    }
    void setInteger(int r, int c, int v) override
    {
        record(QStringLiteral("int %1,%2 %3").arg(r).arg(c).arg(v));
        cells[{r, c}].value = v;
    }
    void setDate(int r, int c, const QDate& d) override
    {
        record(QStringLiteral("date %1,%2 %3").arg(r).arg(c).arg(d.toString(Qt::ISODate)));
        cells[{r, c}].value = d;
    }
    void release() override
    {
        record(QStringLiteral("release"));
        if (failRelease)
            throw exporting::SpreadsheetUnavailable("not shown");
        released = true;
    }

private:
    void record(const QString& call)
    {
        const QCursor* cursor = QApplication::overrideCursor();
        busyAtCall << (cursor && cursor->shape() == Qt::WaitCursor);
        if (calls.size() == failAtCall) {
            calls << call + QStringLiteral(" !failed");
            throw std::runtime_error("Вызов не прошел");
        }
        calls << call;
    }
};

} // namespace testsupport
