#pragma once

#include "format.h"

namespace store {
class Table;
}

namespace exchange {

/// What an import did.
struct ImportReport
{
    struct Item
    {
        int line; ///< of the document's section
        int number;
        QDate date;
        QString what; ///< why it was skipped, or under which number it was added
    };
    int read = 0; ///< documents in the file, of every kind
    int added = 0;
    std::vector<Item> skipped;
    std::vector<Item> renumbered; ///< added under a new number
    qint64 lastAdded = 0;         ///< row identity of the last one added; 0 when none

    /// The report in Russian, one line per skipped or renumbered document.
    QString text() const;
};

/// Adds the documents of the table's kind in an exchange file to `table` (open, in browse
/// state), in one transaction: all or, when anything fails, none. A document already stored
/// (same number, date, amount and payer account) or given twice in the file is skipped; one
/// whose number is taken that year gets the year's highest number plus one. The amount in words
/// is computed. Raises ExchangeError for a malformed file (nothing added), StoreError when the
/// table refuses. The table's handlers do not run; its signals are sent once at the end, with
/// the last row added current.
ImportReport importFile(store::Table& table, int kind, const QByteArray& bytes);

} // namespace exchange
