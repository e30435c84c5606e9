/*
 * Describes as data which fields each Paradox table has and which table of the store takes them.
 * The three document tables share one base list, to which each adds its own names.
 */
#include "layout.h"

#include <QByteArray>

namespace import {

namespace {

// Keeps only the pointers, which stay valid because the names passed here are string literals.
std::vector<const char*> documentFields(std::initializer_list<const char*> more)
{
    std::vector<const char*> f = {
        "N",       "N_pp",        "Data",         "Vid",     "S_p",     "INN_pl",   "Name_pl",
        "S",       "Sch_pl",      "NameBank_pl",  "BIK_pl",  "SchBank_pl", "BIK_pol",
        "SchBank_pol", "NameBank_pol", "INN_pol", "Name_pol", "Sch_pol", "Vid_op",  "Naz_pl",
        "Kod",     "Sp_pl",       "Ocher",        "Naz",     "Rez"};
    f.insert(f.end(), more);
    return f;
}

} // namespace

const std::vector<ParadoxLayout>& paradoxLayouts()
{
    using store::TableId;
    static const std::vector<ParadoxLayout> layouts = {
        {TableId::Plat, documentFields({})},
        {TableId::PlatTreb, documentFields({"Uslovie", "Srok", "Data_doc", "Data_kar"})},
        {TableId::PlatTrebPor, documentFields({"Srok", "Data_kar", "S_op", "S_opp"})},
        {TableId::Firma,
         {"Kk", "Name_pl", "INN_pl", "Sch_pl", "NameBank_pl", "BIK_pl", "SchBank_pl"}},
        {TableId::Pol,
         {"N", "Name_pol", "Prim", "Sch_pol", "INN_pol", "BIK_pol", "NameBank_pol",
          "SchBank_pol"}},
        {TableId::Nazn, {"Pr_naz"}},
    };
    // Built on the first call; later calls return the same list.
    return layouts;
}

// Compares the whole name without regard to case: "s_OP" matches, "S_p" does not.
bool isAmountField(const char* name)
{
    return qstricmp(name, "S") == 0 || qstricmp(name, "S_op") == 0;
}

} // namespace import
