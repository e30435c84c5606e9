#pragma once

#include "schema.h"

#include <array>

namespace store {

/// What the three document kinds differ in at the data level. Kind numbers are those of
/// PageMode/DocKind: 1 payment order, 7 payment demand, 8 payment demand-order.
struct DocKindDef
{
    int kind;
    TableId table;
    const char* component;  ///< "TablPlat", "TableTreb", "TableTrebPor"
    const char* source;     ///< "TablPlat_", "DataSourceTreb", "SourceTrebPor"
    const char* prefix;     ///< index prefix: "pl_", "i_", "t_"
    const char* numberIndex; ///< "pl_n_pp", ...
    const char* dateIndex;   ///< "pl_data", ...
};

inline constexpr std::array<DocKindDef, 3> kDocKinds{{
    {1, TableId::Plat, "TablPlat", "TablPlat_", "pl_", "pl_n_pp", "pl_data"},
    {7, TableId::PlatTreb, "TableTreb", "DataSourceTreb", "i_", "i_n_pp", "i_data"},
    {8, TableId::PlatTrebPor, "TableTrebPor", "SourceTrebPor", "t_", "t_n_pp", "t_data"},
}};

/// The kind with number `kind` (1, 7, 8), or nullptr for any other value.
inline constexpr const DocKindDef* docKindDef(int kind)
{
    for (const auto& k : kDocKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

} // namespace store
