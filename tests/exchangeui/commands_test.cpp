// "Выгрузить в банк..." and "Загрузить из файла..." through the real window and pages: where
// they are offered, the upload dialog with its defaults, the list of faults, the file written,
// the import report and the page showing what was added.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <app/tplatmain.h>
#include <exchange/writer.h>
#include <exchangedocs.h>
#include <memory>
#include <store/dockinds.h>
#include <store/schema.h>
#include <store/table.h>
#include <testsupport.h>
#include <windowfixture.h>

using namespace testsupport::exchangedocs;
using testsupport::Shown;

namespace {

// Must equal the day of the fixture's clock. The upload dialog starts with that day at both ends
// of its period, so documents dated kToday fall inside the default selection and other dates fall
// outside.
const QString kToday = "20.12.2026"; // the fixed clock's day

struct Fixture : testsupport::WindowFixture
{

    // The tests call this before start(), so the window opens on tables that already hold the
    // documents.
    void add(const std::vector<exchange::Document>& docs) { storeDocuments(dir.path(), docs); }

    void addPayer(const QString& name, const QString& account)
    {
        // A table object of its own, gone when the function returns; the window later reads the
        // record through its own tables. The account stored here is what the upload dialog
        // preselects.
        store::Table t(store::TableId::Firma);
        t.setDirectory(dir.path());
        t.open();
        t.insert();
        t.setText("Name_pl", name);
        t.setText("Sch_pl", account);
        t.post();
    }
};

/// Runs `handle` on the next modal dialog once it shows, while `trigger` runs.
template <class Dialog> void onDialog(const std::function<void(Dialog*)>& handle)
{
    // Call this before the action that opens the dialog: a modal dialog blocks its caller, and the
    // timer fires inside the dialog's own event loop. The handler is copied into the timer, but
    // what it captures by reference must live until it has run.
    QTimer::singleShot(0, [handle] {
        // Polls until a modal widget of the wanted type is active. On a timeout the macro returns
        // from this lambda alone, so the handler is skipped while the test function goes on.
        QTRY_VERIFY(qobject_cast<Dialog*>(QApplication::activeModalWidget()));
        handle(qobject_cast<Dialog*>(QApplication::activeModalWidget()));
    });
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing file shows up as a failed check of
    // the contents.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class CommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void offeredOnTheirPagesOnly();
    void uploadWritesTheValidOnes();
    void uploadRefusedWhileEditing();
    void loadAddsAndReports();
    void loadRefusesAMalformedFile();
};

void CommandsTest::offeredOnTheirPagesOnly()
{
    Fixture f;
    auto& w = f.start();
    // "platt" comes twice on purpose: the second visit follows pages where the commands are off
    // and proves that they are switched on again, not just left on from the start.
    const std::pair<const char*, bool> pages[] = {
        {"platt", true},  {"PlatTreb", true}, {"ItemTrebPor", false}, {"firm", false},
        {"sprav", false}, {"platt", true},    {"find", false}};
    for (const auto& [page, on] : pages) {
        w.action(page)->trigger();
        QCOMPARE(w.action("upload")->isEnabled(), on);
        QCOMPARE(w.action("load")->isEnabled(), on);
    }
    QCOMPARE(w.action("upload")->text(), QString("Выгрузить в банк..."));
    QCOMPARE(w.action("load")->text(), QString("Загрузить из файла..."));
    // Hints like the others, and shortcuts no other command has.
    QStringList shortcuts;
    for (QAction* a : w.actions())
        if (!a->shortcut().isEmpty()) {
            // Compared over all actions of the window, so a new command that takes Ctrl+B or
            // Ctrl+L fails here, and the message names the action met second.
            QVERIFY2(!shortcuts.contains(a->shortcut().toString()), qPrintable(a->objectName()));
            shortcuts << a->shortcut().toString();
        }
    QVERIFY(w.action("upload")->statusTip().endsWith("Ctrl+B"));
    QVERIFY(w.action("load")->statusTip().endsWith("Ctrl+L"));
}

void CommandsTest::uploadWritesTheValidOnes()
{
    Fixture f;
    f.addPayer("ООО \"Северный ветер\"", kPayerAccount);
    exchange::Document faulty = validDocument(1, 2, kToday, "20.00");
    faulty.fields["BIK_pol"] = "0436012";
    // Three documents, three fates: 3 is valid and dated today, 2 is dated today but has a
    // seven-digit BIK_pol, and 1 is valid but dated before the default period. Hence "1 из 2" in
    // the faults dialog, not 1 of 3.
    f.add(
        {validDocument(1, 3, kToday, "30.00"), faulty, validDocument(1, 1, "01.12.2026", "1.00")});
    auto& w = f.start();
    const QString path = f.dir.filePath("out/1c_to_kl.txt");
    QDir().mkpath(f.dir.filePath("out"));
    f.files.answers = {path};

    // A failed check inside a handler leaves just that handler, so these flags are what tells the
    // test function that both handlers reached their ends.
    bool sawDialog = false, sawFaults = false;
    onDialog<QDialog>([&](QDialog* d) {
        QCOMPARE(d->objectName(), QString("upload"));
        QCOMPARE(d->findChild<QDateEdit*>("from")->date(), f.clock.day);
        QCOMPARE(d->findChild<QDateEdit*>("to")->date(), f.clock.day);
        QCOMPARE(d->findChild<QComboBox*>("account")->currentData().toString(), kPayerAccount);
        QCOMPARE(d->findChild<QComboBox*>("encoding")->currentIndex(), 0);
        sawDialog = true;
        // Set up before OK is clicked, so that a handler is already waiting when the second dialog
        // opens.
        onDialog<QDialog>([&](QDialog* faults) {
            QCOMPARE(faults->objectName(), QString("faults"));
            QVERIFY(faults->findChild<QLabel*>("text")->text().contains(
                "Документов с ошибками: 1 из 2. Их банк не примет. Выгрузить остальные (1)?"));
            auto* table = faults->findChild<QTableWidget*>("table");
            QCOMPARE(table->rowCount(), 1);
            QCOMPARE(table->item(0, 0)->text(), QString("2"));
            QCOMPARE(table->item(0, 1)->text(), kToday);
            QCOMPARE(table->item(0, 2)->text(), QString("БИК банка получателя"));
            QVERIFY(table->item(0, 3)->text().contains("9 цифр"));
            sawFaults = true;
            QTest::mouseClick(faults->findChild<QPushButton*>("writeValid"), Qt::LeftButton);
        });
        QTest::mouseClick(d->findChild<QPushButton*>("ok"), Qt::LeftButton);
    });
    // Returns after the dialogs are closed, which is why the flags can be checked straight away.
    w.action("upload")->trigger();
    QVERIFY(sawDialog);
    QVERIFY(sawFaults);

    QVERIFY(f.files.offered.value(0).endsWith("/1c_to_kl.txt"));
    // The dialog was left at encoding index 0, and the file must then be readable as Windows text.
    const QString written = exchange::decode(contents(path), exchange::Encoding::Windows);
    // The line breaks on both sides make the whole line match: without them "Номер=1" would also
    // be found in "Номер=10" or at the end of a longer key.
    QVERIFY(written.contains("\r\nНомер=3\r\n"));
    QVERIFY(!written.contains("\r\nНомер=2\r\n"));
    QVERIFY(!written.contains("\r\nНомер=1\r\n")); // outside the period
    QCOMPARE(f.dialogs.texts().value(0),
             "Выгружено документов: 1 в файл " + QDir::toNativeSeparators(path) + ".");

    // The next file is offered in the folder used last.
    f.files.answers = {""};
    onDialog<QDialog>(
        [&](QDialog* d) { QTest::mouseClick(d->findChild<QPushButton*>("ok"), Qt::LeftButton); });
    w.action("upload")->trigger();
    // The full path is offered again, file name included, where the first offer was checked for
    // its default name alone.
    QCOMPARE(f.files.offered.value(1), path);
}

void CommandsTest::uploadRefusedWhileEditing()
{
    Fixture f;
    f.addPayer("ООО \"Северный ветер\"", kPayerAccount);
    f.add({validDocument(1, 3, kToday, "30.00")});
    auto& w = f.start();
    // Puts the current document into editing, the state in which the upload must stop.
    w.action("red")->trigger();
    w.action("upload")->trigger();
    QCOMPARE(f.dialogs.texts(), QStringList{"Сохраните или отмените изменения документа."});
    // The refusal comes before a file name is asked for, so the user does not choose a file in
    // vain.
    QVERIFY(f.files.offered.isEmpty());
}

void CommandsTest::loadAddsAndReports()
{
    Fixture f;
    f.add({validDocument(7, 4, kToday, "40.00")});
    const QString path = f.dir.filePath("kl_to_1c.txt");
    {
        // The inner block closes the file when it ends, so its buffered contents are on disk
        // before the window reads them.
        exchange::Header h;
        h.created = QDateTime(f.clock.day, QTime(9, 0));
        h.from = h.to = f.clock.day;
        h.accounts = {kPayerAccount};
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        // Document 4 is already in the table and 5 is new, so the report must say 2 read, 1 added
        // and 1 skipped, and it must name the skipped one.
        out.write(exchange::writeFile(
            h, {validDocument(7, 4, kToday, "40.00"), validDocument(7, 5, kToday, "50.00")}));
    }
    auto& w = f.start();
    // These are documents of kind 7, and loading is done from their page, whose table is checked
    // below.
    w.action("PlatTreb")->trigger();
    f.files.answers = {path};
    w.action("load")->trigger();
    const QString report = f.dialogs.texts().value(0);
    QVERIFY2(report.startsWith("Прочитано документов: 2. Добавлено: 1. Пропущено: 1."),
             qPrintable(report));
    QVERIFY(report.contains("№ 4 от 20.12.2026"));
    store::Table* demands = w.context().tables.TableTreb;
    // One record from before plus one added: a second copy of document 4 would make three. The
    // table is left on the new record, as its number and its sum in words show.
    QCOMPARE(demands->recordCount(), 2);
    QCOMPARE(demands->integer("N_pp"), 5);
    QCOMPARE(demands->text("S_p"), QString("Пятьдесят рублей 00 копеек"));
    // The page shows the document added.
    auto* number = w.panel()->currentWidget()->findChild<QLineEdit*>("DBEdit29");
    QVERIFY(number);
    QCOMPARE(number->text(), QString("5"));
}

void CommandsTest::loadRefusesAMalformedFile()
{
    Fixture f;
    const QString path = f.dir.filePath("broken.txt");
    {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(*exchange::encode(u"1CClientBankExchange\r\nВерсияФормата=1.03\r\n"
                                    u"СекцияДокумент=Платежное поручение\r\nНомер=1\r\n",
                                    exchange::Encoding::Windows));
    }
    auto& w = f.start();
    f.files.answers = {path};
    w.action("load")->trigger();
    QCOMPARE(f.dialogs.shown.size(), 1);
    QCOMPARE(f.dialogs.shown[0].kind, Shown::Error);
    QVERIFY2(f.dialogs.shown[0].text.contains("Строка 5: файл обрывается"),
             qPrintable(f.dialogs.shown[0].text));
    // Document 1 had already begun when the file broke off, yet no record of it may remain.
    QCOMPARE(w.context().tables.TablPlat->recordCount(), 0);
}

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
