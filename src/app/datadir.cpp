#include "datadir.h"

namespace app {

QString dataDirFor(const QString& programPath)
{
    // A path with a backslash or a drive letter is a Windows path; any other a POSIX one.
    const bool windows = programPath.contains(QLatin1Char('\\')) ||
                         (programPath.size() >= 2 && programPath.at(1) == QLatin1Char(':'));
    const auto isSeparator = [windows](QChar c) {
        return c == QLatin1Char('/') || (windows && c == QLatin1Char('\\'));
    };

    // Cut off the file name and the separator before it.
    qsizetype cut = programPath.size();
    while (cut > 0 && !isSeparator(programPath.at(cut - 1)) &&
           !(windows && programPath.at(cut - 1) == QLatin1Char(':')))
        --cut;
    QString dir = programPath.left(cut);
    // A root keeps its separator: "C:\", "\", "/"; any other directory loses it.
    const bool isRoot =
        dir.size() == 1 || (windows && dir.size() == 3 && dir.at(1) == QLatin1Char(':'));
    if (!dir.isEmpty() && isSeparator(dir.back()) && !isRoot)
        dir.chop(1);

    if (!dir.endsWith(QLatin1Char('\\')) && !dir.endsWith(QLatin1Char('/')))
        dir += windows ? QStringLiteral("\\Data") : QStringLiteral("/Data");
    return dir;
}

} // namespace app
