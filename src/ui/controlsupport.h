#pragma once
// Helpers the data-aware controls share (not part of the library's interface).

#include <QColor>
#include <store/datasource.h>

class QFocusEvent;
class QKeyEvent;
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
/// True when the key is the shortcut of an enabled action of the widget's window.
bool isWindowShortcut(const QWidget* widget, const QKeyEvent* event);
void applyGrey(QWidget* widget, bool grey);

} // namespace ui::detail
