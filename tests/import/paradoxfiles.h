#pragma once
// Paradox tables for the import tests, written with pxlib's own writer: any fields, rows by
// field name, the code page in the header, the memo file beside the table.

#include <QDate>
#include <QString>
#include <QVariant>
#include <map>
#include <memory>
#include <store/schema.h>
#include <vector>

namespace paradoxfiles {

struct Field
{
    QString name;
    int type;   ///< pxlib's field type
    int length; ///< bytes in the record
};

/// By field name: QString, qlonglong, double, QDate (or, for a date field, a qlonglong of days
/// as stored); an absent field is empty.
using Row = std::map<QString, QVariant>;

struct Table
{
    std::vector<Field> fields;
    std::vector<Row> rows;
    int codePage = 1251; ///< written into the header; 0 says nothing
};

/// The fields of our table `id` as the Paradox files had them: alpha fields of our sizes, memo
/// fields with 10 bytes of text in the record, long integers, dates, autoincrement keys.
std::vector<Field> layoutOf(store::TableId id);

/// Writes `table` to `dir`/`file` (and the .MB beside it when a field is a memo).
void write(const QString& dir, const QString& file, const Table& table);

/// The same, row by row, for tables too large to hold as Rows: the files are complete after
/// close(). `expectedRows` and `expectedMemoBytes` size the buffers the files are built in.
class Writer
{
public:
    Writer(const QString& dir, const QString& file, const std::vector<Field>& fields, int codePage,
           int expectedRows, qint64 expectedMemoBytes);
    ~Writer();
    void add(const Row& row);
    void close();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace paradoxfiles
