/*
 * Two parallel switches turn a document kind into a table or its data source; a new kind needs a
 * case in both, or one lookup yields nullptr.
 */
#include "tables.h"

namespace session {

store::Table* Tables::document(int kind) const
{
    switch (kind) {
    case 1:
        return TablPlat;
    case 7:
        return TableTreb;
    case 8:
        return TableTrebPor;
    default:
        return nullptr;
    }
}

store::DataSource* Tables::documentSource(int kind) const
{
    switch (kind) {
    case 1:
        return TablPlat_;
    case 7:
        return DataSourceTreb;
    case 8:
        return SourceTrebPor;
    default:
        return nullptr;
    }
}

} // namespace session
