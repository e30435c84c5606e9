/*
 * Runs a handler and turns what escapes it into an error box, or into silence for a silent abort.
 * addCauses() walks the nested exceptions for both text functions. With A nesting B nesting C,
 * causesOf() gives B and C, reasonOf() A, B and C, one a line.
 */
#include "guard.h"

#include <QStringList>

namespace ui {

namespace {

void addCauses(const std::exception& error, QStringList& lines)
{
    try {
        // Does nothing when no exception is nested, which ends the recursion.
        std::rethrow_if_nested(error);
    } catch (const std::exception& cause) {
        lines << QString::fromUtf8(cause.what());
        addCauses(cause, lines);
    } catch (...) {
    }
}

} // namespace

QString causesOf(const std::exception& error)
{
    QStringList lines;
    addCauses(error, lines);
    return lines.join(QLatin1Char('\n'));
}

QString reasonOf(const std::exception& error)
{
    QStringList lines{QString::fromUtf8(error.what())};
    addCauses(error, lines);
    return lines.join(QLatin1Char('\n'));
}

bool guard(Dialogs& dialogs, const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (const store::SilentAbort&) {
        // No box appears, but the caller still learns that the handler did not finish.
        return false;
    } catch (const std::exception& e) {
        // StoreError, the rules' conversion errors and everything else carry UTF-8 texts.
        const QString causes = causesOf(e);
        if (causes.isEmpty())
            dialogs.error(QString::fromUtf8(e.what()));
        else
            dialogs.error(QString::fromUtf8(e.what()), causes);
    } catch (...) {
        dialogs.error(QStringLiteral("Непредвиденная ошибка программы."));
    }
    return false;
}

} // namespace ui
