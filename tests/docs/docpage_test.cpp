// The document entry pages driven as a user drives them: commands as the main window runs them
// (inside the guard, after handing the focused control's text to its field), keys and clicks.
// One file over 700 lines: every group (a new document, the amount, BIK and account, the bank
// from the BIK directory, save, delete, picks, the page as it looks) shares this one page
// fixture and its typing helpers; the groups are marked by their "// ---" headings.

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QClipboard>
#include <QTest>
#include <docs/docpage.h>
#include <memory>
#include <rules/account_key.h>
#include <sqlite3.h>
#include <store/errors.h>
#include <store/table.h>
#include <bankrows.h>
#include <testsupport.h>
#include <ui/dbcontrols.h>
#include <ui/errorsink.h>
#include <ui/guard.h>

using testsupport::Shown;

namespace {

using Command = void (docs::DocPage::*)();

/// Types text into the widget with the focus, Cyrillic included.
void type(const QString& text)
{
    // The focus widget is looked up again for every character, as a user's keys go wherever the
    // focus is at that moment, even if an earlier key has moved it.
    for (QChar c : text) {
        QWidget* w = QApplication::focusWidget();
        QVERIFY(w);
        // keyClick takes a Latin-1 character and derives a key code from it. Cyrillic letters have
        // no such code, so they go as an unknown key that carries the text itself.
        if (c.unicode() < 128)
            QTest::keyClick(w, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Moves the focus the way a user does, so the checks that run on leaving a control run here too.
void pressTab()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
}

/// True when the focus is on the control (or inside it, for a date edit or a combo box).
bool hasFocusIn(const QWidget* control)
{
    // Composite controls keep the focus in an inner editor, so comparing pointers alone would miss
    // it. The descendant and focus proxy tests cover those cases.
    const QWidget* f = QApplication::focusWidget();
    return f && (f == control || control->isAncestorOf(f) || f->focusProxy() == control);
}

QString focusName()
{
    // Climbs from the focused widget to the first ancestor with a "DB" or "Button" name, so the
    // inner editor of a combo box is reported as, say, DBComboBox1. "(none)" means no such
    // ancestor or no focus at all.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->objectName().startsWith(u"DB") || w->objectName().startsWith(u"Button"))
            return w->objectName();
    return QStringLiteral("(none)");
}

/// A raw connection to a table file, for what the program itself never does (a trigger that
/// refuses rows, as a damaged or foreign file would).
struct RawFile
{
    // Opens the table's SQLite file directly, past store::Table. A failure to open is recorded as
    // a test failure.
    explicit RawFile(const QString& path)
    {
        QCOMPARE_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    }
    // Closing ends the connection's hold on the file. Tests therefore keep the object in a short
    // scope or use a temporary before the program touches the table again.
    ~RawFile() { sqlite3_close(db); }
    // Runs one or more SQL statements. On failure SQLite's own message becomes the text of the
    // test failure.
    void exec(const char* sql)
    {
        char* error = nullptr;
        const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
        QVERIFY2(rc == SQLITE_OK, error);
    }
    sqlite3* db = nullptr;
};

} // namespace

// Each test gets fresh tables and scripted dialogs in td, and show() builds the page on them.
// Tests act through page and run(), then look in three places: the shared table the page edits,
// the controls, and the file as storedRows() reads it. The dialogs record each box, so a test can
// also tell that nothing was said.
class DocPageTest : public QObject
{
    Q_OBJECT

private:
    // The page works on td's context, so td has to outlive it. Declared first, it is destroyed
    // last, and cleanup() keeps the same order.
    std::unique_ptr<testsupport::TestData> td;
    std::unique_ptr<docs::DocPage> page;

    // The very table object the page edits, so its state and its unsaved values are visible to the
    // test.
    store::Table* table(int kind) const { return td->context.tables.document(kind); }
    session::Globals& globals() { return td->globals; }

    // Builds the page for a document kind and makes it the active window, since focus and typing
    // depend on that. Any page from before is replaced.
    docs::DocPage* show(int kind)
    {
        page = std::make_unique<docs::DocPage>(kind, td->context);
        // The same size as the smaller one in layoutFits().
        page->resize(652, 442);
        page->show();
        page->activateWindow();
        if (!QTest::qWaitForWindowActive(page.get()))
            qWarning("page window not active");
        return page.get();
    }

    // Finds a control by its object name, such as DBEdit4. page->control() is the other way in and
    // takes a field name, such as "Naz". An unknown name leaves a warning and gives null.
    template <class T = QWidget> T* child(const QString& name) const
    {
        T* w = page->findChild<T*>(name);
        if (!w)
            qWarning("no control %s", qPrintable(name));
        return w;
    }

    /// Runs a command as the main window does.
    bool run(Command command)
    {
        // Returns guard's verdict. It is false when deleting from an empty table fails, but true
        // after a refused save, which reports its own trouble; so tests also look at the recorded
        // boxes.
        return ui::guard(td->dialogs, [&] {
            // Typed text may still sit in the focused control only. Handing it over first lets a
            // save include words typed just before the command, as roadToSave() shows.
            ui::flushFocusedControl();
            (page.get()->*command)();
        });
    }

    /// Stores a document with the given fields (those the kind has; before or after the page
    /// exists).
    void addDoc(int kind, const QList<std::pair<QString, QVariant>>& fields)
    {
        // Goes through the page's own table. Fields that a kind does not have are skipped, so one
        // list can serve all three kinds. The final post stores the row and ends the insert.
        store::Table* t = table(kind);
        t->insert();
        for (const auto& [f, v] : fields)
            if (t->hasField(f))
                t->setValue(f, v);
        t->post();
    }

    /// The stored rows of a kind, read back from the file by a table of their own.
    QList<QHash<QString, QVariant>> storedRows(int kind)
    {
        // A table object of its own sees only what has reached the file. Rows still being edited
        // on the page's table do not appear, which lets tests tell pending from stored.
        store::Table t(table(kind)->id());
        t.setDirectory(td->dir.path());
        t.open();
        t.setIndex(QStringLiteral(""));
        QList<QHash<QString, QVariant>> rows;
        for (t.first(); !t.eof(); t.next()) {
            QHash<QString, QVariant> row;
            // Every field is kept by name as a QVariant, so the rows outlive the local table.
            for (const auto& f : t.def().fields)
                row.insert(QString::fromUtf8(f.name), t.value(QString::fromUtf8(f.name)));
            rows << row;
        }
        return rows;
    }

    // The shared data table for tests that run on each document kind: 1, 7 and 8.
    static void kinds()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("payment order") << 1;
        QTest::newRow("payment demand") << 7;
        QTest::newRow("demand-order") << 8;
    }

private slots:
    // Runs before every test and data row. The page is not built here, because many tests have to
    // store documents first.
    void init()
    {
        td = std::make_unique<testsupport::TestData>();
        td->openAll();
        // The error sink gets the scripted dialogs as well, so what it reports is recorded and
        // does not stop the run with a real box.
        ui::setErrorDialogs(&td->dialogs);
    }

    void cleanup()
    {
        // Order matters: the page goes first because it uses td, then the error sink lets go of
        // the dialogs, and only then is td, their owner, destroyed.
        page.reset();
        ui::setErrorDialogs(nullptr);
        td.reset();
    }

    // --- a new document ---------------------------------------------------------------------

    void newDocument_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("last");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::newRow("order, empty table") << 1 << 0 << "DBEdit1"
                                            << "DBDateEdit1";
        QTest::newRow("order after 5") << 1 << 5 << "DBEdit1"
                                       << "DBDateEdit1";
        QTest::newRow("demand, empty table") << 7 << 0 << "DBEdit29"
                                             << "DBDateEdit3";
        QTest::newRow("demand after 41") << 7 << 41 << "DBEdit29"
                                         << "DBDateEdit3";
        QTest::newRow("demand-order after 3") << 8 << 3 << "DBEdit49"
                                              << "DBDateEdit7";
    }
    void newDocument()
    {
        QFETCH(int, kind);
        QFETCH(int, last);
        QFETCH(QString, number);
        QFETCH(QString, date);
        if (last > 0) {
            // The last by date carries the number, whatever the others say.
            addDoc(kind, {{"N_pp", 99}, {"Data", QDate(2026, 1, 1)}});
            // The document with the later date carries the smaller number. With last = 5 the
            // proposal must be 6; a rule going by the highest number would give 100.
            addDoc(kind, {{"N_pp", last}, {"Data", QDate(2026, 6, 1)}});
        }
        show(kind);
        QVERIFY(run(&docs::DocPage::newwExecute));

        QCOMPARE(table(kind)->state(), store::State::Insert);
        // The number the proposal was based on is kept in the globals: 0 for the empty table, 5
        // for the order after 5.
        QCOMPARE(globals().lastNumber, last);
        QCOMPARE(child<QLineEdit>(number)->text(), QString::number(last + 1));
        // The date comes from the test clock, so the result does not depend on the day the test
        // runs.
        QCOMPARE(child<ui::DateEdit>(date)->date(), td->clock.day);
        QCOMPARE(qobject_cast<QComboBox*>(page->wayOfSendingBox())->currentText(),
                 QStringLiteral("электронно"));
        QVERIFY2(hasFocusIn(page->wayOfSendingBox()), qPrintable(focusName()));
        // Beginning a document must be silent: none of the still empty fields is complained about.
        QVERIFY(td->dialogs.shown.isEmpty());
    }

    // Two copies of the program press Новый (or Дублировать) at once and propose one number:
    // the one that saves second stores the next free number and shows it.
    void newNumberTakenMeanwhileGivesWayToTheNextFree_data()
    {
        QTest::addColumn<bool>("duplicate");
        QTest::newRow("Новый") << false;
        QTest::newRow("Дублировать") << true;
    }
    void newNumberTakenMeanwhileGivesWayToTheNextFree()
    {
        QFETCH(bool, duplicate);
        // By date the last document is 3, so 4 is proposed, although 5 exists with an earlier
        // date.
        addDoc(1, {{"N_pp", 3}, {"Data", QDate(2026, 6, 1)}, {"Name_pol", "Получатель"}});
        addDoc(1, {{"N_pp", 5}, {"Data", QDate(2026, 1, 1)}});
        show(1);
        // Puts the table in date order on document 3, which is then also the one that Дублировать
        // copies.
        table(1)->setIndex("pl_data");
        table(1)->last();
        QVERIFY(run(duplicate ? &docs::DocPage::dublExecute : &docs::DocPage::newwExecute));
        QCOMPARE(child<QLineEdit>("DBEdit1")->text(), QStringLiteral("4"));
        {
            // Plays the second copy of the program: a separate table on the same file stores
            // number 4 while the page still holds 4 unsaved. The scope closes it before the page
            // saves.
            store::Table other(table(1)->id());
            other.setDirectory(td->dir.path());
            other.open();
            other.insert();
            other.setInteger("N_pp", 4);
            other.post();
        }
        // The save finds 4 taken, passes over 5 and settles on 6 without asking. Both the table
        // and the control must show the new number.
        QVERIFY(run(&docs::DocPage::savExecute));
        QVERIFY(td->dialogs.shown.isEmpty());
        QCOMPARE(table(1)->integer("N_pp"), 6); // 4 taken meanwhile, 5 before
        QCOMPARE(child<QLineEdit>("DBEdit1")->text(), QStringLiteral("6"));
        QList<int> numbers;
        for (const auto& row : storedRows(1))
            numbers << row["N_pp"].toInt();
        // Sorted here, so that the comparison does not depend on the order in which storedRows()
        // reads them.
        std::sort(numbers.begin(), numbers.end());
        QCOMPARE(numbers, (QList<int>{3, 4, 5, 6}));
    }

    // Controls that appear in other tests but not in these lists, such as DBEdit10 and DBEdit13 of
    // kind 1, are no Tab stops and are reached by a click.
    void tabOrder_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("p1") << 1 << QStringList{"DBComboBox1", "DBEdit4",  "Button4",  "Button1",
                                                "DBEdit15",    "DBEdit16", "DBEdit17", "DBEdit18",
                                                "DBDateEdit2", "DBEdit19", "DBEdit76", "DBEdit77",
                                                "DBEdit78",    "DBEdit79", "DBEdit80", "DBEdit81",
                                                "DBEdit82",    "DBEdit83", "Button2",  "DBMemo2"};
        QTest::newRow("p6") << 7
                            << QStringList{"DBComboBox2", "DBMemo5",  "DBEdit48",    "DBEdit32",
                                           "Button7",     "Button5",  "DBEdit43",    "DBEdit44",
                                           "DBEdit45",    "DBEdit46", "DBDateEdit4", "DBEdit47",
                                           "Button6",     "DBMemo4",  "DBDateEdit5", "DBDateEdit6"};
        QTest::newRow("p7") << 8
                            << QStringList{"DBComboBox3", "DBEdit68",    "DBEdit52",   "Button10",
                                           "Button8",     "DBEdit63",    "DBEdit64",   "DBEdit65",
                                           "DBEdit66",    "DBDateEdit8", "DBEdit67",   "Button9",
                                           "DBMemo7",     "DBEdit69",    "DBDateEdit9"};
    }
    void tabOrder()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, order);
        // A stored document with a valid amount, so that leaving the amount says nothing.
        addDoc(kind, {{"N_pp", 1}, {"S", "10"}, {"S_op", "10"}});
        show(kind);
        QVERIFY(run(&docs::DocPage::redExecute));
        // The walk starts where the edit command put the focus, so the first entry is taken
        // without a Tab and the loop begins at 1.
        QStringList walked{focusName()};
        for (int i = 1; i < order.size(); ++i) {
            pressTab();
            walked << focusName();
        }
        QCOMPARE(walked, order);
        // The walk goes round: past the last control back to the way of sending, and back.
        pressTab();
        // One more Tab wraps round to the start, and Backtab from there must reach the last
        // control again.
        QCOMPARE(focusName(), order.first());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        QCOMPARE(focusName(), order.last());
        QVERIFY2(td->dialogs.shown.isEmpty(), qPrintable(td->dialogs.texts().join('|')));
    }

    // --- the amount -------------------------------------------------------------------------

    void amountInWords_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("wordsField");
        QTest::addColumn<QString>("untouched");
        QTest::newRow("order S") << 1 << "DBEdit4"
                                 << "S_p"
                                 << "";
        QTest::newRow("demand S") << 7 << "DBEdit32"
                                  << "S_p"
                                  << "";
        QTest::newRow("demand-order S") << 8 << "DBEdit52"
                                        << "S_p"
                                        << "S_opp";
        QTest::newRow("demand-order S_op") << 8 << "DBEdit69"
                                           << "S_opp"
                                           << "S_p";
    }
    void amountInWords()
    {
        QFETCH(int, kind);
        QFETCH(QString, amount);
        QFETCH(QString, wordsField);
        QFETCH(QString, untouched);
        // Old words stand in both fields, so the test can tell a rewritten field from one left
        // alone.
        addDoc(kind, {{"N_pp", 1}, {"S_p", "прежний текст"}, {"S_opp", "прежний текст"}});
        show(kind);
        QVERIFY(run(&docs::DocPage::redExecute));
        QTest::mouseClick(child(amount), Qt::LeftButton);
        // Blanks in front of the number are accepted, unlike the blank behind it in
        // amountRefused().
        type(QStringLiteral("  1234.56"));
        // Leaving the control is what sets off the check and writes the words.
        pressTab();

        const QString words = QStringLiteral("Одна тысяча двести тридцать четыре рубля 56 копеек");
        QVERIFY2(td->dialogs.shown.isEmpty(), qPrintable(td->dialogs.texts().join('|')));
        QCOMPARE(table(kind)->text(wordsField), words);
        // Only S_p has a control on the page; the words of S_op are checked in the table alone.
        if (wordsField == u"S_p")
            QCOMPARE(qobject_cast<QPlainTextEdit*>(page->control("S_p"))->toPlainText(), words);
        if (!untouched.isEmpty())
            QCOMPARE(table(kind)->text(untouched), QStringLiteral("прежний текст"));
        // An accepted amount lets the focus go on; only a refused one calls it back.
        QVERIFY(!hasFocusIn(child(amount)));
    }

    // "box" is the kind of message box as an int. "words" is what the words field holds
    // afterwards: "было" when the old words survive, empty when they were cleared.
    void amountRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("wordsField");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("focusBack");
        QTest::addColumn<QString>("words");
        const QString warning = QStringLiteral("Ошибка при вводе суммы.");
        // Starts a row with the three values common to the kind 1 cases: kind, control and words
        // field. It returns a pointer to the row, so each line below can stream the other five
        // columns into it.
        auto order = [](const char* name) {
            return &(QTest::newRow(name)
                     << 1 << QStringLiteral("DBEdit4") << QStringLiteral("S_p"));
        };
        *order("comma") << "1234,56" << int(Shown::Warning) << warning << true << "было";
        *order("blank after") << "12 " << int(Shown::Warning) << warning << true << "было";
        *order("empty") << "" << int(Shown::Warning) << warning << true << "было";
        // Parses, but has no words: the same warning; the old words are gone.
        *order("10^12") << "1e12" << int(Shown::Warning) << warning << true << "";
        // A negative amount fails in the rules: the standard error box, the words emptied.
        *order("negative") << "-5" << int(Shown::Error) << "" << false << "";
        // The amount to pay, whose words have no control, goes the same way.
        QTest::newRow("demand-order S_op 10^12")
            << 8 << "DBEdit69"
            << "S_opp"
            << "1e12" << int(Shown::Warning) << warning << true << "";
    }
    void amountRefused()
    {
        QFETCH(int, kind);
        QFETCH(QString, control);
        QFETCH(QString, wordsField);
        QFETCH(QString, typed);
        QFETCH(int, box);
        QFETCH(QString, message);
        QFETCH(bool, focusBack);
        QFETCH(QString, words);
        // Starts from a valid document with words in place, so a change to the words can only come
        // from the refused amount.
        addDoc(kind, {{"N_pp", 1}, {"S", "5"}, {"S_op", "5"}, {"S_p", "было"}, {"S_opp", "было"}});
        show(kind);
        QVERIFY(run(&docs::DocPage::redExecute));
        auto* amount = child<QLineEdit>(control);
        QTest::mouseClick(amount, Qt::LeftButton);
        // Select and delete first, so the typed text replaces the 5. In the "empty" case type()
        // then sends nothing and the field is left blank.
        amount->selectAll();
        QTest::keyClick(amount, Qt::Key_Delete);
        type(typed);
        pressTab();

        // One box only: pulling the focus back must not set off a second check.
        QCOMPARE(td->dialogs.shown.size(), 1);
        QCOMPARE(int(td->dialogs.shown[0].kind), box);
        // An empty message stands for the error case, where only the kind of box is fixed and the
        // wording is left open.
        if (!message.isEmpty())
            QCOMPARE(td->dialogs.shown[0].text, message);
        QCOMPARE(hasFocusIn(amount), focusBack);
        // The refused text stays in the control and in the field as well, so the user can correct
        // what was typed. The document remains open for editing.
        QCOMPARE(amount->text(), typed);
        QCOMPARE(table(kind)->text(control == u"DBEdit69" ? "S_op" : "S"), typed);
        QCOMPARE(table(kind)->text(wordsField), words);
        QCOMPARE(table(kind)->state(), store::State::Edit);
    }

    void longPasteIntoAmountRefused()
    {
        // Cut to the field, the amount would be another number: the paste is refused.
        addDoc(1, {{"N_pp", 1}, {"S", "5"}, {"S_p", "было"}});
        show(1);
        QVERIFY(run(&docs::DocPage::redExecute));
        auto* amount = child<QLineEdit>("DBEdit4");
        QTest::mouseClick(amount, Qt::LeftButton);
        amount->selectAll();
        // Longer than the field can hold.
        QGuiApplication::clipboard()->setText("99999999999999999999.99");
        QTest::keyClick(amount, Qt::Key_V, Qt::ControlModifier);
        // The refusal comes with the paste itself, before the focus leaves the control, and the
        // old 5 stays in both control and field.
        QCOMPARE(td->dialogs.texts(), QStringList{"Ошибка при вводе суммы."});
        QCOMPARE(amount->text(), QString("5"));
        QCOMPARE(table(1)->text("S"), QString("5"));
        // One that fits goes in.
        td->dialogs.clear();
        // No new selectAll() is needed: the selection made above survives the refused paste, so
        // this one replaces the 5 and gives "1234.56", not "51234.56".
        QGuiApplication::clipboard()->setText("1234.56");
        QTest::keyClick(amount, Qt::Key_V, Qt::ControlModifier);
        QVERIFY(td->dialogs.shown.isEmpty());
        QCOMPARE(amount->text(), QString("1234.56"));
    }

    // Clicking from a bad amount into the BIK sends the focus straight back. The empty BIK has
    // then been entered and left again, yet only the amount may be complained about.
    void amountWarningRunsNoOtherCheck()
    {
        // The focus goes back to the amount: the BIK clicked meanwhile is not "left".
        show(1);
        QVERIFY(run(&docs::DocPage::newwExecute));
        // From the way of sending the first Tab lands in the amount, DBEdit4.
        pressTab();
        type(QStringLiteral("1,5"));
        QTest::mouseClick(child("DBEdit7"), Qt::LeftButton);
        QCOMPARE(td->dialogs.texts(), QStringList{"Ошибка при вводе суммы."});
        QVERIFY(hasFocusIn(child("DBEdit4")));
        // Leaving the BIK of one's own accord checks it.
        qobject_cast<QLineEdit*>(child("DBEdit4"))->selectAll();
        // A valid amount lets the focus through, so the BIK can now really be entered.
        type(QStringLiteral("1.5"));
        QTest::mouseClick(child("DBEdit7"), Qt::LeftButton);
        // Discards the earlier boxes, so that the list below holds just what leaving the BIK says.
        td->dialogs.clear();
        QTest::mouseClick(child("DBEdit15"), Qt::LeftButton);
        QCOMPARE(td->dialogs.texts(), QStringList{"Бик должен содержать 9 знаков."});
    }

    void amountOfBrowsedDocumentIsNotChecked()
    {
        // "1234,56" would be refused while editing. In a document that is only being looked at,
        // passing through the field must neither warn nor open it for editing.
        addDoc(1, {{"N_pp", 1}, {"S", "1234,56"}});
        show(1);
        QTest::mouseClick(child("DBEdit4"), Qt::LeftButton);
        pressTab();
        QVERIFY(td->dialogs.shown.isEmpty());
        QCOMPARE(table(1)->state(), store::State::Browse);
    }

    // --- BIK and account --------------------------------------------------------------------

    void bikAndAccount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("bikControl");
        QTest::addColumn<QString>("bik");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        const QString bikMsg = QStringLiteral("Бик должен содержать 9 знаков.");
        const QString accMsg = QStringLiteral("Счет получателя введен не правильно.");
        const QString bik = QStringLiteral("044525225");
        // The rules correct the account's key digit for this BIK, so the test does not carry a
        // hand-computed number.
        const QString good = QString::fromStdString(
            rules::CheckAccountKey(bik.toStdString(), "40702810000000000001"));
        QString wrong = good;
        // Changes just the ninth digit, index 8: a 0 becomes 1 and anything else becomes 0. The
        // length stays at 20, so only the key check can object.
        wrong[8] = good[8] == u'0' ? u'1' : u'0';

        QTest::newRow("order: empty payer BIK") << 1 << "DBEdit7"
                                                << ""
                                                << ""
                                                << "" << bikMsg;
        QTest::newRow("order: 8-digit recipient BIK") << 1 << "DBEdit10"
                                                      << ""
                                                      << ""
                                                      << "04452522" << bikMsg;
        // Only the length of a BIK is checked on leaving it, so nine letters pass.
        QTest::newRow("order: nine letters pass") << 1 << "DBEdit10"
                                                  << ""
                                                  << ""
                                                  << "abcdefghi"
                                                  << "";
        // Nine Cyrillic letters take 18 bytes in UTF-8; they pass because characters are counted,
        // not bytes.
        QTest::newRow("order: nine Cyrillic letters pass") << 1 << "DBEdit7"
                                                           << ""
                                                           << ""
                                                           << "абвгдежзи"
                                                           << "";
        // Blanks around the BIK do not count towards the nine, but they stay in the text as typed.
        QTest::newRow("demand: BIK with blanks around") << 7 << "DBEdit35"
                                                        << ""
                                                        << ""
                                                        << " 044525225 "
                                                        << "";
        QTest::newRow("demand: short recipient BIK") << 7 << "DBEdit38"
                                                     << ""
                                                     << ""
                                                     << "1" << bikMsg;
        QTest::newRow("demand-order: payer BIK") << 8 << "DBEdit55"
                                                 << ""
                                                 << ""
                                                 << "" << bikMsg;
        QTest::newRow("demand-order: recipient BIK") << 8 << "DBEdit58"
                                                     << ""
                                                     << ""
                                                     << "12345678901" << bikMsg;

        // An empty account is let through without a word, while an empty BIK is not.
        QTest::newRow("order: empty account") << 1 << "DBEdit13"
                                              << "DBEdit10" << bik << ""
                                              << "";
        QTest::newRow("order: 19 digits") << 1 << "DBEdit13"
                                          << "DBEdit10" << bik << good.left(19) << accMsg;
        QTest::newRow("order: wrong key") << 1 << "DBEdit13"
                                          << "DBEdit10" << bik << wrong << accMsg;
        QTest::newRow("order: right key") << 1 << "DBEdit13"
                                          << "DBEdit10" << bik << good << "";
        QTest::newRow("demand: wrong key") << 7 << "DBEdit41"
                                           << "DBEdit38" << bik << wrong << accMsg;
        // The same correct account passes although the BIK has blanks around it, so the key is
        // computed on the trimmed BIK.
        QTest::newRow("demand-order: right key, BIK with blanks") << 8 << "DBEdit61"
                                                                  << "DBEdit58"
                                                                  << " " + bik + " " << good << "";
        // An account that is right for its BIK is reported as wrong when the BIK is empty, since
        // the key cannot be confirmed.
        QTest::newRow("demand-order: no BIK") << 8 << "DBEdit61"
                                              << "DBEdit58"
                                              << "" << good << accMsg;

        // ИНН and КПП, named as the form names them.
        const QString innLength = "ИНН плательщика должен содержать 10 цифр (организация) или 12 "
                                  "(физическое лицо).";
        const QString kppMsg = "КПП получателя должен содержать 9 знаков: 4 цифры, 2 цифры или "
                               "заглавные латинские буквы, 3 цифры (или 0).";
        // One off the valid number in the next row. The first nine digits times 2, 4, 10, 3, 5, 9,
        // 4, 6, 8 add up to 267, and 267 mod 11 is 3, so the last digit has to be 3 and not 4.
        QTest::newRow("order: wrong recipient INN")
            << 1 << "DBEdit12" << "" << "" << "7707083894"
            << "ИНН получателя введен не правильно: не сходится контрольное число.";
        QTest::newRow("order: right payer INN") << 1 << "DBEdit2" << "" << "" << "7707083893" << "";
        // Eleven digits fit neither the ten of an organisation nor the twelve of a person, so the
        // message is about length and not about the control number.
        QTest::newRow("demand: payer INN of 11") << 7 << "DBEdit30" << "" << "" << "77070838930"
                                                 << innLength;
        QTest::newRow("demand-order: person's INN") << 8 << "DBEdit60" << "" << ""
                                                    << "500100732259" << "";
        // Letters are allowed only in the fifth and sixth places, here "AB".
        QTest::newRow("order: payer KPP with letters") << 1 << "DBEdit70" << "" << ""
                                                       << "7708AB001" << "";
        QTest::newRow("demand: short recipient KPP") << 7 << "DBEdit74" << "" << "" << "77080100"
                                                     << kppMsg;
        // A single 0 is accepted in place of a KPP.
        QTest::newRow("demand-order: KPP 0") << 8 << "DBEdit75" << "" << "" << "0" << "";
    }
    void bikAndAccount()
    {
        QFETCH(int, kind);
        QFETCH(QString, control);
        QFETCH(QString, bikControl);
        QFETCH(QString, bik);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        show(kind);
        QVERIFY(run(&docs::DocPage::newwExecute));
        // The BIK goes in first. Clicking into the account below leaves it and sets off its own
        // check, whose boxes are then cleared.
        if (!bikControl.isEmpty()) {
            QTest::mouseClick(child(bikControl), Qt::LeftButton);
            type(bik);
        }
        auto* edit = child<QLineEdit>(control);
        QTest::mouseClick(edit, Qt::LeftButton); // grey: reached by a click
        td->dialogs.clear();                     // what leaving the BIK said
        type(typed);
        // A click into the way of sending takes the focus away and so sets off the check under
        // test.
        QTest::mouseClick(page->wayOfSendingBox(), Qt::LeftButton);

        if (message.isEmpty()) {
            QVERIFY2(td->dialogs.shown.isEmpty(), qPrintable(td->dialogs.texts().join('|')));
        } else {
            QCOMPARE(td->dialogs.shown.size(), 1);
            QCOMPARE(td->dialogs.shown[0].kind, Shown::Information);
            QCOMPARE(td->dialogs.shown[0].text, message);
        }
        // Checks only inform: the text stays as typed.
        QCOMPARE(edit->text(), typed);
        // The field name is taken from the control, which spares the data table a column. The
        // field must hold the text exactly as typed, blanks included.
        QCOMPARE(table(kind)->text(qobject_cast<ui::DbEdit*>(edit)->field()), typed);
    }

    // --- bank from the BIK directory ----------------------------------------------------------

    void bankFromBik_data()
    {
        using testsupport::kKnownAccount;
        using testsupport::kKnownBank;
        using testsupport::kKnownBik;
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("bikControl");
        QTest::addColumn<QString>("bik");
        QTest::addColumn<QString>("oldBank"); // the bank's name and account before, "|" between
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("shown"); // kind letter of each box: Q question, W warning
        QTest::addColumn<QString>("says");  // a part of the first box's text
        QTest::addColumn<QString>("bank");  // after
        const QString known = kKnownBank + u'|' + kKnownAccount;
        const QString old = QStringLiteral("Банк Прежний, г. Тверь|30101810000000000999");

        // With nothing to lose the bank is filled in without a question.
        QTest::newRow("order: recipient BIK fills an empty bank")
            << 1 << "DBEdit10" << kKnownBik << "|" << true << "" << "" << known;
        QTest::newRow("order: payer BIK replaces another bank after Yes")
            << 1 << "DBEdit7" << kKnownBik << old << true << "Q" << kKnownBank << known;
        QTest::newRow("order: No keeps the other bank")
            << 1 << "DBEdit10" << kKnownBik << old << false << "Q" << kKnownAccount << old;
        // The scripted answer is No, yet nothing is asked: the directory's bank is the one already
        // there.
        QTest::newRow("order: the same bank asks nothing")
            << 1 << "DBEdit10" << kKnownBik << known << false << "" << "" << known;
        // An account without a bank name is enough to count as an existing bank, so the question
        // still comes before it is replaced.
        QTest::newRow("order: only the account there asks")
            << 1 << "DBEdit10" << kKnownBik << "|30101810000000000999" << true << "Q" << ""
            << known;
        QTest::newRow("order: a deleted participant warns and fills nothing")
            << 1 << "DBEdit10" << testsupport::kDeletedBik << "|" << true << "W"
            << "исключён из справочника БИК с 02.03.2026" << "|";
        // A restriction is only a warning: the bank is filled in all the same, unlike the deleted
        // participant above.
        QTest::newRow("demand-order: a restricted participant warns, then fills")
            << 8 << "DBEdit58" << testsupport::kRestrictedBik << "|" << true << "W"
            << "с 20.11.2026 ограничено участие в расчётах: LWRS (отзыв лицензии)"
            << testsupport::kRestrictedBank + "|30101810165770000555";
        // A bank is already there and must survive, because a BIK that is not in the directory
        // gives nothing to replace it with.
        QTest::newRow("demand: an unknown BIK shows nothing new")
            << 7 << "DBEdit38" << "044525999" << old << true << "" << "" << old;
    }
    void bankFromBik()
    {
        QFETCH(int, kind);
        QFETCH(QString, bikControl);
        QFETCH(QString, bik);
        QFETCH(QString, oldBank);
        QFETCH(bool, answer);
        QFETCH(QString, shown);
        QFETCH(QString, says);
        QFETCH(QString, bank);
        // Puts the directory into the data folder before the page exists.
        testsupport::addBankDirectory(td->dir.path());
        show(kind);
        QVERIFY(run(&docs::DocPage::newwExecute));
        // The suffix of the BIK field decides between payer and recipient: BIK_pl leads to
        // NameBank_pl and SchBank_pl, anything else to the _pol pair.
        const QString side = child<ui::DbEdit>(bikControl)->field().endsWith(u"_pl")
                                 ? QStringLiteral("_pl")
                                 : QStringLiteral("_pol");
        const QString nameField = "NameBank" + side, accountField = "SchBank" + side;
        // Written after the new document has begun, since the row has to be open for changes.
        // oldBank splits at the bar, so "|" clears both fields.
        table(kind)->setText(nameField, oldBank.section(u'|', 0, 0));
        table(kind)->setText(accountField, oldBank.section(u'|', 1, 1));
        td->dialogs.answers = {answer};

        QTest::mouseClick(child(bikControl), Qt::LeftButton);
        type(bik);
        // Leaving the BIK starts the search in the directory.
        QTest::mouseClick(page->wayOfSendingBox(), Qt::LeftButton);

        QString kinds;
        // Turns the boxes into a string such as "Q" or "W". Any other kind becomes "?", which
        // matches no row and so fails.
        for (const auto& s : td->dialogs.shown)
            kinds += s.kind == Shown::Question ? u'Q' : s.kind == Shown::Warning ? u'W' : u'?';
        QCOMPARE(kinds, shown);
        if (!says.isEmpty())
            QVERIFY2(td->dialogs.shown[0].text.contains(says), qPrintable(td->dialogs.shown[0].text));
        QCOMPARE(table(kind)->text(nameField) + u'|' + table(kind)->text(accountField), bank);
        // The controls show what the row holds.
        const auto* nameEdit = qobject_cast<QLineEdit*>(page->control(nameField));
        // The name was put into the row by the program, not typed, so the control has to be
        // refreshed to show it.
        QCOMPARE(nameEdit->text(), table(kind)->text(nameField));
    }

    // In an edited document the first BIK would warn and the second would fill in a bank. While
    // browsing, walking through both must do neither and must not open the document for editing.
    void bankFromBikNotInBrowse()
    {
        testsupport::addBankDirectory(td->dir.path());
        addDoc(1, {{"N_pp", 1}, {"BIK_pol", testsupport::kDeletedBik},
                   {"BIK_pl", testsupport::kKnownBik}});
        show(1);
        table(1)->last();
        for (const char* control : {"DBEdit10", "DBEdit7"}) {
            // Enters the BIK and leaves it again without typing anything.
            QTest::mouseClick(child(control), Qt::LeftButton);
            QTest::mouseClick(page->wayOfSendingBox(), Qt::LeftButton);
        }
        QCOMPARE(td->dialogs.texts(), QStringList());
        QCOMPARE(table(1)->state(), store::State::Browse);
        QCOMPARE(table(1)->text("NameBank_pl"), QString());
        QCOMPARE(table(1)->text("SchBank_pl"), QString());
    }

    void accountWithLetterInBankDigitsFails()
    {
        show(1);
        QVERIFY(run(&docs::DocPage::newwExecute));
        QTest::mouseClick(child("DBEdit10"), Qt::LeftButton);
        // Nine characters, so the length check is satisfied, but the letter stands among the
        // digits that the account's key is computed from.
        type(QStringLiteral("0445252x5"));
        QTest::mouseClick(child("DBEdit13"), Qt::LeftButton);
        // Drops whatever was said on the way, so that the count below concerns the account alone.
        td->dialogs.clear();
        type(QStringLiteral("40702810000000000001"));
        QTest::mouseClick(page->wayOfSendingBox(), Qt::LeftButton);
        QCOMPARE(td->dialogs.shown.size(), 1);
        QCOMPARE(td->dialogs.shown[0].kind, Shown::Error);
        // The computation itself fails, so an error box with its own text must appear, not the
        // ordinary remark about a wrong account.
        QVERIFY(td->dialogs.shown[0].text != u"Счет получателя введен не правильно.");
    }

    // --- save -------------------------------------------------------------------------------

    void roadToSave_data() { kinds(); }
    // Fills in a document by keyboard and mouse alone, saves it and reads it back from the file.
    // The Tabs follow the order that tabOrder() pins down.
    void roadToSave()
    {
        QFETCH(int, kind);
        show(kind);
        QVERIFY(run(&docs::DocPage::newwExecute));
        pressTab(); // from the way of sending
        // Kind 7 has the condition and the term between the way of sending and the amount, kind 8
        // only the term, and kind 1 goes straight to the amount.
        if (kind == 7) {
            type(QStringLiteral("при получении"));
            pressTab();
            type(QStringLiteral("5"));
            pressTab();
        } else if (kind == 8) {
            type(QStringLiteral("3"));
            pressTab();
        }
        type(QStringLiteral("1234.56"));
        pressTab(); // to the payer button
        QVERIFY2(td->dialogs.shown.isEmpty(), qPrintable(td->dialogs.texts().join('|')));
        QTest::mouseClick(page->control("Naz"), Qt::LeftButton);
        type(QStringLiteral("Оплата по счету 7"));
        // "Сохранить" with the caret still in the purpose.
        QVERIFY(run(&docs::DocPage::savExecute));
        QCOMPARE(table(kind)->state(), store::State::Browse);

        // Read from the file and not from the page's table, so the values are known to be stored.
        const auto rows = storedRows(kind);
        QCOMPARE(rows.size(), 1);
        const auto& r = rows[0];
        QCOMPARE(r["N_pp"].toInt(), 1);
        QCOMPARE(r["Data"].toDate(), td->clock.day);
        QCOMPARE(r["Vid"].toString(), QStringLiteral("электронно"));
        QCOMPARE(r["S"].toString(), QStringLiteral("1234.56"));
        QCOMPARE(r["S_p"].toString(),
                 QStringLiteral("Одна тысяча двести тридцать четыре рубля 56 копеек"));
        QCOMPARE(r["Naz"].toString(), QStringLiteral("Оплата по счету 7"));
        if (kind == 7) {
            QCOMPARE(r["Uslovie"].toString(), QStringLiteral("при получении"));
            QCOMPARE(r["Srok"].toString(), QStringLiteral("5"));
        }
        if (kind == 8)
            QCOMPARE(r["Srok"].toString(), QStringLiteral("3"));
    }

    // One command per kind. "1,5" in the stored document is an amount that the check would refuse
    // if the command set it off.
    void commandWithCaretInAmount_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("command");
        QTest::newRow("order: Новый") << 1 << "DBEdit4"
                                      << "neww";
        QTest::newRow("demand: Дублировать") << 7 << "DBEdit32"
                                             << "dubl";
        QTest::newRow("demand-order S_op: Редактировать") << 8 << "DBEdit69"
                                                          << "red";
    }
    // The focus move of the command is no exit of the user's: the amount left behind is not
    // checked, and the caret lands in the way of sending.
    void commandWithCaretInAmount()
    {
        QFETCH(int, kind);
        QFETCH(QString, amount);
        QFETCH(QString, command);
        addDoc(kind, {{"N_pp", 1}, {"S", "1,5"}, {"S_op", "1,5"}});
        show(kind);
        // The caret is placed in the amount while the document is only browsed, so this alone
        // checks nothing.
        QTest::mouseClick(child(amount), Qt::LeftButton);
        QVERIFY(hasFocusIn(child(amount)));
        QVERIFY(run(command == u"neww"   ? &docs::DocPage::newwExecute
                    : command == u"dubl" ? &docs::DocPage::dublExecute
                                         : &docs::DocPage::redExecute));
        // Editing keeps the stored row and gives state Edit; a new document or a duplicate is a
        // row being inserted.
        QCOMPARE(table(kind)->state(),
                 command == u"red" ? store::State::Edit : store::State::Insert);
        QVERIFY2(td->dialogs.shown.isEmpty(), qPrintable(td->dialogs.texts().join('|')));
        QVERIFY2(hasFocusIn(page->wayOfSendingBox()), qPrintable(focusName()));
        // Leaving the amount of one's own accord still checks it.
        QTest::mouseClick(child(amount), Qt::LeftButton);
        // Types another bad amount over the old one. The warning has to return, which shows that
        // the command suppressed the check for its own focus move only.
        qobject_cast<QLineEdit*>(child(amount))->selectAll();
        type(QStringLiteral("2,5"));
        pressTab();
        QCOMPARE(td->dialogs.texts(), QStringList{"Ошибка при вводе суммы."});
    }

    void newTwice()
    {
        show(1);
        QVERIFY(run(&docs::DocPage::newwExecute));
        // The second Новый stores the first document before it begins another. The file then holds
        // number 1 while number 2 is still pending in the table.
        QVERIFY(run(&docs::DocPage::newwExecute));
        QCOMPARE(table(1)->state(), store::State::Insert);
        QCOMPARE(table(1)->integer("N_pp"), 2);
        const auto rows = storedRows(1);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["N_pp"].toInt(), 1);
        QCOMPARE(rows[0]["Vid"].toString(), QStringLiteral("электронно"));
    }

    void newWhileEditingStoresChanges()
    {
        addDoc(1, {{"N_pp", 5}, {"Data", QDate(2026, 1, 15)}});
        show(1);
        QVERIFY(run(&docs::DocPage::redExecute));
        QTest::mouseClick(child("DBEdit19"), Qt::LeftButton);
        type(QStringLiteral("резерв"));
        // Новый during an edit saves the change first. The stored document 5 gets its "резерв",
        // and the new one is numbered 6.
        QVERIFY(run(&docs::DocPage::newwExecute));
        QCOMPARE(table(1)->state(), store::State::Insert);
        QCOMPARE(table(1)->integer("N_pp"), 6);
        const auto rows = storedRows(1);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0]["Rez"].toString(), QStringLiteral("резерв"));
    }

    void editOfEmptyTableBeginsNewDocument()
    {
        show(7);
        // With no document to edit, the command behaves like Новый: number 1, the usual way of
        // sending, and the caret in its box.
        QVERIFY(run(&docs::DocPage::redExecute));
        QCOMPARE(table(7)->state(), store::State::Insert);
        QCOMPARE(table(7)->integer("N_pp"), 1);
        QCOMPARE(table(7)->text("Vid"), QStringLiteral("электронно"));
        QVERIFY(hasFocusIn(page->wayOfSendingBox()));
    }

    void autoEditKeepsTheCaretWhereTheUserTypes()
    {
        // Typing into a saved document opens it for editing; every key lands in the field typed
        // into (the way of sending must not receive the rest of the keys).
        addDoc(1, {{"N_pp", 1}, {"S", "1"}, {"Rez", "a"}});
        show(1);
        QCOMPARE(table(1)->state(), store::State::Browse);
        auto* amount = qobject_cast<QLineEdit*>(child("DBEdit4"));
        QTest::mouseClick(amount, Qt::LeftButton);
        amount->selectAll();
        // The first key opens the document. If that moved the focus as the command does, "50"
        // would end up in another control.
        QTest::keyClicks(amount, "250");
        QCOMPARE(table(1)->state(), store::State::Edit);
        QVERIFY2(hasFocusIn(amount), qPrintable(focusName()));
        QCOMPARE(amount->text(), QStringLiteral("250"));
        // Opening by typing fills in no defaults either: the way of sending stays empty.
        QCOMPARE(table(1)->text("Vid"), QString());
        QVERIFY(td->dialogs.shown.isEmpty());
        // The command still puts the caret in the way of sending.
        QVERIFY(run(&docs::DocPage::bakExecute));
        QVERIFY(run(&docs::DocPage::redExecute));
        QVERIFY2(hasFocusIn(page->wayOfSendingBox()), qPrintable(focusName()));
    }

    void duplicate_data() { kinds(); }
    void duplicate()
    {
        QFETCH(int, kind);
        // Numbers 1, 2, 7; by date the last is 2, by number 7.
        addDoc(kind, {{"N_pp", 1}, {"Data", QDate(2026, 1, 10)}});
        addDoc(kind, {{"N_pp", 7}, {"Data", QDate(2026, 2, 1)}});
        QList<std::pair<QString, QVariant>> source{{"N_pp", 2}, {"Data", QDate(2026, 3, 1)}};
        for (const auto& f : table(kind)->def().fields) {
            const QString name = QString::fromUtf8(f.name);
            // Each text gets a value of its own from the growing list, "т2", then "т3" and so on.
            // A value copied into the wrong field would therefore be noticed.
            if (f.type == store::FieldType::Text || f.type == store::FieldType::Memo)
                source.append({name, QStringLiteral("т%1").arg(source.size())});
            else if (f.type == store::FieldType::Date && name != u"Data" && name != u"Sp_pl")
                source.append({name, QDate(2025, 5, 5)});
        }
        addDoc(kind, source); // Sp_pl stays empty
        // As the payment-order page action leaves it: number order, the document 2 current.
        table(kind)->setIndex(table(kind)->def().indexes[0].name);
        table(kind)->findNearest("2");
        QCOMPARE(table(kind)->integer("N_pp"), 2);
        show(kind);

        QVERIFY(run(&docs::DocPage::dublExecute));
        store::Table* t = table(kind);
        QCOMPARE(t->state(), store::State::Insert);
        // 7 + 1, and not 2 + 1: with the table in number order the proposal follows the highest
        // number. In the earlier test with pl_data set it follows the last document by date.
        QCOMPARE(t->integer("N_pp"), 8);
        QCOMPARE(t->date("Data"), td->clock.day);
        // Sp_pl was left empty in the source and must be empty in the copy, not filled with a
        // date.
        QVERIFY(t->isNull("Sp_pl"));
        // Everything but the number and the date, which the new document gets afresh, has to equal
        // the source.
        for (const auto& [name, value] : source)
            if (name != u"N_pp" && name != u"Data")
                QCOMPARE(t->value(name), value);
        QVERIFY(hasFocusIn(page->wayOfSendingBox()));
        QVERIFY(run(&docs::DocPage::savExecute));
        // The three stored documents and the copy.
        QCOMPARE(storedRows(kind).size(), 4);
    }

    void duplicateOnEmptyTable()
    {
        show(8);
        // With nothing to copy the command quietly begins a fresh document, number 1 with today's
        // date.
        QVERIFY(run(&docs::DocPage::dublExecute));
        QVERIFY(td->dialogs.shown.isEmpty());
        QCOMPARE(table(8)->state(), store::State::Insert);
        QCOMPARE(table(8)->integer("N_pp"), 1);
        QCOMPARE(table(8)->date("Data"), td->clock.day);
    }

    void saveRefusedKeepsTypedRow()
    {
        show(1);
        QVERIFY(run(&docs::DocPage::newwExecute));
        QTest::mouseClick(child("DBEdit19"), Qt::LeftButton);
        type(QStringLiteral("набрано"));
        {
            RawFile raw(table(1)->filePath());
            // From now on SQLite aborts each insert into this table. The scope closes the raw
            // connection before the page tries to save.
            raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON Plat "
                     "BEGIN SELECT RAISE(ABORT, 'refused'); END");
        }
        // True although the save failed: the command handles the refusal itself, with a general
        // text in the box and the table's message as details.
        QVERIFY(run(&docs::DocPage::savExecute));
        QCOMPARE(td->dialogs.texts(), QStringList{"Запись не сохранена."});
        QCOMPARE(td->dialogs.shown[0].kind, Shown::Error);
        QCOMPARE(td->dialogs.shown[0].details, QStringLiteral("Таблица Plat.db не приняла запись."));
        // Still pending, as typed: the user can try again or cancel.
        QCOMPARE(table(1)->state(), store::State::Insert);
        QCOMPARE(table(1)->text("Rez"), QStringLiteral("набрано"));
        QCOMPARE(child<QLineEdit>("DBEdit19")->text(), QStringLiteral("набрано"));
        // The refused attempt must not use up a number.
        QCOMPARE(table(1)->integer("N_pp"), 1);
        QVERIFY(storedRows(1).isEmpty());

        // A temporary object, so its connection is closed at the end of this statement. With the
        // trigger gone the same pending row can be saved unchanged.
        RawFile(table(1)->filePath()).exec("DROP TRIGGER refuse");
        td->dialogs.clear();
        QVERIFY(run(&docs::DocPage::savExecute));
        QVERIFY(td->dialogs.shown.isEmpty());
        QCOMPARE(storedRows(1).size(), 1);
        QCOMPARE(storedRows(1)[0]["Rez"].toString(), QStringLiteral("набрано"));
    }

    void saveOfRowDeletedElsewhereKeepsEdit()
    {
        addDoc(7, {{"N_pp", 3}});
        show(7);
        QVERIFY(run(&docs::DocPage::redExecute));
        QTest::mouseClick(child("DBEdit47"), Qt::LeftButton);
        type(QStringLiteral("x"));
        // Removes the row behind the page's back while it is being edited.
        RawFile(table(7)->filePath()).exec("DELETE FROM Plat_treb");
        QVERIFY(run(&docs::DocPage::savExecute));
        QCOMPARE(td->dialogs.texts(),
                 QStringList{"Запись таблицы Plat_treb.db удалена другой программой."});
        // The save has nothing to update, so it reports that and leaves the edit open with its
        // text.
        QCOMPARE(table(7)->state(), store::State::Edit);
        QCOMPARE(table(7)->text("Rez"), QStringLiteral("x"));
        // Cancelling is the way out. It gives up the typed text, and the table then shows that no
        // row is left.
        QVERIFY(run(&docs::DocPage::bakExecute));
        QCOMPARE(table(7)->state(), store::State::Browse);
        QVERIFY(table(7)->isEmpty());
    }

    // The document shown was deleted by another copy: Edit says so in its own words (not under
    // the command's failure text) and the page stays in browse state.
    void editOfRowDeletedElsewhereSaysSo()
    {
        addDoc(7, {{"N_pp", 3}});
        show(7);
        // Deleted while the page still shows the document, before any edit has begun.
        RawFile(table(7)->filePath()).exec("DELETE FROM Plat_treb");
        QVERIFY(run(&docs::DocPage::redExecute));
        QCOMPARE(td->dialogs.texts(),
                 QStringList{"Запись таблицы Plat_treb.db удалена другой программой."});
        // Empty details show that the message is the box's main text and was not tucked under a
        // general failure text.
        QCOMPARE(td->dialogs.shown[0].details, QString());
        QCOMPARE(table(7)->state(), store::State::Browse);
    }

    // Another copy of the program saved the document meanwhile: this copy's save says so and
    // keeps what was typed; saved again, it goes over the other's change knowingly.
    void saveOfRowChangedElsewhereAsksForASecondSave()
    {
        addDoc(7, {{"N_pp", 3}});
        show(7);
        QVERIFY(run(&docs::DocPage::redExecute));
        QTest::mouseClick(child("DBEdit47"), Qt::LeftButton);
        type(QStringLiteral("x"));
        // Changes the very field that is being edited, so the two versions really conflict.
        RawFile(table(7)->filePath()).exec("UPDATE Plat_treb SET Rez = 'другая копия'");
        QVERIFY(run(&docs::DocPage::savExecute));
        QCOMPARE(td->dialogs.texts(), QStringList{"Запись изменена другим пользователем."});
        QCOMPARE(table(7)->state(), store::State::Edit);
        QCOMPARE(table(7)->text("Rez"), QStringLiteral("x"));
        // The first save wrote nothing: the file still has the other copy's text, and the edit
        // stays open with "x".
        QCOMPARE(storedRows(7)[0]["Rez"].toString(), QStringLiteral("другая копия"));
        td->dialogs.clear();
        // The same command again, with nothing retyped. Having been told once, the user may now
        // overwrite the other's change.
        QVERIFY(run(&docs::DocPage::savExecute));
        QVERIFY(td->dialogs.shown.isEmpty());
        QCOMPARE(table(7)->state(), store::State::Browse);
        QCOMPARE(storedRows(7)[0]["Rez"].toString(), QStringLiteral("x"));
    }

    // --- delete -----------------------------------------------------------------------------

    void deleteAsked_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::newRow("order, No") << 1 << false << "Удалить платежное поручение?";
        QTest::newRow("order, Yes") << 1 << true << "Удалить платежное поручение?";
        QTest::newRow("demand, No") << 7 << false << "Удалить платежное требование?";
        QTest::newRow("demand-order, Yes")
            << 8 << true << "Удалить платежное требование-поручение?";
    }
    void deleteAsked()
    {
        QFETCH(int, kind);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        addDoc(kind, {{"N_pp", 1}});
        addDoc(kind, {{"N_pp", 2}});
        show(kind);
        // The scripted reply has to be in place before the command, which asks while it runs.
        td->dialogs.answers = {yes};
        run(&docs::DocPage::dellExecute);
        QCOMPARE(td->dialogs.shown.size(), 1);
        QCOMPARE(td->dialogs.shown[0].kind, Shown::Question);
        QCOMPARE(td->dialogs.shown[0].text, question);
        // Of the two stored documents Yes removes exactly one; No leaves both.
        QCOMPARE(storedRows(kind).size(), yes ? 1 : 2);
        QCOMPARE(table(kind)->state(), store::State::Browse);
    }

    void deleteWhileEditingDoesNothing()
    {
        addDoc(1, {{"N_pp", 1}});
        show(1);
        QVERIFY(run(&docs::DocPage::redExecute));
        // The command succeeds without doing anything: no question comes, and the edit stays open.
        QVERIFY(run(&docs::DocPage::dellExecute));
        QVERIFY(td->dialogs.shown.isEmpty());
        QCOMPARE(table(1)->state(), store::State::Edit);
    }

    void deleteOnEmptyTable()
    {
        show(1);
        // There is nothing to ask about, so the only box is an error, and the command counts as
        // failed.
        QVERIFY(!run(&docs::DocPage::dellExecute));
        QCOMPARE(td->dialogs.shown.size(), 1);
        QCOMPARE(td->dialogs.shown[0].kind, Shown::Error);
        QCOMPARE(table(1)->state(), store::State::Browse);
    }

    void deleteAll_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ok");
        QTest::newRow("order, Cancel") << 1 << false;
        QTest::newRow("order, OK") << 1 << true;
        QTest::newRow("demand-order, OK") << 8 << true;
    }
    void deleteAll()
    {
        QFETCH(int, kind);
        QFETCH(bool, ok);
        addDoc(kind, {{"N_pp", 1}});
        addDoc(kind, {{"N_pp", 2}});
        // Sets the number order beforehand, so the test can see that emptying the table brings the
        // same index back afterwards.
        const QString numberIndex = table(kind)->def().indexes[0].name;
        table(kind)->setIndex(numberIndex);
        show(kind);
        // An arbitrary marker: deleting everything must not touch the last number kept in the
        // globals.
        globals().lastNumber = 17;
        td->dialogs.answers = {ok};
        QVERIFY(run(&docs::DocPage::delallExecute));
        QCOMPARE(td->dialogs.shown.size(), 1);
        QCOMPARE(td->dialogs.shown[0].kind, Shown::OkCancel);
        QCOMPARE(td->dialogs.shown[0].text,
                 QStringLiteral("Будут уничтожены все данные. Продолжить?"));
        QCOMPARE(storedRows(kind).size(), ok ? 0 : 2);
        QCOMPARE(table(kind)->isOpen(), true);
        // The table must be left open and shared, whichever answer was given; otherwise other
        // copies of the program could not use it.
        QCOMPARE(table(kind)->isExclusive(), false);
        QCOMPARE(table(kind)->indexName(), numberIndex);
        QCOMPARE(globals().lastNumber, 17);
        // The page goes on working.
        QVERIFY(run(&docs::DocPage::newwExecute));
        // Numbering begins again at 1 once the table is empty. After Cancel the two documents are
        // still there and the next number is 3.
        QCOMPARE(table(kind)->integer("N_pp"), ok ? 1 : 3);
    }

    void deleteAllRefusedWhileAnotherProgramHoldsTable()
    {
        addDoc(1, {{"N_pp", 1}});
        addDoc(1, {{"N_pp", 2}});
        table(1)->setIndex("pl_n_pp");
        // Puts the table on document 2, a position that has to be found again after the failed
        // attempt.
        table(1)->findNearest("2");
        show(1);
        store::Table other(store::TableId::Plat); // the second program
        other.setDirectory(td->dir.path());
        // Merely holding the table open is enough to deny the page exclusive use of it.
        other.open();

        QVERIFY(!run(&docs::DocPage::delallExecute));
        // First the question whether to go on, then the error. Nothing may have been deleted.
        QCOMPARE(td->dialogs.shown.size(), 2);
        QCOMPARE(td->dialogs.shown[1].kind, Shown::Error);
        QVERIFY(!td->dialogs.shown[1].text.isEmpty());
        // Open again at once, shared, where it was.
        QCOMPARE(table(1)->isOpen(), true);
        QCOMPARE(table(1)->isExclusive(), false);
        QCOMPARE(table(1)->indexName(), QStringLiteral("pl_n_pp"));
        // Index, current document and control are back as they were, so the user sees no trace of
        // the closing and reopening.
        QCOMPARE(table(1)->integer("N_pp"), 2);
        QCOMPARE(child<QLineEdit>("DBEdit1")->text(), QStringLiteral("2"));
        QCOMPARE(storedRows(1).size(), 2);
        td->dialogs.clear();
        // Shows that the reopened table is fully usable: a new document can be begun and saved
        // although the other program still holds the table.
        QVERIFY(run(&docs::DocPage::newwExecute));
        QCOMPARE(table(1)->integer("N_pp"), 3);
        QVERIFY(run(&docs::DocPage::savExecute));
        QVERIFY(td->dialogs.shown.isEmpty());
    }

    void deleteAllWhileAnotherProgramLocksFileReportsOnce()
    {
        // A program that locks the file itself (a transaction left open) rather than holding it
        // as this program does: neither the exclusive open nor the shared reopen gets through.
        addDoc(1, {{"N_pp", 1}});
        addDoc(1, {{"N_pp", 2}});
        show(1);
        {
            RawFile other(table(1)->filePath());
            // Takes SQLite's exclusive lock, which keeps every other connection from reading or
            // writing the file.
            other.exec("BEGIN EXCLUSIVE");
            QVERIFY(!run(&docs::DocPage::delallExecute));
            // The question and a single error. The failed reopening must not add a box of its own
            // to that of the failed exclusive open.
            QCOMPARE(td->dialogs.shown.size(), 2);
            QCOMPARE(td->dialogs.shown[1].kind, Shown::Error);
            QVERIFY(td->dialogs.shown[1].text.contains(u"Plat.db"));
            // Frees the file before storedRows() has to read it.
            other.exec("ROLLBACK");
        }
        QCOMPARE(storedRows(1).size(), 2);
    }

    // --- picks ------------------------------------------------------------------------------

    void pickRecipient_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("button");
        QTest::newRow("p1") << 1 << "Button1";
        QTest::newRow("p6") << 7 << "Button5";
        QTest::newRow("p7") << 8 << "Button8";
    }
    void pickRecipient()
    {
        QFETCH(int, kind);
        QFETCH(QString, button);
        store::Table* pol = td->context.tables.Pol;
        // The seven fields that a recipient and a document share. Prim, the remark, belongs to the
        // recipient alone.
        const QStringList fields{"BIK_pol", "SchBank_pol", "NameBank_pol", "INN_pol",
                                 "KPP_pol", "Name_pol",    "Sch_pol"};
        for (const char* name : {"Альфа", "Бета"}) {
            pol->insert();
            // Each value names its row and its field, for example "Бета BIK_pol", so a value from
            // the wrong row or in the wrong field is noticed.
            for (const QString& f : fields)
                pol->setText(f, QStringLiteral("%1 %2").arg(name, f));
            pol->setText("Prim", QStringLiteral("заметка"));
            pol->post();
        }
        // The old document had a recipient of its own, and a payer, an amount and a purpose.
        QList<std::pair<QString, QVariant>> doc{{"N_pp", 4}, {"S", "10"}, {"Naz", "цель"}};
        // Every recipient field starts with an old value that must be replaced. The three payer
        // fields get one that must stay.
        for (const QString& f : fields + QStringList{"INN_pl", "Name_pl", "BIK_pl"})
            doc.append({f, QStringLiteral("старое")});
        addDoc(kind, doc);
        show(kind);
        QVERIFY(run(&docs::DocPage::redExecute));
        // Stands in for the dialog: it leaves the directory on "Бета", and the page copies from
        // the row that is then current.
        td->picker.onPick = [&](ui::PickGroup) { pol->findNearest(QStringLiteral("Бета")); };
        QTest::mouseClick(child(button), Qt::LeftButton);

        QCOMPARE(td->picker.asked, QList<ui::PickGroup>{ui::PickGroup::Recipient});
        store::Table* t = table(kind);
        for (const QString& f : fields)
            QCOMPARE(t->text(f), QStringLiteral("Бета %1").arg(f));
        QCOMPARE(qobject_cast<QLineEdit*>(page->control("Name_pol"))->text(),
                 QStringLiteral("Бета Name_pol"));
        // Everything stored outside the recipient group, number, amount and purpose included, must
        // be as before.
        for (const auto& [f, v] : doc)
            if (!fields.contains(f))
                QCOMPARE(t->value(f), v);
        // The remark must not turn up in any field of the document.
        for (const auto& f : t->def().fields)
            QVERIFY(t->text(QString::fromUtf8(f.name)) != u"заметка");
        QVERIFY(td->dialogs.shown.isEmpty());
        QCOMPARE(t->state(), store::State::Edit);
    }

    // --- the budget fields on saving --------------------------------------------------------

    void budgetChecksOnSave_data()
    {
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QStringList>("messages");
        // A complete set of budget fields that raises no message. The other rows start from it and
        // change one or two values, so each message can be traced to its cause.
        const QVariantMap tax{{"Status", "01"}, {"KBK", "18201061201010000510"}, {"OKTMO", "0"},
                              {"Osn", "0"},     {"Period", "0"},   {"NumDoc", "0"},
                              {"DateDoc", "0"}, {"Kod", "0"}};
        // Copies the complete set and replaces the given fields, leaving the set itself as it was
        // for the next row.
        auto with = [&](const QVariantMap& changes) {
            QVariantMap m = tax;
            for (auto it = changes.begin(); it != changes.end(); ++it)
                m[it.key()] = it.value();
            return m;
        };
        QTest::newRow("single tax payment") << tax << QStringList();
        // A KBK of one character and a code of two would both be refused, but without a status the
        // document is not treated as a budget payment.
        QTest::newRow("no status: nothing checked")
            << QVariantMap{{"KBK", "1"}, {"Kod", "12"}} << QStringList();
        // A KBK of 19 characters and an OKTMO of 9. Each fault gets a box of its own, in the order
        // of the field numbers.
        QTest::newRow("short KBK, OKTMO of 9")
            << with({{"KBK", "1820106120101000051"}, {"OKTMO", "453820001"}})
            << QStringList{"КБК (поле 104) должен содержать 20 знаков.",
                           "ОКТМО (поле 105) должен содержать 8 или 11 цифр или 0."};
        // A single blank counts as not filled in, the same as an empty text.
        QTest::newRow("empty 106 and 109")
            << with({{"Osn", ""}, {"DateDoc", " "}})
            << QStringList{"Не заполнено: основание платежа (поле 106). Если значения нет, укажите 0.",
                           "Не заполнено: дата документа (поле 109). Если значения нет, укажите 0."};
        // The first 19 digits, weighted 1 to 10 and then from 1 again, add up to 149, and 149 mod
        // 11 is 6. The last digit therefore has to be 6, as in the "right UIN" row, and 7 is
        // refused.
        QTest::newRow("UIN with a wrong control digit")
            << with({{"Kod", "18201061201010000517"}})
            << QStringList{"Контрольный разряд УИН в поле «Код» (поле 22) не сходится."};
        // Twenty-one digits fit neither permitted length, so the message is about length and the
        // control digit is not reached.
        QTest::newRow("UIN of 21") << with({{"Kod", "182010612010100005160"}})
                                   << QStringList{"Код (поле 22) должен содержать УИН из 20 или 25 "
                                                  "знаков или 0."};
        QTest::newRow("right UIN") << with({{"Kod", "18201061201010000516"}}) << QStringList();
    }
    void budgetChecksOnSave()
    {
        QFETCH(QVariantMap, fields);
        QFETCH(QStringList, messages);
        show(1);
        QVERIFY(run(&docs::DocPage::newwExecute));
        // Set directly in the row, since the subject is the check on saving and not the controls.
        for (auto it = fields.begin(); it != fields.end(); ++it)
            table(1)->setText(it.key(), it.value().toString());
        td->dialogs.clear();
        QVERIFY(run(&docs::DocPage::savExecute));

        // The comparison covers the number and the order of the boxes as well as their texts.
        QCOMPARE(td->dialogs.texts(), messages);
        for (const auto& s : td->dialogs.shown)
            QCOMPARE(s.kind, Shown::Information);
        // Only informed: the row is stored as typed.
        QCOMPARE(table(1)->state(), store::State::Browse);
        const auto rows = storedRows(1);
        QCOMPARE(rows.size(), 1);
        for (auto it = fields.begin(); it != fields.end(); ++it)
            QCOMPARE(rows[0].value(it.key()).toString(), it.value().toString());
    }

    // The first two rows accept the choice, the third cancels it and must keep the text typed
    // before.
    void pickPurpose_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected");
        QTest::newRow("p1 OK") << 1 << "Button2" << true << "Оплата услуг связи";
        QTest::newRow("p6 OK") << 7 << "Button6" << true << "Оплата услуг связи";
        QTest::newRow("p7 cancel") << 8 << "Button9" << false << "набранный текст";
    }
    void pickPurpose()
    {
        QFETCH(int, kind);
        QFETCH(QString, button);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        store::Table* nazn = td->context.tables.Nazn;
        for (const char* text : {"Аренда", "Оплата услуг связи"}) {
            nazn->insert();
            nazn->setText("Pr_naz", QString::fromUtf8(text));
            nazn->post();
        }
        show(kind);
        QVERIFY(run(&docs::DocPage::newwExecute));
        QTest::mouseClick(page->control("Naz"), Qt::LeftButton);
        // Typed through the control and not set in the table, so the pick meets a purpose that the
        // user has just entered.
        type(QStringLiteral("набранный текст"));
        td->picker.answer = ok;
        // Moves the directory to its last row, "Оплата услуг связи", as a user choosing in the
        // dialog would.
        td->picker.onPick = [&](ui::PickGroup) { nazn->last(); };
        QTest::mouseClick(child(button), Qt::LeftButton);
        QCOMPARE(td->picker.asked.size(), 1);
        QCOMPARE(table(kind)->text("Naz"), expected);
        // The control has to agree with the field, both after a pick and after a cancelled one.
        QCOMPARE(qobject_cast<QPlainTextEdit*>(page->control("Naz"))->toPlainText(), expected);
    }

    // Accepting a choice in an empty directory has no row to copy from, so the payer's fields
    // become empty rather than keep the old values. The recipient is outside the group and stays.
    void pickFromEmptyDirectoryEmptiesGroup()
    {
        addDoc(1, {{"N_pp", 1},
                   {"INN_pl", "1"},
                   {"Name_pl", "2"},
                   {"Sch_pl", "3"},
                   {"NameBank_pl", "4"},
                   {"BIK_pl", "5"},
                   {"SchBank_pl", "6"},
                   {"Name_pol", "получатель"}});
        show(1);
        QVERIFY(run(&docs::DocPage::redExecute));
        QTest::mouseClick(child("Button4"), Qt::LeftButton);
        QCOMPARE(td->picker.asked, QList<ui::PickGroup>{ui::PickGroup::Payer});
        for (const char* f : {"INN_pl", "Name_pl", "Sch_pl", "NameBank_pl", "BIK_pl", "SchBank_pl"})
            QCOMPARE(table(1)->text(f), QString());
        QCOMPARE(table(1)->text("Name_pol"), QStringLiteral("получатель"));
    }

    // Covers payer, recipient and purpose buttons. Only a document open for changes may be filled
    // from a directory.
    void pickOnBrowsedDocumentDoesNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("button");
        QTest::newRow("p1 payer") << 1 << "Button4";
        QTest::newRow("p6 payer") << 7 << "Button7";
        QTest::newRow("p7 payer") << 8 << "Button10";
        QTest::newRow("p7 recipient") << 8 << "Button8";
        QTest::newRow("p1 purpose") << 1 << "Button2";
    }
    void pickOnBrowsedDocumentDoesNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, button);
        addDoc(kind, {{"N_pp", 1}, {"Name_pl", "плательщик"}});
        show(kind);
        QTest::mouseClick(child(button), Qt::LeftButton);
        // The picker is not even opened, so the user is not asked for a choice that could not be
        // used.
        QVERIFY(td->picker.asked.isEmpty());
        QCOMPARE(table(kind)->state(), store::State::Browse);
        QCOMPARE(table(kind)->text("Name_pl"), QStringLiteral("плательщик"));
    }

    // --- the page as it looks ---------------------------------------------------------------

    void layoutFits_data() { kinds(); }
    void layoutFits()
    {
        QFETCH(int, kind);
        addDoc(kind, {{"N_pp", 12}, {"Data", QDate(2026, 12, 1)}, {"Name_pl", "ООО «Ромашка»"}});
        show(kind);
        // The smaller size is the one show() uses; the larger shows that the layout also holds
        // when the page grows.
        for (const QSize size : {QSize(652, 442), QSize(900, 640)}) {
            page->resize(size);
            // Lets the new layout take effect before anything is measured.
            QApplication::processEvents();
            // Optional pictures for looking at the page by eye: with the variable naming a folder,
            // each size is saved there under the page's name and width, for example ending in
            // "-652.png". Without it nothing is written.
            if (qEnvironmentVariableIsSet("KVITAL_DOCS_SHOTS"))
                page->grab().save(
                    QStringLiteral("%1/%2-%3.png")
                        .arg(qEnvironmentVariable("KVITAL_DOCS_SHOTS"), page->objectName())
                        .arg(size.width()));
            QCOMPARE(page->size(), size); // the whole form fits
            // No caption is cut, no control lies outside the page or over another one.
            for (QLabel* l : page->findChildren<QLabel*>()) {
                // A label's minimum size hint is the room its text needs; anything smaller would
                // cut the caption.
                QVERIFY2(l->width() >= l->minimumSizeHint().width() &&
                             l->height() >= l->minimumSizeHint().height(),
                         qPrintable(l->text()));
            }
            QList<QWidget*> controls;
            // Takes only direct children with a "DB" or "Button" name. Inner editors lie inside
            // their own control and would otherwise be reported as overlapping.
            for (QWidget* w : page->findChildren<QWidget*>())
                if (w->parentWidget() == page.get() &&
                    (w->objectName().startsWith(u"DB") || w->objectName().startsWith(u"Button")))
                    controls << w;
            // Guards the loops below: if the names changed and the list came out empty, they would
            // pass without checking anything.
            QVERIFY(controls.size() > 25);
            for (QWidget* a : controls) {
                QVERIFY2(page->rect().contains(a->geometry()), qPrintable(a->objectName()));
                // Leaves at least four pixels beyond the height of the font, so the text is not
                // clipped by the control's frame.
                QVERIFY2(a->height() >= a->fontMetrics().height() + 4, qPrintable(a->objectName()));
                // Compares every control with every other one. The geometries are all relative to
                // the page, so they can be compared directly.
                for (QWidget* b : controls)
                    if (a != b)
                        QVERIFY2(!a->geometry().intersects(b->geometry()),
                                 qPrintable(a->objectName() + " over " + b->objectName()));
            }
        }
        // Hints reach the status bar, never a tooltip.
        QCOMPARE(page->control("S")->statusTip(), QStringLiteral("Укажите сумму платежа числом"));
        // Covers all widgets inside the page, not just the named controls, so a hint set as a
        // tooltip by mistake is found anywhere.
        for (QWidget* w : page->findChildren<QWidget*>())
            QVERIFY2(w->toolTip().isEmpty(), qPrintable(w->objectName()));
    }
};

// Supplies main() with a QApplication and runs the test slots, pairing each with its _data
// function.
QTEST_MAIN(DocPageTest)
#include "docpage_test.moc"
