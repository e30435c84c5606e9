/*
 * Holds rows in memory and walks them with a cursor made of a row index and an end flag. Rows come
 * from variant maps or from a single pass over another dataset, and both ways store a lower-case
 * field name with its text, date, number and null flag. The typed getters read the current row
 * through value().
 */
#include "memorydataset.h"

#include <store/errors.h>

namespace print {

MemoryDataset::MemoryDataset(const QList<QVariantMap>& rows)
{
    for (const auto& r : rows)
        addRow(r);
    first();
    // The constructor's own first() is not counted, so the counter starts at 0 for the user.
    firstCalls_ = 0;
}

void MemoryDataset::addRow(const QVariantMap& row)
{
    Row r;
    for (auto it = row.begin(); it != row.end(); ++it) {
        Value v;
        const QVariant& x = it.value();
        if (x.isValid() && !x.isNull()) {
            v.null = false;
            if (x.typeId() == QMetaType::QDate) {
                v.date = x.toDate();
                // The same format as in capture(), so dates read as text look alike from either
                // source.
                v.text = v.date.toString(QStringLiteral("dd.MM.yyyy"));
            } else {
                v.text = x.toString();
                v.integer = x.toInt();
            }
        }
        r.insert(it.key().toLower(), v);
    }
    rows_.push_back(std::move(r));
    // Only the first row places the cursor. Later ones leave it alone, even when the end has been
    // reached.
    if (rows_.size() == 1) {
        current_ = 0;
        eof_ = false;
    }
}

std::unique_ptr<MemoryDataset> MemoryDataset::capture(store::Dataset& source,
                                                      const QStringList& textFields,
                                                      const QStringList& dateFields)
{
    auto copy = std::make_unique<MemoryDataset>();
    for (source.first(); !source.eof(); source.next()) {
        Row r;
        // Only text and the null flag are copied, so integer() gives 0 for captured fields.
        for (const auto& f : textFields) {
            Value v;
            v.null = source.isNull(f);
            v.text = source.text(f);
            r.insert(f.toLower(), v);
        }
        for (const auto& f : dateFields) {
            Value v;
            v.null = source.isNull(f);
            if (!v.null) {
                v.date = source.date(f);
                v.text = v.date.toString(QStringLiteral("dd.MM.yyyy"));
            }
            r.insert(f.toLower(), v);
        }
        copy->rows_.push_back(std::move(r));
    }
    // Set directly instead of through first(), which leaves firstCalls_ at 0.
    copy->current_ = 0;
    copy->eof_ = copy->rows_.empty();
    return copy;
}

void MemoryDataset::first()
{
    ++firstCalls_;
    current_ = 0;
    eof_ = rows_.empty();
}

void MemoryDataset::next()
{
    if (eof_)
        return;
    // With two rows the index goes 0, 1, then stays at 1 while eof_ turns true, so the getters
    // still have a row.
    if (current_ + 1 < int(rows_.size()))
        ++current_;
    else
        eof_ = true;
}

bool MemoryDataset::eof() const
{
    return eof_;
}

const MemoryDataset::Value& MemoryDataset::value(const QString& field) const
{
    static const Value none;
    // With no rows any name reads as null; with rows an unknown name raises StoreError.
    if (rows_.empty())
        return none;
    const Row& row = rows_[size_t(current_)];
    const auto it = row.find(field.toLower());
    if (it == row.end())
        throw store::StoreError(QStringLiteral("Поле %1 не найдено.").arg(field));
    return *it;
}

QString MemoryDataset::text(const QString& field) const
{
    return value(field).text;
}

int MemoryDataset::integer(const QString& field) const
{
    return value(field).integer;
}

QDate MemoryDataset::date(const QString& field) const
{
    const Value& v = value(field);
    // Null is indistinguishable from this date here; isNull() tells them apart.
    return v.null || !v.date.isValid() ? QDate(1899, 12, 30) : v.date;
}

bool MemoryDataset::isNull(const QString& field) const
{
    return value(field).null;
}

bool MemoryDataset::hasField(const QString& field) const
{
    // Judged by the first row alone, and false when there are no rows.
    return !rows_.empty() && rows_.front().contains(field.toLower());
}

} // namespace print
