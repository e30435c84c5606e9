#pragma once

#include <QHash>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <store/dataset.h>
#include <vector>

namespace print {

/// Rows kept in memory: the copy a preview window keeps of what it shows, and a small dataset for
/// checks. Fields are matched without regard to case; next() past the last row sets eof and
/// keeps the last row current, as a table does.
class MemoryDataset : public store::Dataset
{
public:
    MemoryDataset() = default;
    /// Rows of field → value: a QString, a QDate, an int, or an invalid QVariant for null.
    explicit MemoryDataset(const QList<QVariantMap>& rows);

    void addRow(const QVariantMap& row);

    /// Copies every row of `source` from its first to its last, reading `textFields` as text and
    /// `dateFields` as dates; `source` is left on its last row.
    static std::unique_ptr<MemoryDataset>
    capture(store::Dataset& source, const QStringList& textFields, const QStringList& dateFields);

    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override { return int(rows_.size()); }
    bool isEmpty() const override { return rows_.empty(); }
    QString text(const QString& field) const override;
    int integer(const QString& field) const override;
    QDate date(const QString& field) const override;
    bool isNull(const QString& field) const override;
    bool hasField(const QString& field) const override;

    int firstCalls() const { return firstCalls_; } ///< how often first() ran

private:
    struct Value
    {
        QString text;
        QDate date;
        int integer = 0;
        bool null = true;
    };
    using Row = QHash<QString, Value>; // lower-case field name

    const Value& value(const QString& field) const;

    std::vector<Row> rows_;
    int current_ = 0;
    bool eof_ = true;
    int firstCalls_ = 0;
};

} // namespace print
