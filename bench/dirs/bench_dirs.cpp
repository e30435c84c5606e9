// The recipient pick dialog over a large directory: how long it takes to open, and how long
// one keystroke in its search box takes to move the current row.
// Prints BENCH|<figure>|<measured>|<floor>|<ratio>|<target> lines.

#include "timing.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirs/pickdialogs.h>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <store/collation.h>
#include <store/schema.h>
#include <store/table.h>
#include <testsupport.h>
#include <ui/dbcontrols.h>
#include <vector>

namespace {

using benchtime::Clock;
using benchtime::median;

double ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

const char* const kForms[] = {"ООО", "АО", "ПАО", "ЗАО", "ИП", "ГУП"};
const char* const kWords[] = {
    "Техноком", "Север",    "Волга",  "Стройинвест", "Альфа",  "Меридиан", "Прогресс", "Уралснаб",
    "Транслог", "Агропром", "Медиа",  "Сервис",      "Гарант", "Вектор",   "Феникс",   "Орион",
    "Спектр",   "Сибирь",   "Ёлочка", "Atlant",      "Nord",   "Profit"};

// A recipient name: a word, a form and a number, so that names spread over the alphabet.
QString recipientName(std::mt19937& rng)
{
    const auto pick = [&](auto& list) {
        return QString::fromUtf8(list[rng() % (sizeof list / sizeof list[0])]);
    };
    return pick(kWords) + QStringLiteral("-") + QString::number(rng() % 100000) +
           QStringLiteral(" ") + pick(kForms);
}

void check(sqlite3* db, int rc)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Fills the empty Pol.db of `dir` with `rows` recipients in one transaction.
QStringList fillRecipients(const QString& dir, int rows)
{
    const store::TableDef& def = store::tableDef(store::TableId::Pol);
    const QByteArray path = QFile::encodeName(QDir(dir).filePath(QLatin1String(def.file)));
    sqlite3* db = nullptr;
    check(db, sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE, nullptr));
    store::detail::registerCollation(db);
    check(db, sqlite3_exec(db, "PRAGMA synchronous=OFF; BEGIN", nullptr, nullptr, nullptr));
    QByteArray cols, marks;
    for (const auto& f : def.fields) {
        if (f.type == store::FieldType::AutoInc)
            continue;
        cols += QByteArray(cols.isEmpty() ? "\"" : ", \"") + f.name + "\"";
        marks += marks.isEmpty() ? "?" : ", ?";
    }
    const QByteArray sql =
        "INSERT INTO \"" + QByteArray(def.name) + "\" (" + cols + ") VALUES (" + marks + ")";
    sqlite3_stmt* ins = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.constData(), -1, &ins, nullptr));
    std::mt19937 rng(20260105);
    QStringList names;
    for (int i = 0; i < rows; ++i) {
        const QString name = recipientName(rng);
        names << name;
        const QByteArray values[] = {name.toUtf8(),
                                     "Примечание к получателю",
                                     QByteArray::number(40702810000000000LL + i),
                                     QByteArray::number(7700000000LL + i),
                                     "044525225",
                                     "ПАО «Банк», г. Москва",
                                     "30101810400000000225"};
        for (int c = 0; c < 7; ++c)
            sqlite3_bind_text(ins, c + 1, values[c].constData(), int(values[c].size()),
                              SQLITE_TRANSIENT);
        check(db, sqlite3_step(ins));
        sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    sqlite3_close(db);
    return names;
}

void report(const char* figure, double measured, const char* target)
{
    std::printf("BENCH|%s|%.3f ms|-|-|%s\n", figure, measured, target);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;

    testsupport::TestData td;
    const QStringList names = fillRecipients(td.dir.path(), rows);
    td.openAll();
    store::Table* pol = td.context.tables.Pol;
    if (pol->recordCount() != rows) {
        std::fprintf(stderr, "Pol holds %d rows, not %d\n", pol->recordCount(), rows);
        return 1;
    }
    pol->findNearest(names[rows / 2]); // somewhere in the middle, as left by an earlier pick

    // Opening: created, shown and painted once.
    std::vector<double> opens;
    for (int i = 0; i < 21; ++i) {
        const auto start = Clock::now();
        {
            dirs::Tv_pol dialog(td.context);
            dialog.show();
            if (!QTest::qWaitForWindowExposed(&dialog))
                return 1;
            QApplication::processEvents();
            opens.push_back(ms(Clock::now() - start));
        }
        QApplication::processEvents();
    }

    // Keystrokes: prefixes of recipients' names typed and cleared again, as a user searches.
    dirs::Tv_pol dialog(td.context);
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 1;
    QLineEdit* edit1 = dialog.searchEdit();
    std::mt19937 rng(7);
    std::vector<double> moves, movedOnly, painted;
    for (int word = 0; word < 300; ++word) {
        const QString target = names[int(rng() % unsigned(rows))];
        const int length = 2 + int(rng() % 6);
        QString keys = target.left(length);
        for (int i = 0; i < length; ++i)
            keys += QLatin1Char('\b');
        for (const QChar ch : keys) {
            const qint64 before = pol->bookmark().id;
            const auto start = Clock::now();
            if (ch == QLatin1Char('\b'))
                QTest::keyClick(edit1, Qt::Key_Backspace);
            else
                QTest::sendKeyEvent(QTest::Click, edit1, Qt::Key_unknown, QString(ch),
                                    Qt::NoModifier);
            const auto done = Clock::now();
            QApplication::processEvents(); // the list repaints
            const auto shown = Clock::now();
            moves.push_back(ms(done - start));
            painted.push_back(ms(shown - start));
            if (pol->bookmark().id != before)
                movedOnly.push_back(ms(done - start));
        }
    }
    if (movedOnly.empty()) {
        std::fprintf(stderr, "no keystroke moved the current row\n");
        return 1;
    }

    const QByteArray n = QByteArray::number(rows);
    report(
        ("dirs: v_pol opens (created, shown, painted), " + n + " recipients, median").constData(),
        median(opens), "<= 50 ms");
    report(("dirs: v_pol opens the first time, " + n + " recipients").constData(), opens.front(),
           "-");
    report(
        ("dirs: v_pol keystroke moves the current row, " + n + " recipients, median").constData(),
        median(moves), "<= 1 ms");
    report(("dirs: v_pol keystroke that changes the current row, " + n + " recipients, median")
               .constData(),
           median(movedOnly), "<= 1 ms");
    report(("dirs: v_pol keystroke until the list is repainted, " + n + " recipients, median")
               .constData(),
           median(painted), "-");
    std::fprintf(stderr, "%zu keystrokes, %zu moved the current row\n", moves.size(),
                 movedOnly.size());
    return 0;
}
