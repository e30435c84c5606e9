#pragma once

#include <QIcon>
#include <QString>

namespace app {

/// The picture of an action: the desktop theme's icon `themeName` when the theme has it, else
/// our own drawing `fallback` (see icons.cpp for the names).
QIcon actionIcon(const QString& themeName, const QString& fallback);

/// Our own drawing of a picture at `size` pixels.
QIcon drawnIcon(const QString& name);

/// The program's icon (window and desktop menu): a payment slip with the ruble sign.
QIcon programIcon();

/// Paints the program's icon into a square of `side` pixels.
QImage programIconImage(int side);

} // namespace app
