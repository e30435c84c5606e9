// bench_docs [ROWS]: the payment-order page over ROWS payment orders (default 10^6), shown
// offscreen and driven as the main window drives it. Prints BENCH|<figure>|<measured>|-|-|<target>
// lines; exits non-zero when a target is not met.
//
//   "Новый"      the command (index, last row, insert, defaults, focus) and the events it leaves,
//                until the user can type;
//   "Сохранить"  of a new document, including the durable write;
//   leaving the amount: the focus moving on from a typed amount (hand the text to the field,
//                parse, words, memo).
//
// The documents saved are deleted again, so that the cached data stay as they were.

#include "timing.h"

#include "pagebench.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <docs/docpage.h>
#include <store/table.h>
#include <string>
#include <ui/appcontext.h>
#include <ui/dbcontrols.h>
#include <ui/errorsink.h>
#include <ui/guard.h>
#include <session/tableset.h>
#include <vector>

namespace {

using benchtime::Clock;
using benchtime::median;
using benchtime::msSince;

int gFailures = 0;

void report(const QString& figure, double measured, double limit, const char* target)
{
    if (measured > limit) {
        ++gFailures;
        std::fprintf(stderr, "not met: %s\n", figure.toUtf8().constData());
    }
    std::printf("BENCH|%s|%.3f ms|-|-|%s\n", figure.toUtf8().constData(), measured, target);
    std::fflush(stdout);
}

/// Message boxes that nobody answers: every question gets Yes, every failure is counted.
class QuietDialogs : public ui::Dialogs
{
public:
    int failures = 0;
    void error(const QString& t) override { fail(t); }
    void warning(const QString& t) override { fail(t); }
    void information(const QString& t) override { fail(t); }
    bool question(const QString&) override { return true; }
    bool okCancelWarning(const QString&) override { return true; }

private:
    void fail(const QString& t)
    {
        ++failures;
        std::fprintf(stderr, "box: %s\n", t.toUtf8().constData());
    }
};

class TodayClock : public ui::Clock
{
public:
    QDate today() const override { return QDate::currentDate(); }
};

class NoPicker : public ui::Picker
{
public:
    bool pick(ui::PickGroup, QWidget*) override { return false; }
};

void typeInto(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const benchsupport::PageBench bench(argc, argv);
    const int rows = bench.rows;
    const QString label = rows == 1000000 ? QStringLiteral("10^6") : QString::number(rows);

    // The six tables and the context, as the main window makes them.
    session::TableSet tableSet;
    ui::AppContext ctx;
    session::Globals globals;
    QuietDialogs dialogs;
    TodayClock clock;
    NoPicker picker;
    ctx.globals = &globals;
    ctx.dialogs = &dialogs;
    ctx.clock = &clock;
    ctx.picker = &picker;
    tableSet.setDirectory(bench.dir);
    tableSet.openAll();
    ctx.tables = tableSet.tables();
    const auto& T = ctx.tables;
    ui::setErrorDialogs(&dialogs);

    docs::DocPage page(1, ctx);
    page.resize(652, 442);
    page.show();
    page.activateWindow();
    QApplication::processEvents();

    auto command = [&](void (docs::DocPage::*c)()) {
        ui::guard(dialogs, [&] {
            ui::flushFocusedControl();
            (page.*c)();
        });
    };
    auto* amount = qobject_cast<QLineEdit*>(page.control(QStringLiteral("S")));
    QWidget* after = page.control(QStringLiteral("Vid_op"));
    std::vector<qint64> saved;

    const int n = 101;
    std::vector<double> newTimes, saveTimes, leaveTimes;
    for (int i = 0; i < n; ++i) {
        // "Новый" from a browsed document, the page in number order as its page action leaves it.
        T.TablPlat->setIndex(QStringLiteral("pl_n_pp"));
        QApplication::processEvents();
        auto t0 = Clock::now();
        command(&docs::DocPage::newwExecute);
        QApplication::processEvents();
        newTimes.push_back(msSince(t0));

        // Leaving a typed amount.
        amount->setFocus();
        amount->selectAll();
        typeInto(amount,
                 QStringLiteral("%1.%2").arg(1000 + i * 37).arg(i % 100, 2, 10, QChar('0')));
        t0 = Clock::now();
        after->setFocus();
        leaveTimes.push_back(msSince(t0));

        t0 = Clock::now();
        command(&docs::DocPage::savExecute);
        saveTimes.push_back(msSince(t0));
        saved.push_back(T.TablPlat->bookmark().id);
    }
    const bool wordsWritten = !T.TablPlat->text(QStringLiteral("S_p")).isEmpty();

    // Leave the cached data as they were.
    for (qint64 id : saved) {
        ui::guard(dialogs, [&] {
            T.TablPlat->gotoBookmark(store::Bookmark{id});
            T.TablPlat->remove();
        });
    }

    if (dialogs.failures > 0 || !wordsWritten) {
        std::fprintf(stderr, "the page did not work as expected\n");
        return 1;
    }
    report(QStringLiteral("docs \"Новый\" before the user types (%1 orders)").arg(label),
           median(newTimes), 5, "≤ 5 ms median");
    report(QStringLiteral("docs \"Сохранить\" of a new document (%1 orders)").arg(label),
           median(saveTimes), 5, "≤ 5 ms median");
    report(QStringLiteral("docs leaving the amount (%1 orders)").arg(label), median(leaveTimes), 1,
           "≤ 1 ms median");
    return gFailures > 0 ? 2 : 0;
}
