/*
 * Checks the validation of payment requisites: INN, KPP, UIN and the budget fields. Each Faults
 * function returns a list of messages, and an empty list means the value is accepted. Tables pair
 * values with the expected verdict, and the tests also compare the start of the messages for INN,
 * KPP and the budget fields. The functions that compute control digits are checked directly as
 * well.
 */
#include "rules/requisites.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Faults = std::vector<std::string>;

struct InnCase
{
    const char* inn;
    bool valid;
};

// Accepted numbers have 10 or 12 digits, and blanks around them are ignored. The 12-digit form has
// two control digits: 500100732258 breaks the last, 500100732269 the one before it.
TEST(Inn, ControlDigits)
{
    const InnCase cases[] = {
        {"7707083893", true},    {"7727406020", true},    {"7704123450", true},
        {"500100732259", true},  {" 7707083893 ", true},  {"", true},
        {"7707083894", false},   {"500100732258", false}, {"500100732269", false},
        {"770708389", false},    {"77070838930", false},  {"77070838a3", false},
        {"7707083893000", false},
    };
    for (const auto& c : cases) {
        const Faults f = rules::InnFaults(c.inn, "ИНН получателя");
        EXPECT_EQ(f.empty(), c.valid) << c.inn;
        // EXPECT_EQ does not stop the test, so f[0] needs this guard against an empty list.
        if (!f.empty()) {
            EXPECT_EQ(f.size(), 1u);
            // rfind with position 0 can match only at the start, so this tests that the message
            // begins with the field name passed in.
            EXPECT_EQ(f[0].rfind("ИНН получателя ", 0), 0u) << f[0];
        }
    }
    // The control digits given are replaced, not read. Here the weights 2, 4, 10, 3, 5, 9, 4, 6, 8
    // give the sum 267, which leaves 3 modulo 11.
    EXPECT_EQ(rules::InnWithControl("7707083890"), "7707083893");
    EXPECT_EQ(rules::InnWithControl("500100732200"), "500100732259");
    EXPECT_EQ(rules::InnWithControl("12345"), "");
}

// Nine characters, all digits except positions 5 and 6, where Latin capitals pass too: 7708AB001
// is valid, 7708ab001 and 77A801001 are not.
TEST(Kpp, Pattern)
{
    const std::pair<const char*, bool> cases[] = {
        {"770801001", true}, {"7708AB001", true},  {"0", true},          {"", true},
        {"77080100", false}, {"7708ab001", false}, {"770А01001", false}, {"77A801001", false},
        {"7708010010", false}, {"7708010A1", false},
    };
    for (const auto& [kpp, valid] : cases) {
        const Faults f = rules::KppFaults(kpp, "КПП плательщика");
        EXPECT_EQ(f.empty(), valid) << kpp;
        if (!f.empty()) {
            EXPECT_EQ(f[0].rfind("КПП плательщика ", 0), 0u);
        }
    }
    // KppFaults accepts "0" as a field value, yet it is not a KPP.
    EXPECT_FALSE(rules::IsKpp("0"));
}

TEST(Uin, ControlDigit)
{
    // Weights 1 to 10, repeated over the 19 digits, give the sum 149, which leaves 6 modulo 11.
    EXPECT_EQ(rules::UinControlDigit("1820106120101000051"), 6);
    // The first sum gives 10: the weights 3, 4, ... decide; a second 10 gives 0.
    EXPECT_EQ(rules::UinControlDigit("0759838675650889957"), 6);
    EXPECT_EQ(rules::UinControlDigit("2591884360845486688"), 0);
    // A letter makes the digit impossible to compute, which -1 reports.
    EXPECT_EQ(rules::UinControlDigit("18201061201010000A1"), -1);

    const std::pair<const char*, bool> cases[] = {
        {"18201061201010000516", true},
        {"18201061201010000517", false},
        {"0", true},
        {"", true},
        {"1820106120101000051", false},      // 19
        {"182010612010100005160", false},    // 21
        {"1820106120101000051000006", true}, // 25 characters, control digit 6
    };
    for (const auto& [uin, valid] : cases)
        EXPECT_EQ(rules::UinFaults(uin).empty(), valid) << uin;
}

struct BudgetCase
{
    const char* name;
    rules::BudgetFields fields;
    std::vector<const char*> faults; ///< the start of each message, in order
};

TEST(Budget, FaultsWhenStatusIsFilled)
{
    // A valid baseline. Most rows change one field of it, so the fault can come only from that
    // field; "0" counts as filled.
    const rules::BudgetFields tax{"01", "18201061201010000510", "0", "0", "0", "0", "0", ""};
    auto with = [&](auto change) {
        rules::BudgetFields f = tax;
        change(f);
        return f;
    };
    const BudgetCase cases[] = {
        {"single tax payment", tax, {}},
        {"no status: nothing checked", with([](auto& f) { f = {}; }), {}},
        {"oktmo 8", with([](auto& f) { f.oktmo = "45382000"; }), {}},
        {"oktmo 11", with([](auto& f) { f.oktmo = "45382000001"; }), {}},
        {"kbk 19", with([](auto& f) { f.kbk = "1820106120101000051"; }), {"КБК (поле 104)"}},
        {"oktmo 9", with([](auto& f) { f.oktmo = "453820001"; }), {"ОКТМО (поле 105)"}},
        {"oktmo letters", with([](auto& f) { f.oktmo = "4538200A"; }), {"ОКТМО (поле 105)"}},
        {"oktmo empty", with([](auto& f) { f.oktmo = ""; }), {"ОКТМО (поле 105)"}},
        {"period blank", with([](auto& f) { f.period = "  "; }),
         {"Не заполнено: налоговый период (поле 107)"}},
        {"all empty but status", with([](auto& f) {
             // Clearing must come first, because it also wipes the status, and without a status
             // nothing is checked.
             f = {};
             f.status = "02";
         }),
         {"КБК (поле 104)", "ОКТМО (поле 105)", "Не заполнено: основание платежа (поле 106)",
          "Не заполнено: налоговый период (поле 107)", "Не заполнено: номер документа (поле 108)",
          "Не заполнено: дата документа (поле 109)"}},
    };
    for (const auto& c : cases) {
        const Faults f = rules::BudgetFaults(c.fields);
        // Must be ASSERT, since the loop indexes c.faults by the size of f.
        ASSERT_EQ(f.size(), c.faults.size()) << c.name;
        for (std::size_t i = 0; i < f.size(); ++i)
            EXPECT_EQ(f[i].rfind(c.faults[i], 0), 0u) << c.name << ": " << f[i];
    }
}

} // namespace
