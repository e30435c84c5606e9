// States, events and the pending row of a table.

#include "storetest.h"

#include <functional>
#include <store/datasource.h>
#include <store/gridrows.h>

using namespace store;
using namespace storetest;

namespace {

// One step from a prepared table: the state it ends in and what fired on the way.
struct StepCase
{
    const char* name;
    bool emptyTable;                     // else two payment orders, the first current
    std::function<void(Table&)> prepare; // not recorded
    std::function<void(Table&)> step;
    State state;
    const char* log;
    int rows; // stored rows afterwards
};
void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.name;
}

void setName(Table& t)
{
    t.setText("Name_pol", QStringLiteral("Новое имя"));
}

const StepCase kSteps[] = {
    {"insert", false, nullptr, [](Table& t) { t.insert(); }, State::Insert,
     "state:Insert AfterInsert", 2},
    {"edit", false, nullptr, [](Table& t) { t.edit(); }, State::Edit, "state:Edit AfterEdit", 2},
    {"editOfEmptyInserts", true, nullptr, [](Table& t) { t.edit(); }, State::Insert,
     "state:Insert AfterInsert", 0},
    {"editWhileEditing", false, [](Table& t) { t.edit(); }, [](Table& t) { t.edit(); }, State::Edit,
     "", 2},
    {"postInsert", false,
     [](Table& t) {
         t.insert();
         setName(t);
     },
     [](Table& t) { t.post(); }, State::Browse, "BeforePost state:Browse rows", 3},
    {"postUnchangedEdit", false, [](Table& t) { t.edit(); }, [](Table& t) { t.post(); },
     State::Browse, "BeforePost state:Browse", 2},
    {"cancelInsert", false,
     [](Table& t) {
         t.insert();
         setName(t);
     },
     [](Table& t) { t.cancel(); }, State::Browse, "state:Browse", 2},
    {"cancelInBrowse", false, nullptr, [](Table& t) { t.cancel(); }, State::Browse, "", 2},
    {"insertWhileInsertingPostsFirst", false,
     [](Table& t) {
         t.insert();
         setName(t);
     },
     [](Table& t) { t.insert(); }, State::Insert,
     "BeforePost state:Browse rows state:Insert AfterInsert", 3},
    {"delete", false, nullptr, [](Table& t) { t.remove(); }, State::Browse, "BeforeDelete rows", 1},
    {"deleteWhileInsertingCancels", false, [](Table& t) { t.insert(); },
     [](Table& t) { t.remove(); }, State::Browse, "state:Browse", 2},
    {"close", false, [](Table& t) { t.edit(); }, [](Table& t) { t.close(); }, State::Inactive,
     "state:Inactive rows", -1},
};

class Steps : public ::testing::TestWithParam<StepCase>
{
};

TEST_P(Steps, endInStateAndFireInOrder)
{
    const StepCase& c = GetParam();
    DataDir data;
    auto t = data.open(TableId::Plat);
    if (!c.emptyTable) {
        addOrder(*t, 1, QDate(2024, 5, 1));
        addOrder(*t, 2, QDate(2024, 5, 2));
        t->first();
    }
    if (c.prepare)
        c.prepare(*t);
    Recorder rec(*t);
    c.step(*t);
    EXPECT_EQ(t->state(), c.state);
    EXPECT_EQ(rec.take(), QString::fromLatin1(c.log));
    if (c.rows >= 0) {
        EXPECT_EQ(t->recordCount(), c.rows);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Steps, ::testing::ValuesIn(kSteps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Table, opensInBrowseOnFirstRowAndClosesInactive)
{
    DataDir data;
    {
        auto t = data.open(TableId::Plat);
        addOrder(*t, 2, QDate(2024, 5, 2));
        addOrder(*t, 1, QDate(2024, 5, 1));
    }
    Table t(TableId::Plat);
    t.setDirectory(data.path());
    Recorder rec(t);
    t.open();
    EXPECT_EQ(rec.take(), "state:Browse rows");
    EXPECT_EQ(t.indexName(), "pl_data");
    EXPECT_EQ(t.integer("N_pp"), 1) << "the first row by date";
    EXPECT_TRUE(t.bof());
    t.close();
    EXPECT_EQ(t.state(), State::Inactive);
    EXPECT_EQ(rec.take(), "state:Inactive rows");
}

TEST(Table, writingOutsideAnEditRaises)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    addOrder(*t, 1, QDate(2024, 5, 1));
    EXPECT_THROW(t->setText("Naz", "x"), StoreError);
    EXPECT_THROW(t->post(), StoreError);
    EXPECT_EQ(t->text("Naz"), "");
}

TEST(Table, deleteOnEmptyTableRaises)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    bool asked = false;
    t->beforeDelete = [&](Table&) { asked = true; };
    EXPECT_THROW(t->remove(), StoreError);
    EXPECT_FALSE(asked);
    EXPECT_EQ(t->state(), State::Browse);
}

TEST(Table, silentAbortFromBeforeDeleteKeepsTheRow)
{
    DataDir data;
    auto t = data.open(TableId::Pol);
    addRecipient(*t, QStringLiteral("Иванов"));
    t->beforeDelete = [](Table&) { throw SilentAbort(); };
    EXPECT_THROW(t->remove(), SilentAbort);
    EXPECT_EQ(t->recordCount(), 1);
    EXPECT_EQ(t->text("Name_pol"), QStringLiteral("Иванов"));
}

TEST(Table, deleteMakesTheNextRowCurrentElseThePrior)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    for (int n = 1; n <= 3; ++n)
        addOrder(*t, n, QDate(2024, 5, n));
    t->first();
    t->next();
    t->remove();
    EXPECT_EQ(t->integer("N_pp"), 3);
    t->remove();
    EXPECT_EQ(t->integer("N_pp"), 1);
    t->remove();
    EXPECT_TRUE(t->isEmpty());
    EXPECT_TRUE(t->eof());
    EXPECT_EQ(t->text("N_pp"), "");
}

// Another user deletes a new row before the save has read it back (here a trigger deletes it
// with the insert): the save leaves the row after where it stood current, as their delete of
// the current row does, and the grid's order without it.
TEST(Table, aNewRowDeletedBeforeItIsReadBackLeavesItsNeighbourCurrent)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    t->setIndex("pl_n_pp");
    const qint64 one = addOrder(*t, 1, QDate(2024, 5, 1));
    const qint64 three = addOrder(*t, 3, QDate(2024, 5, 3));
    ASSERT_EQ(gridRows(*t).identities(), (std::vector<qint64>{one, three}));
    Stored stored(data);
    stored.exec(stored.onServer()
                    ? "CREATE FUNCTION gone() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                      "DELETE FROM \"Plat\" WHERE \"N\" = NEW.\"N\"; RETURN NULL; END $$; "
                      "CREATE TRIGGER gone AFTER INSERT ON \"Plat\" FOR EACH ROW WHEN "
                      "(NEW.\"N_pp\" IN (2, 8)) EXECUTE FUNCTION gone()"
                    : "CREATE TRIGGER gone AFTER INSERT ON Plat WHEN NEW.N_pp IN (2, 8) BEGIN "
                      "DELETE FROM Plat WHERE N = NEW.N; END");
    for (const int number : {2, 8}) { // before the last row, and after it
        t->first();
        t->insert();
        t->setInteger("N_pp", number);
        t->post();
        EXPECT_EQ(t->state(), State::Browse);
        EXPECT_EQ(t->bookmark().id, three) << number;
        EXPECT_FALSE(t->eof());
        EXPECT_EQ(gridRows(*t).identities(), (std::vector<qint64>{one, three})) << number;
    }
}

TEST(Table, refusedPostKeepsThePendingRow)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    addOrder(*t, 7, QDate(2024, 5, 1));
    t->beforePost = [](Table&) { throw StoreError("нет"); };
    t->insert();
    t->setInteger("N_pp", 8);
    EXPECT_THROW(t->post(), StoreError);
    EXPECT_EQ(t->state(), State::Insert);
    EXPECT_EQ(t->integer("N_pp"), 8);
    EXPECT_TRUE(t->isModified());
    EXPECT_EQ(t->recordCount(), 1);
    // The caller may drop it.
    t->cancel();
    EXPECT_EQ(t->integer("N_pp"), 7);
}

// Another copy of the program (a connection of its own) saves or deletes the row being edited:
// the save says so, stores nothing over it, and the typed row stays pending; Cancel rereads the
// row as it is stored, a second save goes over what was shown to be there.
struct RivalCase
{
    const char* name;
    bool deletes;   // else the rival saves its own change
    bool saveAgain; // else the user cancels
    const char* message;
    QStringList stored; // Name_pol of the rows stored in the end
};
void PrintTo(const RivalCase& c, std::ostream* os)
{
    *os << c.name;
}

class Rival : public ::testing::TestWithParam<RivalCase>
{
};

TEST_P(Rival, saveWritesOnlyOverTheRowAsRead)
{
    const RivalCase& c = GetParam();
    DataDir data;
    auto t = data.open(TableId::Plat);
    addOrder(*t, 7, QDate(2024, 5, 1), QStringLiteral("Как было"));
    if (tablesOnServer()) {
        // On the server the row being edited is held: the rival's save or delete is refused
        // and the user's save goes through; a row deleted before an edit begins is told then.
        t->edit();
        t->setText("Name_pol", QStringLiteral("Наше"));
        auto other = data.open(TableId::Plat);
        EXPECT_THROW(c.deletes ? other->remove() : other->edit(), StoreError);
        EXPECT_EQ(other->state(), State::Browse);
        t->post();
        EXPECT_EQ(walk(*other, "Name_pol"), QStringList{QStringLiteral("Наше")});
        other->first();
        other->remove();
        try {
            t->edit();
            ADD_FAILURE() << "the edit of a deleted row began";
        } catch (const StoreError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("удалена"))) << e.what();
        }
        EXPECT_EQ(t->state(), State::Browse);
        return;
    }
    t->edit();
    t->setText("Name_pol", QStringLiteral("Наше"));
    {
        auto other = data.open(TableId::Plat);
        if (c.deletes) {
            other->remove();
        } else {
            other->edit();
            other->setText("Name_pol", QStringLiteral("Их"));
            other->post();
        }
    }
    try {
        t->post();
        ADD_FAILURE() << "the save went over the other program's change";
    } catch (const RowConflict& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(t->state(), State::Edit);
    EXPECT_EQ(t->text("Name_pol"), QStringLiteral("Наше"));
    EXPECT_TRUE(t->isModified());
    EXPECT_EQ(walk(*data.open(TableId::Plat), "Name_pol"),
              c.deletes ? QStringList() : QStringList{QStringLiteral("Их")});
    if (c.saveAgain) {
        t->post();
        EXPECT_EQ(t->text("Name_pol"), QStringLiteral("Наше"));
    } else {
        t->cancel();
        EXPECT_EQ(t->text("Name_pol"), c.stored.value(0));
    }
    EXPECT_EQ(t->state(), State::Browse);
    EXPECT_EQ(walk(*data.open(TableId::Plat), "Name_pol"), c.stored);
}

const RivalCase kRivals[] = {
    {"changedThenCancelled", false, false, "Запись изменена другим пользователем.", {"Их"}},
    {"changedThenSavedAgain", false, true, "Запись изменена другим пользователем.", {"Наше"}},
    {"deletedThenCancelled", true, false, "Запись таблицы Plat.db удалена другой программой.", {}},
    {"deletedThenSavedAgain",
     true,
     true,
     "Запись таблицы Plat.db удалена другой программой.",
     {"Наше"}},
};
INSTANTIATE_TEST_SUITE_P(Table, Rival, ::testing::ValuesIn(kRivals),
                         [](const auto& info) { return std::string(info.param.name); });

// The copy's own saves are no conflict for its next save.
TEST(Table, successiveSavesOfOneCopyAreNoConflict)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    addOrder(*t, 7, QDate(2024, 5, 1), QStringLiteral("Как было"));
    t->edit();
    t->setText("Name_pol", QStringLiteral("Наше"));
    t->post();
    t->edit();
    t->setText("Name_pol", QStringLiteral("Наше снова"));
    t->post();
    EXPECT_EQ(walk(*data.open(TableId::Plat), "Name_pol"), QStringList{"Наше снова"});
}

// A proposed number still held at the save gives way to the first free one from it on,
// decided with the insert; a number the user typed instead is stored as typed.
TEST(Table, proposedNumberTakesTheFirstFreeAtTheSave)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    addOrder(*t, 5, QDate(2024, 5, 1));
    t->insert();
    t->proposeNumber("N_pp", 4);
    {
        auto other = data.open(TableId::Plat); // another copy, proposing the same number
        other->insert();
        other->proposeNumber("N_pp", 4);
        other->post();
        EXPECT_EQ(other->integer("N_pp"), 4);
    }
    t->post();
    EXPECT_EQ(t->integer("N_pp"), 6);

    t->insert();
    t->proposeNumber("N_pp", 4);
    t->setInteger("N_pp", 5);
    t->post();
    EXPECT_EQ(t->integer("N_pp"), 5) << "typed over the proposal";
    t->setIndex("pl_n_pp");
    EXPECT_EQ(walk(*t, "N_pp"), (QStringList{"4", "5", "5", "6"}));

    t->edit();
    EXPECT_THROW(t->proposeNumber("N_pp", 9), StoreError) << "only a new row takes one";
    t->cancel();
}

TEST(Table, duplicatePurposeIsRefusedWithoutRegardToCase)
{
    DataDir data;
    auto t = data.open(TableId::Nazn);
    t->insert();
    t->setText("Pr_naz", QStringLiteral("Оплата аренды"));
    t->post();
    t->insert();
    t->setText("pr_naz", QStringLiteral("ОПЛАТА АРЕНДЫ"));
    try {
        t->post();
        FAIL() << "a duplicate example was stored";
    } catch (const StoreError& e) {
        EXPECT_TRUE(e.message().contains("Nazn")) << e.message().toStdString();
    }
    EXPECT_EQ(t->state(), State::Insert);
    EXPECT_EQ(t->text("Pr_naz"), QStringLiteral("ОПЛАТА АРЕНДЫ"));
    EXPECT_EQ(t->recordCount(), 1);
}

// Operations that end a pending edit or insert first: posted if a field changed, else cancelled.
struct EndingCase
{
    const char* name;
    std::function<void(Table&)> op;
};
void PrintTo(const EndingCase& c, std::ostream* os)
{
    *os << c.name;
}

const EndingCase kEndings[] = {
    {"setIndex", [](Table& t) { t.setIndex("pl_n_pp"); }},
    {"setSameIndex", [](Table& t) { t.setIndex("pl_data"); }},
    {"first", [](Table& t) { t.first(); }},
    {"last", [](Table& t) { t.last(); }},
    {"next", [](Table& t) { t.next(); }},
    {"prior", [](Table& t) { t.prior(); }},
    {"findNearest", [](Table& t) { t.findNearest("01.01.2024"); }},
    {"gotoBookmark", [](Table& t) { t.gotoBookmark(t.bookmark()); }},
};

class Endings : public ::testing::TestWithParam<EndingCase>
{
};

TEST_P(Endings, postIfAFieldChangedElseCancel)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    addOrder(*t, 1, QDate(2024, 5, 1), QStringLiteral("Старое"));
    addOrder(*t, 2, QDate(2024, 5, 2));
    t->first();

    // Edit without changes: dropped.
    t->edit();
    GetParam().op(*t);
    EXPECT_EQ(t->state(), State::Browse);

    // Edit with a change: stored.
    t->first();
    t->edit();
    t->setText("name_pol", QStringLiteral("Новое"));
    GetParam().op(*t);
    EXPECT_EQ(t->state(), State::Browse);
    t->setIndex("pl_data");
    t->first();
    EXPECT_EQ(t->text("Name_pol"), QStringLiteral("Новое"));

    // Insert without changes: dropped; a row that got defaults in AfterInsert: stored.
    t->insert();
    GetParam().op(*t);
    EXPECT_EQ(t->recordCount(), 2);
    t->afterInsert = [](Table& t) { t.setInteger("N_pp", 3); };
    t->insert();
    GetParam().op(*t);
    EXPECT_EQ(t->state(), State::Browse);
    EXPECT_EQ(t->recordCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Table, Endings, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Table, fieldNamesMatchWithoutRegardToCase)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    t->insert();
    t->setText("naz", QStringLiteral("Оплата"));
    EXPECT_EQ(t->text("Naz"), QStringLiteral("Оплата"));
    EXPECT_EQ(t->text("NAZ"), QStringLiteral("Оплата"));
    EXPECT_TRUE(t->hasField("namebank_pol"));
    EXPECT_EQ(t->fieldSize("sch_pol"), t->fieldSize("Sch_pol"));
    EXPECT_FALSE(t->hasField("Nazz"));
    EXPECT_THROW(t->text("Nazz"), StoreError);
    EXPECT_THROW(t->setText("Nazz", "x"), StoreError);
}

TEST(Table, nullsAndConversions)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    t->insert();
    EXPECT_TRUE(t->isNull("Sp_pl"));
    EXPECT_EQ(t->text("Sp_pl"), "");
    EXPECT_EQ(t->integer("N_pp"), 0);
    EXPECT_EQ(t->date("Sp_pl"), QDate(1899, 12, 30));
    EXPECT_FALSE(t->value("Sp_pl").isValid());

    t->setText("Data", "05.03.2024");
    t->setText("N_pp", "17");
    t->setText("S", "1500.50");
    t->setDate("Sp_pl", QDate());
    EXPECT_THROW(t->setText("N_pp", "17a"), StoreError);
    EXPECT_THROW(t->setText("Data", "31.02.2024"), StoreError);
    EXPECT_THROW(t->setInteger("N", 5), StoreError);
    t->post();

    EXPECT_EQ(t->date("Data"), QDate(2024, 3, 5));
    EXPECT_EQ(t->text("Data"), "05.03.2024");
    EXPECT_EQ(t->integer("N_pp"), 17);
    EXPECT_EQ(t->value("N_pp"), QVariant(17));
    EXPECT_EQ(t->text("S"), "1500.50");
    EXPECT_TRUE(t->isNull("Sp_pl"));
    EXPECT_GT(t->integer("N"), 0);

    // An empty text writes NULL; a text field keeps what it is given.
    t->edit();
    t->setText("N_pp", "");
    t->setText("Data", "  .  .    ");
    t->setValue("Naz", QStringLiteral("строка 1\nстрока 2"));
    t->post();
    EXPECT_TRUE(t->isNull("N_pp"));
    EXPECT_TRUE(t->isNull("Data"));
    EXPECT_EQ(t->text("Naz"), QStringLiteral("строка 1\nстрока 2"));
}

TEST(Table, dateTextsAreReadAsWrittenOrRefused)
{
    const struct
    {
        const char* text;
        QDate date; // invalid: refused
    } cases[] = {
        {"05.03.2024", QDate(2024, 3, 5)},  {"5.3.2024", QDate(2024, 3, 5)},
        {" 05.03.2024 ", QDate(2024, 3, 5)}, {"2024-03-05", QDate(2024, 3, 5)},
        {"29.02.2024", QDate(2024, 2, 29)}, {"31.12.9999", QDate(9999, 12, 31)},
        {"29.02.2023", QDate()},            {"31.04.2024", QDate()},
        {"00.03.2024", QDate()},            {"05.13.2024", QDate()},
        {"05.03.20x4", QDate()},            {"05/03/2024", QDate()},
    };
    DataDir data;
    auto t = data.open(TableId::Plat);
    t->insert();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (!c.date.isValid()) {
            EXPECT_THROW(t->setText("Data", c.text), StoreError);
            continue;
        }
        t->setText("Data", c.text);
        EXPECT_EQ(t->date("Data"), c.date);
    }
    // The row appended inside a transaction takes its date text the same way.
    std::vector<QVariant> row(t->def().fields.size());
    row[std::size_t(t->fieldIndex("Data"))] = QStringLiteral("05.03.2024");
    t->cancel();
    t->transact([&] { t->gotoBookmark({t->append(row)}); });
    EXPECT_EQ(t->date("Data"), QDate(2024, 3, 5));
    row[std::size_t(t->fieldIndex("Data"))] = QStringLiteral("30.02.2024");
    EXPECT_THROW(t->transact([&] { t->append(row); }), StoreError);
    EXPECT_EQ(t->recordCount(), 1);
}

TEST(DataSource, mirrorsTheStateAndStartsEditing)
{
    DataDir data;
    auto t = data.open(TableId::Pol);
    addRecipient(*t, QStringLiteral("Петров"));
    DataSource source(t.get());
    QList<State> seen;
    QObject::connect(&source, &DataSource::stateChange, [&](State s) { seen << s; });
    EXPECT_TRUE(source.startEditing());
    EXPECT_EQ(source.state(), State::Edit);
    t->cancel();
    EXPECT_EQ(seen, (QList<State>{State::Edit, State::Browse}));
}

} // namespace

// A field is found by its name however the name is given: as declared or in other case, the
// same string again and again or a new one each time, in the same order row after row or not;
// a name that only shares its characters' storage with a field's is no field.
TEST(Fields, areFoundByNameHoweverGiven)
{
    DataDir data;
    auto t = data.open(TableId::Plat);
    addOrder(*t, 1, QDate(2024, 5, 1), QStringLiteral("Гусев"), "1.50");
    addOrder(*t, 2, QDate(2024, 5, 2), QStringLiteral("Абаев"), "2.50");
    t->setIndex("");
    static const char16_t chars[] = u"Name_polX";
    const QString name = QString::fromRawData(reinterpret_cast<const QChar*>(chars), 8);
    const QString longer = QString::fromRawData(reinterpret_cast<const QChar*>(chars), 9);
    const QString shorter = QString::fromRawData(reinterpret_cast<const QChar*>(chars), 7);
    const QString number = QStringLiteral("N_pp"), amount = QStringLiteral("S");
    const QStringList expected[] = {{"1", "Гусев", "1.50"}, {"2", "Абаев", "2.50"}};
    for (int round = 0; round < 3; ++round) {
        int row = 0;
        for (t->first(); !t->eof(); t->next(), ++row) {
            const QStringList& want = expected[row];
            EXPECT_EQ(t->text(number), want[0]);
            EXPECT_EQ(t->text(name), want[1]);
            EXPECT_EQ(t->text(amount), want[2]);
            EXPECT_EQ(t->text(QStringLiteral("n_PP")), want[0]);
            EXPECT_EQ(t->text(QString::fromLatin1("NAME_POL")), want[1]);
            EXPECT_EQ(t->text(number), want[0]);
            EXPECT_THROW(t->text(longer), StoreError);
            EXPECT_THROW(t->text(shorter), StoreError);
            EXPECT_EQ(t->text(name), want[1]);
            EXPECT_FALSE(t->hasField(QString()));
        }
        EXPECT_EQ(row, 2);
    }

    // Raw characters that another name is then written over.
    t->first();
    t->edit();
    t->setText("INN_pl", "7701234567");
    t->setText("Sch_pl", "40702810200000001234");
    t->post();
    QChar raw[6];
    const auto rawName = [&](const char* n) {
        for (int i = 0; i < 6; ++i)
            raw[i] = QLatin1Char(n[i]);
        return QString::fromRawData(raw, 6);
    };
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(t->text(number), "1");
        EXPECT_EQ(t->text(rawName("INN_pl")), "7701234567");
        EXPECT_EQ(t->text(number), "1");
        EXPECT_EQ(t->text(rawName("Sch_pl")), "40702810200000001234");
    }
}
