// The main window: start-up and its failures, the page actions, hints, disabled actions, help,
// the about box and the end. Every window gets scripted seams and a data directory of its own.
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QSysInfo>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QTableView>
#include <app/setup.h>
#include <ui/dbcontrols.h>
#include <app/tab.h>
#include <app/tplatmain.h>
#include <memory>
#include <store/schema.h>
#include <store/table.h>
#include <testsupport.h>
#include <windowfixture.h>

using store::State;
using testsupport::Shown;

namespace {

// Compared whole where a table fails to open. With a password in the settings it is only the first
// line of the message, so that test uses startsWith.
const QString kNotOpened = "Необходимые базы данных не открыты или не найдены.";
// The order matters: enabledOfTen() walks this list and the results are compared as ordered lists,
// not as sets.
const QStringList kTen = {"neww", "dubl",   "red",   "sav",  "bak",
                          "dell", "delall", "konEx", "prev", "print"};
const QStringList kStartOrder = {"Firma.db", "Nazn.db",      "Pol.db",
                                 "Plat.db",  "Plat_treb.db", "Plat_TrebPor.db"};

/// The window fixture with the checks these tests share.
struct Fixture : testsupport::WindowFixture
{

    // Writes straight to the table file through a Table of its own and closes it again, so it
    // belongs before start(): the window then finds the row when it opens its tables. The date is
    // given as dd.MM.yyyy text.
    void addOrder(int number, const QString& date)
    {
        store::Table t(store::TableId::Plat);
        t.setDirectory(dir.path());
        t.open();
        t.insert();
        t.setInteger("N_pp", number);
        t.setText("Data", date);
        t.post();
        t.close();
    }

    // Keeps the order of kTen, so the result can be compared with kTen itself or with what
    // allBut() leaves of it.
    QStringList enabledOfTen() const
    {
        QStringList on;
        for (const QString& name : kTen)
            if (window->action(name)->isEnabled())
                on << name;
        return on;
    }

    // Pages are told apart by object name ("p1", "p2" and so on), independent of PageMode(), so a
    // test can check that both moved together.
    QString pageShown() const { return window->panel()->currentWidget()->objectName(); }

};

// Works on its own copy of the list, so kTen stays whole; the names that remain keep their order,
// as the comparison with enabledOfTen() needs.
QStringList allBut(QStringList names, const QStringList& left)
{
    for (const QString& n : left)
        names.removeAll(n);
    return names;
}

} // namespace

// Qt Test runs the slots in the order of declaration and feeds each one from the _data slot of the
// same name. What a test sets for the whole process, such as the default locale in
// russianWhateverTheLocale, is still in force for those declared after it.
class WindowTest : public QObject
{
    Q_OBJECT
private slots:
    void startsOnLatestPaymentOrder();
    void startFailureEndsProgram_data();
    void startFailureEndsProgram();
    void passwordInTheSettingsIsToldWhereItBelongs();
    void pageActions_data();
    void pageActions();
    void findRefusedWhileDocumentEntered();
    void disabledActionUnreachable();
    void hintsInFirstPanelOnly();
    void noTooltips();
    void frame();
    void helpOpensPageBesideProgram();
    void aboutBox();
    void russianWhateverTheLocale();
    void closingDropsPendingRow();
    void startFailureEndsRunningLoop();
    void bankDirectoryIsOptional_data();
    void bankDirectoryIsOptional();
    void newerFileStopsTheStart();
};

// An empty fault leaves the file as the fixture made it; the test reads fault.isEmpty() as "the
// directory is there".
void WindowTest::bankDirectoryIsOptional_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("there") << "";
    QTest::newRow("missing") << "missing";
    QTest::newRow("corrupt") << "corrupt";
}

// Banks.db missing or unreadable never stops the start: only its command stays off (and a
// damaged file is said once).
void WindowTest::bankDirectoryIsOptional()
{
    QFETCH(QString, fault);
    // The fixture has already filled the data directory, so a fault has to be put there between
    // this line and start().
    Fixture f;
    const QString path = QDir(f.dir.path()).filePath("Banks.db");
    if (fault == "missing") {
        QVERIFY(QFile::remove(path));
    } else if (fault == "corrupt") {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file still exists but its whole content is one repeated byte, so opening it as a
        // table fails in another way than a missing file does. The QFile goes out of scope with
        // the block, which flushes it before the window starts.
        out.write(QByteArray(8192, '\x5a'));
    }
    auto& w = f.start();
    QVERIFY(!w.endRequested());
    const bool there = fault.isEmpty();
    QCOMPARE(w.context().tables.Banks->isOpen(), there);
    // Only damage is worth a message, and it is a warning, not the error that ends the program. A
    // missing file passes in silence, like a good one.
    if (fault == "corrupt") {
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.shown[0].kind, Shown::Warning);
        QVERIFY(f.dialogs.shown[0].text.contains("Banks.db"));
        QVERIFY(f.dialogs.shown[0].text.endsWith("Справочник БИК не используется."));
    } else {
        QCOMPARE(f.dialogs.texts(), QStringList());
    }
    QVERIFY(w.context().tables.Firma->isOpen());
    QAction* load = w.action("bikload");
    // Off here even with a good directory. The command depends on both the page and the table: on
    // the "sprav" and "firm" pages it follows the table, on the search page it goes off again.
    QVERIFY(!load->isEnabled()); // the payment order page
    w.action("sprav")->trigger();
    QCOMPARE(load->isEnabled(), there);
    w.action("firm")->trigger();
    QCOMPARE(load->isEnabled(), there);
    w.action("find")->trigger();
    QVERIFY(!load->isEnabled());
}

void WindowTest::startsOnLatestPaymentOrder()
{
    Fixture f;
    // Order 3 is neither the highest number nor the last row added (both are 9), so finding it
    // current after the start shows that the date decided.
    f.addOrder(5, "10.01.2024");
    f.addOrder(3, "20.03.2024"); // the latest by date
    f.addOrder(9, "01.02.2024");
    auto& w = f.start();
    const auto& t = w.context().tables;

    QVERIFY(f.dialogs.shown.isEmpty());
    QVERIFY(!w.endRequested());
    QCOMPARE(w.DataDir(), f.dir.path());
    QCOMPARE(f.pageShown(), QString("p1"));
    QCOMPARE(w.PageMode(), 1);
    QCOMPARE(w.DocKind(), 1);
    QCOMPARE(t.TablPlat->indexName(), QString("pl_n_pp"));
    QCOMPARE(t.TablPlat->integer("N_pp"), 3);
    // None of the six may be left in an insert or edit by the start, or the window would open with
    // a pending row.
    for (store::Table* table : {t.Firma, t.Nazn, t.Pol, t.TablPlat, t.TableTreb, t.TableTrebPor})
        QCOMPARE(table->state(), State::Browse);
    QCOMPARE(t.Qpp->directory(), f.dir.path());
    QCOMPARE(f.enabledOfTen(), kTen);
    QCOMPARE(w.statePanel()->text(), QString("Просмотр информации"));
}

// Each row names the file, what is done to it and how many tables were opened before the start
// reached it. With Plat_treb.db missing that is 4: Firma, Nazn, Pol and Plat.
void WindowTest::startFailureEndsProgram_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("openedBefore");
    for (int i = 0; i < kStartOrder.size(); ++i)
        QTest::addRow("missing %s", qPrintable(kStartOrder[i])) << kStartOrder[i] << "missing" << i;
    QTest::newRow("corrupt Plat.db") << "Plat.db"
                                     << "corrupt" << 3;
    QTest::newRow("foreign Plat.db") << "Plat.db"
                                     << "foreign" << 3;
    // There is no file to name, and the test matches "nodir" by its final else rather than by the
    // word itself.
    QTest::newRow("no data directory") << ""
                                       << "nodir" << 0;
}

void WindowTest::startFailureEndsProgram()
{
    QFETCH(QString, file);
    QFETCH(QString, fault);
    QFETCH(int, openedBefore);
    Fixture f;
    const QString path = QDir(f.dir.path()).filePath(file);
    if (fault == "missing") {
        QVERIFY(QFile::remove(path));
    } else if (fault == "corrupt") {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray(8192, '\x5a'));
    } else if (fault == "foreign") {
        // A sound table file, but of another table, under the name of Plat.db. The old file has to
        // go first because QFile::copy does not overwrite.
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::copy(QDir(f.dir.path()).filePath("Pol.db"), path));
    } else {
        QVERIFY(f.dir.remove());
    }

    auto& w = f.start();
    const auto& t = w.context().tables;
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown.first().kind, Shown::Error);
    QCOMPARE(f.dialogs.shown.first().text, kNotOpened);
    // Beneath it, which table and why.
    const QString details = f.dialogs.shown.first().details;
    // Without a directory the very first table fails, so the details must name Firma.db, the head
    // of kStartOrder.
    QVERIFY2(details.contains(file.isEmpty() ? kStartOrder[0] : file), qPrintable(details));
    const store::Table* inOrder[] = {t.Firma,    t.Nazn,      t.Pol,
                                     t.TablPlat, t.TableTreb, t.TableTrebPor};
    // Read straight after start(): the tables ahead of the failing one are still open at this
    // point and the rest never opened. They are closed only when the window goes, which the last
    // loop checks.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(inOrder[i]->isOpen(), i < openedBefore);

    // Nothing more can be done: every action is off, and the window goes.
    QVERIFY(w.endRequested());
    // This takes in help and exit too, unlike the search page, where those for changing pages stay
    // on.
    for (QAction* a : w.findChildren<QAction*>())
        QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    // A disabled action answers neither its shortcut nor trigger(), so both attempts must leave
    // the page mode at 1.
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    w.action("firm")->trigger();
    QCOMPARE(w.PageMode(), 1);
    // The window closes from the event loop, not inside start(), so the check has to let events
    // run until it happens.
    QTRY_VERIFY(!w.isVisible());
    // Counted a second time because neither the attempts above nor the closing may add another
    // message.
    QCOMPARE(f.dialogs.shown.size(), 1);
    for (const store::Table* table : inOrder)
        QVERIFY(!table->isOpen());
}

// A settings file with a password stops the start with the fixed message and, beneath it in
// the box itself, where the password belongs (never the password).
void WindowTest::passwordInTheSettingsIsToldWhereItBelongs()
{
    Fixture f;
    QFile conf(QDir(f.dir.path()).filePath("kvital.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    // The password is a word that occurs nowhere else in the expected message, so finding it in
    // the text would prove a leak.
    conf.write("host=server dbname=kvital password=secret\n");
    conf.close();
    auto& w = f.start();
    QCOMPARE(f.dialogs.shown.size(), 1);
    const QString text = f.dialogs.shown.first().text;
    // The advice follows in the text after a line break, not in the details where the other
    // failures name their table.
    QVERIFY2(text.startsWith(kNotOpened + "\n"), qPrintable(text));
    QVERIFY2(text.contains("~/.pgpass"), qPrintable(text));
    QVERIFY(!text.contains("secret"));
    QVERIFY(w.endRequested());
}

// The actions run in sequence and the other columns describe the window after the last one.
// pageMode and docKind are separate: a directory or search page changes the first and keeps the
// second.
void WindowTest::pageActions_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("pageMode");
    QTest::addColumn<int>("docKind");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("index"); ///< of the document table of docKind
    QTest::addColumn<QString>("stateText");

    // Eight names remain: the directory pages offer neither duplicating nor deleting all.
    const QStringList dirsSet = allBut(kTen, {"dubl", "delall"});
    const QString browse = "Просмотр информации", inserting = "Ввод новой записи";
    // A payer is pending all along: only the payers page shows its state.
    QTest::newRow("platt") << QStringList{"firm", "platt"} << "p1" << 1 << 1 << kTen << "pl_n_pp"
                           << browse;
    QTest::newRow("PlatTreb") << QStringList{"firm", "PlatTreb"} << "p6" << 7 << 7 << kTen
                              << "i_data" << browse;
    QTest::newRow("ItemTrebPor") << QStringList{"firm", "ItemTrebPor"} << "p7" << 8 << 8 << kTen
                                 << "t_data" << browse;
    // PlatTreb sets the document kind to 7 and firm then moves only the page mode, to 2. The index
    // is therefore still looked up on the table of kind 7.
    QTest::newRow("firm keeps DocKind")
        << QStringList{"PlatTreb", "firm"} << "p2" << 2 << 7 << dirsSet << "i_data" << inserting;
    QTest::newRow("sprav") << QStringList{"firm", "ItemTrebPor", "sprav"} << "p3" << 3 << 8
                           << dirsSet << "t_data" << browse;
    // The payers page has put the insert text into the panel; the search page has no state of its
    // own, so the text stays although all ten actions go off.
    QTest::newRow("find leaves the state text")
        << QStringList{"firm", "find"} << "p5" << 5 << 1 << QStringList{} << "pl_n_pp" << inserting;
    // The search page orders the table of DocKind by number.
    QTest::newRow("find on demands") << QStringList{"PlatTreb", "firm", "find"} << "p5" << 5 << 7
                                     << QStringList{} << "i_n_pp" << inserting;
    // Leaving the search page has to bring back both the ten actions and the index that belongs to
    // the document page.
    QTest::newRow("back from search")
        << QStringList{"find", "platt"} << "p1" << 1 << 1 << kTen << "pl_n_pp" << browse;
}

void WindowTest::pageActions()
{
    QFETCH(QStringList, actions);
    QFETCH(QString, page);
    QFETCH(int, pageMode);
    QFETCH(int, docKind);
    QFETCH(QStringList, enabled);
    QFETCH(QString, index);
    QFETCH(QString, stateText);
    Fixture f;
    auto& w = f.start();
    // Starts a payer and never posts it. A pending payer does not keep the search page from
    // opening, while a pending document does; see findRefusedWhileDocumentEntered.
    w.context().tables.Firma->insert();
    for (const QString& name : actions)
        w.action(name)->trigger();
    QCOMPARE(f.pageShown(), page);
    QCOMPARE(w.PageMode(), pageMode);
    QCOMPARE(w.DocKind(), docKind);
    QCOMPARE(f.enabledOfTen(), enabled);
    // document() gives the table for a kind, so the index is read from the one the row's docKind
    // names, even when another page is shown.
    QCOMPARE(w.context().tables.document(docKind)->indexName(), index);
    QCOMPARE(w.statePanel()->text(), stateText);
    // The way to another page must stay open wherever the user is, the search page included.
    for (const char* always : {"platt", "PlatTreb", "ItemTrebPor", "firm", "sprav", "find", "help"})
        QVERIFY(w.action(always)->isEnabled());
    QVERIFY(f.dialogs.shown.isEmpty());
}

void WindowTest::findRefusedWhileDocumentEntered()
{
    Fixture f;
    auto& w = f.start();
    store::Table* plat = w.context().tables.TablPlat;
    // The pending row in the table of the current page is what blocks the search. The refusal is
    // silent: same page, same state text and no message.
    plat->insert();
    QCOMPARE(w.statePanel()->text(), QString("Ввод новой записи"));
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(f.pageShown(), QString("p1"));
    QCOMPARE(w.PageMode(), 1);
    QCOMPARE(w.statePanel()->text(), QString("Ввод новой записи"));
    QVERIFY(f.dialogs.shown.isEmpty());

    // The same key now works, so it was the pending row that held it back and not a lost key
    // press.
    plat->cancel();
    QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(f.pageShown(), QString("p5"));
    QCOMPARE(w.PageMode(), 5);
}

void WindowTest::disabledActionUnreachable()
{
    Fixture f;
    auto& w = f.start();
    // Mouse and key events are only dependable once the window is on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QAction* neww = w.action("neww");
    int runs = 0;
    // Counts what the action emits, not what comes of it, so the three ways can be compared
    // whatever the page does with a new row.
    connect(neww, &QAction::triggered, this, [&] { ++runs; });
    auto* file = w.findChild<QMenu*>("MenuFile");
    auto* toolBar = w.findChild<QToolBar*>("ToolBar1");
    QVERIFY(file && toolBar);
    // One round tries the menu item, the toolbar button and the shortcut, so an enabled action
    // gains three runs. A QVERIFY that fails in here leaves only the lambda; the test goes on and
    // is still marked as failed.
    auto tryAll = [&] {
        // The menu has to be open before its items have a place to click on.
        file->popup(w.mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(file));
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(neww).center());
        // A click on a disabled item leaves the menu open, and an open popup would take the next
        // click, meant for the toolbar.
        file->close();
        QTest::mouseClick(toolBar->widgetForAction(neww), Qt::LeftButton);
        QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    };

    w.action("find")->trigger(); // every document action off
    QVERIFY(!neww->isEnabled());
    tryAll();
    QCOMPARE(runs, 0);

    w.action("platt")->trigger(); // the same three ways work when it is on
    tryAll();
    // None from the first round and one from each way in the second.
    QCOMPARE(runs, 3);
}

void WindowTest::hintsInFirstPanelOnly()
{
    Fixture f;
    auto& w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // A toolbar button: its action's whole hint.
    auto* toolBar = w.findChild<QToolBar*>("ToolBar1");
    QWidget* button = toolBar->widgetForAction(w.action("neww"));
    QTest::mouseMove(button);
    // The hint arrives by an event after the move, hence the waiting comparison here and for the
    // menus below.
    QTRY_COMPARE(w.hintPanel()->text(), QString("Новый  Ctrl+N"));
    // The status bar's own message would cover the panels, so the hint must go to the panel and
    // leave this empty.
    QCOMPARE(w.statusBar()->currentMessage(), QString());

    // A menu item of the main menu and one of the drop-down document menu.
    auto* file = w.findChild<QMenu*>("MenuFile");
    file->popup(w.mapToGlobal(QPoint(20, 20)));
    QVERIFY(QTest::qWaitForWindowExposed(file));
    QTest::mouseMove(file, file->actionGeometry(w.action("sav")).center());
    QTRY_COMPARE(w.hintPanel()->text(), QString("Сохранить запись Ctrl+S"));
    file->close();
    // The next menu must not open under the pointer, or moving onto its item is no move.
    QTest::mouseMove(button);
    auto* documents = w.findChild<QMenu*>("MenuDocument");
    documents->popup(w.mapToGlobal(QPoint(20, 80)));
    QVERIFY(QTest::qWaitForWindowExposed(documents));
    QTest::mouseMove(documents, documents->actionGeometry(w.action("platt")).center());
    QTRY_COMPARE(w.hintPanel()->text(), QString("Работа с платежками "));
    documents->close();

    // A control of a page: its status tip travels up to the window.
    auto* control = new QLabel("x", w.panel()->currentWidget());
    control->setStatusTip("Подсказка поля");
    // Sent to the label by hand, without a mouse. A plain label does not handle it, so Qt passes
    // it on from parent to parent until the window takes it.
    QStatusTipEvent tip(control->statusTip());
    QApplication::sendEvent(control, &tip);
    QCOMPARE(w.hintPanel()->text(), QString("Подсказка поля"));
    // Hints and the table state have separate panels; none of the hints above may have overwritten
    // this one.
    QCOMPARE(w.statePanel()->text(), QString("Просмотр информации"));
}

void WindowTest::noTooltips()
{
    Fixture f;
    auto& w = f.start();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QList<QWidget*> buttons;
    for (auto* bar : w.findChildren<QToolBar*>())
        for (QAction* a : bar->actions())
            if (QWidget* b = bar->widgetForAction(a))
                buttons << b;
    // Without this lower bound the loop below would pass on an empty list and prove nothing.
    QVERIFY(buttons.size() >= 10);
    for (QWidget* b : buttons) {
        const QPoint at = b->rect().center();
        // Asks for the tooltip at once, without waiting for the hover delay. A tool button would
        // by default show the text of its action here.
        QHelpEvent help(QEvent::ToolTip, at, b->mapToGlobal(at));
        QApplication::sendEvent(b, &help);
        QVERIFY2(!QToolTip::isVisible(), qPrintable(b->objectName() + " " + QToolTip::text()));
    }
}

void WindowTest::frame()
{
    Fixture f;
    auto& w = f.start();
    QCOMPARE(w.objectName(), QString("platmain"));
    QCOMPARE(w.windowTitle(), QString("Квиталь"));
    QCOMPARE(w.hintPanel()->width(), 400);

    // Turns a bar or menu into names: "|" for a separator, otherwise the object name. An action
    // without one is listed by its text, so an unexpected entry shows readably in a failed
    // comparison.
    auto captions = [](const QList<QAction*>& list) {
        QStringList names;
        for (QAction* a : list)
            names << (a->isSeparator()            ? "|"
                      : a->objectName().isEmpty() ? a->text()
                                                  : a->objectName());
        return names;
    };
    QCOMPARE(
        captions(w.findChild<QToolBar*>("ToolBar1")->actions()),
        (QStringList{"neww", "dubl", "red", "sav", "bak", "dell", "|", "konEx", "upload", "load",
                     "prev", "print"}));
    QCOMPARE(captions(w.findChild<QMenu*>("MenuFile")->actions()),
             (QStringList{"neww", "dubl", "red", "sav", "bak", "dell", "|", "delall", "konEx",
                          "bikload", "importParadox", "upload", "load", "|", "prev", "print", "|", "N12"}));
    QCOMPARE(captions(w.findChild<QMenu*>("MenuDocument")->actions()),
             (QStringList{"platt", "PlatTreb", "ItemTrebPor"}));

    auto* documentButton = w.findChild<QToolButton*>("ToolButton11");
    QCOMPARE(documentButton->text(), QString("Документ"));
    QCOMPARE(documentButton->size(), QSize(58, 52));
    QCOMPARE(documentButton->popupMode(), QToolButton::InstantPopup);
    auto* left = w.findChild<QToolBar*>("ToolBar2");
    QCOMPARE(w.toolBarArea(left), Qt::LeftToolBarArea);
    QCOMPARE(left->widgetForAction(w.action("find"))->size(), QSize(58, 52));

    // Caption, hint and shortcut as the user sees them.
    struct Row
    {
        const char* name;
        const char* caption;
        const char* hint;
        QKeySequence shortcut;
    };
    // The texts are compared to the character, so double blanks and a blank at the end belong to
    // the expected hint. An empty key sequence states that the action has no shortcut.
    const Row rows[] = {
        {"find", "Поиск", "Поиск платежки по реквизитам  Ctrl+F", QKeySequence("Ctrl+F")},
        {"help", "Помощ", "Вызов справки по теме F1", QKeySequence("F1")},
        {"red", "Редактировать", "Редактировать текущую запись  Ctrl+E", QKeySequence("Ctrl+E")},
        {"bak", "Отменить", "Не сохранять Ctrl+Z", QKeySequence("Ctrl+Z")},
        {"dubl", "Дублировать", "Дублировать запись ", QKeySequence()},
        {"print", "Печать...", "Печать Ctrl+P", QKeySequence("Ctrl+P")},
        {"N12", "Выход", "", QKeySequence("Alt+F4")},
    };
    for (const Row& r : rows) {
        QAction* a = w.action(r.name);
        QCOMPARE(a->text(), QString::fromUtf8(r.caption));
        QCOMPARE(a->statusTip(), QString::fromUtf8(r.hint));
        QCOMPARE(a->shortcut(), r.shortcut);
    }
}

void WindowTest::helpOpensPageBesideProgram()
{
    Fixture f;
    auto& w = f.start();
    // The launcher is scripted to report failure, yet it must still record the request, and the
    // window must not complain about it.
    f.launcher.result = false; // a missing viewer: nothing is said
    QTest::keyClick(&w, Qt::Key_F1);
    // The page is looked for beside the executable and not in the data directory or the current
    // one; the single entry also shows that one key press opens it once.
    QCOMPARE(f.launcher.opened,
             QStringList{QDir(QCoreApplication::applicationDirPath()).filePath("PlatHelp.html")});
    QVERIFY(f.dialogs.shown.isEmpty());
}

void WindowTest::aboutBox()
{
    Fixture f;
    auto& w = f.start();
    QString title;
    QSize size;
    QStringList texts;
    Qt::WindowFlags flags;
    // Set up before the trigger because the box runs its own event loop and trigger() does not
    // return until it is closed. The lambda runs inside that loop and copies what it finds into
    // the locals above, to be compared once the box is gone.
    QTimer::singleShot(0, this, [&] {
        auto* ab = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(ab);
        QCOMPARE(ab->objectName(), QString("ab"));
        title = ab->windowTitle();
        size = ab->size();
        flags = ab->windowFlags();
        for (int i = 1; i <= 3; ++i)
            texts << ab->findChild<QLabel*>(QString("Label%1").arg(i))->text();
        // This click is what lets trigger() below return.
        QTest::mouseClick(ab->findChild<QPushButton*>("Button1"), Qt::LeftButton);
    });
    w.action("N15")->trigger(); // returns when OK has closed the box
    QCOMPARE(title, QString("О программе"));
    QCOMPARE(size, QSize(458, 219));
    // The third label depends on the platform, so it is left out of this exact comparison and
    // checked separately.
    QCOMPARE(texts.mid(0, 2), (QStringList{"Квиталь", "версия 3.1  "}));
    // The platform it runs on, not the one the program was first written for.
    if (QSysInfo::kernelType() == "linux")
        QCOMPARE(texts[2], QString("для Linux  "));
    QVERIFY2(!texts[2].contains("Windows 95"), qPrintable(texts[2]));
    // With no close, minimise, maximise or system menu hint, the title bar offers no button to
    // close the box by.
    QVERIFY(!(flags & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint |
                       Qt::WindowSystemMenuHint)));
    QCOMPARE(app::Tab::picture().size(), QSize(450, 150));
}

void WindowTest::russianWhateverTheLocale()
{
    // As under LANG=C.UTF-8: the session's locale speaks English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    app::setUpApplication();

    // A default-constructed QLocale follows the process default, so this shows what code that
    // names no locale gets.
    QCOMPARE(QLocale().toString(QDate(2026, 12, 20), QLocale::LongFormat),
             QString("воскресенье, 20 декабря 2026 г."));

    // The calendar of a date box: month and day names.
    ui::DateEdit date;
    date.setDate(QDate(2026, 12, 20));
    date.show();
    date.calendarButton()->click();
    // The calendar opens as a popup; if nothing opened, or something else did, the pointer is null
    // and the next check stops the test.
    auto* calendar = QApplication::activePopupWidget()
                         ? qobject_cast<QCalendarWidget*>(QApplication::activePopupWidget())
                         : nullptr;
    QVERIFY(calendar);
    // The names beginning with "qt_calendar_" are those QCalendarWidget gives its own parts.
    QCOMPARE(calendar->findChild<QToolButton*>("qt_calendar_monthbutton")->text(),
             QString("декабрь"));
    auto* view = calendar->findChild<QTableView*>("qt_calendar_calendarview");
    QVERIFY(view);
    // Row 0 of the grid holds the day names, so this cell is a heading and not a date.
    QCOMPARE(view->model()->index(0, 1).data().toString(), QString("пн"));
    calendar->close();

    // The toolkit's own texts: standard buttons and the file dialog.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QString("Отмена"));
    QFileDialog files;
    // A native dialog has no Qt widgets inside, and the label looked up next would not exist.
    files.setOption(QFileDialog::DontUseNativeDialog);
    auto* lookIn = files.findChild<QLabel*>("lookInLabel");
    QVERIFY(lookIn);
    // Only the English wording is ruled out, since the exact translation is up to Qt.
    QVERIFY2(!lookIn->text().contains("Look in"), qPrintable(lookIn->text()));
}

void WindowTest::closingDropsPendingRow()
{
    Fixture f;
    f.addOrder(1, "01.02.2024");
    auto& w = f.start();
    store::Table* plat = w.context().tables.TablPlat;
    // Inserted and filled but never posted. Leaving by the exit action must drop the row without a
    // question.
    plat->insert();
    plat->setInteger("N_pp", 2);
    w.action("N12")->trigger(); // "Выход"
    QVERIFY(!w.isVisible());
    QVERIFY(!plat->isOpen());
    QVERIFY(f.dialogs.shown.isEmpty());

    // A fresh Table reads what is really stored: order 1 from addOrder() and no order 2.
    store::Table check(store::TableId::Plat);
    check.setDirectory(f.dir.path());
    check.open();
    QCOMPARE(check.recordCount(), 1);
}

void WindowTest::startFailureEndsRunningLoop()
{
    // Shown once the event loop runs, the failed start ends the loop itself.
    Fixture f;
    QVERIFY(QFile::remove(QDir(f.dir.path()).filePath("Plat.db")));
    // Queued before exec(), so the window starts and fails inside the running loop, as it does in
    // the real program.
    QTimer::singleShot(0, this, [&] { f.start(); });
    // Exit code 2 cannot be mistaken for the expected 1, so a loop that has to be stopped from
    // here fails the comparison instead of blocking the run.
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(2); }); // only if it hangs
    QCOMPARE(QCoreApplication::exec(), 1);
    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.dialogs.texts(), QStringList{kNotOpened});
}

void WindowTest::newerFileStopsTheStart()
{
    Fixture f;
    const QString path = QDir(f.dir.path()).filePath("Pol.db");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(60); // the layout version in the file's header, big-endian
    // The length is given because the bytes begin with zeros, at which a plain C string would end.
    // Read big-endian they make version 9.
    file.write(QByteArray("\0\0\0\x09", 4));
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Kept to compare at the end: a file from a newer program must be refused without a byte of it
    // being changed.
    const QByteArray before = file.readAll();
    file.close();

    auto& w = f.start();
    QVERIFY(w.endRequested());
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown.first().kind, Shown::Error);
    const QString text = f.dialogs.shown.first().text;
    // Here the text itself gives the path and the reason, not the fixed message with the details
    // beneath it.
    QVERIFY2(text.contains(QDir::toNativeSeparators(path)) && text.contains("более новой версией"),
             qPrintable(text));
    // Firma.db comes before Pol.db in the start order, and a missing Pol.db would leave it open at
    // this point. A newer file stops the start with Firma closed.
    QVERIFY(!w.context().tables.Firma->isOpen());
    QTRY_VERIFY(!w.isVisible());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

// The application object is made here, once for all tests. The moc include below is needed because
// the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
