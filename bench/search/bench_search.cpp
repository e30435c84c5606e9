// bench_search [ROWS]: the search page over ROWS payment orders (default 10^6), driven with real
// key and mouse events. Each figure includes the page's own handling, the nearest-key search and
// the grid painting the row found (the events are processed to the end before the clock stops).
// Prints BENCH|<figure>|<measured>|-|-|<target> lines.

#include "pagebench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <random>
#include <search/searchpage.h>
#include <store/query.h>
#include <store/table.h>
#include <testsupport.h>
#include <ui/dbcontrols.h>
#include <session/tableset.h>
#include <vector>

namespace {

struct Context
{
    // ctx keeps pointers to the members declared before it. They are destroyed after it, and a
    // Context must not be copied, since the copy's ctx would still point into the original.
    testsupport::ScriptedDialogs dialogs;
    testsupport::FixedClock clock;
    testsupport::RecordingLauncher launcher;
    testsupport::ScriptedPicker picker;
    session::Globals globals;
    session::TableSet tableSet;
    ui::AppContext ctx;

    explicit Context(const QString& dir)
    {
        // The directory has to be set before openAll, and the tables are handed to ctx only after
        // they have been opened.
        globals.dataDir = dir;
        tableSet.setDirectory(dir);
        tableSet.openAll();
        ctx.tables = tableSet.tables();
        ctx.globals = &globals;
        ctx.dialogs = &dialogs;
        ctx.clock = &clock;
        ctx.launcher = &launcher;
        ctx.picker = &picker;
        globals.docKind = 1;
        globals.pageMode = 5;
    }
};

// Takes a copy because sorting reorders it, and callers go on using theirs. An even count averages
// the middle two: {1, 2, 4, 9} gives 3. An empty set gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

double maxOf(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

void typeChar(QWidget* w, QChar ch)
{
    // This keyClick overload takes a plain char, which holds one ASCII character. Others, such as
    // Cyrillic letters, are sent as the event's text with no key code.
    if (ch.unicode() < 0x80)
        QTest::keyClick(w, char(ch.unicode()));
    else
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

/// Milliseconds from the event sent to the screen updated.
template <class F> double timed(F&& f)
{
    QElapsedTimer t;
    t.start();
    // A widget's update() only posts a paint request, so the painting f causes may happen in
    // processEvents rather than in f itself.
    f();
    QApplication::processEvents();
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const benchsupport::PageBench bench(argc, argv);
    const int rows = bench.rows;
    const QString dir = bench.dir;
    Context c(dir);
    store::Table* plat = c.ctx.tables.TablPlat;

    // Patterns: the values of documents picked at random, typed as far as they go (at most 12
    // characters), so that every keystroke is a search a user would make.
    store::Query q;
    // The samples are read through a query of their own, without going through plat, the table the
    // page searches.
    q.setDirectory(dir);
    // The fixed seed picks the same ids on each run over a table with the same number of records.
    std::mt19937 rng(20261220);
    const int total = plat->recordCount();
    struct Sample
    {
        // Values are held as the text to be typed, the date included, so they can be sent key by
        // key and compared with what is found.
        QString nPp, data, namePol, s, schPol;
    };
    std::vector<Sample> samples;
    for (int i = 0; i < 40; ++i) {
        // Picks an id from 1 to total. The table must not be empty, since the remainder by zero is
        // undefined.
        q.open(store::TableId::Plat, qint64(1 + rng() % unsigned(total)));
        // An id without a record is skipped, so there may be fewer than 40 samples.
        if (q.isEmpty())
            continue;
        samples.push_back({q.text("N_pp"), q.date("Data").toString("dd.MM.yyyy"),
                           q.text("Name_pol").left(12), q.text("S"), q.text("Sch_pol").left(12)});
    }
    q.close();

    search::SearchPage page(c.ctx);
    page.resize(677, 418);
    page.show();
    // A window that is not exposed is not painted, and the figures would then leave out the grid's
    // painting.
    if (!QTest::qWaitForWindowExposed(&page)) {
        std::fprintf(stderr, "the page was not shown\n");
        return 1;
    }
    page.activateWindow();
    page.enterPage();
    // Handles what showing and entering the page has queued, so that the first timed key does not
    // pay for it.
    QApplication::processEvents();

    // These lookups go by object name and give null when nothing matches, so the names here must
    // follow those set in the page.
    auto* edit2 = page.findChild<QLineEdit*>("Edit2");
    auto* date = page.findChild<ui::DateEdit*>("DateEdit1");
    auto button = [&](const char* name) { return page.findChild<QRadioButton*>(name); };
    // Emptying the field is itself an edit the page may react to. Its events are handled here,
    // outside the timing, so they are not charged to the next keystroke.
    auto clearEdit2 = [&] {
        QTest::keyClick(edit2, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit2, Qt::Key_Delete);
        QApplication::processEvents();
    };

    struct TextCriterion
    {
        const char* button;
        const char* figure;
        // Says which member of Sample is typed for this criterion; it also selects the table field
        // checked afterwards.
        QString Sample::*value;
    };
    // The date button, b2, is absent because that search starts on Enter and is measured
    // separately below.
    const TextCriterion textCriteria[] = {
        {"b1", "number", &Sample::nPp},
        {"b3", "recipient name", &Sample::namePol},
        {"b4", "amount", &Sample::s},
        {"b5", "recipient account", &Sample::schPol},
    };
    const QString rowsText = rows == 1000000 ? QStringLiteral("10^6") : QString::number(rows);
    int wrong = 0;

    for (const TextCriterion& tc : textCriteria) {
        QTest::mouseClick(button(tc.button), Qt::LeftButton);
        QApplication::processEvents();
        std::vector<double> keys;
        for (const Sample& s : samples) {
            clearEdit2();
            const QString pattern = s.*tc.value;
            // Each character is a figure of its own, so a 12-character name adds 12 entries and
            // long values weigh more in the median than short ones.
            for (QChar ch : pattern)
                keys.push_back(timed([&] { typeChar(edit2, ch); }));
            // The whole value typed: the document found carries it.
            const QString found =
                plat->text(QString::fromLatin1(tc.value == &Sample::nPp       ? "N_pp"
                                               : tc.value == &Sample::namePol ? "Name_pol"
                                               : tc.value == &Sample::s       ? "S"
                                                                              : "Sch_pol"));
            // Compares only the beginning, because names and accounts were cut to 12 characters,
            // and ignores case. Another document with the same beginning counts as found too.
            if (!found.startsWith(pattern, Qt::CaseInsensitive))
                ++wrong;
        }
        std::printf("BENCH|search keystroke, %s, %s orders (median of %zu)|%.3f ms|-|-|<=2 ms\n",
                    tc.figure, qPrintable(rowsText), keys.size(), median(keys));
    }

    // The date criterion searches on Enter.
    {
        QTest::mouseClick(button("b2"), Qt::LeftButton);
        QApplication::processEvents();
        QLineEdit* line = date->lineEdit();
        std::vector<double> enters;
        for (const Sample& s : samples) {
            QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(line, Qt::Key_Delete);
            for (QChar ch : s.data)
                typeChar(line, ch);
            // The typing is finished off the clock, so the figure holds the Enter key alone.
            QApplication::processEvents();
            enters.push_back(timed([&] { QTest::keyClick(line, Qt::Key_Return); }));
            // Any document with the typed date will do; several orders may share one.
            if (plat->date("Data").toString("dd.MM.yyyy") != s.data)
                ++wrong;
        }
        std::printf("BENCH|search by date on Enter, %s orders (median of %zu)|%.3f ms|-|-|<=2 ms\n",
                    qPrintable(rowsText), enters.size(), median(enters));
    }

    // Switching criterion: every button after every other one, with a document found current.
    {
        const char* names[] = {"b1", "b2", "b3", "b4", "b5"};
        std::vector<double> switches;
        // Starts from a known button, matching the initial value of previous.
        QTest::mouseClick(button("b1"), Qt::LeftButton);
        QApplication::processEvents();
        const char* previous = "b1";
        // Four rounds over the 20 ordered pairs of different buttons give 80 timings.
        for (int round = 0; round < 4; ++round) {
            for (const char* from : names) {
                for (const char* to : names) {
                    // Compares pointers, not text. That works because both loops walk the same
                    // array, so equal entries are the same pointer.
                    if (from == to)
                        continue;
                    // Goes back to the starting button off the clock. The initial previous is a
                    // separate literal that may have another address than names[0]; the worst
                    // outcome is one extra untimed click.
                    if (previous != from) {
                        QTest::mouseClick(button(from), Qt::LeftButton);
                        QApplication::processEvents();
                    }
                    switches.push_back(
                        timed([&] { QTest::mouseClick(button(to), Qt::LeftButton); }));
                    previous = to;
                }
            }
        }
        std::printf("BENCH|switching criterion, %s orders (median of %zu)|%.1f ms|-|-|<=50 ms\n",
                    qPrintable(rowsText), switches.size(), median(switches));
        std::printf("BENCH|switching criterion, %s orders (worst of %zu)|%.1f ms|-|-|<=50 ms\n",
                    qPrintable(rowsText), switches.size(), maxOf(switches));
    }

    // Goes to stderr, leaving stdout to the BENCH lines. Boxes shown do not change the exit code.
    if (!c.dialogs.shown.isEmpty())
        std::fprintf(stderr, "boxes shown: %s\n", qPrintable(c.dialogs.texts().join(" | ")));
    // Checked last, so the figures are already printed even when the run ends with a failure code.
    if (wrong) {
        std::fprintf(stderr, "%d searches did not find the document typed\n", wrong);
        return 1;
    }
    return 0;
}
