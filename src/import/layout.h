#pragma once

#include <store/schema.h>
#include <vector>

namespace import {

/// A table as it was kept in Paradox files: the file, our table it goes into, and its fields.
/// Every field has a namesake in our table; our table may have more fields, which stay empty.
struct ParadoxLayout
{
    store::TableId table;
    std::vector<const char*> fields;
};

/// The six tables, in the order they are read.
const std::vector<ParadoxLayout>& paradoxLayouts();

/// Amounts kept as typed: a decimal comma there becomes our point.
bool isAmountField(const char* name);

} // namespace import
