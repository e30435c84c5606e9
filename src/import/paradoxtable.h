#pragma once

#include "memofile.h"

#include <QDate>
#include <QFile>
#include <QString>
#include <array>
#include <cstdio>
#include <QVariant>
#include <vector>

struct px_doc;

namespace import {

/// A field of a Paradox table as its header declares it.
struct ParadoxField
{
    QString name;
    int type = 0;   ///< pxlib's field type (pxfAlpha, pxfDate, ...)
    int length = 0; ///< bytes in the record
    int offset = 0; ///< bytes before it in the record
};

/// What kind of value a Paradox field type gives, for the layout check and the messages.
enum class ValueKind
{
    Text,    ///< alpha
    Memo,    ///< memo, formatted memo (text in the memo file)
    Integer, ///< short, long, autoincrement
    Number,  ///< number, money
    Date,
    Other ///< anything the program's tables have no use for (logical, graphic, time...)
};
ValueKind kindOf(int paradoxType);
/// "текст", "дата", ... for messages.
QString kindName(ValueKind kind);

/// One Paradox table file (.db) read record by record through pxlib, with its memo file. Texts
/// come out decoded from the table's code page: 866 when its header says so, else 1251.
class ParadoxTable
{
public:
    ParadoxTable();
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    /// Opens the table; false with the reason in Russian when it is not a Paradox table.
    bool open(const QString& path, QString* why);
    /// Opens the memo file beside it (needed when a memo text does not fit its record).
    bool openMemo(const QString& path, QString* why);

    const std::vector<ParadoxField>& fields() const { return fields_; }
    bool hasMemoFields() const;
    int codePage() const { return codePage_; }
    int recordCount() const;

    /// Reads record `recno` (0 = first) into `values`, one per field: an invalid QVariant for an
    /// empty value, a QString for texts (line breaks as "\n"), a qlonglong for integers, a double
    /// for numbers, a QDate for dates (invalid when out of the calendar's range). False, with the
    /// reason, when the record or one of its memo texts cannot be read.
    bool read(int recno, std::vector<QVariant>* values, QString* why);

private:
    const char* sequentialRecord(int recno);
    QVariant decode(const ParadoxField& f, const char* p, bool* ok);
    QString textOf(const char* p, qsizetype n);

    px_doc* doc_ = nullptr;
    QString lastError_;
    std::vector<ParadoxField> fields_;
    int recordSize_ = 0;
    int codePage_ = 0;
    std::array<QChar, 256> characters_{}; ///< the character of each byte in the code page
    std::FILE* stream_ = nullptr;
    MemoFile memo_;
    QByteArray record_;
    // Reading in order, a block at a time.
    QFile file_;
    QByteArray blockData_;
    int nextRecord_ = 0;
    int block_ = -1;
    int inBlock_ = 0;
    int blockRecords_ = 0;
};

} // namespace import
