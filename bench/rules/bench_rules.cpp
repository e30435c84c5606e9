// Throughput of the amount in words and the account key, one core.
// Prints BENCH|<figure>|<measured>|<floor>|<ratio>|<target> lines.

#include "rules/account_key.h"
#include "rules/fun.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Keeps the optimiser from dropping the work.
volatile std::size_t g_sink;

// Best of several passes over the whole set: calls per second.
template <typename Fn> double callsPerSecond(std::size_t calls, int passes, Fn&& pass)
{
    // Keeps the highest rate, because other load on the core can only slow a pass down. At least
    // one pass is needed: with none the rate stays 0, and main divides by it.
    double best = 0;
    for (int i = 0; i < passes; ++i) {
        const auto start = Clock::now();
        // Each pass must return a value that depends on all its calls, and the store has to stay
        // between the two clock reads.
        g_sink = pass();
        const std::chrono::duration<double> took = Clock::now() - start;
        best = std::max(best, static_cast<double>(calls) / took.count());
    }
    return best;
}

std::string sci(double value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1e", value);
    // 6.1e+06 -> 6.1e6
    std::string s = buf;
    // For "6.1e+06" the e is at index 3, so exp starts as "+06". The sign is noted, then removed
    // with the first character.
    const auto e = s.find('e');
    std::string exp = s.substr(e + 1);
    const bool negative = exp[0] == '-';
    exp.erase(0, 1);
    // Drops leading zeros but keeps one digit: "06" becomes "6", while "00" has no non-zero digit
    // and the size limit leaves "0".
    exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
    return s.substr(0, e + 1) + (negative ? "-" : "") + exp;
}

} // namespace

int main()
{
    constexpr std::size_t kAmounts = 1'000'000;
    constexpr int kPasses = 5;

    // Amounts below 10^9 with two decimals, the same set every run.
    std::mt19937_64 rng(20010305);
    std::vector<double> amounts(kAmounts);
    // The largest draw, 99'999'999'999, gives 999999999.99.
    for (auto& a : amounts)
        a = static_cast<double>(rng() % 100'000'000'000ULL) / 100.0;

    const double words = callsPerSecond(kAmounts, kPasses, [&] {
        std::size_t total = 0;
        for (double a : amounts)
            total += rules::SumInWords(a).size();
        return total;
    });
    const double formatted = callsPerSecond(kAmounts, kPasses, [&] {
        std::size_t total = 0;
        char buf[32];
        for (double a : amounts)
            total += static_cast<std::size_t>(std::snprintf(buf, sizeof buf, "%.15g", a));
        return total;
    });

    // Accounts with valid and invalid keys, BIKs with and without "000" at the end.
    constexpr std::size_t kAccounts = 4096;
    std::vector<std::string> biks(kAccounts), accounts(kAccounts);
    for (std::size_t i = 0; i < kAccounts; ++i) {
        // Draws from the generator already advanced by the amounts, so changing kAmounts also
        // changes the accounts.
        auto digits = [&](std::size_t n) {
            std::string s;
            for (std::size_t k = 0; k < n; ++k)
                s.push_back(static_cast<char>('0' + rng() % 10));
            return s;
        };
        // Nine characters: 2 + 4 + 3.
        biks[i] = "04" + digits(4) + (i % 8 == 0 ? "000" : digits(3));
        // Twenty characters: 5 + 1 + 14. A multiple of 16 is also a multiple of 8, so an account
        // with the letter C is always paired with a BIK ending in "000".
        accounts[i] = "40702" + std::string(1, i % 16 == 0 ? 'C' : '8') + digits(14);
    }
    constexpr std::size_t kKeyCalls = 20'000'000;
    const double keys = callsPerSecond(kKeyCalls, kPasses, [&] {
        std::size_t total = 0;
        for (std::size_t i = 0; i < kKeyCalls; ++i) {
            // The 4096 pairs are reused about 4883 times per pass, so building strings stays
            // outside the timing.
            const std::size_t k = i % kAccounts;
            total += static_cast<std::size_t>(rules::CheckAccountKey(biks[k], accounts[k])[8]);
        }
        return total;
    });

    // Both figures are rates, so a ratio above 1 means SumInWords is slower: 15e6 against 5e6
    // prints "3.0x slower", and 0.5 is inverted to "2.0x faster".
    const double ratio = formatted / words;
    char ratioText[32];
    std::snprintf(ratioText, sizeof ratioText, "%.1fx %s", ratio >= 1 ? ratio : 1 / ratio,
                  ratio >= 1 ? "slower" : "faster");
    std::printf("BENCH|SumInWords calls/s|%s/s|snprintf %%.15g %s/s|%s|>=5e6/s, <=3x\n",
                sci(words).c_str(), sci(formatted).c_str(), ratioText);
    std::printf("BENCH|CheckAccountKey calls/s|%s/s|-|-|>=2e7/s\n", sci(keys).c_str());
    return 0;
}
