#pragma once

#include "format.h"

namespace store {
class Table;
}

namespace exchange {

/// Every document of `table` (of kind `kind`) dated `from` to `to` whose payer account is
/// `account`, in number order (then date). The store reads them out of the period of the date
/// index; the table's row and index stay, its grids and controls none the wiser. It must not be
/// in the middle of an edit.
std::vector<Document> selectDocuments(store::Table& table, int kind, const QDate& from,
                                      const QDate& to, const QString& account);

/// The document of the table's current row.
Document currentDocument(const store::Table& table, int kind);

} // namespace exchange
