#pragma once
// Rows for the export tests: a new row of a table from field values, posted.

#include <QDate>
#include <QVariantMap>
#include <store/table.h>

namespace testsupport {

/// Inserts a row with `values` (int → integer field, QDate → date field, anything else text)
/// and posts it.
inline void addRow(store::Table& t, const QVariantMap& values)
{
    t.insert();
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (it->typeId() == QMetaType::Int)
            t.setInteger(it.key(), it->toInt());
        else if (it->typeId() == QMetaType::QDate)
            t.setDate(it.key(), it->toDate());
        else
            t.setText(it.key(), it->toString());
    }
    t.post();
}

} // namespace testsupport
