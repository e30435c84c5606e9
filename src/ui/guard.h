#pragma once

#include "seams.h"

#include <exception>
#include <functional>
#include <store/errors.h>

namespace ui {

/// Runs one action, event or exit handler. An escaping store::SilentAbort is swallowed; any other
/// exception is shown in the standard error box (dialogs.error) with its text, and the causes it
/// carries (std::throw_with_nested) as the box's detailed text; the program goes on. Returns true
/// when the handler ran to its end.
bool guard(Dialogs& dialogs, const std::function<void()>& handler);

/// The causes an exception carries (std::throw_with_nested), outermost first, one a line; empty
/// when it carries none.
QString causesOf(const std::exception& error);

/// An exception's own text, then its causes, one a line: the reason behind a fixed message.
QString reasonOf(const std::exception& error);

/// Runs one engine step that may fail for many reasons under one fixed message (a row not saved,
/// not inserted). A failure shows `message` in the error box with the reason as the box's
/// detailed text and returns false (a store failure told as it stands shows its own text
/// alone); a silent abort goes on to the caller's guard.
template <class Step> bool reportedAs(Dialogs& dialogs, const QString& message, Step&& step)
{
    try {
        step();
        return true;
    } catch (const store::SilentAbort&) {
        throw;
    } catch (const store::StoreError& e) {
        if (e.toldAsItStands())
            dialogs.error(e.message()); // says itself what the user must know
        else
            dialogs.error(message, reasonOf(e));
        return false;
    } catch (const std::exception& e) {
        dialogs.error(message, reasonOf(e));
        return false;
    }
}

} // namespace ui
