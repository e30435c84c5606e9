/*
 * Failures caught by runReporting() pass through reportError() to one process-wide function, or to
 * a message box over the active window while that function is empty. Both setters replace the same
 * function, so the last call wins.
 */
#include "errorsink.h"

#include "realseams.h"

#include <QApplication>
#include <stdexcept>
#include <store/errors.h>

namespace ui {

namespace {

ErrorSink& currentSink()
{
    static ErrorSink sink;
    return sink;
}

} // namespace

void setErrorSink(ErrorSink sink)
{
    currentSink() = std::move(sink);
}

void setErrorDialogs(Dialogs* dialogs)
{
    if (!dialogs) {
        currentSink() = {};
        return;
    }
    // The lambda holds the bare pointer, so `dialogs` must stay alive until the sink is replaced.
    currentSink() = [dialogs](const std::exception& e) {
        dialogs->error(QString::fromUtf8(e.what()));
    };
}

void reportError(const std::exception& error)
{
    if (dynamic_cast<const store::SilentAbort*>(&error))
        return;
    if (currentSink()) {
        currentSink()(error);
        return;
    }
    MessageBoxDialogs(QApplication::activeWindow()).error(QString::fromUtf8(error.what()));
}

bool runReporting(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        reportError(e);
    } catch (...) {
        reportError(std::runtime_error("Непредвиденная ошибка программы."));
    }
    return false;
}

} // namespace ui
