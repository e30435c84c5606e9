// Index order, navigation, nearest-key search and bookmarks.

#include "storetest.h"

#include <cstring>

using namespace store;
using namespace storetest;

namespace {

TEST(Order, amountsStandInTextOrder)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    addOrder(*t, 1, QDate(2024, 1, 1), {}, "900");
    addOrder(*t, 2, QDate(2024, 1, 2), {}, "1000");
    addOrder(*t, 3, QDate(2024, 1, 3), {}, "95.50");
    t->setIndex("pl_s");
    EXPECT_EQ(walk(*t, "S"), (QStringList{"1000", "900", "95.50"}));
}

TEST(Order, equalKeysStandInIdentityOrder)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    const QDate day(2024, 3, 1);
    addOrder(*t, 10, day);
    addOrder(*t, 11, day.addDays(-1));
    addOrder(*t, 12, day);
    addOrder(*t, 13, day);
    t->setIndex("pl_data");
    EXPECT_EQ(walk(*t, "N_pp"), (QStringList{"11", "10", "12", "13"}));
    t->last();
    EXPECT_EQ(t->integer("N_pp"), 13) << "the last one stored among equal dates";
    t->prior();
    EXPECT_EQ(t->integer("N_pp"), 12);
    t->prior();
    t->prior();
    EXPECT_EQ(t->integer("N_pp"), 11);
    t->prior();
    EXPECT_TRUE(t->bof());
    EXPECT_EQ(t->integer("N_pp"), 11);
}

TEST(Order, emptyKeysComeFirstAndAreWalkedBothWays)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    addOrder(*t, 1, QDate(2024, 1, 5), QStringLiteral("Борисов"));
    addOrder(*t, 2, QDate(2024, 1, 5));
    addOrder(*t, 3, QDate(2024, 1, 5), QStringLiteral("Акимов"));
    addOrder(*t, 4, QDate(2024, 1, 5));
    t->setIndex("pl_name_pol");
    EXPECT_EQ(walk(*t, "N_pp"), (QStringList{"2", "4", "3", "1"}));
    QStringList back;
    for (t->last(); !t->bof(); t->prior())
        back << t->text("N_pp");
    EXPECT_EQ(back, (QStringList{"1", "3", "4", "2"}));
}

// Keys alike for a while, then apart: by the first characters that differ, however their bytes
// start alike; a malformed byte is a character of its own.
TEST(Order, keysAlikeAtFirstOrderByTheirFirstDifferentCharacters)
{
    const struct
    {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"Ёлка", "Елка", 1},          // the same first byte, Ё after Е
        {"ООО Ё", "ООО Ж", -1},        // ... between е and ж
        {"ООО е", "ООО Ё", -1},
        {"ООО «Заря»", "ооо «заря»", 0}, // case alone
        {"Жа", "Жа\xD0", -1},           // a lone lead byte at the end
        {"\xD0" "A", "\xD0" "B", -1},   // a lead byte without its second
        {"\xD0" "A\xD0\x90", "\xD0" "A\xD0\x91", -1},
        // A lead byte of three whose next two bytes are no part of it: the character after it
        // starts within them.
        {"\xE0" "A\xD0\x95", "\xE0" "A\xD0\x81", -1},
        {"\xF0\x9F\x98\x80" "б", "\xF0\x9F\x98\x80" "а", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const auto cmp = [](const char* x, const char* y) {
            const int r = detail::compareKeys(x, std::strlen(x), y, std::strlen(y));
            return (r > 0) - (r < 0);
        };
        EXPECT_EQ(cmp(c.a, c.b), c.order);
        EXPECT_EQ(cmp(c.b, c.a), -c.order);
    }
}

TEST(Order, cyrillicAndLatinKeysIgnoreCase)
{
    DataDir data;
    auto t = data.open(TableId::Pol);
    for (const char* name :
         {"Жуков", "иванов", "Beta", "ИВАНОВА", "Ёлкин", "alpha", "Елисеев", "абрамов", "Иванов"})
        addRecipient(*t, QString::fromUtf8(name));
    EXPECT_EQ(t->indexName(), "pol_name") << "the initial index";
    const QStringList expected = {"alpha", "Beta",   "абрамов", "Елисеев", "Ёлкин",
                                  "Жуков", "иванов", "Иванов",  "ИВАНОВА"};
    QStringList got = walk(*t, "Name_pol");
    EXPECT_EQ(got, expected);

    t->findNearest(QStringLiteral("ИВАНОВ"));
    EXPECT_EQ(t->text("Name_pol"), QStringLiteral("иванов")) << "the first of the equal names";
    t->findNearest(QStringLiteral("иванова"));
    EXPECT_EQ(t->text("Name_pol"), QStringLiteral("ИВАНОВА"));
    t->findNearest(QStringLiteral("ж"));
    EXPECT_EQ(t->text("Name_pol"), QStringLiteral("Жуков"));
    t->findNearest(QStringLiteral("BE"));
    EXPECT_EQ(t->text("Name_pol"), QStringLiteral("Beta"));
}

// Nearest-key search on each kind of key: the text, the row it lands on, or the error.
struct NearestCase
{
    const char* name;
    const char* index;
    const char* value;
    int number; // N_pp of the row found; 0 when the search raises and the row stays
    const char* error;
};
void PrintTo(const NearestCase& c, std::ostream* os)
{
    *os << c.name;
}

const NearestCase kNearest[] = {
    {"integerExact", "pl_n_pp", "20", 20, nullptr},
    {"integerBetween", "pl_n_pp", "15", 20, nullptr},
    {"integerLeadingBlanksAndSign", "pl_n_pp", "  +21", 30, nullptr},
    {"integerNegative", "pl_n_pp", "-5", 10, nullptr},
    {"integerPastTheEndGivesLast", "pl_n_pp", "99", 30, nullptr},
    {"integerEmptyGivesFirst", "pl_n_pp", "", 10, nullptr},
    {"integerNotANumber", "pl_n_pp", "12a", 0, "'12a' не является целым числом."},
    {"integerTrailingBlank", "pl_n_pp", "12 ", 0, "'12 ' не является целым числом."},
    {"integerTooLarge", "pl_n_pp", "3000000000", 0, "'3000000000' не является целым числом."},
    {"dateRussian", "pl_data", "02.02.2024", 20, nullptr},
    {"dateShortDayMonth", "pl_data", "1.2.2024", 20, nullptr},
    {"dateIso", "pl_data", "2024-03-01", 30, nullptr},
    {"dateEmptyBoxGivesFirst", "pl_data", "  .  .    ", 10, nullptr},
    {"dateImpossible", "pl_data", "31.02.2024", 0, "'31.02.2024' не является датой."},
    {"dateNotADate", "pl_data", "вчера", 0, "'вчера' не является датой."},
    {"textAmount", "pl_s", "2", 20, nullptr},
    {"textEmptyGivesFirst", "pl_s", "", 30, nullptr},
    {"textAccountPrefix", "pl_sch_pol", "40702", 20, nullptr},
    {"identity", "", "2", 20, nullptr},
};

class Nearest : public ::testing::TestWithParam<NearestCase>
{
};

TEST_P(Nearest, landsOnTheFirstRowNotLessElseLastOrRaises)
{
    const NearestCase& c = GetParam();
    DataDir data;
    auto t = data.open(TableId::Plat);
    auto add = [&](int n, QDate d, const char* s, const char* account) {
        t->insert();
        t->setInteger("N_pp", n);
        t->setDate("Data", d);
        t->setText("S", s);
        t->setText("Sch_pol", account);
        t->post();
    };
    add(10, QDate(2024, 1, 10), "500", "40817810000000000001");
    add(20, QDate(2024, 2, 20), "2500", "40702810000000000002");
    add(30, QDate(2024, 3, 30), "10000", "40502810000000000003");
    t->setIndex(c.index);
    t->gotoBookmark(Bookmark{2}); // number 20
    if (c.error) {
        try {
            t->findNearest(c.value);
            FAIL() << "no error";
        } catch (const StoreError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.error));
        }
        EXPECT_EQ(t->integer("N_pp"), 20) << "the row stays";
    } else {
        t->findNearest(QString::fromUtf8(c.value));
        EXPECT_EQ(t->integer("N_pp"), c.number);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Nearest, ::testing::ValuesIn(kNearest),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Order, setIndexKeepsTheCurrentRowAndChangesTheOrder)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    addOrder(*t, 3, QDate(2024, 1, 1), QStringLiteral("Яковлев"));
    addOrder(*t, 1, QDate(2024, 1, 2), QStringLiteral("Абрамов"));
    addOrder(*t, 2, QDate(2024, 1, 3), QStringLiteral("Мухин"));
    t->first(); // number 3 by date
    t->setIndex("PL_N_PP");
    EXPECT_EQ(t->indexName(), "pl_n_pp");
    EXPECT_EQ(t->integer("N_pp"), 3);
    t->prior();
    EXPECT_EQ(t->integer("N_pp"), 2);
    t->setIndex("pl_name_pol");
    t->next();
    EXPECT_EQ(t->integer("N_pp"), 3);
    t->setIndex("");
    EXPECT_EQ(walk(*t, "N_pp"), (QStringList{"3", "1", "2"}));
    EXPECT_THROW(t->setIndex("pl_nothing"), StoreError);
    EXPECT_EQ(t->indexName(), "");
}

TEST(Order, bookmarksReturnToTheRowWhileItExists)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    addOrder(*t, 1, QDate(2024, 1, 1));
    addOrder(*t, 2, QDate(2024, 1, 2));
    addOrder(*t, 3, QDate(2024, 1, 3));
    t->first();
    t->next();
    const Bookmark mark = t->bookmark();
    ASSERT_TRUE(mark.isValid());
    t->last();
    t->gotoBookmark(mark);
    EXPECT_EQ(t->integer("N_pp"), 2);
    t->next();
    EXPECT_EQ(t->integer("N_pp"), 3) << "navigation goes on from the bookmark";

    t->gotoBookmark(mark);
    t->remove();
    EXPECT_THROW(t->gotoBookmark(mark), StoreError);
    EXPECT_EQ(t->integer("N_pp"), 3) << "the row stays";
    EXPECT_THROW(t->gotoBookmark(Bookmark{}), StoreError);
}

TEST(Order, navigationOnAnEmptyTable)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    t->last();
    EXPECT_TRUE(t->bof());
    EXPECT_TRUE(t->eof());
    t->next();
    t->prior();
    t->findNearest("5.5.2024");
    EXPECT_TRUE(t->isEmpty());
    EXPECT_EQ(t->recordCount(), 0);
    EXPECT_FALSE(t->bookmark().isValid());
    EXPECT_EQ(t->integer("N_pp"), 0);
}

} // namespace
