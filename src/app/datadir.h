#pragma once

#include <QString>

namespace app {

/// The directory of the six table files for a program file: the program's directory followed by
/// "Data". The directory keeps a root's separator ("C:\", "/"), and nothing is appended to a
/// directory that ends in a separator. Windows paths ("C:\Work\Pay\prog.exe",
/// "\\host\share\prog.exe") get "\Data", POSIX paths "/Data". Never fails: a path without a
/// directory gives "Data" after an empty directory, which the open then refuses.
QString dataDirFor(const QString& programPath);

} // namespace app
