#pragma once

#include "dataset.h"
#include "schema.h"

#include <QObject>

#include <memory>

namespace store {

/// The one-table print query: one document row selected by its identity N, read through the
/// table's engine (its file under the data directory, or the server) with N bound as a
/// parameter. Closed between runs.
class Query : public QObject, public Dataset
{
    Q_OBJECT
public:
    explicit Query(QObject* parent = nullptr);
    ~Query() override;

    void setDirectory(const QString& dir);
    QString directory() const;
    /// Closes, then selects the row with identity `n` of the given document table (none when 0
    /// or not stored). The columns are those a payment order (25), a payment demand (29) or a
    /// demand-order (all fields) print. Raises StoreError when the file cannot be read.
    void open(TableId table, qint64 n);
    void close();
    bool isOpen() const;

    void first() override;
    void next() override;
    bool eof() const override;
    int recordCount() const override;
    bool isEmpty() const override;
    QString text(const QString& field) const override;
    int integer(const QString& field) const override;
    QDate date(const QString& field) const override;
    bool isNull(const QString& field) const override;
    bool hasField(const QString& field) const override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace store
