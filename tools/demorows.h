#pragma once

#include <QString>

namespace demo {

/// Adds a few payers, recipients and purpose examples to the files in `dir`, and a small BIK
/// directory of their banks when Banks.db is there.
void addRows(const QString& dir);

} // namespace demo
