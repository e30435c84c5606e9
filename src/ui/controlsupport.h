#pragma once
// Helpers the data-aware controls share (not part of the library's interface).

#include <QColor>
#include <QString>
#include <store/datasource.h>

class QEvent;
class QFocusEvent;
class QWidget;

namespace ui::detail {

/// The background of grey controls (system button face).
inline const QColor kGreyBackground{212, 208, 200};

bool sameField(const QString& a, const QString& b);
bool isEditing(const store::DataSource* source);
bool hasRow(const store::Table* table);
/// The field of the current row as text; "" when the table is closed or has no row.
QString fieldText(const store::DataSource* source, const QString& field);
/// True when a focus loss is not a leave (pop-up, other window).
bool ignoresFocusOut(const QFocusEvent* event);
/// For a control's event(): true when `event` asks whether the control takes a key that is the
/// shortcut of an enabled action of its window. The event is then ignored (the action wins) and
/// counts as handled; otherwise the control's base class gets it.
bool yieldsToWindow(const QWidget* widget, QEvent* event);
/// Runs `deliver` (the base class's handling of a key, wheel or input method event) with `inside`
/// set, and tells whether it changed `text()`.
template <class Text, class Deliver>
bool changesText(bool& inside, const Text& text, const Deliver& deliver)
{
    const QString before = text();
    inside = true;
    deliver();
    inside = false;
    return text() != before;
}
void applyGrey(QWidget* widget, bool grey);

} // namespace ui::detail
