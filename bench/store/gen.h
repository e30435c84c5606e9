#pragma once
// Realistic tables for the benchmarks: payment orders of a firm over ten years.

#include <QString>
#include <functional>

namespace store {
struct TableDef;
}

namespace benchgen {

/// Makes (or finds, when an earlier run made it) a data directory with the six tables under
/// `cacheRoot`, `rows` payment orders in Plat.db. Returns the directory.
QString dataDir(const QString& cacheRoot, int rows);

/// Fills an empty Plat.db in `dir` with `rows` payment orders in one bulk load.
void fillPaymentOrders(const QString& dir, int rows);

/// The same into the file of `def` (a declaration of Plat, of this or an older layout).
void fillPaymentOrders(const QString& dir, int rows, const store::TableDef& def);

/// Makes (or finds) a data directory holding only Plat.db of the first layout (the fields of
/// later versions left out, user_version 0) with `rows` payment orders.
QString olderDataDir(const QString& cacheRoot, int rows);

/// The folder of the cached benchmark data: bench-data beside the running executable.
QString cacheRoot();

/// Makes the cached data of `what` in `dir` by `make`, in a child process so that the
/// generator's memory and caches stay out of the figures, unless an earlier run completed them.
/// False when the child failed.
bool madeInChild(const QString& dir, const char* what, const std::function<void()>& make);

/// A realistic recipient name, amount, purpose... of the generator, by a seed.
QString recipientName(unsigned seed);

} // namespace benchgen
