// The payers page and the directories page: the row commands, the table events they install,
// the switch between recipients and purpose examples, and the edits' limits.

#include "dirstest.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <dirs/directoriespage.h>
#include <dirs/payerspage.h>
#include <functional>
#include <memory>
#include <store/table.h>
#include <bankrows.h>
#include <dirs/bankload.h>
#include <ed807file.h>
#include <testsupport.h>
#include <ui/dbcontrols.h>
#include <ui/guard.h>

using testsupport::Shown;

namespace {

// bikBeforeStoring expects exactly this text once, while requisitesOnLeaveAndBeforeStoring strips
// it from the boxes it compares, so both depend on it matching the page's wording to the letter.
const QString kBikInfo = QStringLiteral("Бик должен содержать 9 знаков.");

/// Records the table's state and row count at the moment each information box shows.
class ProbeDialogs : public testsupport::ScriptedDialogs
{
public:
    // The tests put lambdas here that capture their own locals by reference, so init must reset
    // it: a leftover one would write into variables that are gone. An empty function simply means
    // no probe.
    std::function<void()> onInformation;
    void information(const QString& text) override
    {
        // The base call comes first, so the box is already recorded by the time the probe looks at
        // the table.
        ScriptedDialogs::information(text);
        if (onInformation)
            onInformation();
    }
};

// Chooses a page and a table at once: Payers is the payers page over Firma, while Recipients and
// Purposes share the directories page and differ in the table, Pol or Nazn.
enum class Which
{
    Payers,
    Recipients,
    Purposes
};

} // namespace

// Lets the enum travel through the data columns read by QFETCH. The macro specialises a Qt
// template, so it has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Which)

class PagesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestData> td;
    // Lives as long as the test object, while td is rebuilt for each test, so init has to wipe
    // what the test before left in it.
    ProbeDialogs dialogs;
    std::unique_ptr<QWidget> window; // stands for the main window; holds the page
    // Not owned here: the window is its parent and deletes it, which is why cleanup only sets the
    // pointer to null.
    QWidget* page = nullptr;

    // The page is kept as a plain widget, so the command interface is reached by a cast across its
    // base classes. showPage must have run first, because run() uses the result unchecked.
    ui::CommandTarget* commands() { return dynamic_cast<ui::CommandTarget*>(page); }
    // Null when the payers page is shown, so only tests that show recipients or purposes may use
    // it.
    dirs::DirectoriesPage* p3() { return qobject_cast<dirs::DirectoriesPage*>(page); }
    // Finds a control by its object name at any depth, hidden ones included. A wrong name ends the
    // whole test program through qFatal, so callers use the result without a null check.
    QWidget* child(const char* name)
    {
        auto* w = page->findChild<QWidget*>(QString::fromUtf8(name));
        if (!w)
            qFatal("no control %s", name);
        return w;
    }
    // The tables belong to the context of the current test data, so the pointer has to be fetched
    // anew in each test and not kept across cleanup.
    store::Table* table(Which which)
    {
        auto& t = td->context.tables;
        return which == Which::Payers ? t.Firma : which == Which::Recipients ? t.Pol : t.Nazn;
    }
    // Shows the page a command works on, as the main window would.
    void showPage(Which which)
    {
        // Assigning a new window deletes the former one together with its page, so a test may call
        // showPage more than once, as everyEditTakesItsFieldSize does.
        window = std::make_unique<QWidget>();
        window->resize(700, 440);
        if (which == Which::Payers)
            page = new dirs::PayersPage(td->context, window.get());
        else
            page = new dirs::DirectoriesPage(td->context, window.get());
        // The window has no layout, so the page is given the window's full size by hand.
        page->setGeometry(0, 0, 700, 440);
        window->show();
        // Qt reports a focus widget only while a window of the application is active, so focused()
        // and the moves of focus by mouse depend on this wait.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // The directories page starts with the recipients, so the purposes are reached by clicking
        // the radio button as a user would.
        if (which == Which::Purposes)
            QTest::mouseClick(child("rb2"), Qt::LeftButton);
    }
    // Runs a command inside the error guard, as the main window does.
    bool run(void (ui::CommandTarget::*command)())
    {
        // True when the command ran to its end, false when it was cut short, as by No to the
        // delete question or by a refused bank file. True does not mean that no box showed: the
        // duplicate in refusedRowStaysPending gives an error box and still true.
        return ui::guard(dialogs, [&] { (commands()->*command)(); });
    }
    QWidget* focused() const { return QApplication::focusWidget(); }

private slots:
    void init()
    {
        td = std::make_unique<testsupport::TestData>();
        // Set before openAll so that the context already has the scripted dialogs when the tables
        // are opened; the clearing after it leaves each test with only its own boxes.
        td->context.dialogs = &dialogs;
        td->openAll();
        dialogs.clear();
        dialogs.answers.clear();
        dialogs.onInformation = nullptr;
    }
    void cleanup()
    {
        // The window goes first because its page works on the tables of td; with the opposite
        // order the widgets would for a moment outlive the data they show.
        window.reset();
        page = nullptr;
        td.reset();
    }

    void rowCommands_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("edit");  // gets the focus on new and edit
        QTest::addColumn<QString>("field"); // of that edit
        // Empty for the purposes, which have no bank code; the test then skips that step.
        QTest::addColumn<QString>("bikEdit");
        QTest::addColumn<QString>("question");
        QTest::newRow("payer") << Which::Payers << "EditNameFirma"
                               << "Name_pl"
                               << "EditBIKFirma"
                               << "Удалить плательщика?";
        QTest::newRow("recipient") << Which::Recipients << "e1"
                                   << "Name_pol"
                                   << "e6"
                                   << "Удалить информацию о получателе?";
        QTest::newRow("purpose") << Which::Purposes << "e8"
                                 << "Pr_naz"
                                 << ""
                                 << "Удалить пример назначения?";
    }
    // One walk through the life of a row: new, save, edit, cancel, delete. Each part starts from
    // the row and state the part before left, so the order of the blocks matters.
    void rowCommands()
    {
        QFETCH(Which, which);
        QFETCH(QString, edit);
        QFETCH(QString, field);
        QFETCH(QString, bikEdit);
        QFETCH(QString, question);
        showPage(which);
        store::Table* t = table(which);
        QWidget* first = child(edit.toUtf8());
        using CT = ui::CommandTarget;

        // New: a row is begun and the focus waits in the first edit.
        QVERIFY(run(&CT::newwExecute));
        QCOMPARE(t->state(), store::State::Insert);
        QCOMPARE(focused(), first);
        dirstest::type(first, QStringLiteral("Ромашка"));
        if (!bikEdit.isEmpty()) {
            // Typing then goes to whatever has the focus, which also proves that the click moved
            // it. Nine digits are needed here, because a shorter code would bring up an
            // information box and break the check for no boxes below.
            QTest::mouseClick(child(bikEdit.toUtf8()), Qt::LeftButton);
            dirstest::type(focused(), QStringLiteral("044525225"));
        }
        QVERIFY(run(&CT::savExecute));
        QCOMPARE(t->state(), store::State::Browse);
        QCOMPARE(t->recordCount(), 1);
        QCOMPARE(t->text(field), QStringLiteral("Ромашка"));
        // No box has shown since init, so an ordinary new row is stored without a word.
        QCOMPARE(dialogs.texts(), QStringList());

        // Edit: the typed change is stored by Save even while the focus is still in the edit.
        QVERIFY(run(&CT::redExecute));
        QCOMPARE(t->state(), store::State::Edit);
        QCOMPARE(focused(), first);
        dirstest::retype(first, QStringLiteral("Лютик"));
        QVERIFY(run(&CT::savExecute));
        QCOMPARE(t->recordCount(), 1);
        QCOMPARE(t->text(field), QStringLiteral("Лютик"));

        // Cancel drops a new row and shows the stored one again.
        QVERIFY(run(&CT::newwExecute));
        dirstest::type(first, QStringLiteral("Черновик"));
        QVERIFY(run(&CT::bakExecute));
        QCOMPARE(t->state(), store::State::Browse);
        QCOMPARE(t->recordCount(), 1);
        QCOMPARE(qobject_cast<QLineEdit*>(first)->text(), QStringLiteral("Лютик"));

        // Delete asks; No keeps the row and shows nothing more, Yes deletes it.
        QCOMPARE(dialogs.texts(), QStringList());
        // The scripted reply to the next question: false is No, true is Yes.
        dialogs.answers = {false};
        QVERIFY(!run(&CT::dellExecute)); // ended by the silent abort
        QCOMPARE(dialogs.texts(), QStringList{question});
        QCOMPARE(dialogs.shown.front().kind, Shown::Question);
        QCOMPARE(t->recordCount(), 1);
        // The recorded boxes pile up, so without this the second delete would be compared with two
        // questions instead of one.
        dialogs.clear();
        dialogs.answers = {true};
        QVERIFY(run(&CT::dellExecute));
        QCOMPARE(dialogs.texts(), QStringList{question});
        QCOMPARE(t->recordCount(), 0);

        // Duplicate and delete all are not commands of these pages.
        QVERIFY(run(&CT::newwExecute));
        QVERIFY(run(&CT::dublExecute));
        QVERIFY(run(&CT::delallExecute));
        QCOMPARE(t->state(), store::State::Insert);
        // Still 0 although a row is begun: a row being inserted is not counted until it is posted.
        QCOMPARE(t->recordCount(), 0);
    }

    // Commands only act from the state they need, and say nothing otherwise.
    void commandsNeedTheirState()
    {
        showPage(Which::Payers);
        store::Table* t = table(Which::Payers);
        dirstest::addRow(*t, {{"Name_pl", "Астра"}, {"BIK_pl", "044525225"}});
        using CT = ui::CommandTarget;
        // In browse there is nothing to store or to drop, so both commands must end normally and
        // leave the state alone.
        QVERIFY(run(&CT::savExecute));
        QVERIFY(run(&CT::bakExecute));
        QCOMPARE(t->state(), store::State::Browse);
        QVERIFY(run(&CT::redExecute));
        // The state must remain Edit; a New that went through would show as Insert.
        QVERIFY(run(&CT::newwExecute)); // still the same edit
        QVERIFY(run(&CT::dellExecute)); // nothing while editing
        QCOMPARE(t->state(), store::State::Edit);
        QCOMPARE(t->recordCount(), 1);
        // An empty list also proves that Delete did not even ask its question during the edit.
        QCOMPARE(dialogs.texts(), QStringList());
    }

    // A row the engine refuses stays pending with what the user typed, so it can be put right.
    void refusedRowStaysPending()
    {
        dirstest::addRow(*td->context.tables.Nazn, {{"Pr_naz", "Оплата по счету"}});
        showPage(Which::Purposes);
        store::Table* t = table(Which::Purposes);
        QWidget* e8 = child("e8");
        using CT = ui::CommandTarget;
        QVERIFY(run(&CT::newwExecute));
        // It differs from the stored row only in the case of its first letter, so the refusal also
        // shows that the table's key ignores case.
        dirstest::type(e8, QStringLiteral("оплата по счету")); // the same example
        QVERIFY(run(&CT::savExecute));
        QCOMPARE(dialogs.texts(), QStringList{"Запись не сохранена."});
        QCOMPARE(dialogs.shown.front().kind, Shown::Error);
        // The box carries a general message, and the engine's own reason goes to the details.
        QCOMPARE(dialogs.shown.front().details,
                 QStringLiteral("Такая запись уже есть в таблице Nazn.db."));
        QCOMPARE(t->state(), store::State::Insert);
        QCOMPARE(qobject_cast<QLineEdit*>(e8)->text(), QStringLiteral("оплата по счету"));
        QCOMPARE(t->recordCount(), 1);

        // Typed without a click or a reselect: the caret is still at the end of the refused text,
        // so the value becomes "оплата по счету 12", which is a new key and can be stored.
        dirstest::type(e8, QStringLiteral(" 12"));
        QVERIFY(run(&CT::savExecute));
        QCOMPARE(t->state(), store::State::Browse);
        QCOMPARE(t->recordCount(), 2);
        QCOMPARE(t->text("Pr_naz"), QStringLiteral("оплата по счету 12"));
    }

    // The rows pin down the rule: blanks at the ends are ignored, then the length must be 9, and
    // what the characters are is not looked at. So nine Cyrillic letters pass in silence, while 8
    // digits, 10 digits or nothing bring up the box.
    void bikBeforeStoring_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("bik");
        QTest::addColumn<bool>("informs");
        QTest::newRow("payer, 8 digits") << Which::Payers << "04452522" << true;
        QTest::newRow("payer, 9 digits") << Which::Payers << "044525225" << false;
        QTest::newRow("payer, empty") << Which::Payers << "" << true;
        // Two blanks, nine digits and one blank make 12 characters, just what BIK_pol holds, so
        // nothing is cut off while typing.
        QTest::newRow("recipient, 9 digits between blanks")
            << Which::Recipients << "  044525225 " << false;
        QTest::newRow("recipient, 9 Cyrillic letters") << Which::Recipients << "абвгдежзи" << false;
        QTest::newRow("recipient, 10 digits") << Which::Recipients << "0445252250" << true;
    }
    void bikBeforeStoring()
    {
        QFETCH(Which, which);
        QFETCH(QString, bik);
        QFETCH(bool, informs);
        showPage(which);
        store::Table* t = table(which);
        const bool payer = which == Which::Payers;
        // One entry is added for each information box, so comparing with a list of one element
        // checks both the moment of the box and that it showed only once.
        QList<store::State> stateAtInformation;
        QList<int> countAtInformation;
        dialogs.onInformation = [&] {
            stateAtInformation << t->state();
            countAtInformation << t->recordCount();
        };

        QVERIFY(run(&ui::CommandTarget::newwExecute));
        dirstest::type(child(payer ? "EditNameFirma" : "e1"), QStringLiteral("Ромашка"));
        QWidget* bikEdit = child(payer ? "EditBIKFirma" : "e6");
        QTest::mouseClick(bikEdit, Qt::LeftButton);
        dirstest::type(bikEdit, bik);
        // Save is called with the focus still in the BIK edit, so the typed text has to reach the
        // row without the edit being left.
        QVERIFY(run(&ui::CommandTarget::savExecute));

        if (informs) {
            QCOMPARE(dialogs.texts(), QStringList{kBikInfo});
            QCOMPARE(dialogs.shown.front().kind, Shown::Information);
            // Shown before the row was stored...
            QCOMPARE(stateAtInformation, QList<store::State>{store::State::Insert});
            // The new row is still pending at that moment and so is not in the count.
            QCOMPARE(countAtInformation, QList<int>{0});
        } else {
            QCOMPARE(dialogs.texts(), QStringList());
        }
        // ...and the row is stored all the same.
        QCOMPARE(t->state(), store::State::Browse);
        QCOMPARE(t->recordCount(), 1);
        // Compared with the text as typed: the blanks that the length check ignores are still
        // stored.
        QCOMPARE(t->text(payer ? "BIK_pl" : "BIK_pol"), bik);
    }

    // The ИНН and КПП of a payer or recipient are checked when their edit is left and again
    // before the row is stored; the check only informs, and the row is stored as typed.
    void requisitesOnLeaveAndBeforeStoring_data()
    {
        QTest::addColumn<Which>("which");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("fault"); // "" when the value is right
        // The weights 2, 4, 10, 3, 5, 9, 4, 6, 8 over the first nine digits 770708389 give 267,
        // and 267 modulo 11 is 3. The last digit must therefore be 3, as in the right value two
        // rows below, and 4 is refused.
        QTest::newRow("payer ИНН, control digit wrong")
            << Which::Payers << "EditINNFirma" << "INN_pl" << "7707083894"
            << "ИНН плательщика введен не правильно: не сходится контрольное число.";
        // Eleven digits fit neither allowed length, and the message is about the length, not the
        // control digit.
        QTest::newRow("payer ИНН of 11 digits")
            << Which::Payers << "EditINNFirma" << "INN_pl" << "77070838930"
            << "ИНН плательщика должен содержать 10 цифр (организация) или 12 (физическое лицо).";
        QTest::newRow("payer ИНН right") << Which::Payers << "EditINNFirma" << "INN_pl"
                                         << "7707083893" << "";
        // Nine characters, so the length is right; the letter stands second, where a digit is
        // required, since letters may stand only fifth and sixth.
        QTest::newRow("payer КПП with a letter out of place")
            << Which::Payers << "EditKPPFirma" << "KPP_pl" << "7A0701001"
            << "КПП плательщика должен содержать 9 знаков: 4 цифры, 2 цифры или заглавные "
               "латинские буквы, 3 цифры (или 0).";
        // Ten characters with a Cyrillic letter among them: the length is right, so the complaint
        // is about the letter.
        QTest::newRow("recipient ИНН with a letter")
            << Which::Recipients << "e4" << "INN_pol" << "77070838Б3"
            << "ИНН получателя должен состоять из цифр.";
        // An empty ИНН is accepted without a word, unlike an empty BIK, which is reported when the
        // row is stored.
        QTest::newRow("recipient ИНН empty") << Which::Recipients << "e4" << "INN_pol" << ""
                                             << "";
        QTest::newRow("recipient КПП short")
            << Which::Recipients << "e9" << "KPP_pol" << "77360100"
            << "КПП получателя должен содержать 9 знаков: 4 цифры, 2 цифры или заглавные "
               "латинские буквы, 3 цифры (или 0).";
        // A single 0 is accepted in place of the nine characters, as the message itself allows.
        QTest::newRow("recipient КПП 0") << Which::Recipients << "e9" << "KPP_pol" << "0" << "";
    }
    void requisitesOnLeaveAndBeforeStoring()
    {
        QFETCH(Which, which);
        QFETCH(QString, edit);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, fault);
        showPage(which);
        store::Table* t = table(which);
        const bool payer = which == Which::Payers;
        QList<store::State> stateAtInformation;
        dialogs.onInformation = [&] { stateAtInformation << t->state(); };

        QVERIFY(run(&ui::CommandTarget::newwExecute));
        QWidget* name = child(payer ? "EditNameFirma" : "e1");
        dirstest::type(name, QStringLiteral("Ромашка"));
        QWidget* requisite = child(edit.toUtf8().constData());
        QTest::mouseClick(requisite, Qt::LeftButton);
        dirstest::type(requisite, value);
        QTest::mouseClick(name, Qt::LeftButton); // leaves the edit
        // What one check should say: a list with the one message, or an empty list for a right
        // value.
        const QStringList once = fault.isEmpty() ? QStringList() : QStringList{fault};
        QCOMPARE(dialogs.texts(), once);
        // Read before Save, so leaving the edit has already carried the text into the pending row.
        QCOMPARE(t->text(field), value); // kept as typed
        QVERIFY(run(&ui::CommandTarget::savExecute));
        QStringList told = dialogs.texts();
        told.removeAll(kBikInfo); // the BIK was left empty
        // The boxes are not cleared between the two checks, so a wrong value is told twice, once
        // on leaving and once on saving, and a right one not at all.
        QCOMPARE(told, once + once);
        // Told before the row was stored, and stored all the same.
        QVERIFY(!stateAtInformation.contains(store::State::Browse));
        QCOMPARE(t->state(), store::State::Browse);
        QCOMPARE(t->recordCount(), 1);
        QCOMPARE(t->text(field), value);
    }

    // A recipient or payer being edited takes its bank from the BIK typed; in browse nothing is
    // filled.
    void bankFromBik_data()
    {
        // The bank is filled only when the row is being edited and the answer is Yes; the three
        // flags spell this out for each case.
        QTest::addColumn<Which>("which");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<bool>("filled");
        QTest::newRow("recipient, Yes") << Which::Recipients << true << true << true;
        QTest::newRow("recipient, No") << Which::Recipients << false << true << false;
        QTest::newRow("payer, Yes") << Which::Payers << true << true << true;
        // Yes is scripted here too, so it can only be the browse state that keeps the bank from
        // changing.
        QTest::newRow("recipient, browsed") << Which::Recipients << true << false << false;
    }
    void bankFromBik()
    {
        QFETCH(Which, which);
        QFETCH(bool, answer);
        QFETCH(bool, editing);
        QFETCH(bool, filled);
        // Puts a bank directory that knows kKnownBik into the folder of the test data; the BIK
        // typed below is looked up in it.
        testsupport::addBankDirectory(td->dir.path());
        const bool payer = which == Which::Payers;
        const QString side = payer ? QStringLiteral("_pl") : QStringLiteral("_pol");
        // The old bank and account differ from the known ones, so a filled row and an untouched
        // one can be told apart.
        const QString oldBank = QStringLiteral("Банк Прежний, г. Тверь");
        const QString oldAccount = QStringLiteral("30101810000000000999");
        store::Table* t = table(which);
        // For an edit the stored BIK is empty, so typing the known one is a real change. For
        // browsing it is already the known one, so leaving the edit would have something to look
        // up if the state were not considered.
        dirstest::addRow(*t, {{payer ? "Name_pl" : "Name_pol", QStringLiteral("Ромашка")},
                              {payer ? "BIK_pl" : "BIK_pol", editing ? "" : testsupport::kKnownBik},
                              {payer ? "NameBank_pl" : "NameBank_pol", oldBank},
                              {payer ? "SchBank_pl" : "SchBank_pol", oldAccount}});
        showPage(which);
        dialogs.answers = {answer};
        if (editing)
            QVERIFY(run(&ui::CommandTarget::redExecute));
        QWidget* bikEdit = child(payer ? "EditBIKFirma" : "e6");
        QTest::mouseClick(bikEdit, Qt::LeftButton);
        if (editing)
            dirstest::retype(bikEdit, testsupport::kKnownBik);
        // Leaving the BIK edit sets off the lookup and the question; typing alone does not.
        QTest::mouseClick(child(payer ? "EditNameFirma" : "e1"), Qt::LeftButton);

        QCOMPARE(dialogs.shown.size(), editing ? 1 : 0);
        if (editing) {
            QCOMPARE(dialogs.shown[0].kind, Shown::Question);
            QVERIFY(dialogs.shown[0].text.contains(testsupport::kKnownBank));
        }
        // The suffix completes the field name, so the payer's bank is read from NameBank_pl and
        // the recipient's from NameBank_pol.
        QCOMPARE(t->text("NameBank" + side), filled ? testsupport::kKnownBank : oldBank);
        QCOMPARE(t->text("SchBank" + side), filled ? testsupport::kKnownAccount : oldAccount);
        // Filling in the bank changes the pending row but does not store it.
        QCOMPARE(t->state(), editing ? store::State::Edit : store::State::Browse);
        QCOMPARE(qobject_cast<QLineEdit*>(child(payer ? "EditBankFirma" : "e5"))->text(),
                 t->text("NameBank" + side));
    }

    // The command reads the file on its thread, reports, and the BIK typed next finds the new
    // directory; a refused file keeps it.
    void loadingTheBankDirectory()
    {
        showPage(Which::Recipients);
        dirs::BankLoad command(td->context, window.get());
        QVERIFY(command.available());
        const QString xml = td->dir.filePath("ed807.xml");
        {
            QFile f(xml);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A directory with a single bank, dated 2026-12-18, which is where the "18.12.2026"
            // and the count of 1 in the expected message come from.
            f.write(testsupport::ed807Xml(
                "2026-12-18",
                {{testsupport::kKnownBik, QStringLiteral("ПАО «Банк Северный»"),
                  QStringLiteral("Москва"), "20", "PSAC", {{"30101810045250000101"}}}}));
        }
        // The first file choice is cancelled and the second gives the file. Both count as offered,
        // hence the 2 below, but only the second brings up a box.
        td->files.answers = {QString(), xml};
        QVERIFY(ui::guard(dialogs, [&] { command.execute(); })); // cancelled: nothing
        QCOMPARE(dialogs.shown.size(), 0);
        QVERIFY(ui::guard(dialogs, [&] { command.execute(); }));
        QCOMPARE(td->files.offered.size(), 2);
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].kind, Shown::Information);
        QVERIFY(dialogs.shown[0].text.startsWith(
            QStringLiteral("Справочник БИК на 18.12.2026 загружен.\nЗаписей: 1")));

        dialogs.clear();
        const QString bad = td->dir.filePath("bad.xml");
        {
            QFile f(bad);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Well-formed XML with a different root element, so the refusal has to come from what
            // the file contains and not from a parsing error.
            f.write("<?xml version=\"1.0\"?><ED101 xmlns=\"urn:cbr-ru:ed:v2.0\"/>");
        }
        // load takes the path directly and skips the file choice. Here the guard returns false and
        // an error box shows, unlike the silent end of a declined delete.
        QVERIFY(!ui::guard(dialogs, [&] { command.load(bad); }));
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].kind, Shown::Error);
        QVERIFY(dialogs.shown[0].text.contains(QStringLiteral("не является справочником БИК")));

        dialogs.clear();
        window->activateWindow(); // the progress window has gone
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QVERIFY(run(&ui::CommandTarget::newwExecute));
        QTest::mouseClick(child("e6"), Qt::LeftButton);
        dirstest::type(child("e6"), testsupport::kKnownBik);
        QTest::mouseClick(child("e1"), Qt::LeftButton);
        // No question this time: the new row has no bank yet, whereas in bankFromBik another bank
        // would have been replaced. The filled name also shows that the refused file left the
        // loaded directory in place.
        QCOMPARE(dialogs.texts(), QStringList());
        QCOMPARE(td->context.tables.Pol->text("NameBank_pol"), testsupport::kKnownBank);
    }

    // The sizes are written out as numbers, not asked of the table, so a change in the table's
    // definition shows up here.
    void recipientEditsTakeTheirFieldSize_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("size");
        QTest::newRow("e1") << "e1"
                            << "Name_pol" << 150;
        QTest::newRow("e2") << "e2"
                            << "Prim" << 150;
        QTest::newRow("e3") << "e3"
                            << "Sch_pol" << 20;
        QTest::newRow("e4") << "e4"
                            << "INN_pol" << 25;
        QTest::newRow("e5") << "e5"
                            << "NameBank_pol" << 150;
        QTest::newRow("e6") << "e6"
                            << "BIK_pol" << 12;
        QTest::newRow("e7") << "e7"
                            << "SchBank_pol" << 20;
    }
    void recipientEditsTakeTheirFieldSize()
    {
        QFETCH(QString, edit);
        QFETCH(QString, field);
        QFETCH(int, size);
        showPage(Which::Recipients);
        auto* e = qobject_cast<ui::DbEdit*>(child(edit.toUtf8()));
        QVERIFY(e);
        QCOMPARE(e->field(), field);
        QVERIFY(run(&ui::CommandTarget::newwExecute));
        QTest::mouseClick(e, Qt::LeftButton);
        // Three characters too many: for e6, 15 are typed and 12 must remain. A Cyrillic letter
        // takes two bytes in UTF-8, so the limit is shown to count characters, not such bytes.
        dirstest::type(e, QString(size + 3, QChar(u'ж')));
        QCOMPARE(e->text().size(), size);
        // Letters are no valid ИНН or BIK, but those checks only inform, so the row is stored and
        // the full length can be read back.
        QVERIFY(run(&ui::CommandTarget::savExecute));
        QCOMPARE(td->context.tables.Pol->text(field), QString(size, QChar(u'ж')));
    }

    // Every other edit of the two pages is limited by its field as well.
    void everyEditTakesItsFieldSize()
    {
        for (Which which : {Which::Payers, Which::Recipients}) {
            showPage(which);
            const auto edits = page->findChildren<ui::DbEdit*>();
            // Seven is the six payer edits named in payersListAndLayout plus EditKPPFirma; nine is
            // e1 to e9. A new edit on either page has to be counted here.
            QCOMPARE(edits.size(), which == Which::Payers ? 7 : 9);
            for (auto* e : edits) {
                const int size = e->dataSource()->table()->fieldSize(e->field());
                // A size of zero would make the comparison below meaningless, so it is ruled out
                // first, with the edit's name in the message.
                QVERIFY2(size > 0, qPrintable(e->objectName()));
                QCOMPARE(e->maxLength(), size);
            }
        }
    }

    void radioButtonsSwitchTheSets()
    {
        auto& T = td->context.tables;
        dirstest::addRow(*T.Pol, {{"Name_pol", "Альфа"}});
        dirstest::addRow(*T.Pol, {{"Name_pol", "Бета"}});
        dirstest::addRow(*T.Nazn, {{"Pr_naz", "За услуги связи"}});
        // Makes the second recipient current, so that coming back to it later differs from simply
        // starting again at the first row.
        T.Pol->last();
        showPage(Which::Recipients);
        auto* rb1 = qobject_cast<QRadioButton*>(child("rb1"));
        auto* rb2 = qobject_cast<QRadioButton*>(child("rb2"));
        // Checks both sets each time: one must be visible and the other hidden, so a control left
        // over from the other view is noticed. A failed check leaves only the lambda, but the test
        // is still marked as failed.
        auto recipientsShown = [&](bool shown) {
            for (int i = 1; i <= 7; ++i) {
                const QByteArray l = "l" + QByteArray::number(i), e = "e" + QByteArray::number(i);
                QVERIFY2(child(l)->isVisible() == shown, l);
                QVERIFY2(child(e)->isVisible() == shown, e);
            }
            QCOMPARE(child("Grid1")->isVisible(), shown);
            QCOMPARE(child("l8")->isVisible(), !shown);
            QCOMPARE(child("e8")->isVisible(), !shown);
            QCOMPARE(child("Grid2")->isVisible(), !shown);
        };

        // At first the recipients are shown.
        QVERIFY(rb1->isChecked());
        QVERIFY(p3()->recipientsChecked());
        recipientsShown(true);

        QTest::mouseClick(rb2, Qt::LeftButton);
        QVERIFY(rb2->isChecked() && !rb1->isChecked());
        QVERIFY(!p3()->recipientsChecked());
        recipientsShown(false);
        // The edit shows the stored example as soon as the view changes, with no command run.
        QCOMPARE(qobject_cast<QLineEdit*>(child("e8"))->text(), QStringLiteral("За услуги связи"));

        // Back to the recipients, with the recipient that was current before.
        QTest::mouseClick(rb1, Qt::LeftButton);
        recipientsShown(true);
        QCOMPARE(T.Pol->text("Name_pol"), QStringLiteral("Бета"));
        QCOMPARE(qobject_cast<QLineEdit*>(child("e1"))->text(), QStringLiteral("Бета"));
        // Going there and back must not leave a row pending in either table.
        QCOMPARE(T.Pol->state(), store::State::Browse);
        QCOMPARE(T.Nazn->state(), store::State::Browse);
    }

    // Coming back to the page, the view follows the checked radio button, and the commands
    // then work on the directory that is shown.
    void enteringThePageKeepsViewAndRadioInAgreement()
    {
        auto& T = td->context.tables;
        showPage(Which::Purposes);
        page->hide(); // another page is shown
        // An entry that showed the recipients whatever is checked would leave them disagreeing.
        p3()->rb1Click();
        page->show();
        // Called by hand, since there is no main window here; it must bring the view back in line
        // with the checked button.
        p3()->enterPage();
        QVERIFY(!p3()->recipientsChecked());
        QVERIFY(child("e8")->isVisible());
        QVERIFY(!child("e1")->isVisible());
        QVERIFY(run(&ui::CommandTarget::newwExecute));
        QCOMPARE(T.Nazn->state(), store::State::Insert);
        QCOMPARE(T.Pol->state(), store::State::Browse);
        QCOMPARE(focused(), child("e8"));
        // Drops the pending example, so the second half begins with no row open in either table.
        QVERIFY(run(&ui::CommandTarget::bakExecute));

        QTest::mouseClick(child("rb1"), Qt::LeftButton);
        p3()->enterPage();
        QVERIFY(child("e1")->isVisible());
        QVERIFY(!child("e8")->isVisible());
        QVERIFY(run(&ui::CommandTarget::redExecute)); // an empty table: the edit inserts
        QCOMPARE(T.Pol->state(), store::State::Insert);
        QCOMPARE(focused(), child("e1"));
    }

    // Typing into a browsed row starts an edit, and choosing another row in the list stores it.
    void choosingARowInTheListStoresThePendingEdit()
    {
        auto& T = td->context.tables;
        // Both rows have nine-digit codes, so storing the edit by a click in the list brings up no
        // BIK box, which the last check of the test relies on.
        dirstest::addRow(*T.Pol, {{"Name_pol", "Альфа"}, {"BIK_pol", "044525225"}});
        dirstest::addRow(*T.Pol, {{"Name_pol", "Бета"}, {"BIK_pol", "044525225"}});
        T.Pol->first();
        showPage(Which::Recipients);
        auto* grid = qobject_cast<QAbstractItemView*>(child("Grid1"));
        auto* e2 = child("e2");
        QTest::mouseClick(e2, Qt::LeftButton);
        dirstest::type(e2, QStringLiteral("постоянный"));
        QCOMPARE(T.Pol->state(), store::State::Edit);
        QCOMPARE(focused(), e2); // typing started the edit; the keys stay in the note

        // The row is looked up by its text, so the test does not depend on the order of the list;
        // column 1 holds the name, as column 0 is hidden.
        const int beta = dirstest::rowOf(grid, 1, QStringLiteral("Бета"));
        QVERIFY(beta >= 0);
        dirstest::clickCell(grid, beta, 1);
        QCOMPARE(T.Pol->state(), store::State::Browse);
        QCOMPARE(T.Pol->text("Name_pol"), QStringLiteral("Бета"));
        QCOMPARE(qobject_cast<QLineEdit*>(child("e1"))->text(), QStringLiteral("Бета"));
        // Goes back to the first recipient to see that the note was stored there and not in the
        // row that was clicked.
        T.Pol->first();
        QCOMPARE(T.Pol->text("Prim"), QStringLiteral("постоянный"));
        QCOMPARE(dialogs.texts(), QStringList());
    }

    void payersListAndLayout()
    {
        showPage(Which::Payers);
        auto* grid = qobject_cast<QTableView*>(child("DBGrid3"));
        QCOMPARE(grid->statusTip(), QStringLiteral("Список банков"));
        // The first column of the table is not shown, so the visible ones count from 1.
        QVERIFY(grid->isColumnHidden(0));
        QCOMPARE(grid->columnWidth(1), 300);
        QCOMPARE(grid->columnWidth(2), 161);
        QCOMPARE(grid->columnWidth(4), 300);
        for (int c : {3, 5, 6}) // name and bank are the two widest
            QVERIFY(grid->columnWidth(c) < 300);
        // Each label stands above its edit.
        for (const char* name :
             {"NameFirma", "INNFirma", "SchFirma", "BankFirma", "BIKFirma", "SchBankFirma"}) {
            // A label and its edit share the rest of their names, for example LabelINNFirma and
            // EditINNFirma, which is how the pairs are formed.
            QWidget* label = child(QByteArray("Label") + name);
            QWidget* edit = child(QByteArray("Edit") + name);
            QCOMPARE(qobject_cast<QLabel*>(label)->buddy(), edit);
            QVERIFY(label->geometry().bottom() < edit->geometry().top());
            QCOMPARE(label->x(), edit->x());
        }
        QVERIFY(child("EditNameFirma")->width() > 2 * child("EditINNFirma")->width());
    }

    void recipientsLayout()
    {
        showPage(Which::Recipients);
        // Each label stands at the left of its edit, on the same line.
        for (int i = 1; i <= 7; ++i) {
            QWidget* label = child("l" + QByteArray::number(i));
            QWidget* edit = child("e" + QByteArray::number(i));
            QVERIFY(label->geometry().right() < edit->geometry().left());
            // The centres may differ by up to 3 pixels, because a label and an edit need not have
            // the same height.
            QVERIFY(qAbs(label->geometry().center().y() - edit->geometry().center().y()) < 4);
        }
        // Five lines: account and INN share one, BIK and correspondent account another.
        QCOMPARE(child("e3")->y(), child("e4")->y());
        QCOMPARE(child("e6")->y(), child("e7")->y());
        QVERIFY(child("e2")->y() > child("e1")->y());
        QVERIFY(child("e3")->y() > child("e2")->y());
        QVERIFY(child("e5")->y() > child("e3")->y());
        QVERIFY(child("e6")->y() > child("e5")->y());
        QVERIFY(child("Grid1")->y() > child("e6")->y());
        auto* grid = qobject_cast<QTableView*>(child("Grid1"));
        QVERIFY(grid->isColumnHidden(0));
        QCOMPARE(grid->model()->headerData(1, Qt::Horizontal).toString(),
                 QStringLiteral("Наименование получателя"));
        // The purpose example takes the recipient name's place.
        QTest::mouseClick(child("rb2"), Qt::LeftButton);
        // The layout settles only after events have been processed, so the positions are polled
        // instead of being read at once.
        QTRY_COMPARE(child("e8")->y(), child("e1")->y());
        // The list must follow within 16 pixels of the example's lower edge, so the room of the
        // hidden recipient lines is given up and not left blank.
        QTRY_VERIFY(child("Grid2")->y() < child("e8")->geometry().bottom() + 16);
    }
};

// Provides main with a QApplication and runs the private slots, with init and cleanup around each
// data row. The moc file has to be included below because the Q_OBJECT class is defined in this
// source and not in a header.
QTEST_MAIN(PagesTest)
#include "pages_test.moc"
