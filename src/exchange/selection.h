#pragma once

#include "format.h"

namespace store {
class Table;
}

namespace exchange {

/// Every document of `table` (of kind `kind`) dated `from` to `to` whose payer account is
/// `account`, in number order (then date). The table is walked under its date index and left
/// on the row and index it had, its grids and controls none the wiser; it must not be in the
/// middle of an edit.
std::vector<Document> selectDocuments(store::Table& table, int kind, const QDate& from,
                                      const QDate& to, const QString& account);

/// The document of the table's current row.
Document currentDocument(const store::Table& table, int kind);

} // namespace exchange
