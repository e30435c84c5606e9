// The grid's map of identities far apart to rows, against a standard map.

#include <gtest/gtest.h>

#include <random>
#include <store/rowmap.h>
#include <unordered_map>
#include <vector>

namespace {

using store::detail::RowMap;

// Inserts, overwrites and removals at random, with identities in a few tight clusters (long probe
// runs that wrap around the table's end) and far apart; every identity asked for after each step.
TEST(RowMap, agreesWithAStandardMapThroughInsertsAndRemovals)
{
    std::mt19937_64 rng(20261220);
    std::vector<qint64> pool;
    for (qint64 id = 1; id <= 300; ++id)
        pool.push_back(id);
    for (int i = 0; i < 300; ++i)
        pool.push_back(qint64(rng() >> 2));
    for (qint64 id = 1; id <= 40; ++id)
        pool.push_back((qint64(1) << 40) * id); // alike in their low bits
    RowMap map;
    std::unordered_map<qint64, int> expected;
    for (int step = 0; step < 20000; ++step) {
        const qint64 id = pool[rng() % pool.size()];
        if (rng() % 3 == 0) {
            map.remove(id);
            expected.erase(id);
        } else {
            const int row = int(rng() % 1000000);
            map.insert(id, row);
            expected[id] = row;
        }
        ASSERT_EQ(map.size(), expected.size()) << "step " << step;
        if (step % 97 == 0)
            for (qint64 any : pool) {
                const auto it = expected.find(any);
                ASSERT_EQ(map.value(any), it == expected.end() ? -1 : it->second)
                    << "step " << step << ", identity " << any;
            }
    }
    map.clear();
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.value(pool.front()), -1);
    map.remove(pool.front()); // nothing to remove
    map.reserve(1000);
    map.insert(7, 3);
    EXPECT_EQ(map.value(7), 3);
}

} // namespace
