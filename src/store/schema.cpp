/*
 * Holds the declaration of each table as plain data and derives from it both the SQL that creates
 * the table and the check that a stored one still fits. makeTables() builds the list, and
 * allTables() and tableDef() hand out references into it. createDataFiles() runs the derived
 * statements into one SQLite file per table, while checkStoredSchema() compares an open database
 * with the same definition. Both go through createIndexSql(), so a change there or in the list
 * alters what new files contain and also what existing files must contain to be accepted.
 */
#include "schema.h"

#include "collation.h"
#include "ddl.h"
#include "errors.h"
#include "replacement.h"
#include "sqlite.h"
#include "table.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

namespace store {

namespace {

using FT = FieldType;

// The 25 fields every document table starts with.
std::vector<FieldDef> documentFields()
{
    // Replacement::add() takes values by position in the declared order, so a field put in the
    // middle shifts the place of those after it.
    return {
        {"N", FT::AutoInc},
        {"N_pp", FT::Integer},
        {"Data", FT::Date},
        {"Vid", FT::Text, 20},
        {"S_p", FT::Memo},
        {"INN_pl", FT::Text, 25},
        {"Name_pl", FT::Text, 150},
        {"S", FT::Text, 20},
        {"Sch_pl", FT::Text, 20},
        {"NameBank_pl", FT::Text, 150},
        {"BIK_pl", FT::Text, 12},
        {"SchBank_pl", FT::Text, 20},
        {"BIK_pol", FT::Text, 12},
        {"SchBank_pol", FT::Text, 20},
        {"NameBank_pol", FT::Text, 150},
        {"INN_pol", FT::Text, 25},
        {"Name_pol", FT::Text, 150},
        {"Sch_pol", FT::Text, 20},
        {"Vid_op", FT::Text, 10},
        {"Naz_pl", FT::Text, 10},
        {"Kod", FT::Text, 30},
        {"Sp_pl", FT::Date},
        {"Ocher", FT::Text, 10},
        {"Naz", FT::Memo},
        {"Rez", FT::Text, 30},
    };
}

// The КПП of both sides, in every document table.
void addKpp(std::vector<FieldDef>& fields)
{
    fields.push_back({"KPP_pl", FT::Text, 9, 1});
    fields.push_back({"KPP_pol", FT::Text, 9, 1});
}

// Pairs names with fields by position: for Plat, names[3] is "pl_s" and goes with S. The reference
// to an array of five makes a list of another length fail to compile.
std::vector<IndexDef> documentIndexes(const char* const (&names)[5])
{
    return {{names[0], "N_pp"},
            {names[1], "Data"},
            {names[2], "Name_pol"},
            {names[3], "S"},
            {names[4], "Sch_pol"}};
}

std::vector<TableDef> makeTables()
{
    // The order of the push_back calls must follow the values of TableId, because tableDef() uses
    // the id as an index into this list.
    std::vector<TableDef> t;

    static const char* const plat[5] = {"pl_n_pp", "pl_data", "pl_name_pol", "pl_s", "pl_sch_pol"};
    auto platFields = documentFields();
    addKpp(platFields);
    // The budget fields 101 and 104-110 of a tax payment.
    platFields.push_back({"Status", FT::Text, 2, 1});
    platFields.push_back({"KBK", FT::Text, 20, 1});
    platFields.push_back({"OKTMO", FT::Text, 11, 1});
    platFields.push_back({"Osn", FT::Text, 2, 1});
    platFields.push_back({"Period", FT::Text, 10, 1});
    platFields.push_back({"NumDoc", FT::Text, 15, 1});
    platFields.push_back({"DateDoc", FT::Text, 10, 1});
    platFields.push_back({"TypePl", FT::Text, 2, 1});
    t.push_back({"Plat.db", "Plat", platFields, "N", documentIndexes(plat), "pl_data"});

    static const char* const treb[5] = {"i_n_pp", "i_data", "i_name_pol", "i_s", "i_sch_pol"};
    auto trebFields = documentFields();
    trebFields.push_back({"Uslovie", FT::Memo});
    trebFields.push_back({"Srok", FT::Text, 20});
    trebFields.push_back({"Data_doc", FT::Date});
    trebFields.push_back({"Data_kar", FT::Date});
    // Added after the table's own four fields, so KPP_pl has index 29 here, against 25 in Plat.
    addKpp(trebFields);
    t.push_back({"Plat_treb.db", "Plat_treb", trebFields, "N", documentIndexes(treb), "i_data"});

    static const char* const por[5] = {"t_n_pp", "t_data", "t_name_pol", "t_s", "t_sch_pol"};
    auto porFields = documentFields();
    porFields.push_back({"Srok", FT::Text, 20});
    porFields.push_back({"Data_kar", FT::Date});
    porFields.push_back({"S_op", FT::Text, 20});
    porFields.push_back({"S_opp", FT::Memo});
    addKpp(porFields);
    t.push_back(
        {"Plat_TrebPor.db", "Plat_TrebPor", porFields, "N", documentIndexes(por), "t_data"});

    t.push_back({"Firma.db",
                 "Firma",
                 {{"Kk", FT::AutoInc},
                  {"Name_pl", FT::Text, 150},
                  {"INN_pl", FT::Text, 25},
                  {"Sch_pl", FT::Text, 20},
                  {"NameBank_pl", FT::Text, 150},
                  {"BIK_pl", FT::Text, 12},
                  {"SchBank_pl", FT::Text, 20},
                  {"KPP_pl", FT::Text, 9, 1}},
                 "Kk",
                 {{"name_firma", "Name_pl"}},
                 "name_firma"});

    t.push_back({"Pol.db",
                 "Pol",
                 {{"N", FT::AutoInc},
                  {"Name_pol", FT::Text, 150},
                  {"Prim", FT::Text, 150},
                  {"Sch_pol", FT::Text, 20},
                  {"INN_pol", FT::Text, 25},
                  {"BIK_pol", FT::Text, 12},
                  {"NameBank_pol", FT::Text, 150},
                  {"SchBank_pol", FT::Text, 20},
                  {"KPP_pol", FT::Text, 9, 1}},
                 "N",
                 {{"pol_name", "Name_pol"}},
                 "pol_name"});

    // With no AutoInc field, this table's identity is SQLite's rowid, and its text key gets a
    // unique index of its own, Nazn_Pr_naz.
    t.push_back({"Nazn.db", "Nazn", {{"Pr_naz", FT::Text, 250}}, "Pr_naz", {}, ""});

    // One row a BIK, as the Bank of Russia's directory lists it. Ks is the account a payment
    // document names: the active correspondent account, for a treasury its single treasury
    // account. Rstr holds the restriction codes separated by blanks, Rstr_date the earliest of
    // their dates; Date_out is when a deleted participant left; Ed_date the directory's date.
    t.push_back({"Banks.db",
                 "Banks",
                 {{"BIK", FT::Text, 9},
                  {"NameP", FT::Text, 160},
                  {"Tnp", FT::Text, 10},
                  {"Nnp", FT::Text, 40},
                  {"Ks", FT::Text, 20},
                  {"PtType", FT::Text, 2},
                  {"Status", FT::Text, 4},
                  {"Date_in", FT::Date},
                  {"Date_out", FT::Date},
                  {"Rstr", FT::Text, 100},
                  {"Rstr_date", FT::Date},
                  {"Ed_date", FT::Date}},
                 "BIK",
                 {},
                 "",
                 true});
    return t;
}

// Text of size 25 becomes VARCHAR(25), text of size 0 becomes TEXT. SQLite does not enforce the
// length, so the size is no limit on what the file can hold. AUTOINCREMENT keeps the identity of a
// deleted row from being given to a new one.
QByteArray columnType(const FieldDef& f)
{
    switch (f.type) {
    case FT::AutoInc:
        return "INTEGER PRIMARY KEY AUTOINCREMENT";
    case FT::Integer:
        return "INTEGER";
    case FT::Text:
        return f.size > 0 ? "VARCHAR(" + QByteArray::number(f.size) + ")" : "TEXT";
    case FT::Memo:
    case FT::Date:
        break;
    }
    return "TEXT";
}

} // namespace

// Built on the first call and kept until the program ends, so callers may hold pointers into it,
// as Query does with its definition.
const std::vector<TableDef>& allTables()
{
    static const std::vector<TableDef> tables = makeTables();
    return tables;
}

// An id outside the list raises std::out_of_range from at(), not StoreError.
const TableDef& tableDef(TableId id)
{
    return allTables().at(std::size_t(id));
}

const FieldDef* findField(const TableDef& def, const QString& name)
{
    for (const auto& f : def.fields)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

namespace detail {

// The fallback is SQLite's built-in row number, which an AutoInc column is another name for.
QByteArray identityColumn(const TableDef& def)
{
    for (const auto& f : def.fields)
        if (f.type == FT::AutoInc)
            return f.name;
    return "rowid";
}

// Decides which columns carry the key collation. In Plat, Name_pol is one (text and indexed);
// Name_pl is not indexed and Data is not text. The comparison is case-sensitive, unlike
// findField(), so a key must be spelled in the definition exactly as its field.
bool isTextKey(const TableDef& def, const FieldDef& field)
{
    if (field.type != FT::Text && field.type != FT::Memo)
        return false;
    if (qstrcmp(def.primaryKey, field.name) == 0)
        return true;
    for (const auto& ix : def.indexes)
        if (qstrcmp(ix.field, field.name) == 0)
            return true;
    return false;
}

// Empty for an AutoInc key, since SQLite already stores the table in that order and keeps it
// unique. For the BIK key of Banks the name is Banks_BIK.
QByteArray primaryIndexName(const TableDef& def)
{
    const FieldDef* pk = findField(def, QLatin1String(def.primaryKey));
    if (!pk || pk->type == FT::AutoInc)
        return {};
    return QByteArray(def.name) + "_" + pk->name;
}

// A primary key that is not AutoInc gets no constraint here; the unique index from
// createIndexSql() is what refuses duplicates.
QByteArray createTableSql(const TableDef& def)
{
    QByteArray sql = "CREATE TABLE " + quoted(def.name) + " (";
    bool firstColumn = true;
    for (const auto& f : def.fields) {
        if (!firstColumn)
            sql += ", ";
        firstColumn = false;
        sql += quoted(f.name) + " " + columnType(f);
        if (isTextKey(def, f))
            sql += QByteArray(" COLLATE ") + kCollation;
    }
    sql += ")";
    return sql;
}

// Not usable for an AutoInc field, as SQLite cannot add a primary key column to an existing table.
// Without a default, rows already stored read null in the new column.
QByteArray addColumnSql(const TableDef& def, const FieldDef& field)
{
    return "ALTER TABLE " + quoted(def.name) + " ADD COLUMN " + quoted(field.name) + " " +
           columnType(field);
}

std::vector<IndexSql> createIndexSql(const TableDef& def)
{
    std::vector<IndexSql> out;
    const QByteArray id = identityColumn(def);
    auto keyColumn = [&](const char* field) {
        QByteArray c = quoted(field);
        if (const FieldDef* f = findField(def, QLatin1String(field)); f && isTextKey(def, *f))
            c += QByteArray(" COLLATE ") + kCollation;
        return c;
    };
    // SQLite counts nulls as distinct in a unique index, so this refuses equal keys but not
    // several null ones.
    if (QByteArray pk = primaryIndexName(def); !pk.isEmpty())
        out.push_back({pk, "CREATE UNIQUE INDEX " + quoted(pk) + " ON " + quoted(def.name) + " (" +
                               keyColumn(def.primaryKey) + ")"});
    for (const auto& ix : def.indexes) {
        // The identity as the second column keeps equal keys in the order rows were stored.
        QByteArray tail = id == "rowid" ? QByteArray() : ", " + quoted(id.constData());
        // For Firma this indexes Name_pl, then Kk. A rowid gets no tail because SQLite does not
        // accept it as an index column and ends each index entry with it anyway.
        out.push_back({ix.name, "CREATE INDEX " + quoted(ix.name) + " ON " + quoted(def.name) +
                                    " (" + keyColumn(ix.field) + tail + ")"});
    }
    return out;
}

// Raises StoreError at the first mismatch, going from the table to its columns, then the index
// names, then what each index is built on. Further columns and differing column types are
// accepted.
void checkStoredSchema(sqlite3* db, StmtCache& cache, const TableDef& def)
{
    const QString file = QString::fromLatin1(def.file);
    const QString tableName = QString::fromLatin1(def.name);
    {
        StmtUse s(cache.get("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1"));
        sqlite3_bind_text(s, 1, def.name, -1, SQLITE_STATIC);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            throw StoreError(
                QStringLiteral("Файл %1 не содержит таблицы %2.").arg(file, tableName));
        if (rc != SQLITE_ROW)
            raise(db, rc, file);
    }
    {
        StmtUse s(cache.get("SELECT name, pk FROM pragma_table_info(?1)"));
        sqlite3_bind_text(s, 1, def.name, -1, SQLITE_STATIC);
        // Maps the lower-cased column name to its place in the primary key, 0 when outside it.
        // Lower case is used because SQLite column names ignore case.
        QHash<QString, int> columns;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            columns.insert(
                QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))
                    .toLower(),
                sqlite3_column_int(s, 1));
        if (rc != SQLITE_DONE)
            raise(db, rc, file);
        for (const auto& f : def.fields) {
            auto it = columns.constFind(QString::fromLatin1(f.name).toLower());
            if (it == columns.constEnd())
                throw StoreError(
                    QStringLiteral("В таблице %1 нет поля %2.").arg(file, QLatin1String(f.name)));
            if (f.type == FieldType::AutoInc && it.value() != 1)
                throw StoreError(QStringLiteral("Поле %2 таблицы %1 не является её ключом.")
                                     .arg(file, QLatin1String(f.name)));
        }
    }
    // Proves only that an index of each expected name exists on this table; the loop below looks
    // at its key. The names are bound without a copy, which holds because the loop keeps the
    // returned vector alive.
    for (const auto& ixs : createIndexSql(def)) {
        StmtUse s(cache.get("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 "
                            "AND tbl_name = ?2 COLLATE NOCASE"));
        sqlite3_bind_text(s, 1, ixs.name.constData(), int(ixs.name.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 2, def.name, -1, SQLITE_STATIC);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE)
            throw StoreError(QStringLiteral("В таблице %1 нет индекса %2.")
                                 .arg(file, QString::fromLatin1(ixs.name)));
        if (rc != SQLITE_ROW)
            raise(db, rc, file);
    }
    // The key column of each index, and its collation for text.
    std::vector<std::pair<QByteArray, const char*>> keyed; // index name, key field
    if (QByteArray pk = primaryIndexName(def); !pk.isEmpty())
        keyed.emplace_back(pk, def.primaryKey);
    for (const auto& ixd : def.indexes)
        keyed.emplace_back(QByteArray(ixd.name), ixd.field);
    for (const auto& [name, field] : keyed) {
        const FieldDef* key = findField(def, QLatin1String(field));
        if (!key || key->type == FieldType::AutoInc)
            continue;
        const FieldDef& f = *key;
        // The xinfo form is used because it also reports the collation. Row 0 is the leading
        // column, so the identity tail is not compared.
        StmtUse s(cache.get("SELECT name, coll FROM pragma_index_xinfo(?1) WHERE seqno = 0"));
        sqlite3_bind_text(s, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        int rc = sqlite3_step(s);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            raise(db, rc, file);
        // The order of the tests matters: columns may be read only when a row came back. An index
        // on an expression has a null name and so fails the comparison. For a key that is not
        // text, such as pl_data, the collation is ignored.
        const bool right =
            rc == SQLITE_ROW &&
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)))
                    .compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0 &&
            (!isTextKey(def, f) ||
             qstricmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)), kCollation) == 0);
        if (!right)
            throw StoreError(QStringLiteral("Индекс %2 таблицы %1 построен не по полю %3.")
                                 .arg(file, QString::fromLatin1(name), QLatin1String(f.name)));
    }
}

} // namespace detail

void createDataFiles(const QString& dir)
{
    QFileInfo di(dir);
    if (!di.isDir())
        throw StoreError(QStringLiteral("Папка %1 не найдена.").arg(QDir::toNativeSeparators(dir)));
    // A folder made before the optional tables existed gets just those.
    bool onlyOptional = true;
    // Stays true only when every required file exists. An empty folder makes it false and gets all
    // tables; a folder with some required files also makes it false, and the next loop then
    // refuses it at the first file found.
    for (const auto& def : allTables())
        if (!def.optional && !QFileInfo::exists(QDir(dir).filePath(QString::fromLatin1(def.file))))
            onlyOptional = false;
    // A separate pass before any file is created, so a folder that is refused here is left as it
    // was.
    for (const auto& def : allTables()) {
        if (onlyOptional && !def.optional)
            continue;
        const QString path = QDir(dir).filePath(QString::fromLatin1(def.file));
        if (QFileInfo::exists(path))
            throw StoreError(
                QStringLiteral("Файл %1 уже существует.").arg(QDir::toNativeSeparators(path)));
    }
    for (const auto& def : allTables()) {
        if (onlyOptional && !def.optional)
            continue;
        const QString file = QString::fromLatin1(def.file);
        const QString path = QDir(dir).filePath(file);
        sqlite3* db = nullptr;
        const QByteArray native = QFile::encodeName(QDir::toNativeSeparators(path));
        int rc = sqlite3_open_v2(native.constData(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            // SQLite usually returns a handle even when opening fails: the message is taken from
            // it first, and then it still has to be closed.
            QString text = detail::errorText(db, rc, file);
            sqlite3_close(db);
            throw StoreError(text);
        }
        try {
            // Must come before the index statements, which name the collation and fail on a
            // connection that does not know it.
            if (!detail::registerCollation(db))
                detail::raise(db, sqlite3_errcode(db), file);
            // Table, indexes and layout version are committed together, so the file does not show
            // a version without the tables it stands for. The transaction covers this one file,
            // not the folder.
            detail::exec(db, "BEGIN", file);
            detail::exec(db, detail::createTableSql(def).constData(), file);
            for (const auto& ix : detail::createIndexSql(def))
                detail::exec(db, ix.sql.constData(), file);
            const QByteArray version = "PRAGMA user_version = " + QByteArray::number(kLayoutVersion);
            detail::exec(db, version.constData(), file);
            detail::exec(db, "COMMIT", file);
        } catch (...) {
            // Closing the connection rolls back a transaction still open, so no separate ROLLBACK
            // is needed.
            sqlite3_close(db);
            throw;
        }
        sqlite3_close(db);
    }
}

} // namespace store
