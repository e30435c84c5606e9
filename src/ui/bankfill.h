#pragma once
// The bank details that a BIK brings from the BIK directory (Banks.db), for every page where a
// BIK is typed.

#include "seams.h"

#include <QDate>
#include <QString>
#include <optional>

namespace store {
class Table;
}

namespace ui {

/// What the directory holds for one BIK.
struct BankDetails
{
    QString bik;
    QString name;    ///< as a document's bank field holds it: "name, г. City"
    QString account; ///< the correspondent (for a treasury the single treasury) account; may be ""
    bool deleted = false;
    QDate deletedSince;       ///< may be invalid
    QString restrictions;     ///< codes separated by blanks; "" none
    QDate restrictedSince;    ///< may be invalid
};

/// The entry of `bik` in the open directory table `banks`; none when the table is missing or
/// closed, or the BIK is not there. One indexed read.
std::optional<BankDetails> findBank(store::Table* banks, const QString& bik);

/// The fields of a row that a BIK fills: its BIK, the bank's name, the correspondent account.
struct BankFields
{
    const char* bik;
    const char* name;
    const char* account;
};

/// Runs when the BIK control of `row` is left. Only while the row is edited or inserted, for a
/// BIK of nine characters that the directory knows: a deleted participant is warned of (since
/// when) and fills nothing; a restricted one is warned of and fills. Filling writes the bank's
/// name and correspondent account into the row, after a question when those fields held other
/// non-empty texts ("No" leaves them). Raises what the table raises.
void fillFromBik(store::Table* banks, Dialogs& dialogs, store::Table& row, const BankFields& fields);

} // namespace ui
