// What the table keeps between reads: the rows a walk reads ahead, and each index's order that
// grids read, kept while the stored table stays as it was and brought up to date by the table's
// own writes and by the others'. Every case is checked against the order the stored table itself
// gives, on either engine.

#include "storetest.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <QCoreApplication>
#include <QSignalSpy>
#include <store/collation.h>
#include <store/datasource.h>
#include <store/gridrows.h>
#include <store/tablemodel.h>
#include <thread>

using namespace store;
using namespace storetest;

namespace {

struct IndexOrder
{
    const char* index;
    const char* field; // the key; nullptr: by identity alone
};

const IndexOrder kIndexes[] = {
    {"", nullptr},
    {"pl_n_pp", "N_pp"},
    {"pl_data", "Data"},
    {"pl_name_pol", "Name_pol"},
    {"pl_s", "S"},
    {"pl_sch_pol", "Sch_pol"},
};

const IndexOrder& byName = kIndexes[3];

void PrintTo(const IndexOrder& x, std::ostream* os)
{
    *os << (*x.index ? x.index : "primary");
}

// The identities a walk with next() passes, from the current row to the end.
std::vector<qint64> walkOn(Table& t)
{
    std::vector<qint64> ids;
    for (; !t.eof(); t.next())
        ids.push_back(t.bookmark().id);
    return ids;
}

// The part of `order` after `id`.
std::vector<qint64> after(const std::vector<qint64>& order, qint64 id)
{
    auto it = std::find(order.begin(), order.end(), id);
    return it == order.end() ? std::vector<qint64>() : std::vector<qint64>(it + 1, order.end());
}

class Walks : public ::testing::TestWithParam<IndexOrder>
{
};

TEST_P(Walks, passEveryRowOnceInOrder)
{
    DataDir data;
    Stored file(data);
    file.fill(400);
    auto t = data.open(TableId::Plat);
    t->setIndex(GetParam().index);
    const std::vector<qint64> stored = file.order(GetParam().field);
    t->first();
    EXPECT_EQ(walkOn(*t), stored);
    t->next();
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->bookmark().id, stored.back());

    // From rows inside runs of equal keys, and after a step back.
    for (std::size_t at : {std::size_t(1), std::size_t(150), stored.size() - 2}) {
        t->gotoBookmark({stored[at]});
        EXPECT_EQ(walkOn(*t),
                  std::vector<qint64>(stored.begin() + std::ptrdiff_t(at), stored.end()));
    }
    t->gotoBookmark({stored[200]});
    for (int i = 0; i < 20; ++i)
        t->next();
    t->prior();
    EXPECT_EQ(walkOn(*t), std::vector<qint64>(stored.begin() + 219, stored.end()));
}

INSTANTIATE_TEST_SUITE_P(Order, Walks, ::testing::ValuesIn(kIndexes), [](const auto& info) {
    return std::string(*info.param.index ? info.param.index : "primary");
});

// Texts read by a walk are Qt's reading of the stored bytes, whatever they are, and stay as they
// were read after the walk has gone on (the rows read ahead reuse the storage of those served).
TEST(Walks, readTextsAsStoredAndLeaveThemAsRead)
{
    KVITAL_FILES_ONLY();
    const QByteArray cyrillic = QStringLiteral("Оплата по счёту").toUtf8();
    const QByteArray texts[] = {
        "",
        "40702810200000001234",
        cyrillic,
        cyrillic + " № 118-Э «за март» — НДС 20% " + cyrillic,
        "\xEF\xBB\xBF" + cyrillic,  // a byte order mark in front, dropped
        cyrillic + "\xEF\xBB\xBF",  // and one inside, kept
        "ДДДД\xF0\x9F\x98\x80ДДДД", // four bytes: a surrogate pair
        "ДДД\x80ДДДД",              // a stray continuation byte among two-byte ones
        "ДДД\xC1\x81ДДДД",          // an overlong two-byte ASCII letter
        "abc\xE0\x80\x80"
        "defghij", // an overlong three-byte one
        "abc\xED\xA0\x80"
        "defghij",          // a lone surrogate
        "abcdefgh\xD0",     // cut after a lead byte
        "abcdefgh\xE2\x84", // and inside a three-byte one
        "\xFF\xFE"
        "abcdefghijklmnop",              // bytes that are never UTF-8
        QByteArray("a\0b", 3),           // a NUL inside
        QByteArray(300, 'x') + cyrillic, // longer than the storage read into before
        "x",
    };
    DataDir data;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(data.file(TableId::Plat)).constData(), &db,
                    SQLITE_OPEN_READWRITE, nullptr);
    detail::registerCollation(db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Plat (N_pp, Naz) VALUES (?1, ?2)", -1, &s, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (int round = 0; round < 10; ++round)
        for (const QByteArray& t : texts) {
            sqlite3_bind_int(s, 1, round);
            sqlite3_bind_text(s, 2, t.constData(), int(t.size()), SQLITE_STATIC);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    auto t = data.open(TableId::Plat);
    t->setIndex("");
    std::vector<QString> read;
    for (t->first(); !t->eof(); t->next()) {
        const QByteArray& stored = texts[read.size() % std::size(texts)];
        read.push_back(t->text("Naz"));
        EXPECT_EQ(read.back(), QString::fromUtf8(stored)) << stored.toHex().constData();
        EXPECT_FALSE(t->isNull("Naz"));
    }
    ASSERT_EQ(read.size(), 10 * std::size(texts));
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], QString::fromUtf8(texts[i % std::size(texts)])) << i;
}

// Something happens in the middle of a walk by name (a walk that has read rows ahead); the
// walk goes on as the file stands after it.
struct Interruption
{
    const char* name;
    std::function<void(Table& walker, Table& other, Stored& file)> happen;
};

void PrintTo(const Interruption& c, std::ostream* os)
{
    *os << c.name;
}

// The row `steps` rows after the walker's current one, made current in `t`.
void goAhead(Table& walker, Table& t, int steps)
{
    t.setIndex(walker.indexName());
    t.gotoBookmark(walker.bookmark());
    for (int i = 0; i < steps; ++i)
        t.next();
}

const Interruption kInterruptions[] = {
    {"otherDeletesTheNextRows",
     [](Table& w, Table& o, Stored&) {
         goAhead(w, o, 1);
         o.remove();
         o.remove();
     }},
    {"otherInsertsAnEqualKey",
     [](Table& w, Table& o, Stored&) {
         o.insert();
         o.setText("Name_pol", w.text("Name_pol").toUpper());
         o.post();
     }},
    {"otherMovesTheNextRowAway",
     [](Table& w, Table& o, Stored&) {
         goAhead(w, o, 3);
         o.edit();
         o.setText("Name_pol", QStringLiteral("Яшин"));
         o.post();
     }},
    {"anotherConnectionRewritesTheOthers",
     [](Table& w, Table& o, Stored& f) {
         f.exec("UPDATE \"Plat\" SET \"Name_pol\" = 'Б' || \"N_pp\" WHERE \"N\" <> " +
                QByteArray::number(w.bookmark().id));
         f.heardBy(o);
     }},
    {"ownEditMovesTheCurrentRow",
     [](Table& w, Table&, Stored&) {
         w.edit();
         w.setText("Name_pol", QStringLiteral("Авдеев"));
         w.post();
     }},
    {"ownInsert",
     [](Table& w, Table&, Stored&) {
         const qint64 at = w.bookmark().id;
         addOrder(w, 5, QDate(2024, 1, 5), w.text("Name_pol"));
         w.gotoBookmark({at});
     }},
    {"ownDelete", [](Table& w, Table&, Stored&) { w.remove(); }},
    {"otherIndexAndBack",
     [](Table& w, Table&, Stored&) {
         w.setIndex("pl_data");
         w.next();
         w.setIndex("pl_name_pol");
     }},
};

class WalkInterrupted : public ::testing::TestWithParam<Interruption>
{
};

TEST_P(WalkInterrupted, goesOnAsTheFileStands)
{
    DataDir data;
    Stored file(data);
    file.fill(300);
    auto walker = data.open(TableId::Plat);
    auto other = data.open(TableId::Plat);
    walker->setIndex("pl_name_pol");
    walker->first();
    for (int i = 0; i < 40; ++i) // batches of 1 to 32 rows read so far; 23 rows ahead
        walker->next();
    GetParam().happen(*walker, *other, file);
    const qint64 current = walker->bookmark().id;
    const std::vector<qint64> expected = after(file.order(byName.field), current);
    ASSERT_FALSE(expected.empty());
    walker->next();
    EXPECT_EQ(walkOn(*walker), expected);
}

INSTANTIATE_TEST_SUITE_P(Order, WalkInterrupted, ::testing::ValuesIn(kInterruptions),
                         [](const auto& info) { return std::string(info.param.name); });

// The orders kept for grids after a change: every index gives the file's order.
struct Change
{
    const char* name;
    std::function<void(Table& own, Table& other)> apply;
};

void PrintTo(const Change& c, std::ostream* os)
{
    *os << c.name;
}

void rewrite(Table& t, qint64 id, const char* field, const QString& value)
{
    t.gotoBookmark({id});
    t.edit();
    t.setText(QLatin1String(field), value);
    t.post();
}

// The row in the middle of the primary order.
qint64 middle(Table& t)
{
    t.setIndex("");
    t.findNearest("150");
    return t.bookmark().id;
}

const Change kChanges[] = {
    {"insertEqualKeys",
     [](Table& t, Table&) { addOrder(t, 7, QDate(2024, 1, 5), QStringLiteral("ГУСЕВ"), "1.50"); }},
    {"insertEmptyKeys", [](Table& t, Table&) { addOrder(t, 0, QDate()); }},
    {"editNameCaseOnly", [](Table& t, Table&) { rewrite(t, middle(t), "Name_pol", "ZETA"); }},
    {"editDateToNone", [](Table& t, Table&) { rewrite(t, middle(t), "Data", ""); }},
    {"editAmount", [](Table& t, Table&) { rewrite(t, middle(t), "S", "0.01"); }},
    {"editNoKey", [](Table& t, Table&) { rewrite(t, middle(t), "Naz", "Оплата"); }},
    {"editWideIdentity",
     [](Table& t, Table&) { rewrite(t, 5000000000, "Name_pol", QStringLiteral("Абаев")); }},
    {"delete",
     [](Table& t, Table&) {
         t.gotoBookmark({middle(t)});
         t.remove();
     }},
    {"deleteLast", // the wide identity first
     [](Table& t, Table&) {
         t.setIndex("");
         t.last();
         t.remove();
     }},
    {"otherInserts",
     [](Table&, Table& o) { addOrder(o, 7, QDate(2024, 1, 5), QStringLiteral("гусев")); }},
    {"otherEdits", [](Table& t, Table& o) { rewrite(o, middle(t), "Name_pol", "Абаев"); }},
    {"otherDeletesThenOwnEdit",
     [](Table& t, Table& o) {
         const qint64 id = middle(t);
         o.setIndex("");
         o.findNearest(QString::number(id + 1));
         o.remove();
         rewrite(t, id, "Name_pol", QStringLiteral("Абаев"));
     }},
};

class OrdersKept : public ::testing::TestWithParam<Change>
{
};

TEST_P(OrdersKept, giveTheFileOrderAfterAChange)
{
    DataDir data;
    Stored file(data);
    file.fill(300);
    auto own = data.open(TableId::Plat);
    auto other = data.open(TableId::Plat);
    for (const auto& x : kIndexes) { // as a grid switching through them reads them
        own->setIndex(x.index);
        ASSERT_EQ(gridRows(*own).identities(), file.order(x.field));
    }
    for (int round = 0; round < 2; ++round) {
        GetParam().apply(*own, *other);
        for (const auto& x : kIndexes) {
            own->setIndex(x.index);
            EXPECT_EQ(gridRows(*own).identities(), file.order(x.field))
                << ::testing::PrintToString(x);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Model, OrdersKept, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Over many rows the orders of the other indexes are read ahead on a thread of their own;
// whatever it has done when the grid asks, the grid gets the file's order.
TEST(ModelOrders, readAheadOnAThreadGiveTheFileOrder)
{
    DataDir data;
    Stored file(data);
    file.fill(30000);
    auto own = data.open(TableId::Plat);
    auto other = data.open(TableId::Plat);
    // From the last index: one read ahead is asked for first.
    auto check = [&] {
        for (auto x = std::rbegin(kIndexes); x != std::rend(kIndexes); ++x) {
            own->setIndex(x->index);
            EXPECT_EQ(gridRows(*own).identities(), file.order(x->field))
                << ::testing::PrintToString(*x);
        }
    };
    // The grid reads its order by date; the others are read meanwhile (in milliseconds).
    auto readAhead = [&] {
        own->setIndex("pl_data");
        gridRows(*own).identities();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    };
    own->setIndex("pl_data");
    gridRows(*own).identities();
    addOrder(*own, 7, QDate(2024, 1, 5), QStringLiteral("Гусев")); // while they are read
    check();

    // Read ahead, then another program writes: what was read is of no use any more, neither
    // for this table's next write nor for the grid.
    own->close();
    own->open();
    readAhead();
    addOrder(*other, 8, QDate(2024, 1, 6), QStringLiteral("гусев"));
    addOrder(*own, 9, QDate(2024, 1, 7), QStringLiteral("Гусев"));
    check();
    addOrder(*other, 10, QDate(2024, 1, 8), QStringLiteral("Гусев"));
    readAhead();
    addOrder(*other, 11, QDate(2024, 1, 9), QStringLiteral("Абаев"));
    check();

    // Read ahead and still exact: taken, and kept up to date by the table's own writes.
    addOrder(*other, 12, QDate(2024, 1, 10), QStringLiteral("Гусев"));
    readAhead();
    rewrite(*own, middle(*own), "Name_pol", QStringLiteral("Яшин"));
    own->gotoBookmark({middle(*own) + 1});
    own->remove();
    check();

    addOrder(*other, 13, QDate(2024, 1, 11), QStringLiteral("Гусев"));
    gridRows(*own).identities();
    own->close(); // with reads under way
    EXPECT_TRUE(gridRows(*own).identities().empty());
}

// A grid first shown at an end of a long order shows the rows there before it has the whole
// order (read meanwhile on a thread), and shows them as the whole order does: at once, once the
// order has come (without a reset), after the table's own save, and after a jump away from the
// end before the order has come.
TEST(ModelOrders, showTheEdgeFirstAsTheWholeOrderDoes)
{
    DataDir data;
    Stored file(data);
    file.fill(30000);
    auto t = data.open(TableId::Plat);
    for (const IndexOrder& x : {byName, kIndexes[2]})
        for (const bool atLast : {true, false}) {
            SCOPED_TRACE(::testing::PrintToString(x) + (atLast ? " last" : " first"));
            t->close(); // nothing kept
            t->open();
            t->setIndex(x.index);
            atLast ? t->last() : t->first();
            std::vector<qint64> order = file.order(x.field);
            DataSource source(t.get());
            TableModel model(&source, {{"N", "N"}, {"Name_pol", "Получатель"}});
            QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
            auto rowsAtTheEnd = [&] {
                const int n = int(order.size());
                ASSERT_EQ(model.rowCount(), n);
                for (int k = 0; k < 40; ++k) {
                    const int r = atLast ? n - 1 - k : k;
                    ASSERT_EQ(model.data(model.index(r, 0)).toLongLong(), order[std::size_t(r)])
                        << r;
                }
            };
            rowsAtTheEnd();
            EXPECT_EQ(model.currentRow(), atLast ? int(order.size()) - 1 : 0);
            if (atLast) {
                for (int i = 0; i < 500 && !gridRows(*t).orderReady(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                QCoreApplication::processEvents();
                rowsAtTheEnd();
                EXPECT_EQ(resets.count(), 0);
                continue;
            }
            addOrder(*t, 3, QDate(2023, 12, 31), QStringLiteral("Гусев"));
            order = file.order(x.field);
            t->first();
            rowsAtTheEnd();
            const std::size_t mid = order.size() / 2;
            t->gotoBookmark({order[mid]});
            EXPECT_EQ(model.currentRow(), int(mid));
            EXPECT_EQ(model.data(model.index(int(mid) + 7, 0)).toLongLong(), order[mid + 7]);
        }
}

} // namespace
