// A key range of an index read at once, the rows of one field's value picked out by the store.

#include "storetest.h"

#include <QSignalSpy>

using namespace store;
using namespace storetest;

namespace {

const QString kAccount = QStringLiteral("40702810000000000001");

// Eight orders: N_pp, date, recipient, payer account (nullptr for NULL).
struct Order
{
    int number;
    QDate date;
    const char* name;
    const char* account;
};

const Order kOrders[] = {
    {1, {2024, 1, 4}, "Абрамов", "40702810000000000001"},
    {2, {2024, 1, 5}, "гусев", "40702810000000000001"},
    {3, {2024, 1, 5}, "Гусев", " 40702810000000000001\t"},
    {4, {2024, 1, 5}, "Ёлкин", "40702810000000000002"},
    {5, {}, "Елкин", "40702810000000000001"},
    {6, {2024, 1, 7}, "Zeta", nullptr},
    {7, {2024, 1, 9}, "Борисов", "40702810000000000001"},
    {8, {2024, 1, 10}, "Гусева", "  "},
};

void fill(Table& t)
{
    for (const Order& o : kOrders) {
        t.insert();
        t.setInteger("N_pp", o.number);
        t.setDate("Data", o.date);
        t.setText("Name_pol", QString::fromUtf8(o.name));
        if (o.account)
            t.setText("Sch_pl", QString::fromUtf8(o.account));
        t.post();
    }
}

// The numbers and recipients of a range, as the rows came.
QStringList read(const Table& t, const RangeQuery& q)
{
    const std::vector<int> fields = {t.fieldIndex("N_pp"), t.fieldIndex("Name_pol"),
                                     t.fieldIndex("Data")};
    QStringList out;
    t.readRange(q, fields, [&](qint64 id, std::vector<QString>& texts) {
        EXPECT_GT(id, 0);
        out << texts[0] + u' ' + texts[1] + (texts[2].isEmpty() ? QString() : u' ' + texts[2]);
    });
    return out;
}

struct RangeCase
{
    const char* label;
    RangeQuery query;
    QStringList rows;
};

class Range : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(Range, picksTheRowsOfTheKeysAndTheValueInTheIndexOrder)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    fill(*t);
    EXPECT_EQ(read(*t, GetParam().query), GetParam().rows);
}

const RangeCase kRanges[] = {
    {"DatesBothEndsIncludedBlankEndsOfTheValueIgnored",
     {"pl_data", "05.01.2024", "09.01.2024", "Sch_pl", kAccount},
     {"2 гусев 05.01.2024", "3 Гусев 05.01.2024", "7 Борисов 09.01.2024"}},
    {"NullDateNeverInARange",
     {"PL_DATA", "01.01.1900", "31.12.2100", "sch_pl", kAccount},
     {"1 Абрамов 04.01.2024", "2 гусев 05.01.2024", "3 Гусев 05.01.2024",
      "7 Борисов 09.01.2024"}},
    {"EmptyValueIsNullOrBlanks",
     {"pl_data", "2024-01-01", "2024-12-31", "Sch_pl", ""},
     {"6 Zeta 07.01.2024", "8 Гусева 10.01.2024"}},
    {"NoValueEveryRowOfTheRange",
     {"pl_data", "05.01.2024", "05.01.2024", "", ""},
     {"2 гусев 05.01.2024", "3 Гусев 05.01.2024", "4 Ёлкин 05.01.2024"}},
    {"TextKeysInKeyOrderEndsWithoutRegardToCase",
     {"pl_name_pol", "ГУСЕВ", "ёлкин", "Sch_pl", kAccount},
     {"2 гусев 05.01.2024", "3 Гусев 05.01.2024", "5 Елкин"}},
    {"IntegerKeys",
     {"pl_n_pp", "3", "6", "", ""},
     {"3 Гусев 05.01.2024", "4 Ёлкин 05.01.2024", "5 Елкин", "6 Zeta 07.01.2024"}},
    {"LowAboveHighNothing", {"pl_data", "09.01.2024", "04.01.2024", "", ""}, {}},
    {"ValueOfNoRowNothing",
     {"pl_data", "01.01.2024", "31.12.2024", "Sch_pl", "40702810000000000009"},
     {}},
};

INSTANTIATE_TEST_SUITE_P(Table, Range, ::testing::ValuesIn(kRanges),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Range, leavesTheRowTheIndexAndTheStateAndSignalsNothing)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    fill(*t);
    t->setIndex("pl_n_pp");
    t->findNearest("4");
    const qint64 at = t->bookmark().id;
    Recorder rec(*t);
    QSignalSpy current(t.get(), &Table::currentChanged);
    EXPECT_EQ(read(*t, {"pl_data", "05.01.2024", "05.01.2024", "", ""}).size(), 3);
    EXPECT_EQ(rec.take(), "");
    EXPECT_EQ(current.count(), 0);
    EXPECT_EQ(t->indexName(), "pl_n_pp");
    EXPECT_EQ(t->bookmark().id, at);
    EXPECT_EQ(t->state(), State::Browse);
}

TEST(Range, refusesWhatItCannotRead)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    fill(*t);
    const std::vector<int> fields = {t->fieldIndex("N_pp")};
    auto none = [](qint64, std::vector<QString>&) {};
    for (const RangeQuery& q : {RangeQuery{"pl_nope", "1", "2", "", ""},
                                RangeQuery{"pl_data", "32.01.2024", "01.02.2024", "", ""},
                                RangeQuery{"pl_data", "", "01.02.2024", "", ""},
                                RangeQuery{"pl_data", "01.01.2024", "01.02.2024", "Nope", "x"}})
        EXPECT_THROW(t->readRange(q, fields, none), StoreError) << q.index.toStdString();
    EXPECT_THROW(t->readRange({"pl_data", "01.01.2024", "01.02.2024", "", ""}, {99}, none),
                 StoreError);
}

} // namespace
