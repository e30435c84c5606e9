// The data-aware controls and the grid over real tables in a temporary data directory.
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QStatusTipEvent>
#include <QHeaderView>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <testsupport.h>
#include <ui/dbcontrols.h>
#include <ui/errorsink.h>

using store::State;

namespace {

/// Types one character (Cyrillic included) into `w`.
void typeChar(QWidget* w, QChar ch)
{
    // The character travels as the event's text, because QTest::keyClicks goes through Latin-1 and
    // would lose Cyrillic letters. Key_unknown keeps it from matching an editing key or a
    // shortcut.
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

// Every character goes to `w` itself, even if handling an earlier one has moved the focus
// elsewhere.
void typeText(QWidget* w, const QString& text)
{
    for (QChar ch : text)
        typeChar(w, ch);
}

/// A window holding controls; shown and active, so that focus moves as for a user.
struct Window
{
    QWidget widget;
    // Made with `widget` as its parent, so `widget` must be declared before it and deletes it.
    QVBoxLayout* layout = new QVBoxLayout(&widget);
    // The layout makes `widget` the parent of what is added, so controls created with plain `new`
    // are deleted with the Window. A Window local to a test is therefore gone before cleanup()
    // destroys the tables its controls show.
    template <class W> W* add(W* w)
    {
        layout->addWidget(w);
        return w;
    }
    void show()
    {
        widget.show();
        widget.activateWindow();
        // Focus-in and focus-out events reach the controls only in an active window, and the tests
        // depend on them to see typed text handed to the table.
        QVERIFY(QTest::qWaitForWindowActive(&widget));
    }
};

/// Focus `w` by a click, as a user would (works for grey controls too).
void clickInto(QWidget* w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
    // Retries while events are processed, since the focus may not have moved by the time the click
    // returns.
    QTRY_VERIFY(w->hasFocus());
}

} // namespace

// Drives the controls with key presses, clicks and focus changes, then compares three things: what
// the control shows, what the table holds and which dialogs appeared. Qt Test calls init() and
// cleanup() around each test function and each of its data rows, so a test starts with fresh
// tables and adds the rows it needs. A slot ending in _data supplies the rows for the slot of the
// same name.
class ControlsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void typingStartsEditAndKeyLands();
    void typingWhenAfterEditMovesFocus();
    void leaveHandsTextBeforeLeft_data();
    void leaveHandsTextBeforeLeft();
    void rereadsOnMoveAndOnFieldWrittenByCode();
    void greySkippedByTabButTypeable();
    void memoLinesAndMaxLength();
    void longPasteCutAndSaid();
    void windowShortcutWinsOverEditKeys();
    void dateEditEmptyBadGood_data();
    void dateEditEmptyBadGood();
    void plainDateEditReadsEmpty();
    void calendarPicksDay();
    void gridClickMovesRowAndPostsPendingEdit();
    void gridKeepsTheSavedRowCurrent_data();
    void gridKeepsTheSavedRowCurrent();

private:
    void addOrder(int number, const QString& date, const QString& name);
    // Owns the tables and the scripted dialogs. `plat` and `source` merely point into it, so they
    // are usable from init() until cleanup() and must not be kept beyond that.
    std::unique_ptr<testsupport::TestData> data;
    store::Table* plat = nullptr;
    store::DataSource* source = nullptr;
};

void ControlsTest::init()
{
    data = std::make_unique<testsupport::TestData>();
    data->openAll();
    plat = data->context.tables.TablPlat;
    source = data->context.tables.TablPlat_;
    // Controls report bad input through this shared setting, so errors land in the scripted list,
    // where a test can count them, instead of opening a real box.
    ui::setErrorDialogs(&data->dialogs);
}

void ControlsTest::cleanup()
{
    // The setting points into `data`, so it is cleared before `data` is destroyed.
    ui::setErrorDialogs(nullptr);
    data.reset();
}

// Stores a complete row and leaves the table browsing on it, so a test can build its controls and
// read the new row straight away. `date` is given as dd.MM.yyyy text.
void ControlsTest::addOrder(int number, const QString& date, const QString& name)
{
    plat->insert();
    plat->setInteger("N_pp", number);
    plat->setText("Data", date);
    plat->setText("Name_pol", name);
    plat->setText("Vid", "почтой");
    plat->post();
}

// Follows a letter through its two stages. The key press puts the row into the Edit state but
// changes the control alone; losing the focus then writes the text to the field. Posting
// afterwards must not alter what is shown.
void ControlsTest::typingStartsEditAndKeyLands()
{
    addOrder(7, "01.02.2024", "Альфа");
    Window w;
    auto* edit = w.add(new ui::DbEdit(source, "Name_pol"));
    auto* other = w.add(new ui::DbEdit(source, "Vid"));
    w.show();
    QCOMPARE(edit->text(), QString("Альфа"));
    QCOMPARE(other->text(), QString("почтой"));

    edit->setFocus();
    // Puts the caret after the existing text without selecting it, so that the letter is appended
    // and does not replace the value.
    edit->end(false);
    typeChar(edit, QChar(0x0416)); // Ж
    QCOMPARE(plat->state(), State::Edit);
    QCOMPARE(edit->text(), QString("АльфаЖ"));
    QCOMPARE(plat->text("Name_pol"), QString("Альфа")); // still only in the control

    other->setFocus();
    QCOMPARE(plat->text("Name_pol"), QString("АльфаЖ"));
    plat->post();
    QCOMPARE(edit->text(), QString("АльфаЖ"));
    QVERIFY(data->dialogs.shown.isEmpty());
}

// The hook takes the focus away while the first key is still being handled. That key must
// nevertheless land in the box it was typed into, its text must reach the field although the focus
// has already gone, and `left` must fire exactly once.
void ControlsTest::typingWhenAfterEditMovesFocus()
{
    // A document page moves the focus to its way-of-sending box when an edit starts.
    addOrder(7, "01.02.2024", "Альфа");
    Window w;
    auto* edit = w.add(new ui::DbEdit(source, "Name_pol"));
    auto* combo = w.add(new ui::DbComboBox(source, "Vid", {"электронно", "почтой"}));
    w.show();
    plat->afterEdit = [combo](store::Table&) { combo->setFocus(); };
    int lefts = 0;
    connect(edit, &ui::DbEdit::left, this, [&] { ++lefts; });

    edit->setFocus();
    edit->end(false);
    typeChar(edit, QLatin1Char('Z'));
    QCOMPARE(plat->state(), State::Edit);
    QVERIFY(combo->hasFocus());
    QCOMPARE(edit->text(), QString("АльфаZ"));
    QCOMPARE(plat->text("Name_pol"), QString("АльфаZ"));
    QCOMPARE(lefts, 1);

    // Typed text in the combo box is accepted as it stands.
    combo->lineEdit()->selectAll();
    // The keys are sent to the combo box, which passes them on to its line. The word is
    // deliberately not among the two listed choices.
    typeText(combo, "курьером");
    edit->setFocus();
    QCOMPARE(plat->text("Vid"), QString("курьером"));
}

void ControlsTest::leaveHandsTextBeforeLeft_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("flushed"); // the window hands the text over first (a command key)
    struct Case
    {
        const char* kind;
        const char* field;
        const char* typed;
        const char* stored;
    };
    // The date is typed as bare digits because the box supplies the dots: 15032024 is stored as
    // 15.03.2024. The other kinds store just what was typed.
    const Case cases[] = {{"edit", "Name_pol", "Бета", "Бета"},
                          {"memo", "Naz", "Оплата", "Оплата"},
                          {"combo", "Vid", "срочно", "срочно"},
                          {"date", "Data", "15032024", "15.03.2024"}};
    // Runs each of the four kinds with and without the early hand-over, giving eight rows with
    // names such as "memo" and "memo flushed".
    for (const bool flushed : {false, true})
        for (const Case& c : cases)
            QTest::addRow("%s%s", c.kind, flushed ? " flushed" : "")
                << QString(c.kind) << QString(c.field) << QString::fromUtf8(c.typed)
                << QString::fromUtf8(c.stored) << flushed;
}

// Handlers of `left` may read the table, so the field must already hold the new text when the
// signal fires. Each branch connects a handler that reads the field at that very moment, and the
// value it saw is compared after the focus has moved.
void ControlsTest::leaveHandsTextBeforeLeft()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(bool, flushed);
    addOrder(7, "01.02.2024", "Альфа");
    Window w;
    QWidget* control = nullptr;
    QWidget* typeInto = nullptr;
    // A date is formatted back to text so that all four kinds can be compared with the same
    // `stored` string.
    auto read = [&] {
        return kind == "date" ? plat->date(field).toString("dd.MM.yyyy") : plat->text(field);
    };
    // A marker no field holds, so that a signal that never fired cannot be mistaken for one that
    // saw an empty field.
    QString atLeft = "<not left>";
    if (kind == "edit") {
        auto* c = w.add(new ui::DbEdit(source, field));
        connect(c, &ui::DbEdit::left, this, [&] { atLeft = read(); });
        control = typeInto = c;
    } else if (kind == "memo") {
        auto* c = w.add(new ui::DbMemo(source, field));
        connect(c, &ui::DbMemo::left, this, [&] { atLeft = read(); });
        control = typeInto = c;
    } else if (kind == "combo") {
        auto* c = w.add(new ui::DbComboBox(source, field, {"электронно", "почтой"}));
        connect(c, &ui::DbComboBox::left, this, [&] { atLeft = read(); });
        control = typeInto = c;
    } else {
        auto* c = w.add(new ui::DbDateEdit(source, field));
        connect(c, &ui::DbDateEdit::left, this, [&] { atLeft = read(); });
        control = c;
        // The date control hands its focus to an inner line, so the keys have to go there.
        typeInto = c->lineEdit();
    }
    auto* next = w.add(new QLineEdit);
    w.show();
    control->setFocus();
    QVERIFY(typeInto->hasFocus());
    // Emptied by keys, not by clear(), so that the change takes the same path as a user's and
    // starts the edit.
    QTest::keyClick(typeInto, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(typeInto, Qt::Key_Delete);
    // Digits fill the date box from the caret onwards, so it has to stand at the first position.
    if (kind == "date")
        QTest::keyClick(typeInto, Qt::Key_Home);
    typeText(typeInto, typed);
    QCOMPARE(plat->state(), State::Edit);
    if (flushed) {
        // Flushing stores the text while the focus stays where it is, so `left` must not fire yet.
        // The real leave below must still fire it.
        ui::flushFocusedControl();
        QCOMPARE(read(), stored);
        QCOMPARE(atLeft, QString("<not left>"));
    }
    next->setFocus();
    QCOMPARE(atLeft, stored);
    QCOMPARE(read(), stored);
    QVERIFY(data->dialogs.shown.isEmpty());
}

void ControlsTest::rereadsOnMoveAndOnFieldWrittenByCode()
{
    addOrder(1, "01.02.2024", "Первый");
    addOrder(2, "02.02.2024", "Второй");
    Window w;
    auto* edit = w.add(new ui::DbEdit(source, "Name_pol"));
    auto* words = w.add(new ui::DbMemo(source, "S_p"));
    auto* day = w.add(new ui::DbDateEdit(source, "Data"));
    w.show();
    // The rows are ordered by number here, so first() is order 1 and last() is order 2.
    plat->setIndex("pl_n_pp");
    plat->first();
    QCOMPARE(edit->text(), QString("Первый"));
    QCOMPARE(day->text(), QString("01.02.2024"));
    plat->last();
    QCOMPARE(edit->text(), QString("Второй"));
    QCOMPARE(day->date(), QDate(2024, 2, 2));

    // A leave handler writing another field: its control shows it at once.
    plat->edit();
    plat->setText("S_p", "Сто рублей");
    QCOMPARE(words->toPlainText(), QString("Сто рублей"));
    // Cancelling drops what was typed into a control.
    edit->setFocus();
    typeText(edit, "ЯЯ");
    // S_p was written in the same unposted edit, so cancelling must empty the memo as well as undo
    // the typing in the other box.
    plat->cancel();
    QCOMPARE(edit->text(), QString("Второй"));
    QCOMPARE(words->toPlainText(), QString());
    // A new row shows empty controls.
    plat->insert();
    QCOMPARE(edit->text(), QString());
    QCOMPARE(day->text(), QString());
    plat->cancel();
}

// Grey takes a control out of the Tab order without making it read-only. The four controls stand
// in the order Vid, Name_pol, Sp_pl, Kod with the middle two grey, so one Tab from the first must
// reach the last, while a click still lets the user type into a grey one.
void ControlsTest::greySkippedByTabButTypeable()
{
    addOrder(7, "01.02.2024", "Альфа");
    Window w;
    auto* first = w.add(new ui::DbEdit(source, "Vid"));
    auto* grey = w.add(new ui::DbEdit(source, "Name_pol"));
    auto* greyDate = w.add(new ui::DbDateEdit(source, "Sp_pl"));
    auto* last = w.add(new ui::DbEdit(source, "Kod"));
    grey->setGrey(true);
    greyDate->setGrey(true);
    w.show();
    QVERIFY(grey->palette().color(QPalette::Base) != first->palette().color(QPalette::Base));

    first->setFocus();
    QTest::keyClick(first, Qt::Key_Tab);
    QVERIFY(last->hasFocus());

    clickInto(grey);
    grey->end(false);
    typeText(grey, "Ю");
    QCOMPARE(plat->state(), State::Edit);
    last->setFocus();
    QCOMPARE(plat->text("Name_pol"), QString("АльфаЮ"));
}

void ControlsTest::memoLinesAndMaxLength()
{
    addOrder(7, "01.02.2024", "Альфа");
    Window w;
    auto* memo = w.add(new ui::DbMemo(source, "Naz"));
    auto* after = w.add(new ui::DbEdit(source, "Rez"));
    w.show();
    // No limit is set here: the control takes it from the field it is bound to.
    QCOMPARE(after->maxLength(), 30);
    QCOMPARE(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    plat->edit();
    // The line break must come through as a line of its own, and the empty text below must clear
    // what the previous value left.
    plat->setText("Naz", "Оплата по счету 5\nНДС не облагается");
    QCOMPARE(memo->toPlainText(), QString("Оплата по счету 5\nНДС не облагается"));
    plat->setText("Naz", "");
    QCOMPARE(memo->toPlainText(), QString());

    memo->setFocus();
    // A Qt text editor inserts a tab character by default; here Tab has to move on to the next
    // control.
    QTest::keyClick(memo, Qt::Key_Tab);
    QVERIFY(after->hasFocus());
    plat->cancel();
}

// Covers both answers to a paste longer than the field. By default it is cut and a status tip
// tells the user; a control given a refusal callback keeps its old text and calls that instead.
void ControlsTest::longPasteCutAndSaid()
{
    addOrder(7, "01.02.2024", "Альфа");
    Window w;
    auto* name = w.add(new ui::DbEdit(source, "Name_pl"));
    auto* combo = w.add(new ui::DbComboBox(source, "Vid", {"почтой"}));
    int refusals = 0;
    auto* refusing = w.add(new ui::DbEdit(source, "S"));
    refusing->setLongPasteRefused([&] { ++refusals; });
    QStringList said;
    struct Tips : QObject
    {
        QStringList* said;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::StatusTip)
                *said << static_cast<QStatusTipEvent*>(e)->tip();
            // Returning false lets the event go on to the window, so the filter just listens.
            return false;
        }
    } tips;
    tips.said = &said;
    w.widget.installEventFilter(&tips);
    w.show();

    // Goes through the clipboard and Ctrl+V so that the control's own paste handling runs.
    // Everything is selected first, so the pasted text replaces the old value and the resulting
    // length depends on the paste alone.
    const auto paste = [](QLineEdit* line, const QString& text) {
        line->setFocus();
        line->selectAll();
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    };
    // Cut to the field, the row edited with what is shown, and the status line told.
    const int size = name->maxLength();
    // A QLineEdit without a limit of its own reports 32767, so the upper bound shows that the
    // field's size was applied.
    QVERIFY(size > 0 && size < 1000);
    // With a limit of 50, for example, 55 letters are pasted, 50 stay, and the tip has to mention
    // 50.
    paste(name, QString(size + 5, QChar(u'я')));
    QCOMPARE(name->text(), QString(size, QChar(u'я')));
    QCOMPARE(said.size(), 1);
    QVERIFY2(said.first().contains(QString::number(size)), qPrintable(said.first()));
    QCOMPARE(plat->state(), State::Edit);
    // A paste that fits says nothing.
    paste(name, "ООО Бета");
    QCOMPARE(name->text(), QString("ООО Бета"));
    QCOMPARE(said.size(), 1);
    // The combo box's line alike.
    paste(combo->lineEdit(), QString(combo->lineEdit()->maxLength() + 1, QChar(u'э')));
    QCOMPARE(said.size(), 2);
    // Refused: nothing pasted, nothing said here.
    refusing->setText("5");
    // The old "5" is selected when the paste comes, so a refusal must also leave the selected text
    // in place.
    paste(refusing, QString(refusing->maxLength() + 3, QChar(u'9')));
    QCOMPARE(refusing->text(), QString("5"));
    QCOMPARE(refusals, 1);
    QCOMPARE(said.size(), 2);
    plat->cancel();
}

// A line edit normally claims Ctrl+Z for its own undo. While the window has an enabled action on
// that key, the action must get it, so the whole row edit is cancelled and not just the last
// letter.
void ControlsTest::windowShortcutWinsOverEditKeys()
{
    addOrder(7, "01.02.2024", "Альфа");
    Window w;
    auto* edit = w.add(new ui::DbEdit(source, "Name_pol"));
    auto* cancel = new QAction("Отменить", &w.widget);
    cancel->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    w.widget.addAction(cancel);
    int cancelled = 0;
    connect(cancel, &QAction::triggered, this, [&] {
        ++cancelled;
        plat->cancel();
    });
    w.show();

    edit->setFocus();
    edit->end(false);
    typeText(edit, "Ъ");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(cancelled, 1);
    QCOMPARE(plat->state(), State::Browse);
    QCOMPARE(edit->text(), QString("Альфа"));

    // Disabled, the action leaves the key to the control.
    cancel->setEnabled(false);
    typeText(edit, "Ъ");
    QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
    // The count stays at one: the second Ctrl+Z did not reach the disabled action.
    QCOMPARE(cancelled, 1);
    plat->cancel();
}

// `errors` counts the dialogs after the first leave. The three faulty rows expect 1 February 2024,
// the date addOrder() stored, because a refused entry must not touch the field. "1503" has a day
// and a month but no year.
void ControlsTest::dateEditEmptyBadGood_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<int>("errors");
    QTest::newRow("empty") << "" << true << QDate() << 0;
    QTest::newRow("good") << "15032024" << false << QDate(2024, 3, 15) << 0;
    QTest::newRow("no such day") << "31022024" << false << QDate(2024, 2, 1) << 1;
    QTest::newRow("no such day or month") << "32132026" << false << QDate(2024, 2, 1) << 1;
    QTest::newRow("incomplete") << "1503" << false << QDate(2024, 2, 1) << 1;
}

// An empty box is a valid answer and stores null; a bad date is refused on leaving, which keeps
// the field, shows one error and holds back `left`. The faulty rows then go on through a second
// refusal to a corrected date.
void ControlsTest::dateEditEmptyBadGood()
{
    QFETCH(QString, typed);
    QFETCH(bool, isNull);
    QFETCH(QDate, stored);
    QFETCH(int, errors);
    addOrder(7, "01.02.2024", "Альфа");
    Window w;
    auto* day = w.add(new ui::DbDateEdit(source, "Data"));
    auto* next = w.add(new QLineEdit);
    int lefts = 0;
    connect(day, &ui::DbDateEdit::left, this, [&] { ++lefts; });
    w.show();
    day->setFocus();
    QLineEdit* line = day->lineEdit();
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClick(line, Qt::Key_Home);
    QTest::keyClicks(line, typed);
    next->setFocus();
    QCOMPARE(plat->isNull("Data"), isNull);
    // A null field has no date to compare, so the "empty" row is settled by isNull alone.
    if (!isNull)
        QCOMPARE(plat->date("Data"), stored);
    QCOMPARE(int(data->dialogs.shown.size()), errors);
    QCOMPARE(lefts, errors ? 0 : 1);
    if (errors) {
        QCOMPARE(data->dialogs.shown.first().kind, testsupport::Shown::Error);
        QVERIFY(data->dialogs.shown.first().text.contains("не является допустимой датой"));
        QVERIFY(!day->text().isEmpty()); // what was typed stays for correction
        // ...with the caret back in it and the text selected, so that what shows is what the
        // row will get: leaving again asks again.
        QTRY_VERIFY(line->hasFocus());
        QCOMPARE(line->selectedText(), line->displayText());
        next->setFocus();
        QCOMPARE(int(data->dialogs.shown.size()), 2);
        QTRY_VERIFY(line->hasFocus());
        // The bad text is still selected, so these digits replace it. This third leave is the
        // first to be accepted, which is why `left` has fired once in all.
        QTest::keyClicks(line, "15032024");
        next->setFocus();
        QCOMPARE(plat->date("Data"), QDate(2024, 3, 15));
        QCOMPARE(lefts, 1);
    }
    plat->cancel();
}

void ControlsTest::plainDateEditReadsEmpty()
{
    ui::DateEdit edit;
    QCOMPARE(edit.text(), QString());
    QVERIFY(!edit.date().isValid());
    edit.setDate(QDate(2025, 12, 31));
    QCOMPARE(edit.text(), QString("31.12.2025"));
    QCOMPARE(edit.date(), QDate(2025, 12, 31));
    edit.setDate(QDate());
    QCOMPARE(edit.text(), QString());
    // Year 1 is a real date and must not be taken for the empty one.
    edit.setText("01.01.0001");
    QCOMPARE(edit.date(), QDate(1, 1, 1));
    QVERIFY(edit.calendarButton());
    QCOMPARE(edit.calendarButton()->toolTip(), QString());
}

// Picking a day behaves like typing it: the box shows it and the row goes into Edit, but the field
// is written when the focus leaves. Opening the pop-up by itself must change nothing.
void ControlsTest::calendarPicksDay()
{
    addOrder(7, "01.02.2024", "Альфа");
    Window w;
    auto* day = w.add(new ui::DbDateEdit(source, "Data"));
    auto* next = w.add(new QLineEdit);
    w.show();
    day->setFocus();
    QTest::mouseClick(day->calendarButton(), Qt::LeftButton);
    // A QPointer turns null when its widget is deleted, which lets the test see the pop-up
    // disappear.
    QPointer<QCalendarWidget> calendar;
    // The pop-up is a window of its own, so it is looked up by object name among the top-level
    // widgets.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "calendarPopup" && top->isVisible())
            calendar = qobject_cast<QCalendarWidget*>(top);
    QVERIFY(calendar);
    QCOMPARE(calendar->selectedDate(), QDate(2024, 2, 1));
    QCOMPARE(plat->state(), State::Browse); // opening the calendar is not leaving the box

    emit calendar->clicked(QDate(2024, 2, 14));
    QTRY_VERIFY(!calendar); // closed and gone
    QCOMPARE(day->text(), QString("14.02.2024"));
    QCOMPARE(plat->state(), State::Edit);
    w.widget.activateWindow(); // the offscreen platform leaves that to us after a pop-up
    QVERIFY(QTest::qWaitForWindowActive(&w.widget));
    QVERIFY(day->lineEdit()->hasFocus());
    next->setFocus();
    QCOMPARE(plat->date("Data"), QDate(2024, 2, 14));
    plat->cancel();
}

// Numbers and dates run in opposite directions, so the order shows which index is in use: by
// number, order 3 is in row 2, while by date it would be in row 0. Choosing another row must post
// the pending edit before moving.
void ControlsTest::gridClickMovesRowAndPostsPendingEdit()
{
    addOrder(1, "03.02.2024", "Первый");
    addOrder(2, "02.02.2024", "Второй");
    addOrder(3, "01.02.2024", "Третий");
    plat->setIndex("pl_n_pp");
    plat->last();
    Window w;
    auto* grid = w.add(new ui::DbGrid(source, {{"N", "N", -1, true},
                                               {"N_pp", "Номер", 60, false},
                                               {"Name_pol", "Получатель", 200, false}}));
    w.show();
    QVERIFY(grid->isColumnHidden(0));
    QCOMPARE(grid->columnWidth(1), 60);
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!grid->tabKeyNavigation());
    QCOMPARE(grid->model()->headerData(2, Qt::Horizontal).toString(), QString("Получатель"));
    QCOMPARE(grid->currentIndex().row(), 2);

    // A pending change of the last row is stored when another row is chosen.
    plat->edit();
    plat->setText("Name_pol", "Третий исправлен");
    // Column 0 is hidden and has no area to click, so the cell is taken from column 1. Item views
    // receive the mouse on their viewport, with positions relative to it.
    const QRect cell = grid->visualRect(grid->model()->index(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(plat->state(), State::Browse);
    QCOMPARE(plat->integer("N_pp"), 1);
    plat->last();
    QCOMPARE(plat->text("Name_pol"), QString("Третий исправлен"));
    QCOMPARE(grid->currentIndex().row(), 2);

    // The view follows the table.
    plat->first();
    QCOMPARE(grid->currentIndex().row(), 0);
    QVERIFY(data->dialogs.shown.isEmpty());
}

// A save that moves the row in the active index leaves that row current, in the table and in
// the grid, wherever it moves.
void ControlsTest::gridKeepsTheSavedRowCurrent_data()
{
    QTest::addColumn<int>("clicked");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    // By name the rows start as Бета, Гамма, Дельта. Renaming row 1 to Ю-имя gives Бета, Дельта,
    // Ю-имя, so it ends in row 2. Renaming row 0 to Гаммы puts it after Гамма and before Дельта,
    // in row 1.
    QTest::newRow("moves to the end") << 1 << "Ю-имя" << 2;
    QTest::newRow("moves to the start") << 2 << "Аа" << 0;
    QTest::newRow("moves one down") << 0 << "Гаммы" << 1;
    QTest::newRow("stays") << 1 << "Гамма-2" << 1;
}

void ControlsTest::gridKeepsTheSavedRowCurrent()
{
    QFETCH(int, clicked);
    QFETCH(QString, name);
    QFETCH(int, row);
    addOrder(1, "01.02.2024", "Бета");
    addOrder(2, "01.02.2024", "Гамма");
    addOrder(3, "01.02.2024", "Дельта");
    plat->setIndex("pl_name_pol");
    plat->first();
    Window w;
    auto* grid = w.add(new ui::DbGrid(source, {{"Name_pol", "Получатель", 200, false}}));
    w.show();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(clicked, 0)).center());
    // The bookmark's id names the row itself, not its place in the index, so it can be compared
    // after the save has moved the row.
    const qint64 edited = plat->bookmark().id;
    plat->edit();
    plat->setText("Name_pol", name);
    plat->post();
    QCOMPARE(plat->bookmark().id, edited);
    QCOMPARE(plat->text("Name_pol"), name);
    QCOMPARE(grid->currentIndex().row(), row);
    QCOMPARE(grid->model()->data(grid->currentIndex()).toString(), name);
}

QTEST_MAIN(ControlsTest)
#include "controls_test.moc"
