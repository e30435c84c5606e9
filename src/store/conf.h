#pragma once
// Where a data folder keeps its tables: the table files in it, or a database server named by
// the one line of its kvital.conf.

#include <QByteArray>
#include <QString>
#include <optional>

namespace store {

inline constexpr const char* kSettingsFile = "kvital.conf";

/// The connection string of the folder's kvital.conf; nothing when the folder has no such file
/// (its tables are the files in it). Raises StoreError (Russian text naming the file) when the
/// file cannot be read, holds no line or more than one, or the line does not parse or carries
/// a password.
std::optional<QByteArray> serverOf(const QString& dataDir);

/// Whether data folder `dataDir` holds table `file` (an optional one may be absent): on the
/// server its kvital.conf names, where every table is made with the others, or as that file.
/// Raises StoreError as serverOf() does.
bool holdsTable(const QString& dataDir, const char* file);

/// Checks one libpq connection string or URI as a settings file may hold it; `where` names the
/// source in messages. Returns it trimmed; raises StoreError.
QByteArray checkedConninfo(const QString& text, const QString& where);

} // namespace store
