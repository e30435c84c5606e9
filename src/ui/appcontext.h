#pragma once

#include "seams.h"

#include <session/tables.h>

namespace ui {

/// What every page, dialog and command receives from the main window. Nothing else is global.
struct AppContext
{
    session::Globals* globals = nullptr;
    session::Tables tables;
    Dialogs* dialogs = nullptr;
    Clock* clock = nullptr;
    Launcher* launcher = nullptr;
    Picker* picker = nullptr;
    FileDialogs* files = nullptr;
};

} // namespace ui
