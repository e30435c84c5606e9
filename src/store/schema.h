#pragma once

#include <QString>

#include <vector>

namespace store {

enum class FieldType
{
    AutoInc, ///< row identity, assigned by the engine when the row is first stored; never written
    Integer, ///< 32-bit integer
    Text,    ///< single-line text, `size` characters at most (0: unlimited)
    Memo,    ///< multi-line text, unlimited
    Date     ///< date without time; may be empty (NULL)
};

struct FieldDef
{
    const char* name; ///< as the program writes it, e.g. "N_pp", "NameBank_pol"
    FieldType type;
    int size = 0; ///< characters, for Text
    int since = 0; ///< the layout version that brought the field; files of an older one lack it
};

/// The layout version of the table files this program makes and reads, kept in each file's
/// header (PRAGMA user_version). Files made before versions were kept read 0.
inline constexpr int kLayoutVersion = 1;

struct IndexDef
{
    const char* name;  ///< e.g. "pl_n_pp"
    const char* field; ///< the key field; equal keys stand in row-identity order
};

/// One table of the data directory: its file, its fields in order, its keys.
struct TableDef
{
    const char* file;        ///< file name inside the data directory, e.g. "Plat.db"
    const char* name;        ///< name of the table inside the file, e.g. "Plat"
    std::vector<FieldDef> fields;
    const char* primaryKey;  ///< field of the primary index ("N", "Kk", "Pr_naz")
    std::vector<IndexDef> indexes; ///< the named secondary indexes
    const char* initialIndex;      ///< index set when the table is opened; "" = primary
    /// The program starts without it; only what needs it is then unavailable.
    bool optional = false;
};

enum class TableId
{
    Plat,        ///< Plat.db, payment orders
    PlatTreb,    ///< Plat_treb.db, payment demands
    PlatTrebPor, ///< Plat_TrebPor.db, payment demand-orders
    Firma,       ///< Firma.db, payers
    Pol,         ///< Pol.db, recipients
    Nazn,        ///< Nazn.db, purpose examples
    Banks        ///< Banks.db, the BIK directory (optional)
};

/// The seven tables (the six of the documents and directories, then the optional BIK
/// directory), declared once; creation, opening and checking all read this.
const std::vector<TableDef>& allTables();
const TableDef& tableDef(TableId id);

/// Field of `def` whose name matches `name` without regard to case, or nullptr.
const FieldDef* findField(const TableDef& def, const QString& name);

/// Creates the seven empty table files in `dir` (which must exist). An existing file is never
/// touched: it raises StoreError, except that a folder holding every required table but not an
/// optional one gets only the optional ones. Used by the kvital-mkdata tool and by tests only; the program
/// itself never creates a table.
void createDataFiles(const QString& dir);

/// Brings every table file in `dir` to kLayoutVersion, each in one transaction: the fields of
/// later versions are added empty, rows and indexes stay as they are. A file already at the
/// version is not written; a missing file is left to the open to report. A file that cannot be
/// brought up (write-protected file or folder, full disk, held by another program) or that has
/// a newer version raises StoreError naming the file and the reason, and stays as it was.
void upgradeDataFiles(const QString& dir);

/// The layout version recorded in a table file. Raises StoreError.
int layoutVersion(const QString& path);

} // namespace store
