// The two print commands over real tables: what is printed is the row as saved, the print query
// lives only for the run, the list reports end a pending edit and leave their table on its last
// row, the dialog's answers reach the report, and the real preview window does not block and
// keeps printing what it shows after the query has been closed.

#include "printtest.h"

#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>
#include <print/printdispatch.h>
#include <print/printerror.h>
#include <store/table.h>
#include <testsupport.h>

using namespace print;

namespace {

/// Answers the print dialog from fields and records what would have gone to the printer.
class RecordingSurface : public PrintSurface
{
public:
    // What one print() call saw, copied out because the query is open only during the run. print()
    // fills the members by position, so their order must match the list there.
    struct Printed
    {
        QString form;
        int copies;
        int printer;
        bool qppOpen;
        Recording rec;
    };

    // The dialog's result: false plays the part of Cancel.
    bool confirm = true;
    int copiesAnswer = 1;
    int printerAnswer = -1;
    int dialogRuns = 0;
    // The query to watch during print(), not owned. Left null, it makes qppOpen false, so only
    // tests that set it may check that member.
    const store::Query* qpp = nullptr;
    QList<Printed> printed;
    // Owns the forms handed over for preview, so a test can generate their reports long after
    // prevExecute has returned.
    std::vector<std::unique_ptr<ReportForm>> previews;

    bool execPrintDialog() override
    {
        ++dialogRuns;
        return confirm;
    }
    int copies() const override { return copiesAnswer; }
    int printerIndex() const override { return printerAnswer; }
    // The members of a braced list are evaluated left to right, so the settings and the state of
    // the query are read before record() generates the report.
    void print(Report& r) override
    {
        printed.append({r.def().formClass, r.settings().copies, r.settings().printerIndex,
                        qpp && qpp->isOpen(), printtest::record(r)});
    }
    // Takes the form over without generating it; the test decides when, and how often, the report
    // is run.
    void preview(std::unique_ptr<ReportForm> form) override { previews.push_back(std::move(form)); }
};

// Joins the wrapped lines into one string, so expected texts do not depend on where a line broke.
// An element that was drawn empty gives "", one that was not drawn at all gives "<not drawn>".
QString words(const DrawnText* t)
{
    return t ? t->lines.join(QLatin1Char(' ')).simplified() : QStringLiteral("<not drawn>");
}

// Ties a document kind to its table and to the element that prints the payer. The table is given
// as a function because each test opens its own set of tables.
struct DocCase
{
    ReportKind kind;
    store::Table* (*table)(session::Tables&);
    QString payerElement; // the data text of Name_pl on the form
};

// Any name other than the two demands gives the payment order, a misspelt one included.
DocCase docCase(const QString& name)
{
    if (name == u"demand")
        return {ReportKind::PaymentDemand, [](session::Tables& t) { return t.TableTreb; }, "QRDBText4"};
    if (name == u"demandorder")
        return {ReportKind::DemandOrder, [](session::Tables& t) { return t.TableTrebPor; }, "QRDBText4"};
    return {ReportKind::PaymentOrder, [](session::Tables& t) { return t.TablPlat; }, "QRDBText1"};
}

// Saves a document with a fixed number and date; the tests look for that date as 05.03.2001. The
// amount goes in as text, so "1234.50" keeps its last zero. Callers rely on the table standing on
// the new row afterwards.
void storeDocument(store::Table& t, const QString& payer, const QString& amount)
{
    t.insert();
    t.setInteger("N_pp", 17);
    t.setDate("Data", QDate(2001, 3, 5));
    t.setText("Name_pl", payer);
    t.setText("S", amount);
    t.post();
}

// The INN is the same for all payers; only the name tells the rows apart.
void storePayer(store::Table& firma, const QString& name)
{
    firma.insert();
    firma.setText("Name_pl", name);
    firma.setText("INN_pl", "7701234567");
    firma.post();
}

} // namespace

class DispatchTest : public QObject
{
    Q_OBJECT

private slots:
    void printsTheSavedRow_data();
    void printsTheSavedRow();
    void previewKeepsTheSavedRow_data();
    void previewKeepsTheSavedRow();
    void unsavedNewDocument_data();
    void unsavedNewDocument();
    void dialogAnswers();
    void listEndsPendingEditAndStaysOnLastRow();
    void kindsAndTheirForms_data();
    void kindsAndTheirForms();
    void realPreviewDoesNotBlock();
    void realPrinterThatCannotStart();
    void realDialogRemembersCopies();
};

// The column holds names for docCase(), so each test using it runs once per document table.
void DispatchTest::printsTheSavedRow_data()
{
    QTest::addColumn<QString>("doc");
    QTest::newRow("payment order") << "order";
    QTest::newRow("payment demand") << "demand";
    QTest::newRow("payment demand-order") << "demandorder";
}

// A document changed on screen but not saved prints with its saved values and stays in edit.
void DispatchTest::printsTheSavedRow()
{
    QFETCH(QString, doc);
    const DocCase c = docCase(doc);
    testsupport::TestData td;
    td.openAll();
    store::Table& t = *c.table(td.context.tables);
    storeDocument(t, "Сохраненный плательщик", "1234.50");
    // Both fields that are checked on paper now differ from the saved row, so a report reading the
    // edit buffer would fail on either of them.
    t.edit();
    t.setText("Name_pl", "Экранный плательщик");
    t.setText("S", "999");

    // The dispatch takes ownership; the plain pointer is kept for the checks and is good only
    // while `dispatch` lives.
    auto* surface = new RecordingSurface;
    surface->qpp = td.query;
    PrintDispatch dispatch(td.context, std::unique_ptr<PrintSurface>(surface));
    dispatch.printExecute(c.kind);

    QCOMPARE(surface->printed.size(), 1);
    const auto& p = surface->printed[0];
    // Open while the report was generated, and closed again by the check after the run: the
    // query's whole life lies inside printExecute.
    QVERIFY(p.qppOpen);
    QCOMPARE(words(p.rec.text(c.payerElement)), QString("Сохраненный плательщик"));
    // The figures are printed with a hyphen before the kopecks, so the saved "1234.50" becomes
    // "1234-50"; the unsaved "999" would have given "999=".
    QCOMPARE(words(p.rec.text("QRL")), QString("1234-50"));
    QCOMPARE(words(p.rec.text("QRLabel2")), QString("05.03.2001"));
    QVERIFY(!td.query->isOpen());
    QCOMPARE(t.state(), store::State::Edit);
    QCOMPARE(t.text("Name_pl"), QString("Экранный плательщик"));
}

void DispatchTest::previewKeepsTheSavedRow_data()
{
    printsTheSavedRow_data();
}

// The preview shows the saved row and, once Qpp is closed (and reopened on another document by
// a later run), generates the same document again for its own print button.
void DispatchTest::previewKeepsTheSavedRow()
{
    QFETCH(QString, doc);
    const DocCase c = docCase(doc);
    testsupport::TestData td;
    td.openAll();
    store::Table& t = *c.table(td.context.tables);
    storeDocument(t, "Первый", "100");
    storeDocument(t, "Второй", "200");

    auto* surface = new RecordingSurface;
    PrintDispatch dispatch(td.context, std::unique_ptr<PrintSurface>(surface));
    // The table stands on the document stored last, so this preview belongs to "Второй" and the
    // one after prior() to "Первый".
    dispatch.prevExecute(c.kind);
    QVERIFY(!td.query->isOpen());
    t.prior();
    dispatch.prevExecute(c.kind);
    QCOMPARE(surface->previews.size(), size_t(2));

    // The first form is generated only now, after the query has served the second one. Had it kept
    // reading the query, it would show "Первый"; the second pass shows that one run does not use
    // up its data.
    for (int run = 0; run < 2; ++run) {
        const Recording first = printtest::record(surface->previews[0]->report());
        QCOMPARE(words(first.text(c.payerElement)), QString("Второй"));
        QCOMPARE(words(first.text("QRL")), QString("200="));
    }
    const Recording second = printtest::record(surface->previews[1]->report());
    QCOMPARE(words(second.text(c.payerElement)), QString("Первый"));
}

// With no saved row behind the document the payment order gives no page at all, while the two
// demands give one blank form whose empty amount prints as "=".
void DispatchTest::unsavedNewDocument_data()
{
    QTest::addColumn<QString>("doc");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("amount");
    QTest::newRow("payment order: nothing") << "order" << 0 << "<not drawn>";
    QTest::newRow("payment demand: blank form") << "demand" << 1 << "=";
    QTest::newRow("demand-order: blank form") << "demandorder" << 1 << "=";
}

void DispatchTest::unsavedNewDocument()
{
    QFETCH(QString, doc);
    const DocCase c = docCase(doc);
    testsupport::TestData td;
    td.openAll();
    store::Table& t = *c.table(td.context.tables);
    storeDocument(t, "Сохраненный", "5");
    // The saved document with amount 5 is there as a trap: falling back to it would print "5="
    // instead of the expected result.
    t.insert();
    t.setText("Name_pl", "Новый, не сохранен");

    auto* surface = new RecordingSurface;
    PrintDispatch dispatch(td.context, std::unique_ptr<PrintSurface>(surface));
    dispatch.printExecute(c.kind);
    QCOMPARE(surface->printed.size(), 1);
    const Recording& rec = surface->printed[0].rec;
    QTEST(rec.pages, "pages");
    QTEST(words(rec.text("QRL")), "amount");
    // With no pages words() returns "<not drawn>" rather than an empty string, so the payer can be
    // checked only on a blank form.
    if (rec.pages)
        QCOMPARE(words(rec.text(c.payerElement)), QString());
    QCOMPARE(t.state(), store::State::Insert);
}

void DispatchTest::dialogAnswers()
{
    testsupport::TestData td;
    td.openAll();
    storeDocument(*td.context.tables.TablPlat, "Плательщик", "1");
    auto* surface = new RecordingSurface;
    PrintDispatch dispatch(td.context, std::unique_ptr<PrintSurface>(surface));

    // A cancelled dialog has been run, but nothing may reach the surface.
    surface->confirm = false;
    dispatch.printExecute(ReportKind::PaymentOrder);
    QCOMPARE(surface->dialogRuns, 1);
    QVERIFY(surface->printed.isEmpty());

    surface->confirm = true;
    surface->copiesAnswer = 3;
    surface->printerAnswer = 2;
    // The answers are read from the surface after the dialog is confirmed and must be in the
    // report's settings by the time print() is called.
    dispatch.printExecute(ReportKind::PaymentOrder);
    QCOMPARE(surface->printed.size(), 1);
    QCOMPARE(surface->printed[0].copies, 3);
    QCOMPARE(surface->printed[0].printer, 2);

    // Preview asks nothing.
    dispatch.prevExecute(ReportKind::PaymentOrder);
    // Still the two dialogs of the printExecute calls above.
    QCOMPARE(surface->dialogRuns, 2);
    QCOMPARE(surface->previews.size(), size_t(1));
}

// A payer changed on screen but not saved is stored when the list is printed, and the page
// shows the last payer by name afterwards. A new payer nobody typed into is dropped.
void DispatchTest::listEndsPendingEditAndStaysOnLastRow()
{
    testsupport::TestData td;
    td.openAll();
    store::Table& firma = *td.context.tables.Firma;
    // Stored out of order, so the alphabetical list can only come from the table's order.
    for (const QString name : {"Вектор", "Альфа", "Бета"})
        storePayer(firma, name);
    firma.first(); // Альфа
    firma.edit();
    // The new name moves the row from the first place to the last: Альфа, Бета, Вектор becomes
    // Бета, Вектор, Гамма. A list printed before the edit was posted would still start with Альфа.
    firma.setText("Name_pl", "Гамма");

    auto* surface = new RecordingSurface;
    PrintDispatch dispatch(td.context, std::unique_ptr<PrintSurface>(surface));
    dispatch.printExecute(ReportKind::Payers);
    QCOMPARE(surface->printed.size(), 1);
    const Recording& rec = surface->printed[0].rec;
    QStringList names;
    // The index counts the drawings of one element, here one per payer; text() returns null past
    // the last, which ends the loop.
    for (int i = 0; rec.text("QRDBText1", i); ++i)
        names << words(rec.text("QRDBText1", i));
    QCOMPARE(names, (QStringList{"Бета", "Вектор", "Гамма"}));
    QCOMPARE(firma.state(), store::State::Browse);
    QCOMPARE(firma.text("Name_pl"), QString("Гамма"));

    // An insert with no field set: the count stays at 3 and the table returns to its last row, so
    // printing has not stored an empty payer.
    firma.insert();
    dispatch.prevExecute(ReportKind::Payers);
    QCOMPARE(firma.recordCount(), 3);
    QCOMPARE(firma.text("Name_pl"), QString("Гамма"));
    const Recording shown = printtest::record(surface->previews[0]->report());
    QCOMPARE(words(shown.text("QRDBText1", 2)), QString("Гамма"));
}

// The kind travels as an int and is cast back in the test. The form is told by the class name in
// its layout definition.
void DispatchTest::kindsAndTheirForms_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("formClass");
    QTest::newRow("payment order") << int(ReportKind::PaymentOrder) << "TPpp";
    QTest::newRow("payment demand") << int(ReportKind::PaymentDemand) << "TReportTreb";
    QTest::newRow("demand-order") << int(ReportKind::DemandOrder) << "TReportPor";
    QTest::newRow("payers") << int(ReportKind::Payers) << "Tpr_firma";
    QTest::newRow("recipients") << int(ReportKind::Recipients) << "Tpp_pol";
    QTest::newRow("purposes") << int(ReportKind::Purposes) << "Tpp_naz";
}

void DispatchTest::kindsAndTheirForms()
{
    QFETCH(int, kind);
    testsupport::TestData td;
    td.openAll();
    auto* surface = new RecordingSurface;
    PrintDispatch dispatch(td.context, std::unique_ptr<PrintSurface>(surface));
    // The test stores no row, so this also shows that a run without data still gets as far as the
    // surface.
    dispatch.printExecute(ReportKind(kind));
    QCOMPARE(surface->printed.size(), 1);
    QTEST(surface->printed[0].form, "formClass");
}

void DispatchTest::realPreviewDoesNotBlock()
{
    testsupport::TestData td;
    td.openAll();
    storeDocument(*td.context.tables.TableTreb, "Плательщик требования", "500");
    QWidget window;
    window.show();
    auto* surface = new QtPrintSurface(&window);
    QList<QString> shown;
    // Called for each rendering with what was drawn, so the length of `shown` counts the
    // renderings. The list is declared before the dispatch and therefore outlives it.
    surface->onPreviewRendered = [&](QPrintPreviewDialog*, const Recording& rec) {
        shown << words(rec.text("QRDBText4")) + "|" + words(rec.text("QRL"));
    };
    PrintDispatch dispatch(td.context, std::unique_ptr<PrintSurface>(surface));
    dispatch.prevExecute(ReportKind::PaymentDemand); // returns with the window open
    QVERIFY(!td.query->isOpen());

    auto* dialog = window.findChild<QPrintPreviewDialog*>();
    QVERIFY(dialog);
    // Becomes null when the dialog is deleted, which the last check needs; a plain pointer would
    // dangle.
    QPointer<QPrintPreviewDialog> alive(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowModality(), Qt::NonModal);
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last(), QString("Плательщик требования|500="));
    QCOMPARE(dialog->findChild<QPrintPreviewWidget*>()->pageCount(), 1);

    // Generated again (as its print button does) after Qpp was closed: the same document.
    const auto runs = shown.size();
    // Renders before it returns, so the count can be compared on the next line.
    dialog->findChild<QPrintPreviewWidget*>()->updatePreview();
    QCOMPARE(shown.size(), runs + 1);
    QCOMPARE(shown.last(), QString("Плательщик требования|500="));

    dialog->close();
    // Closing only schedules the deletion. No event loop runs here, so the deferred delete has to
    // be delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(alive.isNull());
}

void DispatchTest::realPrinterThatCannotStart()
{
    // With a printer installed the form below would really be sent to it.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        QSKIP("a printer is installed here");
    QWidget window;
    QtPrintSurface surface(&window);
    MemoryDataset data({printtest::documentRow()});
    TPpp form(data);
    try {
        surface.print(form.Rep1());
        QFAIL("printing without a printer or file should not start");
    } catch (const PrintError& e) {
        QVERIFY2(e.message().startsWith("Печать не началась"), qPrintable(e.message()));
    }
}

// PrintD lives as long as the window: the copies chosen last time are offered again.
void DispatchTest::realDialogRemembersCopies()
{
    QWidget window;
    QtPrintSurface surface(&window);
    int offered = -1;
    bool found = false;
    // Has to be called before execPrintDialog(), which blocks: the zero timer fires inside the
    // dialog's own event loop. `copies` and `accept` are captured by value because this call has
    // returned by then. The value on offer is read before it is overwritten.
    auto answer = [&](int copies, bool accept) {
        QTimer::singleShot(0, [&, copies, accept] {
            QDialog* d = surface.dialog();
            auto* spin = d ? d->findChild<QSpinBox*>("copies") : nullptr;
            found = spin != nullptr;
            if (spin) {
                offered = spin->value();
                spin->setValue(copies);
            }
            if (d)
                accept&& found ? d->accept() : d->reject();
        });
    };
    answer(3, true);
    const bool confirmed = surface.execPrintDialog();
    // Without the box `offered` is still -1, so the checks below would say nothing about the
    // surface.
    if (!found)
        QSKIP("this platform's print dialog has no copies box named \"copies\"");
    QVERIFY(confirmed);
    QCOMPARE(offered, 1);
    QCOMPARE(surface.copies(), 3);
    // The second dialog is set to 1 and rejected; `offered` holds what it showed before that, the
    // 3 accepted the first time.
    answer(1, false);
    QVERIFY(!surface.execPrintDialog());
    QCOMPARE(offered, 3);
}

QTEST_MAIN(DispatchTest)
#include "dispatch_test.moc"
