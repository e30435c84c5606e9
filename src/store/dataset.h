#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace store {

/// What a report or an export reads: rows walked in order, fields by name (without regard to
/// case). Implemented by Table and by Query.
class Dataset
{
public:
    virtual ~Dataset() = default;

    virtual void first() = 0; ///< a pending edit or insert of a table is ended first
    virtual void next() = 0;
    virtual bool eof() const = 0;     ///< past the last row (or no rows)
    virtual int recordCount() const = 0;
    virtual bool isEmpty() const = 0;

    /// Field of the current row. Null reads as "", 0 or the date 30.12.1899 (QDate(1899,12,30)).
    /// An unknown field name raises StoreError.
    virtual QString text(const QString& field) const = 0;
    virtual int integer(const QString& field) const = 0;
    virtual QDate date(const QString& field) const = 0;
    virtual bool isNull(const QString& field) const = 0;
    virtual bool hasField(const QString& field) const = 0;
};

} // namespace store
