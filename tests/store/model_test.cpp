// The print query and the grid model.

#include "storetest.h"

#include <QSignalSpy>
#include <functional>
#include <store/datasource.h>
#include <store/query.h>
#include <store/tablemodel.h>

using namespace store;
using namespace storetest;

namespace {

TEST(Query, selectsOneDocumentByIdentity)
{
    DataDir data;
    qint64 second;
    {
        auto t = data.open(TableId::PlatTreb);
        addOrder(*t, 1, QDate(2024, 1, 1), QStringLiteral("Первый"));
        t->insert();
        t->setInteger("N_pp", 2);
        t->setText("Uslovie", QStringLiteral("С акцептом"));
        t->setDate("Data_kar", QDate(2024, 2, 3));
        t->post();
        // After a post the table stands on the posted row, so its bookmark holds the new identity.
        second = t->bookmark().id;
    }
    Query q;
    q.setDirectory(data.path());
    // The result is that one row only, though the table holds two.
    q.open(TableId::PlatTreb, second);
    ASSERT_TRUE(q.isOpen());
    EXPECT_EQ(q.recordCount(), 1);
    q.first();
    EXPECT_FALSE(q.eof());
    // Field names are matched without regard to case, here and in the next line.
    EXPECT_EQ(q.integer("n_pp"), 2);
    EXPECT_EQ(q.text("USLOVIE"), QStringLiteral("С акцептом"));
    EXPECT_EQ(q.date("Data_kar"), QDate(2024, 2, 3));
    EXPECT_TRUE(q.isNull("Name_pol"));
    // A date that was never set reads as 30 December 1899, not as an invalid QDate, so callers
    // have to ask isNull to tell the two apart.
    EXPECT_EQ(q.date("Data_doc"), QDate(1899, 12, 30));
    EXPECT_TRUE(q.hasField("Data_doc"));
    // Asking for a field this table does not have throws instead of giving an empty text, so a
    // wrong name is noticed.
    EXPECT_THROW(q.text("S_op"), StoreError) << "a field of another kind";
    q.next();
    EXPECT_TRUE(q.eof());

    // A query may be opened again without closing it. An identity that no row has, 0 or 999, gives
    // an open but empty result and no exception.
    q.open(TableId::PlatTreb, 0);
    EXPECT_TRUE(q.isEmpty());
    EXPECT_TRUE(q.eof());
    q.open(TableId::PlatTreb, 999);
    EXPECT_TRUE(q.isEmpty());
    q.close();
    EXPECT_FALSE(q.isOpen());

    Query elsewhere;
    elsewhere.setDirectory(data.dir.filePath("absent"));
    EXPECT_THROW(elsewhere.open(TableId::Plat, 1), StoreError);
}

class Model : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table = data.open(TableId::Pol);
        // The names are stored out of alphabetical order, so the order of storing and the order of
        // the index cannot be confused.
        for (const char* name : {"Дмитриев", "Абрамов", "Гусев", "Борисов", "Волков"})
            addRecipient(*table, QString::fromUtf8(name), QStringLiteral("прим"));
        table->first();
        source = std::make_unique<DataSource>(table.get());
        // The second column is written in another case than the field Prim, and the third names no
        // field of the table; both are meant to be accepted.
        model = std::make_unique<TableModel>(
            source.get(), QList<GridColumn>{{"Name_pol", QStringLiteral("Получатель")},
                                            {"prim", QStringLiteral("Примечание")},
                                            {"Nothing", QStringLiteral("Нет")}});
    }

    QString cell(int row, int column) const
    {
        return model->data(model->index(row, column)).toString();
    }

    // Members are destroyed from the last to the first: the model goes before its source, the
    // source before the table, and the table before the folder. Keep this order.
    DataDir data;
    std::unique_ptr<Table> table;
    std::unique_ptr<DataSource> source;
    std::unique_ptr<TableModel> model;
};

TEST_F(Model, showsTheRowsInIndexOrder)
{
    EXPECT_EQ(model->rowCount(), 5);
    EXPECT_EQ(model->columnCount(), 3);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Примечание"));
    // The lookup ignores case. Sch_pol is not among the grid's columns, which gives -1.
    EXPECT_EQ(model->columnOf("PRIM"), 1);
    EXPECT_EQ(model->columnOf("Sch_pol"), -1);
    QStringList names;
    for (int r = 0; r < model->rowCount(); ++r)
        names << cell(r, 0);
    EXPECT_EQ(names, (QStringList{"Абрамов", "Борисов", "Волков", "Гусев", "Дмитриев"}));
    EXPECT_EQ(cell(2, 1), QStringLiteral("прим"));
    EXPECT_EQ(cell(2, 2), "") << "a column the table lacks stays empty";

    // The empty index name brings back the order of storing, in which Дмитриев is first.
    table->setIndex("");
    EXPECT_EQ(cell(0, 0), QStringLiteral("Дмитриев")) << "reloaded in the new order";
}

TEST_F(Model, followsTheCurrentRow)
{
    QSignalSpy moved(model.get(), &TableModel::currentRowChanged);
    EXPECT_EQ(model->currentRow(), 0);
    table->next();
    table->next();
    EXPECT_EQ(model->currentRow(), 2);
    // Only the last signal is looked at; how many come for two steps is left open.
    ASSERT_FALSE(moved.isEmpty());
    EXPECT_EQ(moved.last().at(0).toInt(), 2);
    table->last();
    EXPECT_EQ(moved.last().at(0).toInt(), 4);

    // The new name sorts before all others, so it becomes row 0, and the current row goes there
    // from row 4 because the table stands on what it has just posted.
    addRecipient(*table, QStringLiteral("Аазов"));
    EXPECT_EQ(model->rowCount(), 6);
    EXPECT_EQ(cell(0, 0), QStringLiteral("Аазов"));
    EXPECT_EQ(model->currentRow(), 0);

    table->close();
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(model->currentRow(), -1);
}

// The grid reads its rows in windows: every cell of tables shorter than, as long as, just past
// and well past one window reads as a walk of the table does, read from either end.
class ModelWindows : public ::testing::TestWithParam<int>
{
};

TEST_P(ModelWindows, everyCellReadsAsTheWalk)
{
    DataDir data;
    auto table = data.open(TableId::Pol);
    const int rows = GetParam();
    // As 41 is prime, the numbers differ for up to 41 rows: 0 to 6 give 00, 07, 14, 21, 28, 35,
    // 01. Two digits with a leading zero make the order of names that of the numbers.
    for (int i = 0; i < rows; ++i) // stored out of name order
        addRecipient(*table, QStringLiteral("Получатель %1").arg((i * 7) % 41, 2, 10, QChar('0')),
                     QStringLiteral("прим %1").arg(i));
    // The walk is taken before the model exists and is what every cell is compared with.
    const QStringList names = walk(*table, "Name_pol"), notes = walk(*table, "Prim");
    DataSource source(table.get());
    TableModel model(&source, {{"Name_pol", "Получатель"}, {"Prim", "Примечание"}});
    ASSERT_EQ(model.rowCount(), rows);
    // Going backwards first makes a fresh model begin at the last rows, where a window may be
    // short; the second pass finds rows already read.
    for (bool backwards : {true, false})
        for (int i = 0; i < rows; ++i) {
            const int r = backwards ? rows - 1 - i : i;
            EXPECT_EQ(model.data(model.index(r, 0)).toString(), names[r]) << "row " << r;
            EXPECT_EQ(model.data(model.index(r, 1)).toString(), notes[r]) << "row " << r;
        }
}

// A window is 16 rows long, so 15, 16 and 17 lie around its edge, 0 is the empty table, and 40
// needs a third, partly filled window.
INSTANTIATE_TEST_SUITE_P(Model, ModelWindows, ::testing::Values(0, 15, 16, 17, 40));

// One-row changes are applied in place: the rows stay those of a fresh walk, the current row
// follows, and the grid is not reset.
struct ChangeCase
{
    const char* name;
    std::function<void(Table&)> change;
};
void PrintTo(const ChangeCase& c, std::ostream* os)
{
    *os << c.name;
}

void rename(Table& t, const char* from, const char* to)
{
    // After the first round the old name may be gone, so the nearest row is taken and not an exact
    // match.
    t.findNearest(QString::fromUtf8(from));
    t.edit();
    t.setText("Name_pol", QString::fromUtf8(to));
    t.post();
}

// Each change runs four times on the same table of five rows, so a deletion leaves one row at the
// end. The name in small letters equals a stored one under the key's collation and tests the order
// among equals.
const ChangeCase kChanges[] = {
    {"insertFirst", [](Table& t) { addRecipient(t, QStringLiteral("Аазов")); }},
    {"insertMiddle", [](Table& t) { addRecipient(t, QStringLiteral("Вишняков")); }},
    {"insertLast", [](Table& t) { addRecipient(t, QStringLiteral("Яшин")); }},
    {"insertEqualName", [](Table& t) { addRecipient(t, QStringLiteral("гусев")); }},
    {"insertEmptyName", [](Table& t) { addRecipient(t, QString()); }},
    {"editInPlace", [](Table& t) { rename(t, "Гусев", "Гусева"); }},
    {"editMovesDown", [](Table& t) { rename(t, "Борисов", "Ярцев"); }},
    {"editMovesUp", [](Table& t) { rename(t, "Дмитриев", "Аксёнов"); }},
    {"editNote",
     [](Table& t) {
         t.edit();
         t.setText("Prim", QStringLiteral("новое"));
         t.post();
     }},
    {"deleteFirst",
     [](Table& t) {
         t.first();
         t.remove();
     }},
    {"deleteMiddle",
     [](Table& t) {
         t.findNearest(QStringLiteral("Волков"));
         t.remove();
     }},
    {"deleteLast",
     [](Table& t) {
         t.last();
         t.remove();
     }},
};

// Takes the filled table and grid from Model, and the interface adds the parameter without a
// second Test base.
class ModelChanges : public Model, public ::testing::WithParamInterface<ChangeCase>
{
};

TEST_P(ModelChanges, keepTheGridInStepWithoutAReset)
{
    ASSERT_EQ(model->rowCount(), 5); // shown once
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    // Rounds enough for the grid to look rows up both by a search and by its map of them.
    for (int round = 0; round < 4; ++round) {
        GetParam().change(*table);
        // The walk below moves the table, so the row that was current after the change is
        // remembered by its identity and restored.
        const qint64 current = table->bookmark().id;
        const QStringList fresh = walk(*table, "Name_pol");
        QStringList shown;
        for (int r = 0; r < model->rowCount(); ++r)
            shown << cell(r, 0);
        EXPECT_EQ(shown, fresh);
        table->gotoBookmark({current});
        int expected = 0;
        // Counts the steps from the first row to the remembered one. The loop ends only because
        // that row exists, so a change must leave at least one row.
        for (table->first(); table->bookmark().id != current; table->next())
            ++expected;
        EXPECT_EQ(model->currentRow(), expected);
        table->gotoBookmark({current});
    }
    // The spy was set after the first load, so any reset counted here comes from the changes.
    EXPECT_EQ(resets.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Model, ModelChanges, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Model, moveToEndsAPendingEditFirst)
{
    table->edit();
    table->setText("Prim", QStringLiteral("изменено"));
    // Row 3 is Гусев. The pending edit belongs to row 0 and has to be posted before the table
    // moves, or it would be lost.
    model->moveTo(3);
    EXPECT_EQ(table->state(), State::Browse);
    EXPECT_EQ(table->text("Name_pol"), QStringLiteral("Гусев"));
    EXPECT_EQ(model->currentRow(), 3);
    EXPECT_EQ(cell(0, 1), QStringLiteral("изменено")) << "the edit was stored";
}

TEST_F(Model, rebindsToAnotherSource)
{
    auto other = data.open(TableId::Nazn);
    other->insert();
    other->setText("Pr_naz", QStringLiteral("Оплата"));
    other->post();
    DataSource otherSource(other.get());
    // The columns stay those of Pol. Name_pol is no field of the new table, so its one row shows
    // an empty cell there.
    model->setDataSource(&otherSource);
    EXPECT_EQ(model->dataSource(), &otherSource);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "");
}

} // namespace
