// kvital-bank: the bank exchange file for scripts.
//   kvital-bank export DATA_DIR --from D --to D --account A [--encoding dos] [--demands]
//               [--valid-only] OUT
//   kvital-bank import DATA_DIR [--demands] FILE
// Payment orders unless --demands. Dates as dd.mm.yyyy. An export with a faulty document writes
// nothing unless --valid-only, which writes the others. Exits 0 on success; otherwise says why
// on standard error and exits 1 (2: usage), leaving the file and the tables as they were.

#include "cli.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>
#include <exchange/errors.h>
#include <exchange/import.h>
#include <exchange/upload.h>
#include <optional>
#include <store/dockinds.h>
#include <store/errors.h>
#include <store/table.h>

namespace {

using cli::say;

const QString kUsage = QStringLiteral(
    "Использование:\n"
    "  kvital-bank export ПАПКА_ДАННЫХ --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ --account СЧЕТ "
    "[--encoding dos] [--demands] [--valid-only] ФАЙЛ\n"
    "  kvital-bank import ПАПКА_ДАННЫХ [--demands] ФАЙЛ");

// Thrown for a malformed command line and caught in main(), which prints the usage text and
// returns 2. It carries no data, since the answer is the same for each mistake.
struct Usage
{
};

/// The options and the words left, in order.
struct Args
{
    // words[0] is the command, words[1] the data folder and words[2] the exchange file.
    QStringList words;
    QHash<QString, QString> values;
    QStringList flags;
};

// Options may stand anywhere among the words. A value option takes the next argument as it is,
// even one starting with a dash. One that comes last or is given twice is a usage error, as is an
// unknown option; a repeated flag does no harm.
Args parse(const QStringList& in)
{
    static const QStringList withValue = {"--from", "--to", "--account", "--encoding"};
    static const QStringList flags = {"--demands", "--valid-only"};
    Args a;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QString& s = in[i];
        if (withValue.contains(s)) {
            if (i + 1 >= in.size() || a.values.contains(s))
                throw Usage();
            a.values.insert(s, in[++i]);
        } else if (flags.contains(s)) {
            a.flags << s;
        } else if (s.startsWith(u'-')) {
            throw Usage();
        } else {
            a.words << s;
        }
    }
    return a;
}

// Refuses missing, misshapen and impossible dates alike, 31.02.2024 for example, and quotes the
// option and its text in the message.
QDate dateArg(const Args& a, const QString& name)
{
    const QString text = a.values.value(name);
    const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        throw exchange::ExchangeError(
            QStringLiteral("Неверная дата %1 «%2»: ожидается ДД.ММ.ГГГГ.").arg(name, text));
    return d;
}

std::unique_ptr<store::Table> openTable(const QString& dir, int kind)
{
    // Checked first so that a mistyped folder is reported by name before any table is touched.
    if (!QFileInfo(dir).isDir())
        throw exchange::ExchangeError(
            QStringLiteral("Папка %1 не найдена.").arg(QDir::toNativeSeparators(dir)));
    auto t = std::make_unique<store::Table>(store::docKindDef(kind)->table);
    t->setDirectory(dir);
    t->open();
    return t;
}

// Every check comes before writeUpload(), so each early return or exception leaves the output file
// unwritten. Faulty documents are all listed on standard error before it is decided whether the
// rest may go out.
int runExport(const Args& a)
{
    if (a.words.size() != 3 || !a.values.contains("--from") || !a.values.contains("--to") ||
        !a.values.contains("--account"))
        throw Usage();
    exchange::UploadRequest r;
    // The kind selects the table to open as well as the documents to export, so both must come
    // from this one value.
    r.kind = a.flags.contains("--demands") ? 7 : 1;
    r.from = dateArg(a, "--from");
    r.to = dateArg(a, "--to");
    r.account = a.values.value("--account").trimmed();
    r.created = QDateTime::currentDateTime();
    if (a.values.contains("--encoding")) {
        const auto e = exchange::encodingNamed(a.values.value("--encoding"));
        if (!e)
            throw exchange::ExchangeError(
                QStringLiteral("Неизвестная кодировка «%1»: ожидается windows или dos.")
                    .arg(a.values.value("--encoding")));
        r.encoding = *e;
    }
    const QString out = a.words[2];
    auto table = openTable(a.words[1], r.kind);
    exchange::Upload u = exchange::prepareUpload(*table, r);
    // An empty selection counts as a failure, so a script does not take it for a finished export.
    if (u.documents.empty()) {
        say(stderr, QStringLiteral("За период нет документов со счетом плательщика %1; файл не "
                                   "записан.")
                        .arg(r.account));
        return 1;
    }
    if (!u.faults.empty()) {
        for (const auto& f : u.faults)
            say(stderr, exchange::faultLine(f));
        if (!a.flags.contains("--valid-only")) {
            say(stderr, QStringLiteral("Документы с ошибками: файл не записан (--valid-only "
                                       "запишет остальные)."));
            return 1;
        }
    }
    // Reached with faults only under --valid-only; otherwise the fault list is empty here.
    const std::vector<exchange::Document> docs =
        exchange::withoutFaults(std::move(u.documents), u.faults);
    // With --valid-only every document may turn out faulty, and then there is nothing left to
    // write.
    if (docs.empty()) {
        say(stderr, QStringLiteral("Нет документов без ошибок; файл не записан."));
        return 1;
    }
    exchange::writeUpload(r, docs, out);
    say(stdout, QStringLiteral("Выгружено документов: %1 в файл %2.")
                    .arg(docs.size())
                    .arg(QDir::toNativeSeparators(out)));
    return 0;
}

int runImport(const Args& a)
{
    // Export options are refused, not ignored, so a mixed-up command line does not start an
    // import.
    if (a.words.size() != 3 || !a.values.isEmpty() || a.flags.contains("--valid-only"))
        throw Usage();
    const int kind = a.flags.contains("--demands") ? 7 : 1;
    QFile file(a.words[2]);
    // The file is opened and read before the table, so a wrong file name fails without opening any
    // data.
    if (!file.open(QIODevice::ReadOnly))
        throw exchange::ExchangeError(
            QStringLiteral("Не удалось открыть файл %1: %2")
                .arg(QDir::toNativeSeparators(a.words[2]), file.errorString()));
    const QByteArray bytes = file.readAll();
    auto table = openTable(a.words[1], kind);
    say(stdout, exchange::importFile(*table, kind, bytes).text());
    return 0;
}

} // namespace

// Parses the arguments and passes them to the chosen command, whose result becomes the exit code.
// Usage errors are answered here; other exceptions leave the lambda and are left to cli::run().
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList in = QCoreApplication::arguments().mid(1);
    return cli::run([&] {
        try {
            const Args a = parse(in);
            // value(0) gives an empty string when there are no words, so a bare call falls through
            // to the usage text.
            if (a.words.value(0) == u"export")
                return runExport(a);
            if (a.words.value(0) == u"import")
                return runImport(a);
            throw Usage();
        } catch (const Usage&) {
            say(stderr, kUsage);
            return 2;
        }
    });
}
