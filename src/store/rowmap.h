#pragma once
// A grid's row of each identity, for identities too far apart to index an array by.

#include <QtGlobal>
#include <cstddef>
#include <limits>
#include <vector>

namespace store::detail {

/// Identity -> row: open addressing with linear probing over a power-of-two table kept at most
/// half full. A removal moves the entries after it back into the gap, so that a search ends at
/// the first empty slot. Built for a million rows in a few milliseconds, where a node-based
/// hash takes a tenth of a second.
class RowMap
{
public:
    bool empty() const { return used_ == 0; }
    std::size_t size() const { return used_; }
    void clear()
    {
        keys_ = {};
        rows_ = {};
        used_ = 0;
    }
    void reserve(std::size_t n)
    {
        if (2 * n > keys_.size())
            rehash(capacityFor(n));
    }
    /// Sets the row of `id`, adding it when absent.
    void insert(qint64 id, int row)
    {
        if (2 * (used_ + 1) > keys_.size())
            rehash(capacityFor(used_ + 1));
        std::size_t i = home(id);
        for (; keys_[i] != kEmpty; i = next(i))
            if (keys_[i] == id) {
                rows_[i] = row;
                return;
            }
        keys_[i] = id;
        rows_[i] = row;
        ++used_;
    }
    /// The row of `id`, or `absent`.
    int value(qint64 id, int absent = -1) const
    {
        if (used_ == 0)
            return absent;
        for (std::size_t i = home(id); keys_[i] != kEmpty; i = next(i))
            if (keys_[i] == id)
                return rows_[i];
        return absent;
    }
    void remove(qint64 id)
    {
        if (used_ == 0)
            return;
        std::size_t gap = home(id);
        for (; keys_[gap] != id; gap = next(gap))
            if (keys_[gap] == kEmpty)
                return;
        // An entry after the gap moves into it unless its own slot lies between the two.
        for (std::size_t j = next(gap); keys_[j] != kEmpty; j = next(j)) {
            const std::size_t mask = keys_.size() - 1;
            if (((j - home(keys_[j])) & mask) >= ((j - gap) & mask)) {
                keys_[gap] = keys_[j];
                rows_[gap] = rows_[j];
                gap = j;
            }
        }
        keys_[gap] = kEmpty;
        --used_;
    }

private:
    static constexpr qint64 kEmpty = std::numeric_limits<qint64>::min();
    static std::size_t capacityFor(std::size_t n)
    {
        std::size_t c = 16;
        while (c < 2 * n)
            c *= 2;
        return c;
    }
    std::size_t next(std::size_t i) const { return (i + 1) & (keys_.size() - 1); }
    std::size_t home(qint64 id) const
    {
        // Fibonacci hashing: the identity's high product bits, as many as the table has.
        return std::size_t((quint64(id) * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    void rehash(std::size_t capacity)
    {
        std::vector<qint64> keys(capacity, kEmpty);
        std::vector<int> rows(capacity, -1);
        keys.swap(keys_);
        rows.swap(rows_);
        shift_ = 64;
        for (std::size_t c = capacity; c > 1; c /= 2)
            --shift_;
        used_ = 0;
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != kEmpty)
                insert(keys[i], rows[i]);
    }

    std::vector<qint64> keys_;
    std::vector<int> rows_;
    std::size_t used_ = 0;
    int shift_ = 64;
};

} // namespace store::detail
