/*
 * Generates payment orders for the benchmarks and keeps them in a cache folder for later runs.
 * dataDir() and olderDataDir() create the empty files, and fillPaymentOrders() then loads the rows
 * with plain SQLite. Banks, parties and orders come from generators with fixed seeds, and
 * recipientName() repeats the seeds of the load, so a search can ask for names that the table
 * draws on. The cache is keyed by layout and row count alone: after a change to the generated
 * data, the old folders must be deleted by hand.
 */
#include "gen.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <rules/account_key.h>
#include <rules/fun.h>
#include <rules/requisites.h>
#include <sqlite3.h>
#include <store/collation.h>
#include <store/ddl.h>
#include <store/errors.h>
#include <store/schema.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace benchgen {

namespace {

// A SplitMix64 generator: the state advances by a constant and each output is a mix of it. One
// seed always gives one sequence, so adding or removing a draw changes everything drawn after it.
struct Rng
{
    std::uint64_t s;
    std::uint64_t next()
    {
        std::uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Returns 0 to n - 1; n must be positive, as 0 would divide by zero.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // Uses the top 53 bits, as many as a double holds exactly, so the result is at least 0 and
    // stays below 1. Indexes computed from it rely on never reaching 1.
    double real() { return double(next() >> 11) / double(1ull << 53); }
    std::string digits(int n)
    {
        std::string d;
        for (int i = 0; i < n; ++i)
            d += char('0' + below(10));
        return d;
    }
};

// Repeating an entry is how it gets its weight: the first form is drawn three times in eight.
const char* const kForms[] = {"ООО", "ООО", "ООО", "АО", "ПАО", "ЗАО", "ГУП", "МУП"};
const char* const kWords[] = {
    "Техноком", "Север",    "Волга",     "Стройинвест", "Альфа",      "Меридиан",
    "Прогресс", "Уралснаб", "Транслог",  "Агропром",    "Энергосбыт", "Медиа",
    "Сервис",   "Профит",   "Гарант",    "Вектор",      "Феникс",     "Орион",
    "Спектр",   "Сибирь",   "Балтика",   "Кристалл",    "Монолит",    "Развитие",
    "Импульс",  "Лидер",    "Стандарт",  "Капитал",     "Ресурс",     "Партнёр",
    "Ёлочка",   "Экспресс", "Мегаполис", "Континент",   "Эталон",     "Атлант"};
const char* const kSurnames[] = {
    "Иванов",   "Петров",  "Смирнов", "Кузнецов", "Попов",    "Васильев", "Соколов",
    "Михайлов", "Новиков", "Фёдоров", "Морозов",  "Волков",   "Алексеев", "Лебедев",
    "Семёнов",  "Егоров",  "Павлов",  "Козлов",   "Степанов", "Николаев", "Орлов",
    "Андреев",  "Макаров", "Никитин", "Захаров",  "Зайцев",   "Соловьёв", "Борисов"};
const char* const kInitials = "АБВГДЕИКЛМНОПРСТЮЯ";
const char* const kGoods[] = {"канцелярские товары",
                              "оргтехнику",
                              "строительные материалы",
                              "транспортные услуги",
                              "аренду нежилого помещения",
                              "услуги связи",
                              "электроэнергию",
                              "программное обеспечение",
                              "рекламные услуги",
                              "ремонт оборудования",
                              "горюче-смазочные материалы",
                              "охрану объекта",
                              "бухгалтерское обслуживание",
                              "поставку продуктов питания"};
const char* const kCities[] = {"Москва",      "Самара",          "Екатеринбург", "Казань",
                               "Новосибирск", "Нижний Новгород", "Пермь",        "Ростов-на-Дону"};

struct Bank
{
    QString name, bik, corr;
};

// The number in bank is an index into the list given to makeParty(), so a party must be used with
// that same list.
struct Party
{
    QString name, inn, account;
    int bank;
};

QString cyrInitial(Rng& r)
{
    // Converted to UTF-16 first so that the index counts letters; in UTF-8 each of them takes two
    // bytes.
    const QString all = QString::fromUtf8(kInitials);
    return all.mid(r.below(int(all.size())), 1);
}

std::vector<Bank> makeBanks(Rng& r)
{
    std::vector<Bank> banks;
    for (int i = 0; i < 40; ++i) {
        // BIK 04 + region + branch; positions 7 to 9 never "000".
        std::string bik = "04" + r.digits(4) + std::to_string(100 + r.below(900));
        // Eight fixed digits, nine random ones and the last three of the BIK make 20. With BIK
        // 044525101 the account ends in 101 and centre is 044525000.
        std::string corr = "30101810" + r.digits(9) + bik.substr(6, 3);
        std::string centre = bik.substr(0, 6) + "000";
        Bank b;
        b.name = QStringLiteral("ПАО «Банк %1», г. %2")
                     .arg(QString::fromUtf8(kWords[r.below(std::size(kWords))]),
                          QString::fromUtf8(kCities[r.below(std::size(kCities))]));
        b.bik = QString::fromStdString(bik);
        // The correspondent account is passed with centre, not with the bank's own BIK as
        // makeParty() does for a party's account.
        b.corr = QString::fromStdString(rules::CheckAccountKey(centre, corr));
        banks.push_back(b);
    }
    return banks;
}

Party makeParty(Rng& r, const std::vector<Bank>& banks)
{
    Party p;
    p.bank = r.below(int(banks.size()));
    std::string account;
    // One party in five is a person, with a 12-digit INN; the rest are firms with a 10-digit one.
    // The account prefix differs as well, and either account has 20 digits.
    if (r.below(5) == 0) {
        p.name = QStringLiteral("ИП %1 %2.%3.")
                     .arg(QString::fromUtf8(kSurnames[r.below(std::size(kSurnames))]),
                          cyrInitial(r), cyrInitial(r));
        p.inn = QString::fromStdString(rules::InnWithControl(r.digits(12)));
        account = "40802810" + r.digits(12);
    } else {
        QString word = QString::fromUtf8(kWords[r.below(std::size(kWords))]);
        // A third of the firms get a second word after a hyphen, which makes more distinct names
        // out of the same list.
        if (r.below(3) == 0)
            word += u'-' + QString::fromUtf8(kWords[r.below(std::size(kWords))]);
        p.name = QStringLiteral("%1 \"%2\"")
                     .arg(QString::fromUtf8(kForms[r.below(std::size(kForms))]), word);
        p.inn = QString::fromStdString(rules::InnWithControl(r.digits(10)));
        account = "40702810" + r.digits(12);
    }
    p.account = QString::fromStdString(
        rules::CheckAccountKey(banks[std::size_t(p.bank)].bik.toStdString(), account));
    return p;
}

// Turns an unexpected result code into an exception carrying SQLite's message. A step that stores
// a row ends with SQLITE_DONE, so that call passes it as want.
void check(sqlite3* db, int rc, int want = SQLITE_OK)
{
    if (rc != want)
        throw store::StoreError(QString::fromUtf8(sqlite3_errmsg(db)));
}

void bindText(sqlite3_stmt* s, int i, const QString& v)
{
    // Empty text is stored as NULL, so a blank field and a missing one look alike in the table.
    if (v.isEmpty()) {
        sqlite3_bind_null(s, i);
        return;
    }
    QByteArray b = v.toUtf8();
    // The bytes live in a local variable, so SQLite has to take its own copy before this returns.
    sqlite3_bind_text(s, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

} // namespace

QString recipientName(unsigned seed)
{
    Rng r{seed};
    // The seed 7 and the per-name seed match those in fillPaymentOrders(); with others the names
    // would no longer be the table's. The banks are built on the first call only.
    Rng bankRng{7};
    static const std::vector<Bank> banks = makeBanks(bankRng);
    return makeParty(r, banks).name;
}

void fillPaymentOrders(const QString& dir, int rows)
{
    fillPaymentOrders(dir, rows, store::tableDef(store::TableId::Plat));
}

void fillPaymentOrders(const QString& dir, int rows, const store::TableDef& def)
{
    const QString path = QDir(dir).filePath(QLatin1String(def.file));
    // Opened without the CREATE flag: the file, its table and its indexes must exist already, and
    // a missing index makes the DROP below throw.
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) !=
        SQLITE_OK)
        throw store::StoreError(QStringLiteral("Не удалось открыть %1").arg(path));
    store::detail::registerCollation(db);
    // A bulk load: no journal, no flushes, indexes built after the rows.
    check(db, sqlite3_exec(db,
                           "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                           "PRAGMA cache_size=-262144; PRAGMA temp_store=MEMORY",
                           nullptr, nullptr, nullptr));
    const auto indexes = store::detail::createIndexSql(def);
    for (const auto& ix : indexes)
        check(db, sqlite3_exec(db, ("DROP INDEX \"" + ix.name + "\"").constData(), nullptr, nullptr,
                               nullptr));

    QByteArray cols, marks;
    for (const auto& f : def.fields) {
        // The AutoInc field is left out so that SQLite numbers the rows itself.
        if (f.type == store::FieldType::AutoInc)
            continue;
        cols += QByteArray(cols.isEmpty() ? "" : ", ") + "\"" + f.name + "\"";
        marks += marks.isEmpty() ? "?" : ", ?";
    }
    const QByteArray sql = "INSERT INTO Plat (" + cols + ") VALUES (" + marks + ")";
    sqlite3_stmt* ins = nullptr;
    check(db, sqlite3_prepare_v2(db, sql.constData(), -1, &ins, nullptr));

    Rng r{20260101};
    const std::vector<Bank> banks = [] {
        Rng bankRng{7};
        return makeBanks(bankRng);
    }();
    std::vector<Party> payers, recipients;
    for (int i = 0; i < 3; ++i)
        payers.push_back(makeParty(r, banks));
    // Each recipient has a generator seeded with its own index, so number i equals
    // recipientName(i) whatever was drawn before it.
    for (int i = 0; i < 3000; ++i) {
        Rng one{unsigned(i)};
        recipients.push_back(makeParty(one, banks));
    }
    // Finds a field's parameter number by counting as the column list above does, passing over
    // AutoInc. A field the definition lacks gives 0, which SQLite refuses as a parameter number;
    // bindText() ignores that, so the value is left out.
    auto field = [&](const char* name) {
        for (std::size_t i = 0, p = 1; i < def.fields.size(); ++i) {
            if (def.fields[i].type == store::FieldType::AutoInc)
                continue;
            if (qstrcmp(def.fields[i].name, name) == 0)
                return int(p);
            ++p;
        }
        return 0;
    };
    const int fN = field("N_pp"), fData = field("Data"), fVid = field("Vid"), fSp = field("S_p"),
              fInnPl = field("INN_pl"), fNamePl = field("Name_pl"), fS = field("S"),
              fSchPl = field("Sch_pl"), fBankPl = field("NameBank_pl"), fBikPl = field("BIK_pl"),
              fCorrPl = field("SchBank_pl"), fBikPol = field("BIK_pol"),
              fCorrPol = field("SchBank_pol"), fBankPol = field("NameBank_pol"),
              fInnPol = field("INN_pol"), fNamePol = field("Name_pol"), fSchPol = field("Sch_pol"),
              fVidOp = field("Vid_op"), fOcher = field("Ocher"), fNaz = field("Naz"),
              fSpPl = field("Sp_pl");

    check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr));
    const QDate start(2016, 1, 1), end(2025, 12, 31);
    const qint64 days = start.daysTo(end) + 1;
    int number = 0, year = 0;
    for (int i = 0; i < rows; ++i) {
        // Spreads the orders evenly over the 3653 days, never going back. Of 100000 rows, row
        // 50000 falls on day 1826, which is 2020-12-31, and the last on 2025-12-31.
        const QDate day = start.addDays(qint64(double(i) * double(days) / double(rows)));
        // Order numbers start again at 1 each year. This works only because the dates come in
        // ascending order.
        if (day.year() != year) {
            year = day.year();
            number = 0;
        }
        ++number;
        const Party& payer = payers[std::size_t(r.below(3))];
        // Some recipients are paid far more often than others.
        const Party& to = recipients[std::size_t(3000.0 * std::pow(r.real(), 2.5))];
        const Bank& pb = banks[std::size_t(payer.bank)];
        const Bank& tb = banks[std::size_t(to.bank)];
        // Evenly spread on a logarithmic scale from 100 to 5000000, so small sums are as common as
        // large ones: a draw of 0.5 gives 22360.68. A third are then rounded to whole roubles.
        double amount =
            std::round(std::exp(std::log(100.0) + r.real() * std::log(50000.0)) * 100) / 100;
        if (r.below(3) == 0)
            amount = std::round(amount);
        // Whole sums are written without decimals, "22361", and others with two, "22360.68".
        const QString s = amount == std::floor(amount) ? QString::number(qint64(amount))
                                                       : QString::number(amount, 'f', 2);
        const QString vid = r.below(10) < 8 ? QStringLiteral("электронно")
                                            : (r.below(2) ? QStringLiteral("почтой")
                                                          : QStringLiteral("телеграфом"));
        // The first arg() fills %1 and the second fills the other three in one pass. The percent
        // sign in "20% -" is followed by a space, so it is not taken for a place marker. A 20% tax
        // contained in a sum is a sixth of it: 20 of 120.
        const QString naz =
            QStringLiteral("Оплата по счёту № %1 от %2 за %3. В том числе НДС 20% - %4 руб.")
                .arg(r.below(5000) + 1)
                .arg(day.addDays(-r.below(20)).toString(QStringLiteral("dd.MM.yyyy")),
                     QString::fromUtf8(kGoods[r.below(std::size(kGoods))]),
                     QString::number(amount / 6, 'f', 2));

        sqlite3_bind_int(ins, fN, number);
        bindText(ins, fData, day.toString(Qt::ISODate));
        bindText(ins, fVid, vid);
        bindText(ins, fSp, QString::fromStdString(rules::SumInWords(amount)));
        bindText(ins, fInnPl, payer.inn);
        bindText(ins, fNamePl, payer.name);
        bindText(ins, fS, s);
        bindText(ins, fSchPl, payer.account);
        bindText(ins, fBankPl, pb.name);
        bindText(ins, fBikPl, pb.bik);
        bindText(ins, fCorrPl, pb.corr);
        bindText(ins, fBikPol, tb.bik);
        bindText(ins, fCorrPol, tb.corr);
        bindText(ins, fBankPol, tb.name);
        bindText(ins, fInnPol, to.inn);
        bindText(ins, fNamePol, to.name);
        bindText(ins, fSchPol, to.account);
        bindText(ins, fVidOp, QStringLiteral("01"));
        bindText(ins, fOcher, QStringLiteral("5"));
        bindText(ins, fNaz, naz);
        // One order in ten has this date; in the others the parameter stays unbound and is stored
        // as NULL.
        if (r.below(10) == 0)
            bindText(ins, fSpPl, day.addDays(10).toString(Qt::ISODate));
        check(db, sqlite3_step(ins), SQLITE_DONE);
        sqlite3_reset(ins);
        // A reset keeps the bound values. Without this call a date in Sp_pl would be carried into
        // the following orders.
        sqlite3_clear_bindings(ins);
    }
    sqlite3_finalize(ins);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr));
    // Builds again the indexes dropped before the load, from the same list, so the file ends with
    // the set it started with.
    for (const auto& ix : indexes)
        check(db, sqlite3_exec(db, ix.sql.constData(), nullptr, nullptr, nullptr));
    sqlite3_close(db);
}

namespace {

// The folder `name` of the cache, made by `make` in a folder of its own first and renamed into
// place when whole: an interrupted run leaves nothing that passes for the data.
QString cached(const QString& cacheRoot, const QString& name,
               const std::function<void(const QString&)>& make)
{
    const QString dir = QDir(cacheRoot).filePath(name);
    // The marker is written last, so a folder without it is taken as unfinished and made again.
    if (QFileInfo::exists(QDir(dir).filePath(QStringLiteral("complete"))))
        return dir;
    const QString part = dir + QStringLiteral(".part");
    QDir(part).removeRecursively();
    // An unmarked folder has to go, since the rename below cannot replace a directory that has
    // content.
    QDir(dir).removeRecursively();
    QDir().mkpath(part);
    // If this throws, only the ".part" folder is left behind, and the next call removes it.
    make(part);
    QFile marker(QDir(part).filePath(QStringLiteral("complete")));
    marker.open(QIODevice::WriteOnly);
    marker.close();
    QDir().rename(part, dir);
    return dir;
}

} // namespace

QString dataDir(const QString& cacheRoot, int rows)
{
    return cached(cacheRoot, QStringLiteral("store-orders-%1").arg(rows),
                  [rows](const QString& part) {
                      // The files come first, as the load opens an existing one and drops its
                      // indexes.
                      store::createDataFiles(part);
                      fillPaymentOrders(part, rows);
                  });
}

QString olderDataDir(const QString& cacheRoot, int rows)
{
    return cached(
        cacheRoot, QStringLiteral("store-orders-v0-%1").arg(rows), [rows](const QString& part) {
            // Plat as the first layout declared it: the fields of later versions left out, no
            // version in the header.
            store::TableDef def = store::tableDef(store::TableId::Plat);
            // Works on a copy of the definition, which is also handed to the load, so the INSERT
            // names only columns that this table has.
            std::erase_if(def.fields, [](const store::FieldDef& f) { return f.since > 0; });
            QByteArray sql = store::detail::createTableSql(def) + ";";
            for (const auto& ix : store::detail::createIndexSql(def))
                sql += ix.sql + ";";
            sqlite3* db = nullptr;
            const QByteArray path = QFile::encodeName(QDir(part).filePath(QLatin1String(def.file)));
            if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                nullptr) != SQLITE_OK)
                throw store::StoreError(
                    QStringLiteral("Не удалось создать %1").arg(QString::fromUtf8(path)));
            store::detail::registerCollation(db);
            check(db, sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr));
            sqlite3_close(db);
            fillPaymentOrders(part, rows, def);
        });
}

QString cacheRoot()
{
    char exe[4096];
    // readlink() adds no terminator, so one byte is kept free for it. On failure it returns -1,
    // and the test on the next line keeps that from being used as an index.
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = 0;
    return QFileInfo(QString::fromLocal8Bit(exe)).absolutePath() + "/bench-data";
}

// Runs the generation in a forked process, so the memory it takes, such as the load's large page
// cache, is gone when it ends. Changes that make() leaves in variables are lost with it; only
// files remain. The folder dir must be the one that make() fills, as its marker decides whether
// anything is run.
bool madeInChild(const QString& dir, const char* what, const std::function<void()>& make)
{
    if (QFileInfo::exists(QDir(dir).filePath("complete")))
        return true;
    std::fprintf(stderr, "generating %s in %s ...\n", what, dir.toLocal8Bit().constData());
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The exception must not leave this block, or the child would go on running the caller's
        // code. Leaving by _exit() skips exit handlers and does not print again what the parent
        // had buffered.
        try {
            make();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal counts as failed, just like one that returned a nonzero code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace benchgen
