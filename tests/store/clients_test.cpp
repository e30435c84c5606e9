// Several users of one database server at once: the row being edited is held, emptying waits
// for nobody, the others' saves reach the grid, a lost connection keeps the typed row.

#include "servertest.h"
#include "storetest.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <random>
#include <set>
#include <store/datasource.h>
#include <store/tablemodel.h>
#include <thread>

using namespace store;
using namespace storetest;

namespace {

const QString kHeld = QStringLiteral("Запись редактируется другим пользователем.");

// Runs the event loop until `done` holds or `ms` pass; whether it holds.
bool waitFor(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return done();
}

QString messageOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const StoreError& e) {
        return e.message();
    }
    return {};
}

TEST(ServerClients, theRowBeingEditedIsHeldAgainstOthers)
{
    KVITAL_NEED_SERVER();
    DataDir data(true);
    auto a = data.open(TableId::Plat);
    auto b = data.open(TableId::Plat);
    addOrder(*a, 1, QDate(2026, 1, 1));
    b->first();
    a->edit();
    a->setText("S", QStringLiteral("100-00"));
    EXPECT_EQ(messageOf([&] { b->edit(); }), kHeld);
    EXPECT_EQ(b->state(), State::Browse);
    EXPECT_EQ(messageOf([&] { b->remove(); }), kHeld);
    a->post();
    EXPECT_EQ(a->state(), State::Browse);
    // Released with the save: the other user edits it now, over the saved row.
    b->edit();
    EXPECT_EQ(b->text("S"), QStringLiteral("100-00"));
    b->cancel();
    a->edit();
    a->cancel(); // and with a cancel
    b->edit();
    b->setText("S", QStringLiteral("200-00"));
    b->post();
    a->first();
    EXPECT_EQ(a->text("S"), QStringLiteral("200-00"));
}

TEST(ServerClients, emptyingWaitsForNobodyAndRefusesWhileOthersHaveTheTable)
{
    KVITAL_NEED_SERVER();
    DataDir data(true);
    auto other = data.open(TableId::Plat);
    addOrder(*other, 1, QDate(2026, 1, 1));
    Table alone(TableId::Plat);
    alone.setDirectory(data.path());
    alone.setExclusive(true);
    const QString refused = messageOf([&] { alone.open(); });
    EXPECT_TRUE(refused.contains(QStringLiteral("другие пользователи"))) << refused.toStdString();
    EXPECT_FALSE(alone.isOpen());
    other->close();
    alone.open();
    // While it is had alone, nobody else opens it.
    Table late(TableId::Plat);
    late.setDirectory(data.path());
    EXPECT_FALSE(messageOf([&] { late.open(); }).isEmpty());
    alone.emptyTable();
    EXPECT_EQ(alone.recordCount(), 0);
    alone.close();
    late.open();
    EXPECT_TRUE(late.isEmpty());
}

TEST(ServerClients, othersSavesAndDeletesReachTheGridKeepingTheCurrentRowAndTheEdit)
{
    KVITAL_NEED_SERVER();
    DataDir data(true);
    auto mine = data.open(TableId::Pol);
    auto theirs = data.open(TableId::Pol);
    for (const char* name : {"Борисов", "Гусев"})
        addRecipient(*mine, QString::fromUtf8(name));
    mine->first();
    mine->next(); // Гусев
    DataSource source(mine.get());
    TableModel model(&source, {{"Name_pol", QStringLiteral("Получатель")}});
    ASSERT_EQ(model.rowCount(), 2);

    QElapsedTimer clock;
    clock.start();
    addRecipient(*theirs, QStringLiteral("Абрамов"));
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 3; }));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), QStringLiteral("Абрамов"));
    EXPECT_EQ(mine->text("Name_pol"), QStringLiteral("Гусев"));
    EXPECT_EQ(model.currentRow(), 2);

    // An edit in progress stays as typed while the others' changes come in.
    mine->edit();
    mine->setText("Prim", QStringLiteral("набрано"));
    theirs->first();
    theirs->remove(); // Абрамов
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 2; }));
    EXPECT_EQ(mine->state(), State::Edit);
    EXPECT_EQ(mine->text("Prim"), QStringLiteral("набрано"));
    mine->post();
    EXPECT_EQ(mine->text("Name_pol"), QStringLiteral("Гусев"));

    // The current row deleted by the other user: its neighbour becomes current.
    theirs->first();
    theirs->next();
    ASSERT_EQ(theirs->text("Name_pol"), QStringLiteral("Гусев"));
    theirs->remove();
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 1; }));
    EXPECT_EQ(mine->text("Name_pol"), QStringLiteral("Борисов"));
}

TEST(ServerClients, aLostConnectionKeepsTheTypedRowAndTheNextCommandReconnects)
{
    KVITAL_NEED_SERVER();
    DataDir data(true);
    auto t = data.open(TableId::Plat);
    addOrder(*t, 5, QDate(2026, 2, 1));
    t->edit();
    t->setText("S", QStringLiteral("555-55"));
    // The server ends every session of the program, as a restart does.
    data.server->admin().run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                             "application_name = '" +
                             data.server->name() + "'");
    const QString lost = messageOf([&] { t->post(); });
    EXPECT_TRUE(lost.contains(QStringLiteral("Связь с сервером"))) << lost.toStdString();
    EXPECT_EQ(t->state(), State::Edit);
    EXPECT_EQ(t->text("S"), QStringLiteral("555-55"));
    t->post(); // reconnects
    EXPECT_EQ(t->state(), State::Browse);
    auto other = data.open(TableId::Plat);
    EXPECT_EQ(other->recordCount(), 1);
    EXPECT_EQ(other->text("S"), QStringLiteral("555-55"));
}

} // namespace
