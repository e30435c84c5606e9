#pragma once

#include "seams.h"

#include <exception>
#include <functional>

namespace ui {

/// Where the data-aware controls report a failure that happens inside their own event handlers
/// (a typed text the field refuses, such as a date that is not one). Qt cannot carry an exception
/// out of an event handler, so the controls hand it here instead. The main window routes it to
/// its Dialogs; a test routes it to its scripted double.
using ErrorSink = std::function<void(const std::exception&)>;

/// Replaces the sink; an empty function restores the default (a QMessageBox error box).
void setErrorSink(ErrorSink sink);

/// Shorthand: report through `dialogs->error(text)`; nullptr restores the default.
void setErrorDialogs(Dialogs* dialogs);

/// Hands `error` to the current sink (store::SilentAbort is ignored).
void reportError(const std::exception& error);

/// Runs `handler`; an escaping exception goes to the sink. Returns true when it ran to its end.
bool runReporting(const std::function<void()>& handler);

} // namespace ui
