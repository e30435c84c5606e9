#pragma once
// Helpers of the directory tests: typing as a user would, finding rows of a list.

#include <QAbstractItemView>
#include <QTest>
#include <QWidget>
#include <initializer_list>
#include <store/table.h>
#include <utility>

namespace dirstest {

/// Types `text` into `w` one key at a time; '\b' stands for Backspace. Works for Cyrillic too.
inline void type(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\b'))
            QTest::keyClick(w, Qt::Key_Backspace);
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

/// Selects the whole text of the edit and types `text` over it.
inline void retype(QWidget* w, const QString& text)
{
    QTest::keyClick(w, Qt::Key_End);
    QTest::keyClick(w, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClick(w, Qt::Key_Delete);
    type(w, text);
}

/// Stores one row with the given field texts directly through the table.
inline void addRow(store::Table& table,
                   std::initializer_list<std::pair<const char*, QString>> fields)
{
    table.insert();
    for (const auto& [field, value] : fields)
        table.setText(QString::fromUtf8(field), value);
    table.post();
}

/// The row of a list whose cell in `column` reads `text`; -1 when none.
inline int rowOf(const QAbstractItemView* view, int column, const QString& text)
{
    const auto* model = view->model();
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->data(model->index(r, column)).toString() == text)
            return r;
    return -1;
}

/// Clicks (or double-clicks) the cell of a list as the mouse would.
inline void clickCell(QAbstractItemView* view, int row, int column, bool twice = false)
{
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    if (twice) // the second press of a double click comes as the double-click event
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace dirstest
