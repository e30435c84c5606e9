#include "guard.h"

#include <exception>
#include <store/errors.h>

namespace ui {

bool guard(Dialogs& dialogs, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const store::SilentAbort&) {
        return false;
    } catch (const std::exception& e) {
        // StoreError, the rules' conversion errors and everything else carry UTF-8 texts.
        dialogs.error(QString::fromUtf8(e.what()));
    } catch (...) {
        dialogs.error(QStringLiteral("Непредвиденная ошибка программы."));
    }
    return false;
}

} // namespace ui
