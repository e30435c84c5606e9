#pragma once
// Realistic tables for the benchmarks: payment orders of a firm over ten years.

#include <QString>

namespace benchgen {

/// Makes (or finds, when an earlier run made it) a data directory with the six tables under
/// `cacheRoot`, `rows` payment orders in Plat.db. Returns the directory.
QString dataDir(const QString& cacheRoot, int rows);

/// Fills an empty Plat.db in `dir` with `rows` payment orders in one bulk load.
void fillPaymentOrders(const QString& dir, int rows);

/// A realistic recipient name, amount, purpose... of the generator, by a seed.
QString recipientName(unsigned seed);

} // namespace benchgen
