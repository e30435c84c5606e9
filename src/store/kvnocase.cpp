// The key order as a loadable SQLite extension, so that the standard sqlite3 tool can check,
// query and change the table files:  sqlite3 -cmd '.load <folder>/kvnocase' Plat.db

#include "collation.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

namespace {

int collate(void*, int na, const void* a, int nb, const void* b)
{
    return store::detail::compareKeys(static_cast<const char*>(a), std::size_t(na),
                                      static_cast<const char*>(b), std::size_t(nb));
}

} // namespace

extern "C" int sqlite3_kvnocase_init(sqlite3* db, char**, const sqlite3_api_routines* api)
{
    SQLITE_EXTENSION_INIT2(api);
    return sqlite3_create_collation_v2(db, store::detail::kCollation, SQLITE_UTF8, nullptr,
                                       collate, nullptr);
}
