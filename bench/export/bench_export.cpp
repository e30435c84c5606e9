// The spreadsheet export of 10^5 payment orders: time to a finished .xlsx file and peak memory,
// measured in a child process that does nothing but open the table and export it; and openpyxl
// (through Debian's /usr/bin/python3) writing the same cells, for the ratio.
// Prints BENCH|<figure>|<measured>|<floor>|<ratio>|<target> lines.
//
//   bench_export            fills a temporary data directory, then measures
//   bench_export --rows N   the same with N payment orders
//   bench_export --data DIR  keeps the tables in DIR: filled when DIR has none, else reused
//   bench_export --export DATA OUT   the child: exports DATA/Plat.db into OUT

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <export/exportcommand.h>
#include <export/xlsxspreadsheet.h>
#include <rules/fun.h>
#include <store/schema.h>
#include <store/table.h>
#include <sys/resource.h>
#include <ui/appcontext.h>

namespace {

class QuietDialogs : public ui::Dialogs
{
public:
    QStringList shown;
    void error(const QString& t) override { shown << t; }
    void warning(const QString& t) override { shown << t; }
    void information(const QString& t) override { shown << t; }
    bool question(const QString& t) override { return shown << t, true; }
    bool okCancelWarning(const QString& t) override { return shown << t, true; }
};

class KeepLauncher : public ui::Launcher
{
public:
    QString path;
    bool open(const QString& p) override
    {
        path = p;
        return true;
    }
};

// Payment orders as a bookkeeper's year looks: 50 a day, a few hundred recipients, amounts in
// words, purposes of one or two lines, half of them with a payment term.
void fill(const QString& dir, int rows)
{
    store::Table t(store::TableId::Plat);
    t.setDirectory(dir);
    t.open();
    const QDate start(2020, 1, 1);
    for (int i = 0; i < rows; ++i) {
        const int rub = 100 + (i * 7919) % 900000;
        const int kop = i % 100;
        const double amount = rub + kop / 100.0;
        const QDate day = start.addDays(i / 50);
        t.insert();
        t.setInteger("N_pp", i + 1);
        t.setDate("Data", day);
        t.setText("Vid", "электронно");
        t.setText("S", QString::asprintf("%d.%02d", rub, kop));
        t.setText("S_p", QString::fromStdString(rules::SumInWords(amount)));
        t.setText("INN_pl", "7701234567");
        t.setText("Name_pl", QStringLiteral("ООО «Ромашка-%1»").arg(i % 3));
        t.setText("Sch_pl", "40702810900000000001");
        t.setText("NameBank_pl", "ПАО СБЕРБАНК г. Москва");
        t.setText("BIK_pl", "044525225");
        t.setText("SchBank_pl", "30101810400000000225");
        t.setText("BIK_pol", "044525593");
        t.setText("SchBank_pol", "30101810200000000593");
        t.setText("NameBank_pol", "АО «АЛЬФА-БАНК» г. Москва");
        t.setText("INN_pol", QString::asprintf("77%08d", i % 500));
        t.setText("Name_pol", QStringLiteral("ООО «Поставщик № %1»").arg(i % 500));
        t.setText("Sch_pol", QString::asprintf("40702810%012d", i % 500));
        t.setText("Vid_op", "01");
        t.setText("Kod", "");
        if (i % 2)
            t.setDate("Sp_pl", day.addDays(10));
        t.setText("Ocher", "5");
        t.setText("Naz", QStringLiteral("Оплата по счету № %1 от %2 за поставку товара.\r\n"
                                        "В том числе НДС 20 %% — %3 руб.\r\n")
                             .arg(i + 1)
                             .arg(day.toString("dd.MM.yyyy"))
                             .arg(rub / 6));
        t.post();
    }
}

// The child: open the table, export it three times, report the best time and the peak memory.
int exportChild(const QString& dataDir, const QString& outDir)
{
    store::Table plat(store::TableId::Plat);
    plat.setDirectory(dataDir);
    plat.open();
    plat.last();

    session::Globals globals;
    QuietDialogs dialogs;
    KeepLauncher launcher;
    ui::AppContext ctx;
    ctx.globals = &globals;
    ctx.dialogs = &dialogs;
    ctx.launcher = &launcher;
    ctx.tables.TablPlat = &plat;
    exporting::ExportCommand cmd(ctx, nullptr, [&]() -> std::unique_ptr<exporting::Spreadsheet> {
        return std::make_unique<exporting::XlsxSpreadsheet>(outDir, launcher);
    });

    double best = 1e9;
    qint64 bytes = 0;
    for (int run = 0; run < 3; ++run) {
        launcher.path.clear();
        QElapsedTimer timer;
        timer.start();
        cmd.konExExecute(1, false, false);
        const double s = double(timer.nsecsElapsed()) / 1e9;
        if (!dialogs.shown.isEmpty() || launcher.path.isEmpty()) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(dialogs.shown.join("; ")));
            return 1;
        }
        best = std::min(best, s);
        bytes = QFileInfo(launcher.path).size();
        QFile::remove(launcher.path);
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);

    // The share of the table: the same walk and field reads, with no sheet.
    const QStringList fields = {"N_pp",       "Data",    "Vid",         "S_p",          "INN_pl",
                                "Name_pl",    "S",       "Sch_pl",      "NameBank_pl",  "BIK_pl",
                                "SchBank_pl", "BIK_pol", "SchBank_pol", "NameBank_pol", "INN_pol",
                                "Name_pol",   "Sch_pol", "Vid_op",      "Naz_pl",       "Kod",
                                "Sp_pl",      "Ocher",   "Naz",         "Rez"};
    QElapsedTimer timer;
    timer.start();
    qsizetype sink = 0;
    plat.first();
    for (int i = 0, n = plat.recordCount(); i < n; ++i) {
        for (const QString& f : fields)
            sink += plat.text(f).size();
        plat.next();
    }
    const double reading = double(timer.nsecsElapsed()) / 1e9;
    std::printf("EXPORT %.3f %ld %lld %.3f %lld\n", best, ru.ru_maxrss,
                static_cast<long long>(bytes), reading, static_cast<long long>(sink & 1));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == "--export")
        return exportChild(args[2], args[3]);

    int rows = 100'000;
    QString keep;
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--rows")
            rows = args[i + 1].toInt();
        else if (args[i] == "--data")
            keep = args[i + 1];
    }

    // The tables in memory-backed storage when there is one: only the filling gains from it.
    const QString shm = QStringLiteral("/dev/shm");
    QTemporaryDir data(QFileInfo(shm).isDir() && QFileInfo(shm).isWritable()
                           ? shm + "/kvital-bench-XXXXXX"
                           : QDir::tempPath() + "/kvital-bench-XXXXXX");
    QTemporaryDir out;
    if (!data.isValid() || !out.isValid()) {
        std::fprintf(stderr, "no temporary directory\n");
        return 1;
    }
    const QString dataDir = keep.isEmpty() ? data.path() : keep;
    if (!QFileInfo::exists(QDir(dataDir).filePath("Plat.db"))) {
        QDir().mkpath(dataDir);
        store::createDataFiles(dataDir);
        QElapsedTimer timer;
        timer.start();
        fill(dataDir, rows);
        std::fprintf(stderr, "filled %d payment orders in %.1f s\n", rows,
                     double(timer.elapsed()) / 1000.0);
    }
    {
        store::Table plat(store::TableId::Plat);
        plat.setDirectory(dataDir);
        plat.open();
        rows = plat.recordCount();
    }

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--export", dataDir, out.path()});
    child.waitForFinished(-1);
    const QStringList r = QString::fromUtf8(child.readAllStandardOutput()).simplified().split(' ');
    if (child.exitCode() != 0 || r.size() != 6 || r[0] != "EXPORT") {
        std::fprintf(stderr, "the export child failed\n");
        return 1;
    }
    const double seconds = r[1].toDouble();
    const double peakMb = r[2].toDouble() / 1024.0;
    const double fileMb = r[3].toDouble() / 1e6;
    const double reading = r[4].toDouble();

    const QString label = rows == 100'000 ? QStringLiteral("10^5") : QString::number(rows);
    std::printf("BENCH|export %s payment orders to .xlsx|%.2f s|-|-|<=3 s\n", qPrintable(label),
                seconds);
    std::printf("BENCH|export %s payment orders, peak memory|%.0f MB|-|-|<=200 MB\n",
                qPrintable(label), peakMb);
    std::printf("BENCH|  of which: walking the table and reading its fields|%.2f s|-|-|-\n",
                reading);
    std::fprintf(stderr, "file %.1f MB\n", fileMb);

    // openpyxl writing the same cells (reading the rows is not timed).
    const QString python = QStringLiteral("/usr/bin/python3");
    const QString script = QStringLiteral(KVITAL_OPENPYXL_WRITE);
    QProcess py;
    py.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (QFileInfo(python).isExecutable()) {
        py.start(python, {script, QDir(dataDir).filePath("Plat.db"),
                          QDir(out.path()).filePath("openpyxl.xlsx")});
        py.waitForFinished(-1);
    }
    bool ok = false;
    const double pySeconds = QString::fromUtf8(py.readAllStandardOutput()).trimmed().toDouble(&ok);
    if (ok && py.exitCode() == 0)
        std::printf("BENCH|export vs openpyxl, same cells|%.2f s|openpyxl %.2f s|%.1fx|>=5x\n",
                    seconds, pySeconds, pySeconds / seconds);
    else
        std::printf("BENCH|export vs openpyxl, same cells|%.2f s|openpyxl unavailable|-|>=5x\n",
                    seconds);
    return 0;
}
