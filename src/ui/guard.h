#pragma once

#include "seams.h"

#include <functional>

namespace ui {

/// Runs one action, event or exit handler. An escaping store::SilentAbort is swallowed; any other
/// exception is shown in the standard error box (dialogs.error) with its text, and the program
/// goes on. Returns true when the handler ran to its end.
bool guard(Dialogs& dialogs, const std::function<void()>& handler);

} // namespace ui
