#pragma once
// Field values in memory and their conversions. A value is a null QVariant, a qlonglong
// (Integer, AutoInc), a QString (Text, Memo) or a QDate (Date).

#include "schema.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>

struct sqlite3_stmt;

namespace store::detail {

/// What a null date reads as.
inline QDate nullDate()
{
    return QDate(1899, 12, 30);
}

QVariant readColumn(sqlite3_stmt* s, int column, FieldType type);
/// The same into `into`, reusing the storage of the text it holds when no one else shares it.
void readColumn(sqlite3_stmt* s, int column, FieldType type, QVariant& into);
void bindValue(sqlite3_stmt* s, int index, const QVariant& value, FieldType type);

QString asText(const QVariant& value, FieldType type);
int asInteger(const QVariant& value, FieldType type, const char* field); ///< raises StoreError
QDate asDate(const QVariant& value, FieldType type, const char* field);  ///< raises StoreError
QVariant asVariant(const QVariant& value, FieldType type);

/// Values to store, raising StoreError when the value does not suit the field.
QVariant fromText(const QString& text, FieldType type, const char* field);
QVariant fromInteger(int value, FieldType type, const char* field);
QVariant fromDate(const QDate& value, FieldType type, const char* field);
QVariant fromVariant(const QVariant& value, FieldType type, const char* field);

/// A 32-bit integer as a strict text: leading blanks, an optional sign, digits.
std::optional<int> parseInteger(const QString& text);
/// A date as "dd.MM.yyyy" (one-digit day and month too) or ISO "yyyy-MM-dd".
std::optional<QDate> parseDate(const QString& text);
/// An empty date box: nothing but blanks and dots.
bool isBlankDate(const QString& text);

QString notIntegerText(const QString& text);
QString notDateText(const QString& text);

} // namespace store::detail
