// Several users of one database server at once: the row being edited is held, emptying waits
// for nobody, the others' saves reach the grid, a lost connection keeps the typed row.

#include "servertest.h"
#include "storetest.h"

#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <map>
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

// The message a step raises; a message that a command would not show as it stands (under its
// own failure text) is marked so.
QString messageOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const StoreError& e) {
        return e.toldAsItStands() ? e.message() : "(under the command's text) " + e.message();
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

    addRecipient(*theirs, QStringLiteral("Абрамов"));
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 3; }));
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

// Another user's lock keeps a save waiting too long: the save says the table is busy (not that
// the row is edited by someone), keeps the typed row, and goes through once the lock is gone.
TEST(ServerClients, aSaveKeptWaitingByAnotherUsersLockSaysTheTableIsBusy)
{
    KVITAL_NEED_SERVER();
    DataDir data(true);
    auto t = data.open(TableId::Plat);
    auto& other = data.server->admin();
    other.run("BEGIN; LOCK TABLE \"Plat\" IN SHARE MODE");
    t->insert();
    t->setInteger("N_pp", 1);
    t->setText("S", QStringLiteral("100-00"));
    const QString busy = messageOf([&] { t->post(); });
    EXPECT_TRUE(busy.contains(QStringLiteral("Таблица Plat занята другим пользователем")))
        << busy.toStdString();
    EXPECT_EQ(t->state(), State::Insert);
    EXPECT_EQ(t->text("S"), QStringLiteral("100-00"));
    other.run("ROLLBACK");
    t->post();
    EXPECT_EQ(t->recordCount(), 1);
}

// The server ends every session of the program, as a restart does, and they are gone.
void restartServer(DataDir& data)
{
    auto& c = data.server->admin();
    c.run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = '" +
          data.server->name() + "'");
    ASSERT_TRUE(waitFor([&] {
        return c.exec("SELECT COUNT(*) FROM pg_stat_activity WHERE application_name = $1",
                      detail::pg::Params().text(data.server->name()))
                   .int64(0, 0) == 0;
    }));
}

// What a command runs on after the server went away: a table of three orders by number, and
// a grid over it.
struct Lost
{
    std::unique_ptr<Table> t;
    std::unique_ptr<DataSource> source;
    std::unique_ptr<TableModel> model;
    QString told; // the grid's message
    int number() const { return t->integer("N_pp"); }
};

struct LostCase
{
    const char* name;
    std::function<void(Lost&)> before, command;
    std::function<bool(Lost&)> done; // the command's effect, once it ran
    // The grid's kept order is brought up to date first, and its failed read connects anew:
    // the command then runs at once.
    bool runsAtOnce = false;
};

void PrintTo(const LostCase& c, std::ostream* os)
{
    *os << c.name;
}

// The grid's reads as a command: its message raised. Nothing escapes the model (a view's
// call cannot carry it).
void gridRead(Lost& x, const std::function<void()>& read)
{
    x.told.clear();
    EXPECT_NO_THROW(read());
    QCoreApplication::processEvents();
    if (!x.told.isEmpty())
        throw StoreError(x.told);
}

const LostCase kLost[] = {
    {"first", [](Lost& x) { x.t->last(); }, [](Lost& x) { x.t->first(); },
     [](Lost& x) { return x.number() == 1; }},
    {"next", [](Lost& x) { x.t->first(); }, [](Lost& x) { x.t->next(); },
     [](Lost& x) { return x.number() == 2; }},
    {"last", [](Lost& x) { x.t->first(); }, [](Lost& x) { x.t->last(); },
     [](Lost& x) { return x.number() == 3; }},
    {"findNearest", [](Lost& x) { x.t->first(); }, [](Lost& x) { x.t->findNearest("2"); },
     [](Lost& x) { return x.number() == 2; }},
    {"edit", [](Lost& x) { x.t->first(); }, [](Lost& x) { x.t->edit(); },
     [](Lost& x) { return x.t->state() == State::Edit; }},
    {"remove", [](Lost& x) { x.t->first(); }, [](Lost& x) { x.t->remove(); },
     [](Lost& x) { return x.t->recordCount() == 2 && x.number() == 2; }, true},
    {"postNew",
     [](Lost& x) {
         x.t->insert();
         x.t->setInteger("N_pp", 4);
         x.t->setText("S", QStringLiteral("444-44"));
     },
     [](Lost& x) { x.t->post(); },
     [](Lost& x) { return x.t->recordCount() == 4 && x.t->text("S") == "444-44"; }},
    {"gridOrder", [](Lost&) {},
     [](Lost& x) { gridRead(x, [&] { x.model->setDataSource(x.source.get()); }); },
     [](Lost& x) { return x.model->rowCount() == 3; }},
    {"gridRows", [](Lost& x) { x.model->rowCount(); },
     [](Lost& x) { gridRead(x, [&] { x.model->data(x.model->index(0, 0)); }); },
     [](Lost& x) { return x.model->data(x.model->index(0, 0)).toString() == "1"; }},
};

class LostConnection : public ::testing::TestWithParam<LostCase>
{
};

// After the server went away a command says so in Russian and changes nothing, the pending
// row kept as typed; tried again it connects anew and runs.
TEST_P(LostConnection, saysSoKeepsTheStateAndTheNextTryReconnects)
{
    KVITAL_NEED_SERVER();
    DataDir data(true);
    Lost x;
    x.t = data.open(TableId::Plat);
    x.t->setIndex("pl_n_pp");
    for (int n = 1; n <= 3; ++n)
        addOrder(*x.t, n, QDate(2026, 2, n), {}, QStringLiteral("%1-00").arg(n));
    x.source = std::make_unique<DataSource>(x.t.get());
    x.model = std::make_unique<TableModel>(x.source.get(),
                                           QList<GridColumn>{{"N_pp", QStringLiteral("Номер")}});
    QObject::connect(x.model.get(), &TableModel::readFailed,
                     [&](const QString& m) { x.told = m; });
    GetParam().before(x);
    const State state = x.t->state();
    const qint64 current = x.t->bookmark().id;
    const QString typed = x.t->text("S");
    restartServer(data);

    if (!GetParam().runsAtOnce) {
        const QString lost = messageOf([&] { GetParam().command(x); });
        EXPECT_TRUE(lost.contains(QStringLiteral("Связь с сервером базы данных прервана")))
            << lost.toStdString();
        EXPECT_EQ(x.t->state(), state);
        EXPECT_EQ(x.t->bookmark().id, current);
        EXPECT_EQ(x.t->text("S"), typed);
    }
    EXPECT_EQ(messageOf([&] { GetParam().command(x); }), QString());
    EXPECT_TRUE(waitFor([&] { return GetParam().done(x); }));
}

INSTANTIATE_TEST_SUITE_P(ServerClients, LostConnection, ::testing::ValuesIn(kLost),
                         [](const auto& info) { return std::string(info.param.name); });

// After a restart of the server the others' changes still reach the grid, while a row is
// edited too: the table hears anew and reads anew, and the typed row is saved after it.
TEST(ServerClients, afterARestartTheOthersChangesStillArrive)
{
    KVITAL_NEED_SERVER();
    DataDir data(true);
    auto mine = data.open(TableId::Pol);
    for (const char* name : {"Борисов", "Гусев"})
        addRecipient(*mine, QString::fromUtf8(name));
    mine->last();
    DataSource source(mine.get());
    TableModel model(&source, {{"Name_pol", QStringLiteral("Получатель")}});
    ASSERT_EQ(model.rowCount(), 2);
    auto& other = data.server->admin(); // another user's program, not restarted here

    restartServer(data);
    other.run("INSERT INTO \"Pol\" (\"Name_pol\") VALUES ('Абрамов')");
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 3; }, 5000));
    EXPECT_EQ(mine->text("Name_pol"), QStringLiteral("Гусев"));
    EXPECT_EQ(model.currentRow(), 2);

    mine->edit();
    mine->setText("Prim", QStringLiteral("набрано"));
    restartServer(data);
    other.run("DELETE FROM \"Pol\" WHERE \"Name_pol\" = 'Абрамов'");
    ASSERT_TRUE(waitFor([&] { return model.rowCount() == 2; }, 5000));
    EXPECT_EQ(mine->state(), State::Edit);
    EXPECT_EQ(mine->text("Prim"), QStringLiteral("набрано"));
    mine->post();
    EXPECT_EQ(other.exec("SELECT \"Prim\" FROM \"Pol\" WHERE \"Name_pol\" = 'Гусев'").text(0, 0),
              QStringLiteral("набрано"));
}

// Eight users on one table at once, each taking 500 random steps (new, edit, delete) through
// the store: every save confirmed is stored (or gone by a confirmed delete), a refused step says
// why in the user's words, no two documents share a number, and no row is half-written.
TEST(ServerClients, eightUsersAtRandomLoseNoConfirmedSave)
{
    KVITAL_NEED_SERVER();
    DataDir data(true);
    constexpr int kUsers = 8, kSteps = 500;
    struct Outcome
    {
        std::multimap<qint64, QString> saved; // identity -> an amount it was confirmed with
        std::set<qint64> deleted;
        QStringList unexpected;
    };
    std::vector<Outcome> outcomes(kUsers);
    std::vector<std::unique_ptr<QThread>> users;
    for (int u = 0; u < kUsers; ++u) {
        users.emplace_back(QThread::create([&, u] {
            Outcome& out = outcomes[std::size_t(u)];
            Table t(TableId::Plat);
            t.setDirectory(data.path());
            t.open();
            t.setIndex(QString()); // by identity: a random row is one nearest-key search away
            std::mt19937 rnd(unsigned(u) + 1);
            qint64 highest = 1;
            for (int step = 0; step < kSteps; ++step) {
                const QString amount = QStringLiteral("%1-%2").arg(u).arg(step);
                try {
                    const unsigned what = rnd() % 4;
                    if (what < 2) {
                        t.insert();
                        t.proposeNumber("N_pp", int(t.recordCount()) + 1);
                        t.setDate("Data", QDate(2026, 3, 1));
                        t.setText("S", amount);
                        t.post();
                        // Another user may delete the new row before this one reads it back;
                        // then the current row is not ours, and that user's delete is counted.
                        if (t.bookmark().isValid() && t.text("S") == amount) {
                            highest = std::max(highest, t.bookmark().id);
                            out.saved.emplace(t.bookmark().id, amount);
                        }
                        continue;
                    }
                    t.findNearest(QString::number(1 + qint64(rnd() % quint64(highest + 8))));
                    // The others may have emptied the table since: then there is no current
                    // row, and an edit would begin a new one.
                    if (!t.bookmark().isValid())
                        continue;
                    const qint64 id = t.bookmark().id;
                    if (what == 2) {
                        t.edit();
                        t.setText("S", amount);
                        t.post();
                        out.saved.emplace(id, amount);
                    } else {
                        t.remove();
                        out.deleted.insert(id);
                    }
                } catch (const StoreError& e) {
                    if (t.state() != State::Browse)
                        t.cancel();
                    const QString m = e.message();
                    if (m != kHeld && !m.contains(QStringLiteral("удалена")) &&
                        !m.contains(QStringLiteral("изменена")))
                        out.unexpected << m;
                }
            }
        }));
        users.back()->start();
    }
    for (auto& u : users)
        ASSERT_TRUE(u->wait(240000));

    std::multimap<qint64, QString> saved;
    std::set<qint64> deleted;
    for (const auto& o : outcomes) {
        EXPECT_TRUE(o.unexpected.isEmpty()) << o.unexpected.join(u'\n').toStdString();
        saved.insert(o.saved.begin(), o.saved.end());
        deleted.insert(o.deleted.begin(), o.deleted.end());
    }
    auto& c = data.server->admin();
    detail::pg::Result rows = c.exec("SELECT \"N\", \"S\", \"N_pp\", \"Data\" FROM \"Plat\"");
    std::set<qint64> stored;
    for (int i = 0; i < rows.rows(); ++i) {
        const qint64 id = rows.int64(i, 0);
        stored.insert(id);
        EXPECT_FALSE(deleted.count(id)) << "row " << id << " was deleted";
        // Whole: the amount is one that some user's save of this row was confirmed with.
        bool confirmed = false;
        for (auto [at, end] = saved.equal_range(id); at != end; ++at)
            confirmed = confirmed || at->second == rows.text(i, 1);
        EXPECT_TRUE(confirmed) << "row " << id << " holds " << rows.text(i, 1).toStdString();
        EXPECT_FALSE(rows.isNull(i, 2) || rows.isNull(i, 3)) << "row " << id;
    }
    for (const auto& [id, amount] : saved)
        EXPECT_TRUE(stored.count(id) || deleted.count(id)) << "row " << id << " was lost";
    detail::pg::Result twice =
        c.exec("SELECT \"N_pp\" FROM \"Plat\" GROUP BY \"N_pp\" HAVING COUNT(*) > 1");
    EXPECT_EQ(twice.rows(), 0) << "numbers stored twice";
}

} // namespace
