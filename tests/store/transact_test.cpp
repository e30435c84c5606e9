// Several posts as one transaction: all stored at the commit, none after a raise, and the
// table's orders and rows read ahead right afterwards.
#include "storetest.h"

using namespace storetest;

// Runs two blocks through transact. The first posts orders 1 and 9 and then throws, so both vanish
// and the exception still reaches the caller; the second returns normally, and its orders stay.
TEST(Transact, AllOrNothing)
{
    DataDir data;
    auto t = data.open(store::TableId::Plat);
    auto other = data.open(store::TableId::Plat);
    t->setIndex("pl_n_pp");
    addOrder(*t, 5, QDate(2026, 12, 1));
    const qint64 shown = t->bookmark().id;

    EXPECT_THROW(t->transact([&] {
        addOrder(*t, 1, QDate(2026, 12, 2));
        addOrder(*t, 9, QDate(2026, 12, 3));
        // The table sees its own posts before the commit. These posts and the walk also move it
        // off order 5, so the bookmark check after the throw shows that the current row is put
        // back.
        EXPECT_EQ(walk(*t, "N_pp"), (QStringList{"1", "5", "9"}));
        t->insert(); // a pending row when it fails is dropped too
        t->setInteger("N_pp", 7);
        throw store::StoreError("disk full");
    }),
                 store::StoreError);
    EXPECT_EQ(t->state(), store::State::Browse);
    EXPECT_EQ(t->bookmark().id, shown);
    EXPECT_EQ(walk(*t, "N_pp"), QStringList{"5"});
    EXPECT_EQ(t->recordCount(), 1);

    t->transact([&] {
        addOrder(*t, 2, QDate(2026, 12, 2));
        addOrder(*t, 8, QDate(2026, 12, 3));
    });
    EXPECT_EQ(walk(*t, "N_pp"), (QStringList{"2", "5", "8"}));
    // This table was opened before the first order was stored, so the walk shows that it picks up
    // rows committed through another table object.
    other->setIndex("pl_n_pp");
    EXPECT_EQ(walk(*other, "N_pp"), (QStringList{"2", "5", "8"}));
}

TEST(Transact, AppendStoresRowsInsideOnlyAndLeavesTheCurrentRow)
{
    DataDir data;
    auto t = data.open(store::TableId::Plat);
    t->setIndex("pl_n_pp");
    addOrder(*t, 5, QDate(2026, 12, 1));
    const qint64 shown = t->bookmark().id;
    // One value per field of the table, placed by fieldIndex; the entries not assigned below stay
    // invalid QVariants.
    std::vector<QVariant> row(t->def().fields.size());
    row[std::size_t(t->fieldIndex("N"))] = 999; // the table's own
    row[std::size_t(t->fieldIndex("N_pp"))] = QStringLiteral("3");
    row[std::size_t(t->fieldIndex("Data"))] = QStringLiteral("02.12.2026");

    // No transaction is open here, and append refuses to store a row outside one.
    EXPECT_THROW(t->append(row), store::StoreError);
    std::vector<QVariant> bad = row;
    bad[std::size_t(t->fieldIndex("Data"))] = QStringLiteral("32.12.2026");
    EXPECT_THROW(t->transact([&] {
        // The valid row goes first, so that the bad date after it leaves something to undo.
        t->append(row);
        t->append(bad);
    }),
                 store::StoreError);
    EXPECT_EQ(walk(*t, "N_pp"), QStringList{"5"});

    qint64 id = 0;
    t->transact([&] {
        id = t->append(row);
        // Unlike insert and post, append moves neither the current row nor the state; the new row
        // is reached through the returned identity.
        EXPECT_EQ(t->bookmark().id, shown);
        EXPECT_EQ(t->state(), store::State::Browse);
    });
    EXPECT_NE(id, 999);
    EXPECT_EQ(walk(*t, "N_pp"), (QStringList{"3", "5"}));
    t->gotoBookmark({id});
    EXPECT_EQ(t->text("Data"), "02.12.2026");
}

TEST(Transact, AppendRowsStoresManyInTheirOrderOrNone)
{
    DataDir data;
    auto t = data.open(store::TableId::Plat);
    t->setIndex(""); // in the order rows were stored
    addOrder(*t, 1, QDate(2026, 12, 1));
    const auto at = [&](const char* field) { return std::size_t(t->fieldIndex(field)); };
    // More than the store puts in one statement, and a part group left over.
    std::vector<std::vector<QVariant>> rows;
    QStringList numbers{"1"};
    for (int i = 0; i < 70; ++i) {
        std::vector<QVariant> row(t->def().fields.size());
        row[at("N_pp")] = QString::number(100 + i);
        // The day runs from 1 to 28 and starts again, so each date is valid in December.
        row[at("Data")] = QDate(2026, 12, 1 + i % 28);
        row[at("Name_pol")] = QStringLiteral("Получатель %1").arg(i);
        if (i % 2)
            row[at("S")] = QStringLiteral("%1.50").arg(i);
        rows.push_back(std::move(row));
        numbers << QString::number(100 + i);
    }
    std::vector<std::vector<QVariant>> bad = rows;
    // Index 65 of 0 to 69: the rows ahead of it are valid, yet none of them may remain, and the
    // count stays at 1.
    bad[65][at("Data")] = QStringLiteral("30.02.2026");
    EXPECT_THROW(t->transact([&] { t->appendRows(bad); }), store::StoreError);
    EXPECT_EQ(t->recordCount(), 1);

    qint64 last = 0;
    t->transact([&] { last = t->appendRows(rows); });
    EXPECT_EQ(walk(*t, "N_pp"), numbers); // the identities' order is the rows' order
    // The returned identity is that of the last row, i = 69: number 100 + 69 = 169, day 1 + 69 %
    // 28 = 14, and an amount because 69 is odd.
    t->gotoBookmark({last});
    EXPECT_EQ(t->text("N_pp"), "169");
    EXPECT_EQ(t->date("Data"), QDate(2026, 12, 14));
    EXPECT_EQ(t->text("Name_pol"), QStringLiteral("Получатель 69"));
    EXPECT_EQ(t->text("S"), "69.50");
    t->prior();
    // The row before is i = 68, even, so its amount was never set and reads as null.
    EXPECT_TRUE(t->isNull("S"));
    EXPECT_EQ(t->recordCount(), 71);
    // An empty list is accepted and gives 0 in place of an identity.
    t->transact([&] { EXPECT_EQ(t->appendRows({}), 0); });
}
