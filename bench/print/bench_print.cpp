// The figures of printing: the preview of one payment order from the command to its first page
// drawn on the screen, one form written to PDF, and the recipients list of 10^4 recipients to
// PDF. Runs offscreen. Prints BENCH|<figure>|<measured>|-|-|<target> lines.

#include "timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <print/forms.h>
#include <print/output.h>
#include <print/printdispatch.h>
#include <sqlite3.h>
#include <stdexcept>
#include <store/collation.h>
#include <store/query.h>
#include <store/schema.h>
#include <store/table.h>
#include <vector>

namespace {

using benchtime::median;

// Floor and ratio are always printed as dashes, because nothing is measured here to compare with.
// One decimal suits milliseconds; 2.345 comes out as 2.3.
void line(const char* figure, double measured, const char* unit, const char* target)
{
    std::printf("BENCH|%s|%.1f %s|-|-|%s\n", figure, measured, unit, target);
    // Into a pipe stdout is block-buffered; flushing hands over each finished figure even if a
    // later measurement ends the program.
    std::fflush(stdout);
}

// Notices the first paint of a preview window's page view.
class PaintWatch : public QObject
{
public:
    bool painted = false;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Installed on the application, this sees the events of every object. The paint event goes
        // to some inner widget of the preview, hence the climb through its parents; once the flag
        // is set, further paints skip the climb.
        if (e->type() == QEvent::Paint && !painted)
            for (QObject* p = o; p; p = p->parent())
                if (qobject_cast<QPrintPreviewWidget*>(p)) {
                    painted = true;
                    break;
                }
        // False lets the event go on to its widget. The flag is therefore set just before the
        // drawing, but the waiting loop reads it only after processEvents returns, so the drawing
        // is included in the time.
        return false;
    }
};

// 10^4 recipients in one transaction straight into the table file.
void fillRecipients(const QString& dir, int rows)
{
    sqlite3* db = nullptr;
    const QByteArray path = (dir + "/Pol.db").toUtf8();
    if (sqlite3_open(path.constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot open Pol.db");
    // SQLite knows a custom collation only on the connection where it was registered, and an
    // insert that must update an index using it fails otherwise.
    store::detail::registerCollation(db);
    // Without the explicit transaction each insert would commit on its own.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* s = nullptr;
    const char* sql =
        "INSERT INTO \"Pol\" (\"Name_pol\", \"Prim\", \"Sch_pol\", \"INN_pol\", "
        "\"BIK_pol\", \"NameBank_pol\", \"SchBank_pol\") VALUES (?, ?, ?, ?, ?, ?, ?)";
    if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    for (int i = 0; i < rows; ++i) {
        // The values follow the column order of the statement. The large bases keep the numbers at
        // a fixed width without padding: i = 42 gives the 20-digit account 40702810910000000042
        // and the INN 6900000042.
        const QByteArray v[7] = {
            QStringLiteral("ООО \"Поставщик № %1\" г. Тверь").arg(i).toUtf8(),
            QStringLiteral("договор %1 от 12.01.2001, оплата в течение 5 дней").arg(i).toUtf8(),
            QByteArray("407028109") + QByteArray::number(10000000000LL + i),
            QByteArray::number(6900000000LL + i),
            QByteArray("044583001"),
            QStringLiteral("Тверское отделение № %1 Сбербанка России").arg(i % 90).toUtf8(),
            QByteArray("30101810500000000001")};
        // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy, since the
        // array dies at the end of each pass.
        for (int k = 0; k < 7; ++k)
            sqlite3_bind_text(s, k + 1, v[k].constData(), int(v[k].size()), SQLITE_TRANSIENT);
        if (sqlite3_step(s) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        // A stepped statement must be reset before new values can be bound to it.
        sqlite3_reset(s);
    }
    // sqlite3_close refuses to close a connection that still has an unfinalized statement.
    sqlite3_finalize(s);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

} // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, which picks its platform plugin when constructed. A value
    // already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Comes before the filling, whose INSERT needs the Pol table to exist.
    store::createDataFiles(dir.path());
    constexpr int kRecipients = 10000;
    fillRecipients(dir.path(), kRecipients);

    using store::TableId;
    store::Table plat(TableId::Plat), firma(TableId::Firma), pol(TableId::Pol), nazn(TableId::Nazn);
    for (store::Table* t : {&plat, &firma, &pol, &nazn}) {
        t->setDirectory(dir.path());
        t->open();
    }
    store::Query qpp;
    qpp.setDirectory(dir.path());
    plat.insert();
    plat.setInteger("N_pp", 42);
    plat.setDate("Data", QDate(2001, 3, 5));
    plat.setText("S", "1234.50");
    plat.setText("S_p", "Одна тысяча двести тридцать четыре рубля 50 копеек");
    plat.setText("Name_pl", "Общество с ограниченной ответственностью \"Ромашка\"");
    plat.setText("Name_pol", "ЗАО \"Василек\"");
    plat.setText("Naz", "Оплата по счету № 15 от 01.03.2001 за канцелярские товары");
    plat.post();

    session::Globals globals;
    ui::AppContext context;
    context.globals = &globals;
    context.tables.TablPlat = &plat;
    context.tables.Firma = &firma;
    context.tables.Pol = &pol;
    context.tables.Nazn = &nazn;
    context.tables.Qpp = &qpp;

    QWidget window;
    window.resize(800, 600);
    window.show();
    print::PrintDispatch dispatch(context, &window);

    // Preview: "Просмотр" until the preview window has painted its page.
    PaintWatch watch;
    app.installEventFilter(&watch);
    std::vector<double> preview;
    for (int run = 0; run < 12; ++run) {
        watch.painted = false;
        QElapsedTimer t;
        t.start();
        dispatch.prevExecute(print::ReportKind::PaymentOrder);
        // Gives up after 10 s, so a preview that never paints is recorded as about 10000 ms
        // instead of hanging the run.
        while (!watch.painted && t.elapsed() < 10000)
            app.processEvents();
        // Taken before the window is closed, so the clean-up is not timed.
        preview.push_back(t.nsecsElapsed() / 1e6);
        for (auto* d : window.findChildren<QPrintPreviewDialog*>())
            d->close();
        // The program never enters exec(), and processEvents alone does not carry out deleteLater
        // requests made outside an event loop; this does, before the next run starts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    app.removeEventFilter(&watch);
    line("print: preview of one payment order, command to first page drawn (first run)", preview[0],
         "ms", "<=100 ms");
    line("print: preview of one payment order, command to first page drawn (median)",
         median({preview.begin() + 1, preview.end()}), "ms", "<=100 ms");

    // One payment order form to PDF, from the creation of the form.
    std::vector<double> pdf;
    // Opened once outside the loop: the figure covers building the form and writing it, not the
    // lookup of the order.
    qpp.open(TableId::Plat, plat.integer("N"));
    for (int run = 0; run < 25; ++run) {
        QElapsedTimer t;
        t.start();
        print::TPpp form(qpp);
        print::writePdf(form.Rep1(), dir.filePath("order.pdf"));
        pdf.push_back(t.nsecsElapsed() / 1e6);
    }
    qpp.close();
    line("print: one payment order form to PDF (median)", median(pdf), "ms", "<=30 ms");

    // The recipients list of 10^4 recipients to PDF, walking the table.
    std::vector<double> list;
    int pages = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        print::Tpp_pol form(pol);
        pages = print::writePdf(form.Rep1(), dir.filePath("recipients.pdf"));
        list.push_back(t.nsecsElapsed() / 1e9);
    }
    char figure[128];
    std::snprintf(figure, sizeof figure,
                  "print: recipients list of %d recipients to PDF (%d pages)", kRecipients, pages);
    // Printed directly because the helper's single decimal is too coarse for seconds against a 3 s
    // target.
    std::printf("BENCH|%s|%.2f s|-|-|<=3 s\n", figure, median(list));
    return 0;
}
