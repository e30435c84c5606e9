// "Импорт таблиц Paradox..." on the Файл menu of the main window: the folder asked, the question
// before adding to a table that holds rows, the report, and the page over the imported rows.
#include "paradoxfiles.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <app/tplatmain.h>
#include <store/table.h>
#include <testsupport.h>

using store::TableId;
using testsupport::Shown;

namespace {

// Stands in for the folder dialog. It hands back `answer` at once and counts the calls, so the
// test can tell a command that stopped before asking from one that went on.
class ScriptedFolders : public ui::FolderChooser
{
public:
    QString answer;
    int asked = 0;
    QString chooseFolder(const QString&, QWidget*) override
    {
        ++asked;
        return answer;
    }
};

// Keeps what would have been shown; a title and its text share the same index in the two lists.
class RecordedReports : public ui::ReportViewer
{
public:
    QStringList titles, texts;
    void showReport(const QString& title, const QString& text, QWidget*) override
    {
        titles << title;
        texts << text;
    }
};

// Fills every alpha field with a short text, then sets the number, date and purpose by name, which
// overwrite whatever the loop put there. `rows` can be at most 31, since row r is dated May 1 + r
// and r = 31 would give an invalid date.
paradoxfiles::Table oneTable(TableId id, int rows)
{
    paradoxfiles::Table t;
    t.fields = paradoxfiles::layoutOf(id);
    for (int r = 0; r < rows; ++r) {
        paradoxfiles::Row row;
        for (const auto& f : t.fields)
            if (f.type == 0x01) // alpha
                row[f.name] = QStringLiteral("Ёж %1").arg(r);
        row[QStringLiteral("N_pp")] = qlonglong(40 + r);
        row[QStringLiteral("Data")] = QDate(2018, 5, 1 + r);
        // 16 characters 40 times make 640, far more than the 10 bytes a memo field keeps in the
        // record, so a text cut to that part would show at the end of the test.
        row[QStringLiteral("Naz")] = QStringLiteral("Оплата за июнь. ").repeated(40);
        t.rows.push_back(row);
    }
    return t;
}

} // namespace

class ImportWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void importFromFileMenu();
};

void ImportWindowTest::importFromFileMenu()
{
    QTemporaryDir tmp;
    const QString data = tmp.filePath("Data"), old = tmp.filePath("old");
    QDir().mkpath(data);
    QDir().mkpath(old);
    store::createDataFiles(data);
    {
        // The block ends this table object before the window opens the same files. The one row
        // makes Plat non-empty, which is what brings up the question later; Pol gets no row and so
        // no question.
        store::Table plat(TableId::Plat);
        plat.setDirectory(data);
        plat.open();
        plat.insert();
        plat.setInteger("N_pp", 1);
        plat.post();
    }
    paradoxfiles::write(old, "Plat.db", oneTable(TableId::Plat, 2));
    paradoxfiles::write(old, "Pol.db", oneTable(TableId::Pol, 1));

    testsupport::ScriptedDialogs dialogs;
    testsupport::FixedClock clock;
    testsupport::RecordingLauncher launcher;
    testsupport::ScriptedPicker picker;
    ScriptedFolders folders;
    folders.answer = old;
    RecordedReports reports;
    // The seams hold plain pointers. The helpers are declared before the window, so they are
    // destroyed after it.
    app::WindowSeams seams;
    seams.dialogs = &dialogs;
    seams.clock = &clock;
    seams.launcher = &launcher;
    seams.picker = &picker;
    seams.folders = &folders;
    seams.reports = &reports;
    seams.dataDir = data;
    app::Tplatmain w(seams);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const session::Tables& t = w.context().tables;

    QAction* command = nullptr;
    for (QAction* a : w.menuBar()->findChild<QMenu*>("MenuFile")->actions())
        if (a->text() == "Импорт таблиц Paradox...")
            command = a;
    QVERIFY(command);

    // Not while a row is being entered: nothing is asked, nothing closed.
    t.TablPlat->insert();
    command->trigger();
    QCOMPARE(folders.asked, 0);
    QCOMPARE(dialogs.shown.size(), 1);
    QCOMPARE(dialogs.shown[0].kind, Shown::Warning);
    // Leaves the insert state that held the command back; the cleared list lets the next size
    // check count from zero.
    t.TablPlat->cancel();
    dialogs.clear();

    // Chooses the page that must come back after the import: mode 7, with TableTreb on index
    // i_data.
    w.PlatTrebExecute();
    command->trigger();
    QCOMPARE(folders.asked, 1);
    QCOMPARE(dialogs.shown.size(), 1); // Plat.db holds a row: added to it on Yes
    QCOMPARE(dialogs.shown[0].kind, Shown::Question);
    QVERIFY(dialogs.shown[0].text.startsWith("Таблица Plat.db уже содержит записи."));
    QCOMPARE(reports.titles, QStringList{"Импорт таблиц Paradox"});
    QVERIFY2(reports.texts[0].contains("Plat.db: прочитано 2, записано 2, пропущено 0."),
             qPrintable(reports.texts[0]));
    QVERIFY(reports.texts[0].contains("Pol.db: прочитано 1, записано 1, пропущено 0."));

    // The tables are open again over the rows brought across, the page shown as before.
    QCOMPARE(t.TablPlat->recordCount(), 3);
    QCOMPARE(t.Pol->recordCount(), 1);
    QCOMPARE(w.PageMode(), 7);
    QCOMPARE(t.TableTreb->indexName(), QString("i_data"));
    QVERIFY(t.Firma->isOpen() && t.Nazn->isOpen() && t.TableTrebPor->isOpen());
    w.plattExecute();
    // Both imported rows carry this purpose and the row entered by hand has none, so the last row
    // has to be an imported one.
    t.TablPlat->last();
    QCOMPARE(t.TablPlat->text("Naz"), QStringLiteral("Оплата за июнь. ").repeated(40));
}

QTEST_MAIN(ImportWindowTest)
#include "window_test.moc"
