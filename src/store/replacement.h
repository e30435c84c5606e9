#pragma once

#include "schema.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace store {

/// The whole content of one table written anew in a single transaction: the rows added are
/// all that the table holds once commit() returns, and nothing changes when it is dropped
/// before that (a refused row, an error of the caller, a crash). Other programs keep reading
/// the old rows meanwhile. For directories loaded from outside in bulk.
class Replacement
{
public:
    /// Every stored row's values (in the declaration's order), as the replacement found them.
    using Visitor = std::function<void(const std::vector<QVariant>&)>;

    /// Opens the table file of `id` in `dir` (checked as Table::open checks it), waits up to
    /// `waitMs` for another program that is writing it, hands each row it holds to `before`
    /// (when given) and clears it, all inside the transaction. Raises StoreError: missing or
    /// foreign file, still busy after the wait.
    Replacement(const QString& dir, TableId id, int waitMs, const Visitor& before = {});
    ~Replacement(); ///< rolls back unless committed
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    /// One row: a value for every field of the declaration in its order (QString, QDate,
    /// integer or null); an AutoInc field takes a null. Raises StoreError.
    void add(const std::vector<QVariant>& values);
    /// Makes the new content durable; raises StoreError and leaves the old content otherwise.
    void commit();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace store
