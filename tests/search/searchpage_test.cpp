// The search page driven as a user drives it: clicks on the criteria, keys typed into the boxes,
// the focus leaving the date box; after each step the current row of the document table.

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <search/searchpage.h>
#include <store/dockinds.h>
#include <store/tablemodel.h>
#include <testsupport.h>
#include <ui/dbcontrols.h>

using testsupport::Shown;

namespace {

// The number, name, amount and account boxes search as their text changes, while the date box
// searches only on Enter or when it loses the focus. So a date step that only types must leave the
// row where it was, and Enter or Leave then moves it.
enum class Act
{
    Type,  ///< keys typed one by one
    Back,  ///< Backspace
    Clear, ///< Ctrl+A, Delete
    Enter,
    Leave, ///< click into an empty part of the grid
    Focus  ///< click into the box
};

// Error belongs to a number that cannot be read, Warning to a date that cannot.
enum class Box
{
    None,
    Error,
    Warning
};

/// One action of the user and what must hold after it: N_pp of the current row, the box shown.
struct Step
{
    Act act;
    QString keys;
    // When the input is refused this is the row of the step before, since a failed search must not
    // move it.
    int nPp;
    Box box = Box::None;
};

Step type(const QString& keys, int nPp, Box box = Box::None)
{
    return {Act::Type, keys, nPp, box};
}
Step back(int nPp)
{
    return {Act::Back, {}, nPp};
}
Step clear(int nPp)
{
    return {Act::Clear, {}, nPp};
}
Step enter(int nPp, Box box = Box::None)
{
    return {Act::Enter, {}, nPp, box};
}
Step leave(int nPp, Box box = Box::None)
{
    return {Act::Leave, {}, nPp, box};
}
Step focus(int nPp)
{
    return {Act::Focus, {}, nPp};
}

using Steps = QList<Step>;

/// The documents of every kind, inserted in this order (so N follows it).
struct Doc
{
    int nPp;
    QDate data;
    const char* s;
    const char* namePol;
    const char* schPol;
};
// The values make wrong orders show. Amounts are text: "2" finds "25" (document 12), where an
// order by value would find "3" (document 3). Documents 3 and 7 share a date, so a search for
// 01.02.2026 has to land on the one inserted first.
const Doc kDocs[] = {
    {5, {2026, 3, 10}, "1000", "Ромашка", "40702810900000000005"},
    {12, {2026, 1, 15}, "25", "Альфа", "40702810100000000012"},
    {3, {2026, 2, 1}, "3", "Вектор", "40817810000000000003"},
    {40, {2026, 5, 20}, "900", "Гамма", "30101810400000000040"},
    {7, {2026, 2, 1}, "250.5", "Ветер", "40702810500000000007"},
    {21, {2026, 2, 28}, "75", "Бета", "40802810300000000021"},
};
// Every search starts on the latest document by date.
constexpr int kStartNpp = 40;

// Orders, first to last. Number: 3 5 7 12 21 40. Date: 12 3 7 21 5 40 (equal dates in N order).
// Name: Альфа 12, Бета 21, Вектор 3, Ветер 7, Гамма 40, Ромашка 5.
// Amount as text: "1000" 5, "25" 12, "250.5" 7, "3" 3, "75" 21, "900" 40.
// Account: 301.. 40, 4070281010.. 12, 4070281050.. 7, 4070281090.. 5, 40802.. 21, 40817.. 3.
struct CriterionCase
{
    const char* button;
    const char* indexSuffix;
    // Chooses the box the steps are played into: DateEdit1 when true, Edit2 otherwise.
    bool date;
    Steps steps;
};

// A search lands on the first row whose key is not below the text, or on the last row when there
// is none. The steps of one case form a chain: each starts with the text and the row the previous
// one left, so inserting or reordering steps changes what the later ones must expect.
QList<CriterionCase> criterionCases()
{
    // For b1, "1" gives 3 and "12" gives 12; "12a" is refused and the row stays. In "2147483648"
    // only the tenth digit passes the int range, so exactly one box appears, with the row already
    // at 40. For b2, 02.02.2026 is not stored and leads to 28.02.2026, document 21. For b5, "4"
    // gives 12, "408" gives 21 and "4081" gives 3.
    return {
        {"b1",
         "n_pp",
         false,
         {type("1", 3), type("2", 12), type("a", 12, Box::Error), back(12), clear(3),
          type("999", 40), clear(3), type("-", 3, Box::Error), clear(3),
          type("2147483648", 40, Box::Error)}},
        {"b2",
         "data",
         true,
         {type("01.02.2026", kStartNpp), enter(3), clear(3), type("02.02.2026", 3), leave(21),
          focus(21), clear(21), enter(21, Box::Warning), type("31.12.2030", 21), enter(40),
          clear(40), type("15.0", 40), leave(40, Box::Warning), focus(40), clear(40),
          type("31.02.2026", 40), enter(40, Box::Warning)}},
        {"b3",
         "name_pol",
         false,
         {type("в", 3), type("е", 3), type("т", 7), clear(12), type("я", 5)}},
        {"b4", "s", false, {type("2", 12), type("6", 3), clear(5), type("95", 40)}},
        {"b5",
         "sch_pol",
         false,
         {type("4", 12), type("08", 21), type("1", 3), clear(40), type("9", 3)}},
    };
}

struct KindCase
{
    int kind;
    const char* name;
    const char* prefix;
};
// The prefix and a criterion's suffix together name the index: "i_" and "data" give "i_data".
const KindCase kKinds[] = {{1, "order", "pl_"}, {7, "demand", "i_"}, {8, "demand-order", "t_"}};

// Sends one key event for each character, so the page searches after each as it would for a user.
// Cyrillic letters have no key code that keyClick could take as a char, so they travel as the text
// of an event with an unknown key.
void typeKeys(QWidget* w, const QString& keys)
{
    for (QChar ch : keys) {
        if (ch.unicode() < 0x80)
            QTest::keyClick(w, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

} // namespace

// Needed for a test data column of this type, and it must stand at global scope, outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Steps)

class SearchPageTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void criterionOnEachKind_data();
    void criterionOnEachKind();
    void entryChecksB1AndKeepsText();
    void gridFollowsDocKind();
    void otherDocKindSearchesNothing();

private:
    void fill(store::Table* t);
    void show(int kind);
    void check(const Step& step);
    QRadioButton* button(const char* name) { return page->findChild<QRadioButton*>(name); }
    QLineEdit* edit2() { return page->findChild<QLineEdit*>("Edit2"); }
    ui::DateEdit* dateEdit1() { return page->findChild<ui::DateEdit*>("DateEdit1"); }
    ui::DbGrid* grid() { return page->findChild<ui::DbGrid*>("DBGrid2"); }
    // Looked up anew at each call, so it follows docKind when a test changes it.
    store::Table* table() { return data->context.tables.document(data->globals.docKind); }

    std::unique_ptr<testsupport::TestData> data;
    // Declared after data, so it is also destroyed before the tables it works on.
    std::unique_ptr<search::SearchPage> page;
};

void SearchPageTest::init()
{
    data = std::make_unique<testsupport::TestData>();
    data->openAll();
    auto& t = data->context.tables;
    // All three kinds get the same documents, which lets one list of steps serve each of them.
    for (store::Table* doc : {t.TablPlat, t.TableTreb, t.TableTrebPor})
        fill(doc);
    data->globals.docKind = 1;
    data->globals.pageMode = 5;
    page = std::make_unique<search::SearchPage>(data->context);
    // The height leaves free space under the six rows; the Leave step clicks there.
    page->resize(735, 460);
}

void SearchPageTest::cleanup()
{
    // The page goes first because it was built on data's context.
    page.reset();
    data.reset();
}

void SearchPageTest::fill(store::Table* t)
{
    for (const Doc& d : kDocs) {
        t->insert();
        t->setInteger("N_pp", d.nPp);
        t->setDate("Data", d.data);
        t->setText("S", QString::fromUtf8(d.s));
        t->setText("Name_pol", QString::fromUtf8(d.namePol));
        t->setText("Sch_pol", QString::fromUtf8(d.schPol));
        t->post();
    }
    // The index by date has a different name in each table, so it is taken from the kind that owns
    // this table. The last row by date is then document 40, where the searches start.
    const store::DocKindDef* kind = nullptr;
    for (const auto& k : store::kDocKinds)
        if (k.table == t->id())
            kind = &k;
    t->setIndex(kind->dateIndex);
    t->last();
}

// Shows the page as the page action does: DocKind set, the page on screen, entered.
void SearchPageTest::show(int kind)
{
    data->globals.docKind = kind;
    page->show();
    page->activateWindow();
    // Without an active window no widget gets the focus, and the focus checks in the tests would
    // fail.
    QVERIFY(QTest::qWaitForWindowActive(page.get()));
    page->enterPage();
}

// Compares the table, the grid and the dialogs with the step. A failed macro returns from this
// function only, so the caller has to ask whether the test has failed.
void SearchPageTest::check(const Step& step)
{
    store::Table* t = table();
    QCOMPARE(t->integer("N_pp"), step.nPp);

    // The grid shows the row found as its current row.
    auto* model = qobject_cast<store::TableModel*>(grid()->model());
    QVERIFY(model);
    const QModelIndex current = grid()->currentIndex();
    QVERIFY(current.isValid());
    // Read through the model at the grid's own current row, so a grid that lags behind the table
    // is caught even when the table is right.
    QCOMPARE(model->data(model->index(current.row(), model->columnOf("N_pp"))).toString(),
             QString::number(step.nPp));

    const auto& shown = data->dialogs.shown;
    switch (step.box) {
    case Box::None:
        // Covers all the keys of a step: for "999" none of the three may raise a box.
        QVERIFY2(shown.isEmpty(), qPrintable(data->dialogs.texts().join(" | ")));
        break;
    case Box::Error:
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Shown::Error);
        // The message must quote the text as it stands in the box, such as "12a".
        QVERIFY2(shown[0].text.contains(edit2()->text()), qPrintable(shown[0].text));
        break;
    case Box::Warning:
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].kind, Shown::Warning);
        QCOMPARE(shown[0].text, QStringLiteral("Ошибка при вводе даты."));
        break;
    }
    // The next step counts only its own boxes.
    data->dialogs.clear();
}

void SearchPageTest::criterionOnEachKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("index");
    QTest::addColumn<bool>("date");
    QTest::addColumn<Steps>("steps");
    // Three kinds by five criteria give 15 rows, named like "order:b1".
    for (const KindCase& k : kKinds)
        for (const CriterionCase& c : criterionCases())
            QTest::addRow("%s:%s", k.name, c.button)
                << k.kind << QString(c.button) << QString(k.prefix) + c.indexSuffix << c.date
                << c.steps;
}

void SearchPageTest::criterionOnEachKind()
{
    QFETCH(int, kind);
    QFETCH(QString, buttonName);
    QFETCH(QString, index);
    QFETCH(bool, date);
    QFETCH(Steps, steps);

    show(kind);
    QRadioButton* b = button(qPrintable(buttonName));
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(b->isChecked());
    QCOMPARE(table()->indexName(), index);
    QCOMPARE(table()->integer("N_pp"), kStartNpp); // choosing a criterion keeps the row
    QCOMPARE(dateEdit1()->isVisible(), date);
    QCOMPARE(edit2()->isVisible(), !date);

    // Keys for the date go to the line edit inside DateEdit1, since that is the widget holding the
    // focus.
    QWidget* box = date ? static_cast<QWidget*>(dateEdit1()->lineEdit()) : edit2();
    QCOMPARE(QApplication::focusWidget(), box);

    for (int i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        switch (step.act) {
        case Act::Type:
            typeKeys(box, step.keys);
            break;
        case Act::Back:
            QTest::keyClick(box, Qt::Key_Backspace);
            break;
        case Act::Clear:
            // Select all and delete empties the box in one change; repeated Backspace would search
            // for every shortened text on the way.
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_Delete);
            break;
        case Act::Enter:
            QTest::keyClick(box, Qt::Key_Return);
            break;
        case Act::Leave: {
            QWidget* area = grid()->viewport();
            // Four pixels above the bottom edge is below the last row, so the click takes the
            // focus without choosing another row.
            QTest::mouseClick(area, Qt::LeftButton, {},
                              QPoint(area->width() / 2, area->height() - 4));
            QVERIFY(!box->hasFocus());
            break;
        }
        case Act::Focus:
            QTest::mouseClick(box, Qt::LeftButton);
            QVERIFY(box->hasFocus());
            break;
        }
        check(step);
        // Later steps build on this one, so going on would only report failures that follow from
        // it.
        if (QTest::currentTestFailed()) {
            qWarning() << "after step" << i << "keys" << step.keys;
            return;
        }
    }
}

void SearchPageTest::entryChecksB1AndKeepsText()
{
    show(1);
    QTest::mouseClick(button("b3"), Qt::LeftButton);
    typeKeys(edit2(), QStringLiteral("ве"));
    QCOMPARE(table()->integer("N_pp"), 3);
    // Leave with the date criterion chosen and its box empty and focused.
    QTest::mouseClick(button("b2"), Qt::LeftButton);
    QVERIFY(dateEdit1()->lineEdit()->hasFocus());
    // Moves off document 3, so that a repeated search for the kept text would show as a changed
    // row.
    table()->last();

    page->enterPage();
    QVERIFY(button("b1")->isChecked());
    QCOMPARE(table()->indexName(), QStringLiteral("pl_n_pp"));
    QVERIFY(edit2()->isVisible());
    QVERIFY(!dateEdit1()->isVisible());
    QVERIFY(edit2()->hasFocus());
    QCOMPARE(edit2()->text(), QStringLiteral("ве")); // kept, and not searched again
    QCOMPARE(table()->integer("N_pp"), 40);
    // Entry takes the focus from an empty date box and puts "ве" under the number criterion;
    // neither may raise a box.
    QVERIFY2(data->dialogs.shown.isEmpty(), qPrintable(data->dialogs.texts().join(" | ")));

    // Now b2 is no longer checked, so clicking it is a change of criterion again.
    QTest::mouseClick(button("b2"), Qt::LeftButton);
    QCOMPARE(table()->indexName(), QStringLiteral("pl_data"));
    QVERIFY(dateEdit1()->isVisible());
}

void SearchPageTest::gridFollowsDocKind()
{
    auto& t = data->context.tables;
    t.TableTreb->last();
    // The current index is by date, so this removes document 40 and leaves five rows, enough to
    // tell the two tables apart by row count.
    t.TableTreb->remove(); // demands: one document fewer than orders
    show(1);
    QCOMPARE(grid()->dataSource(), t.TablPlat_);
    QCOMPARE(grid()->model()->rowCount(), 6);

    data->globals.docKind = 7;
    page->enterPage();
    QCOMPARE(grid()->dataSource(), t.DataSourceTreb);
    QCOMPARE(grid()->model()->rowCount(), 5);
    QCOMPARE(t.TableTreb->indexName(), QStringLiteral("i_n_pp"));
    QCOMPARE(t.TablPlat->indexName(), QStringLiteral("pl_n_pp")); // the orders are left alone

    // The visible columns, in order, with their widths where set; every other field hidden.
    QStringList titles;
    QList<int> widths;
    for (int c = 0; c < grid()->model()->columnCount(); ++c) {
        if (grid()->isColumnHidden(c))
            continue;
        titles << grid()->model()->headerData(c, Qt::Horizontal).toString();
        widths << grid()->columnWidth(c);
    }
    // The extra parentheses keep the commas of the list from splitting the macro's arguments. Once
    // the five titles match, widths has five entries too, so the indexes below are in range.
    QCOMPARE(titles, (QStringList{"№ пп", "Дата", "Сумма", "Имя получателя", "Счет получателя"}));
    QCOMPARE(widths[0], 52);
    QCOMPARE(widths[3], 262);
    QCOMPARE(grid()->model()->columnCount(), 27); // the fields the three kinds share
    QCOMPARE(grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
}

void SearchPageTest::otherDocKindSearchesNothing()
{
    show(1);
    // Set after show(), which writes docKind itself. With kind 1, "а" would move to document 12
    // and Enter on the empty date would warn; here the index, the row and the dialogs must stay
    // untouched.
    data->globals.docKind = 0;
    QTest::mouseClick(button("b3"), Qt::LeftButton);
    typeKeys(edit2(), QStringLiteral("а"));
    QTest::mouseClick(button("b2"), Qt::LeftButton);
    QTest::keyClick(dateEdit1()->lineEdit(), Qt::Key_Return);
    QCOMPARE(data->context.tables.TablPlat->indexName(), QStringLiteral("pl_n_pp"));
    QCOMPARE(data->context.tables.TablPlat->integer("N_pp"), 40);
    QVERIFY(data->dialogs.shown.isEmpty());
}

// Creates the QApplication that widgets need. The moc output is included below because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(SearchPageTest)
#include "searchpage_test.moc"
