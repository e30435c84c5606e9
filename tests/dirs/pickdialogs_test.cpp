// The pick dialogs: what each shows, the recipient search on every keystroke, the answers, and
// the picker that creates and frees them.

#include "dirstest.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <dirs/dialogpicker.h>
#include <dirs/pickdialogs.h>
#include <memory>
#include <store/table.h>
#include <testsupport.h>
#include <ui/dbcontrols.h>

namespace {

// In key order (letters without regard to case, Latin before Cyrillic).
const QStringList kRecipients{"alpha", "Zeta", "Альфа", "Бета", "Бета плюс", "Вега", "Юпитер"};

// Selects which of the three dialogs make() builds. A test data table carries it as a column, so
// one test body can serve several dialogs.
enum class Kind
{
    Payer,
    Recipient,
    Purpose
};

} // namespace

// Lets Kind travel through QVariant, which addColumn<Kind> and QFETCH rely on. The macro
// specialises a Qt template, so it has to stand at global scope, after the unnamed namespace is
// closed.
Q_DECLARE_METATYPE(Kind)

class PickDialogsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<testsupport::TestData> td;

    // Builds the dialog on td->context, so it works on the same tables that the test fills and
    // reads. The dialog gets no parent, which leaves the returned pointer as its sole owner. A new
    // Kind needs a case here; without one the result is null.
    std::unique_ptr<dirs::PickDialog> make(Kind kind)
    {
        std::unique_ptr<dirs::PickDialog> d;
        switch (kind) {
        case Kind::Payer:
            d = std::make_unique<dirs::Tv_pl>(td->context);
            break;
        case Kind::Recipient:
            d = std::make_unique<dirs::Tv_pol>(td->context);
            break;
        case Kind::Purpose:
            d = std::make_unique<dirs::Tv_naz>(td->context);
            break;
        }
        return d;
    }
    // Opens the dialog window-modal without blocking, as exec() would show it.
    std::unique_ptr<dirs::PickDialog> open(Kind kind)
    {
        // open() returns at once, while exec() would hold the test in a loop of its own and leave
        // no place to send keys from.
        auto d = make(kind);
        d->open();
        // The tests look at the focus widget and send keys, which needs an active window. QVERIFY
        // cannot be used here because it returns without a value, so a failure ends the whole run.
        if (!QTest::qWaitForWindowActive(d.get()))
            qFatal("the dialog did not become active");
        return d;
    }
    // Reads the row the shared Pol table stands on. The dialog moves that same cursor, so this is
    // how the tests see what a search or a click has reached.
    QString currentName() const { return td->context.tables.Pol->text("Name_pol"); }
    void addRecipients()
    {
        // Stored out of order, so that the list order is the key's.
        for (const QString name :
             {"Вега", "alpha", "Юпитер", "Бета плюс", "Альфа", "Zeta", "Бета"})
            dirstest::addRow(*td->context.tables.Pol,
                             {{"Name_pol", name}, {"Prim", "прим. " + name}});
    }
    // Puts the table on a known row before a dialog opens. findNearest would also settle for a
    // neighbour, hence the comparison with the exact name. On a mismatch QCOMPARE leaves only this
    // helper, with the test already marked as failed.
    void gotoRecipient(const QString& name)
    {
        store::Table* pol = td->context.tables.Pol;
        pol->findNearest(name);
        QCOMPARE(currentName(), name);
    }

private slots:
    // Runs before every test and every data row, so rows added by one case are not there for the
    // next. All tables are open before a dialog is built.
    void init()
    {
        td = std::make_unique<testsupport::TestData>();
        td->openAll();
    }
    // Dialogs are locals of the test functions, so they are gone by the time the tables they use
    // are released here.
    void cleanup() { td.reset(); }

    // One row per dialog. An empty searchLabel also says that no search box may exist, and a
    // firstWidth of -1 switches the width check off.
    void shapes_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("closeButton");
        QTest::addColumn<QString>("searchLabel"); // "" when there is no search box
        QTest::addColumn<QString>("searchHint");
        QTest::addColumn<QString>("listHint");
        QTest::addColumn<QStringList>("fields"); // every column, hidden ones included
        QTest::addColumn<QStringList>("shown");  // titles of the visible columns
        QTest::addColumn<int>("firstWidth");     // of the first visible column
        // Eight columns belong to the list, yet only the name and the account are visible; the
        // other six must be present but hidden.
        QTest::newRow("v_pl") << Kind::Payer << "v_pl"
                              << "Выбор плательщика" << QSize(468, 197) << true << ""
                              << ""
                              << "" << QStringList{"Kk",          "INN_pl", "Name_pl",   "Sch_pl",
                                                   "NameBank_pl", "BIK_pl", "SchBank_pl", "KPP_pl"}
                              << QStringList{"Плательщик", "Счет"} << 300;
        // The blanks at the end of the label are part of the expected text. Nine columns are
        // listed and two of them shown. This dialog has no close button, unlike the payer's.
        QTest::newRow("v_pol") << Kind::Recipient << "v_pol"
                               << "Выбор получателя" << QSize(608, 213) << false << "Получатель  "
                               << "Вводите наименование получателя для быстрого поиска"
                               << "Список получателей"
                               << QStringList{"N",       "Name_pol", "Prim",         "Sch_pol",
                                              "INN_pol", "BIK_pol",  "NameBank_pol", "SchBank_pol", "KPP_pol"}
                               << QStringList{"Наименование получателя", "Примечание"} << 300;
        QTest::newRow("v_naz") << Kind::Purpose << "v_naz"
                               << "Выбор назначения" << QSize(407, 214) << false << "Назначение   "
                               << "Вводите пример назначения для быстрого поиска"
                               << "" << QStringList{"Pr_naz"} << QStringList{"Назначение"} << -1;
    }
    void shapes()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QSize, size);
        QFETCH(bool, closeButton);
        QFETCH(QString, searchLabel);
        QFETCH(QString, searchHint);
        QFETCH(QString, listHint);
        QFETCH(QStringList, fields);
        QFETCH(QStringList, shown);
        QFETCH(int, firstWidth);
        auto d = open(kind);
        QCOMPARE(d->objectName(), name);
        QCOMPARE(d->windowTitle(), caption);
        QCOMPARE(d->size(), size);
        // Minimum and maximum both equal to the size mean that the user cannot resize the dialog.
        QCOMPARE(d->minimumSize(), size);
        QCOMPARE(d->maximumSize(), size);
        QCOMPARE(bool(d->windowFlags() & Qt::WindowCloseButtonHint), closeButton);
        QVERIFY(
            !(d->windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)));

        auto* edit1 = d->findChild<QLineEdit*>("Edit1");
        // The box has to exist exactly when the row names a label, so a surplus search box in the
        // payer dialog fails as well.
        QCOMPARE(edit1 != nullptr, !searchLabel.isEmpty());
        if (edit1) {
            QCOMPARE(edit1->text(), QString());
            QCOMPARE(edit1->statusTip(), searchHint);
            auto* label = d->findChild<QLabel*>("Label1");
            QCOMPARE(label->text(), searchLabel);
            QVERIFY(label->geometry().right() < edit1->geometry().left());
            // The caret waits in the search box, so a user can type a name as soon as the dialog
            // appears.
            QCOMPARE(QApplication::focusWidget(), edit1);
        }

        auto* grid = d->findChild<ui::DbGrid*>("DBGrid1");
        QVERIFY(grid);
        QCOMPARE(grid->statusTip(), listHint);
        QVERIFY(edit1 == nullptr || grid->y() > edit1->y());
        QStringList gridFields, visible;
        int width = 0;
        // The model's own column list includes hidden columns. Order counts in the comparison
        // below, as later tests address columns by position, for example 1 for Name_pol and 3 for
        // Sch_pl.
        for (const auto& c : grid->tableModel()->columns())
            gridFields << c.field;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            // An empty list means this is the first visible column, the one firstWidth speaks of.
            // For an expected 300 the check below accepts 200 to 300, since 300 * 2 / 3 is 200.
            if (visible.isEmpty())
                width = grid->columnWidth(c);
            visible << grid->model()->headerData(c, Qt::Horizontal).toString();
        }
        QCOMPARE(gridFields, fields);
        QCOMPARE(visible, shown);
        // The name's own width, or less where the dialog needs the room for the other columns.
        if (firstWidth > 0)
            QVERIFY2(width <= firstWidth && width >= firstWidth * 2 / 3, qPrintable(QString::number(width)));
        // No key or click may start editing in the list: a double click and Enter are answers
        // there.
        QVERIFY(grid->editTriggers() == QAbstractItemView::NoEditTriggers);

        auto* ok = d->findChild<QPushButton*>("BitBtn1");
        auto* cancel = d->findChild<QPushButton*>("BitBtn2");
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(ok->statusTip(), QStringLiteral("Продолжить"));
        // The default button is what Enter in the search box presses, which the "Enter in the
        // search box" case of answers() depends on.
        QVERIFY(ok->isDefault());
        QCOMPARE(cancel->text(), QStringLiteral("Отменить"));
        QCOMPARE(cancel->statusTip(), QStringLiteral("Отменить выбор"));
        // At the lower right, OK first.
        QVERIFY(ok->geometry().right() < cancel->geometry().left());
        // The right edge of the cancel button lies within 20 pixels of the dialog's right edge.
        QVERIFY(cancel->geometry().right() > d->width() - 20);
        QVERIFY(ok->y() > grid->geometry().bottom());
    }

    // The hint of the control under the mouse shows in the dialog's status line.
    void hintsShowInTheStatusLine()
    {
        auto d = open(Kind::Recipient);
        auto* status = d->findChild<QStatusBar*>("StatusLine");
        QVERIFY(status);
        // Qt turns the mouse entering a control into a status tip event, which passes up the
        // parents until one shows it. That happens through the event loop, so the message is
        // polled for, not read once.
        QTest::mouseMove(d->findChild<QWidget*>("BitBtn2"));
        QTRY_COMPARE(status->currentMessage(), QStringLiteral("Отменить выбор"));
        QTest::mouseMove(d->findChild<QWidget*>("Edit1"));
        QTRY_COMPARE(status->currentMessage(),
                     QStringLiteral("Вводите наименование получателя для быстрого поиска"));
    }

    // In each row the start differs from the expected result, so a search that moved nothing would
    // fail. The names come from addRecipients() and are searched in key order.
    void search_data()
    {
        QTest::addColumn<QString>("start"); // the current recipient when the dialog opens
        QTest::addColumn<QString>("keys");  // '\b' is Backspace
        QTest::addColumn<QString>("reached");
        QTest::newRow("Cyrillic prefix") << "Юпитер"
                                         << "Ве"
                                         << "Вега";
        QTest::newRow("lower case finds upper") << "Юпитер"
                                                << "ве"
                                                << "Вега";
        // Both "Бета" and "Бета плюс" begin with the typed text; the first of them in key order
        // wins.
        QTest::newRow("first that starts so") << "Юпитер"
                                              << "Бе"
                                              << "Бета";
        // No name begins with "Бз". It sorts after "Бета плюс" and before "Вега", so the search
        // lands on the next name up, "Вега".
        QTest::newRow("nearest after a miss") << "alpha"
                                              << "Бз"
                                              << "Вега";
        // With the blank trimmed the search would stop at "Бета". Kept, it makes the text greater
        // than "Бета", and "Бета плюс" is the next match.
        QTest::newRow("blank is not trimmed") << "alpha"
                                              << "Бета "
                                              << "Бета плюс";
        QTest::newRow("Latin lower case") << "Юпитер"
                                          << "z"
                                          << "Zeta";
        QTest::newRow("Latin upper case") << "Юпитер"
                                          << "ALP"
                                          << "alpha";
        // "Яя" sorts after the last name, so there is no next row and the table stays on the last
        // one. The start is "alpha" so that reaching the end is a real move.
        QTest::newRow("past every name") << "alpha"
                                         << "Яя"
                                         << "Юпитер";
        // Two Backspaces empty the box again, and a search for nothing goes to the first row.
        QTest::newRow("cleared text") << "Юпитер"
                                      << "Ве\b\b"
                                      << "alpha";
    }
    void search()
    {
        QFETCH(QString, start);
        QFETCH(QString, keys);
        QFETCH(QString, reached);
        addRecipients();
        // The start row has to be set before the dialog opens, because the next check is that
        // opening leaves it alone.
        gotoRecipient(start);
        auto d = open(Kind::Recipient);
        QCOMPARE(currentName(), start); // opening moves nothing
        auto* edit1 = d->findChild<QLineEdit*>("Edit1");
        dirstest::type(edit1, keys);
        QCOMPARE(currentName(), reached);
        auto* grid = d->list();
        // The list has to follow the table: its current row must be the one whose column 1,
        // Name_pol, holds the name reached.
        QCOMPARE(grid->currentIndex().row(), dirstest::rowOf(grid, 1, reached));
        // Searching must not answer the dialog.
        QVERIFY(d->isVisible());
    }

    // Each keystroke searches again with the whole text typed so far.
    void everyKeystrokeSearches()
    {
        addRecipients();
        gotoRecipient("Юпитер");
        auto d = open(Kind::Recipient);
        auto* edit1 = d->findChild<QLineEdit*>("Edit1");
        // One entry per key of "бета п". The first four keys all give "Бета"; the fifth, the
        // blank, already moves on to "Бета плюс", and the last one stays there.
        const QStringList steps{"Бета", "Бета", "Бета", "Бета", "Бета плюс", "Бета плюс"};
        const QString keys = QStringLiteral("бета п");
        for (int i = 0; i < keys.size(); ++i) {
            // Sends one character at a time, so the table can be checked between keystrokes.
            dirstest::type(edit1, keys.mid(i, 1));
            QCOMPARE(currentName(), steps[i]);
        }
    }

    // Four ways to accept and two to cancel; answers() turns each word in "how" into the matching
    // click or key.
    void answers_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "ok" << int(QDialog::Accepted);
        QTest::newRow("Enter in the search box") << "enter" << int(QDialog::Accepted);
        QTest::newRow("Enter in the list") << "list enter" << int(QDialog::Accepted);
        QTest::newRow("double click") << "double click" << int(QDialog::Accepted);
        QTest::newRow("Отменить") << "cancel" << int(QDialog::Rejected);
        QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
    }
    // Whatever the answer, the row reached in the dialog stays current.
    void answers()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        addRecipients();
        gotoRecipient("Юпитер");
        auto d = open(Kind::Recipient);
        auto* edit1 = d->findChild<QLineEdit*>("Edit1");
        // Moves the table from "Юпитер" to "Вега" before the answer. The cancel cases then show
        // that cancelling does not go back to the starting row.
        dirstest::type(edit1, QStringLiteral("Ве"));
        QString expected = QStringLiteral("Вега");
        if (how == "ok")
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        else if (how == "enter")
            QTest::keyClick(edit1, Qt::Key_Return);
        else if (how == "cancel")
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(edit1, Qt::Key_Escape);
        else {
            // The list cases choose a row other than the one the search found, so the result can
            // only come from the click.
            expected = QStringLiteral("Альфа");
            const bool twice = how == "double click";
            // A double click both selects and answers. A single click only selects, so Return in
            // the list has to follow it.
            dirstest::clickCell(d->list(), dirstest::rowOf(d->list(), 1, expected), 1, twice);
            if (!twice)
                QTest::keyClick(d->list(), Qt::Key_Return);
        }
        QCOMPARE(d->result(), result);
        QVERIFY(!d->isVisible());
        QCOMPARE(currentName(), expected);
    }

    void emptyDirectoryStillAnswersOk()
    {
        auto d = open(Kind::Purpose);
        // With no rows at all, the search and the double click below have nothing to land on.
        QCOMPARE(d->list()->model()->rowCount(), 0);
        dirstest::type(d->findChild<QLineEdit*>("Edit1"), QStringLiteral("За"));
        // The click hits the empty area of the list and still counts as OK.
        QTest::mouseDClick(d->list()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(d->result(), int(QDialog::Accepted));
        // Neither typing nor answering may add a row to the empty table.
        QVERIFY(td->context.tables.Nazn->isEmpty());
        // The context holds the dialogs by their base type; the cast gives access to the texts the
        // test double recorded. None may be there.
        auto* dialogs = static_cast<testsupport::ScriptedDialogs*>(td->context.dialogs);
        QCOMPARE(dialogs->texts(), QStringList());
    }

    void purposeSearch()
    {
        for (const char* text : {"Предоплата", "За услуги связи", "аренда офиса"})
            dirstest::addRow(*td->context.tables.Nazn, {{"Pr_naz", text}});
        auto d = open(Kind::Purpose);
        // Typed in lower case, while the stored text begins with a capital: this search ignores
        // case too.
        dirstest::type(d->findChild<QLineEdit*>("Edit1"), QStringLiteral("за"));
        QCOMPARE(td->context.tables.Nazn->text("Pr_naz"), QStringLiteral("За услуги связи"));
    }

    // Each table gets 20 rows, numbered 0 to 19. The payer row uses 0 because that dialog moves to
    // its first row on opening.
    void everyColumnReadableCurrentRowInView_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("current"); // the row the table is on when the dialog opens
        QTest::newRow("payers") << Kind::Payer << 0;
        QTest::newRow("recipients, first") << Kind::Recipient << 0;
        QTest::newRow("recipients, further down") << Kind::Recipient << 14;
        QTest::newRow("purposes, last") << Kind::Purpose << 19;
    }
    void everyColumnReadableCurrentRowInView()
    {
        QFETCH(Kind, kind);
        QFETCH(int, current);
        const QString account = QStringLiteral("40702810900000012345");
        for (int i = 0; i < 20; ++i) {
            // Pads to two digits, so 7 becomes "07" and the order by text is the same as the order
            // by number. Only then does "current" name a row position.
            const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
            dirstest::addRow(*td->context.tables.Firma,
                             {{"Name_pl", "Плательщик " + n}, {"Sch_pl", account}});
            // Forty wide letters make the remark far longer than its column needs to be, which
            // tests that the columns still stay inside the list.
            dirstest::addRow(*td->context.tables.Pol, {{"Name_pol", "Получатель " + n},
                                                      {"Prim", QString(40, QChar(u'ш'))}});
            dirstest::addRow(*td->context.tables.Nazn, {{"Pr_naz", "Назначение " + n}});
        }
        store::Table* table = kind == Kind::Payer       ? td->context.tables.Firma
                              : kind == Kind::Recipient ? td->context.tables.Pol
                                                        : td->context.tables.Nazn;
        table->first();
        // Walks from the first row down, so that the table stands on row "current" when the dialog
        // opens.
        for (int i = 0; i < current; ++i)
            table->next();
        auto d = open(kind);
        auto* grid = d->findChild<ui::DbGrid*>("DBGrid1");
        // Gives the event loop time to finish layout and scrolling before positions are measured.
        QTest::qWait(50);

        // No column behind the edge: nothing to scroll sideways, each visible column whole.
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
        const int inside = grid->viewport()->width();
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                continue;
            // The right edge of the column in viewport coordinates; it may touch the viewport's
            // width but not pass it.
            const int right = grid->columnViewportPosition(c) + grid->columnWidth(c);
            QVERIFY2(right <= inside, qPrintable(QString("column %1 ends at %2 of %3")
                                                     .arg(c)
                                                     .arg(right)
                                                     .arg(inside)));
        }
        // The payer's account is read whole.
        if (kind == Kind::Payer)
            QVERIFY(grid->columnWidth(3) > grid->fontMetrics().horizontalAdvance(account));

        // The current row fully in view.
        const QModelIndex index = grid->currentIndex();
        QCOMPARE(index.row(), kind == Kind::Payer ? 0 : current);
        // The rectangle of the current cell. It must lie wholly inside the viewport, so a row cut
        // off at the bottom edge fails.
        const QRect row = grid->visualRect(index);
        QVERIFY2(grid->viewport()->rect().contains(row),
                 qPrintable(QString("row %1..%2 in a view of %3")
                                .arg(row.top())
                                .arg(row.bottom())
                                .arg(grid->viewport()->height())));
    }

    void payerDialogOpensOnTheFirstPayer()
    {
        store::Table* firma = td->context.tables.Firma;
        for (const char* name : {"Ромашка", "Астра", "Лютик"})
            dirstest::addRow(*firma, {{"Name_pl", name}});
        // In name order the rows are "Астра", "Лютик", "Ромашка". Starting on the last one shows
        // that opening this dialog moves the table, which the recipient dialog must not do.
        firma->last();
        QCOMPARE(firma->text("Name_pl"), QStringLiteral("Ромашка"));
        auto d = open(Kind::Payer);
        QCOMPARE(firma->text("Name_pl"), QStringLiteral("Астра"));
        QCOMPARE(d->list()->currentIndex().row(), 0);
        // Its close button answers cancel.
        d->close();
        QCOMPARE(d->result(), int(QDialog::Rejected));
    }

    // The group is stored as a plain int, which needs no metatype declaration, and is cast back at
    // the call of pick().
    void picker_data()
    {
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("ok");
        QTest::newRow("payer, OK") << int(ui::PickGroup::Payer) << "v_pl" << true;
        QTest::newRow("recipient, OK") << int(ui::PickGroup::Recipient) << "v_pol" << true;
        QTest::newRow("purpose, Escape") << int(ui::PickGroup::Purpose) << "v_naz" << false;
    }
    // The picker shows the group's dialog modally over the given window and frees it after.
    void picker()
    {
        QFETCH(int, group);
        QFETCH(QString, dialog);
        QFETCH(bool, ok);
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        dirs::DialogPicker picker(td->context);
        QString seen;
        QWidget* seenParent = nullptr;
        // pick() blocks until the dialog is answered, so the answer must be queued beforehand. The
        // timer fires inside the dialog's own event loop, where the dialog is the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            seen = modal->objectName();
            // Both values are noted while the dialog lives; after pick() returns it no longer
            // exists.
            seenParent = modal->parentWidget();
            if (ok)
                QTest::mouseClick(modal->findChild<QWidget*>("BitBtn1"), Qt::LeftButton);
            else
                QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(picker.pick(ui::PickGroup(group), &window), ok);
        QCOMPARE(seen, dialog);
        QCOMPARE(seenParent, &window);
        // A dialog that was merely hidden would still be found as a child of the window, so this
        // proves it was destroyed.
        QVERIFY(window.findChildren<QDialog*>().isEmpty());
    }
};

// Supplies main() with a QApplication and runs the test slots. The moc include has to follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(PickDialogsTest)
#include "pickdialogs_test.moc"
