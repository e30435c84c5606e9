/*
 * Checks the identifiers and budget fields of a payment order and words what is wrong with them.
 * The ИНН and УИН checks let an empty value pass and test the format before the control digits, so
 * the arithmetic sees only digits. InnFaults compares the number with what InnWithControl makes of
 * it; UinFaults compares the last digit with the result of UinControlDigit. No state is kept
 * between calls.
 */
#include "requisites.h"

#include "text.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>

namespace rules {

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// True for the empty text too, so emptiness and length need tests of their own. Once it holds,
// bytes and characters count the same, as no byte of a multi-byte UTF-8 character is a digit.
bool allDigits(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), isDigit);
}

// Σ dᵢ·wᵢ mod 11 mod 10 over the first weights.size() digits.
char controlDigit(std::string_view digits, std::initializer_list<int> weights)
{
    // For 1234567890 and the nine weights of a 10-digit ИНН the sum is 279 and 279 mod 11 is 4, so
    // the digit is 4. A remainder of 10 becomes 0.
    int sum = 0;
    std::size_t i = 0;
    for (int w : weights)
        sum += (digits[i++] - '0') * w;
    return char('0' + sum % 11 % 10);
}

std::string text(std::string_view a, std::string_view b, std::string_view c = {})
{
    std::string s(a);
    s.append(b);
    s.append(c);
    return s;
}

} // namespace

std::string InnWithControl(std::string_view inn)
{
    inn = TrimView(inn);
    if (!allDigits(inn))
        return {};
    std::string out(inn);
    if (inn.size() == 10) {
        out[9] = controlDigit(out, {2, 4, 10, 3, 5, 9, 4, 6, 8});
    } else if (inn.size() == 12) {
        out[10] = controlDigit(out, {7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
        // Must come after out[10] is set: the eleven weights cover that digit too, and the sum
        // needs its corrected value.
        out[11] = controlDigit(out, {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
    } else {
        return {};
    }
    return out;
}

std::vector<std::string> InnFaults(std::string_view inn, std::string_view field)
{
    inn = TrimView(inn);
    if (inn.empty())
        return {};
    if (!allDigits(inn))
        return {text(field, " должен состоять из цифр.")};
    if (inn.size() != 10 && inn.size() != 12)
        return {text(field, " должен содержать 10 цифр (организация) или 12 (физическое лицо).")};
    // The text is known to be 10 or 12 digits here, so InnWithControl returns a full number and a
    // difference can only lie in the control digits.
    if (InnWithControl(inn) != inn)
        return {text(field, " введен не правильно: не сходится контрольное число.")};
    return {};
}

bool IsKpp(std::string_view kpp)
{
    kpp = TrimView(kpp);
    if (kpp.size() != 9)
        return false;
    for (std::size_t i = 0; i < 9; ++i) {
        const char c = kpp[i];
        const bool letterAllowed = i == 4 || i == 5;
        if (!isDigit(c) && !(letterAllowed && c >= 'A' && c <= 'Z'))
            return false;
    }
    return true;
}

std::vector<std::string> KppFaults(std::string_view kpp, std::string_view field)
{
    kpp = TrimView(kpp);
    if (kpp.empty() || kpp == "0" || IsKpp(kpp))
        return {};
    return {text(field,
                 " должен содержать 9 знаков: 4 цифры, 2 цифры или заглавные латинские буквы, "
                 "3 цифры (или 0).")};
}

int UinControlDigit(std::string_view body)
{
    if (!allDigits(body))
        return -1;
    auto weighted = [body](int shift) {
        int sum = 0;
        for (std::size_t i = 0; i < body.size(); ++i)
            sum += (body[i] - '0') * int((i + std::size_t(shift)) % 10 + 1);
        return sum % 11;
    };
    // Body 0000000001 gives 10 at first, its last digit having weight 10; shifted by two that
    // weight is 2, so the result is 2.
    int digit = weighted(0);
    if (digit == 10)
        digit = weighted(2);
    return digit == 10 ? 0 : digit;
}

std::vector<std::string> UinFaults(std::string_view uin)
{
    uin = TrimView(uin);
    if (uin.empty() || uin == "0")
        return {};
    const std::size_t length = Utf8Length(uin);
    if (length != 20 && length != 25)
        return {"Код (поле 22) должен содержать УИН из 20 или 25 знаков или 0."};
    // The control sum is defined for digits only, so a text of the right length with other
    // characters ends here without a fault.
    if (!allDigits(uin))
        return {};
    if (UinControlDigit(uin.substr(0, uin.size() - 1)) != uin.back() - '0')
        return {"Контрольный разряд УИН в поле «Код» (поле 22) не сходится."};
    return {};
}

std::vector<std::string> BudgetFaults(const BudgetFields& f)
{
    std::vector<std::string> out;
    if (TrimView(f.status).empty())
        return out;
    if (Utf8Length(TrimView(f.kbk)) != 20)
        out.emplace_back("КБК (поле 104) должен содержать 20 знаков.");
    const std::string_view oktmo = TrimView(f.oktmo);
    if (oktmo != "0" && !((oktmo.size() == 8 || oktmo.size() == 11) && allDigits(oktmo)))
        out.emplace_back("ОКТМО (поле 105) должен содержать 8 или 11 цифр или 0.");
    const std::pair<std::string_view, const char*> filled[] = {
        {f.basis, "основание платежа (поле 106)"},
        {f.period, "налоговый период (поле 107)"},
        {f.docNumber, "номер документа (поле 108)"},
        {f.docDate, "дата документа (поле 109)"},
    };
    for (const auto& [value, field] : filled)
        if (TrimView(value).empty())
            out.push_back(text("Не заполнено: ", field, ". Если значения нет, укажите 0."));
    return out;
}

} // namespace rules
