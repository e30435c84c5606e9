// CheckAccountKey on any pair of texts: the empty text, an account that differs from the one
// passed only by a digit at position 9, or a conversion error.

#include "rules/account_key.h"
#include "rules/text.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Byte offsets of character positions 9 and 10 (1-based) of a text.
std::pair<std::size_t, std::size_t> ninth(std::string_view s)
{
    std::size_t pos = 0;
    for (int i = 0; i < 8; ++i)
        rules::DecodeUtf8(s, pos);
    const std::size_t begin = pos;
    rules::DecodeUtf8(s, pos);
    return {begin, pos};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte splits the rest into the BIK and the account.
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = data[0] % (rest.size() + 1);
    const std::string_view bik = rest.substr(0, split);
    const std::string_view account = rest.substr(split);

    std::string keyed;
    try {
        keyed = rules::CheckAccountKey(bik, account);
    } catch (const rules::ConversionError&) {
        return 0;
    }
    const bool lengthsRight = rules::Utf8Length(bik) == 9 && rules::Utf8Length(account) == 20;
    if (keyed.empty()) {
        if (lengthsRight)
            std::abort();
        return 0;
    }
    if (!lengthsRight || rules::Utf8Length(keyed) != 20)
        std::abort();
    const auto [begin, end] = ninth(account);
    if (keyed.substr(0, begin) != account.substr(0, begin) || keyed[begin] < '0' ||
        keyed[begin] > '9' || keyed.substr(begin + 1) != account.substr(end))
        std::abort();
    // The key is computed without position 9, so the keyed account keeps its key.
    if (rules::CheckAccountKey(bik, keyed) != keyed)
        std::abort();
    return 0;
}
