/*
 * Carries Paradox tables into the program's own table files in stages: check the sources, check
 * the target folder, open the writers, then copy the rows. importParadox keeps one Job per known
 * table and takes it through these stages. openSource fills the field mapping that copyRows relies
 * on, and convert fits each value to its new field. A problem found before the copying ends the
 * import with no records copied; after that each table is committed on its own, so a late failure
 * leaves the earlier ones stored. reportText turns the collected result into text for the user.
 */
#include "importer.h"

#include "layout.h"
#include "paradoxtable.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <store/bulkwriter.h>
#include <store/conf.h>
#include <store/errors.h>
#include <store/schema.h>
#include <sys/stat.h>

namespace import {

namespace {

using store::FieldType;

// Records between two progress messages, and also the smallest table that is considered for them.
constexpr int kProgressStep = 10000;
// How many renumbered records of a table get a line of their own; the rest are only counted.
constexpr int kRenumberedShown = 20;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

/// The file of `dir` named `name` without regard to case, or "".
QString findFile(const QStringList& entries, const QDir& dir, const QString& name)
{
    // Where two names differ only in case, the first in the list wins.
    for (const QString& e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(e);
    return {};
}

// Judges the type of a column, not its values. A Number column may go into an Integer field
// because convert later refuses the single values that are not whole. Numbers may become text but
// not a memo, and a date goes only into a date field.
bool kindFits(ValueKind kind, FieldType target)
{
    switch (target) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return kind == ValueKind::Integer || kind == ValueKind::Number;
    case FieldType::Text:
        return kind != ValueKind::Date && kind != ValueKind::Other;
    case FieldType::Memo:
        return kind == ValueKind::Text || kind == ValueKind::Memo;
    case FieldType::Date:
        return kind == ValueKind::Date;
    }
    return false;
}

// Names the expected type for the mismatch message; AutoInc is shown to the user as a plain
// integer.
QString targetKindName(FieldType t)
{
    switch (t) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return kindName(ValueKind::Integer);
    case FieldType::Text:
        return kindName(ValueKind::Text);
    case FieldType::Memo:
        return kindName(ValueKind::Memo);
    case FieldType::Date:
        return kindName(ValueKind::Date);
    }
    return {};
}

/// One table on its way: the Paradox file, the field mapping, and (once checked) the writer.
struct Job
{
    // layout and def are borrowed pointers, so what they point to must outlive the job.
    const ParadoxLayout* layout = nullptr;
    const store::TableDef* def = nullptr;
    TableReport report;
    std::unique_ptr<ParadoxTable> source;
    std::vector<int> target;  ///< for each Paradox field, the index of our field
    int identity = -1;        ///< our AutoInc field, or -1
    // Stays null for a table the Paradox folder lacks, which is how the copying loop knows to skip
    // the job.
    std::unique_ptr<store::BulkWriter> writer;
};

/// Checks the Paradox fields against the layout and fills the mapping; "" when they match.
QString matchFields(Job& job)
{
    const QString file = QFileInfo(job.report.source).fileName();
    const auto& fields = job.source->fields();
    // -1 marks a field not matched yet. None is left after a successful return, so copyRows uses
    // target as an index without checking it.
    job.target.assign(fields.size(), -1);
    for (const char* name : job.layout->fields) {
        const QString wanted = QLatin1String(name);
        // fields.size() stands for "not found". Of two fields with the same name the last one is
        // taken; the earlier keeps its -1 and is refused by the closing loop.
        std::size_t at = fields.size();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(wanted, Qt::CaseInsensitive) == 0)
                at = i;
        if (at == fields.size())
            return QStringLiteral("В таблице %1 нет поля %2.").arg(file, wanted);
        const int ours = [&] {
            for (std::size_t k = 0; k < job.def->fields.size(); ++k)
                if (wanted.compare(QLatin1String(job.def->fields[k].name), Qt::CaseInsensitive) ==
                    0)
                    return int(k);
            return -1;
        }();
        if (ours < 0) // the program's own tables always have every field of the layout
            return QStringLiteral("В таблице программы %1 нет поля %2.")
                .arg(QLatin1String(job.def->file), wanted);
        const FieldType type = job.def->fields[std::size_t(ours)].type;
        const ValueKind kind = kindOf(fields[at].type);
        if (!kindFits(kind, type))
            return QStringLiteral("Поле %2 таблицы %1 имеет тип «%3», а должно быть: %4.")
                .arg(file, fields[at].name, kindName(kind), targetKindName(type));
        job.target[at] = ours;
        if (type == FieldType::AutoInc)
            job.identity = ours;
    }
    // The check also runs the other way: a Paradox field outside the layout stops the import, so
    // its data is not dropped unnoticed.
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (job.target[i] < 0)
            return QStringLiteral("В таблице %1 есть поле %2, которого нет в таблицах программы.")
                .arg(file, fields[i].name);
    return {};
}

/// A Paradox value as our field `f` keeps it; nothing, with the reason, when it does not fit.
std::optional<QVariant> convert(QVariant&& v, const store::FieldDef& f, QString* why)
{
    // An empty value succeeds as a null QVariant. That differs from std::nullopt, which makes the
    // caller skip the whole record.
    if (!v.isValid())
        return QVariant();
    switch (f.type) {
    case FieldType::Date:
        if (!v.toDate().isValid()) {
            *why = QStringLiteral("дата в поле %1 вне допустимых пределов")
                       .arg(QLatin1String(f.name));
            return std::nullopt;
        }
        return std::move(v);
    case FieldType::AutoInc:
    case FieldType::Integer: {
        // A double holds every 32-bit integer exactly, so one test serves both source types. 3.0
        // passes as 3, while 3.5 fails the floor comparison, as does NaN, which is unequal even to
        // itself. An AutoInc value starts at 1, so 0 is refused there but fits an Integer field.
        const double d = v.typeId() == QMetaType::Double ? v.toDouble() : double(v.toLongLong());
        if (d != std::floor(d) || d < (f.type == FieldType::AutoInc ? 1.0 : -2147483648.0) ||
            d > 2147483647.0) {
            *why = QStringLiteral("число %1 в поле %2 не подходит")
                       .arg(v.toString(), QLatin1String(f.name));
            return std::nullopt;
        }
        return QVariant(qlonglong(d));
    }
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    const bool amount = isAmountField(f.name);
    if (v.typeId() == QMetaType::QString && !amount)
        return std::move(v); // the common case: a text as it was read
    QString text;
    // 12.5 becomes "12.50" in an amount field and "12.5" elsewhere. Fifteen significant digits
    // keep binary rounding noise out of the text: 0.30000000000000004 comes out as "0.3".
    if (v.typeId() == QMetaType::Double)
        text = amount ? QString::number(v.toDouble(), 'f', 2)
                      : QString::number(v.toDouble(), 'g', 15);
    else if (v.typeId() == QMetaType::LongLong)
        text = QString::number(v.toLongLong());
    else
        text = v.toString();
    // An amount read as text gets a decimal point but no padding: " 12,5 " becomes "12.5". One
    // made of spaces alone ends up empty and is returned as null.
    if (amount)
        text = text.trimmed().replace(u',', u'.');
    return text.isEmpty() ? QVariant() : QVariant(text);
}

/// Opens and checks the Paradox file of a job; "" when it can be read.
QString openSource(Job& job, const QStringList& entries, const QDir& dir)
{
    // The table has to be open before its fields can be matched, and a memo file is required only
    // when the table has memo fields.
    job.source = std::make_unique<ParadoxTable>();
    QString why;
    if (!job.source->open(job.report.source, &why))
        return why;
    if (QString mismatch = matchFields(job); !mismatch.isEmpty())
        return mismatch;
    if (job.source->hasMemoFields()) {
        // completeBaseName cuts only the last suffix, and the search ignores case, so both .mb and
        // .MB are found.
        const QString base = QFileInfo(job.report.source).completeBaseName();
        const QString memo = findFile(entries, dir, base + QStringLiteral(".mb"));
        if (memo.isEmpty())
            return QStringLiteral("Рядом с таблицей %1 нет файла длинных текстов %2.MB.")
                .arg(shown(job.report.source), base);
        if (!job.source->openMemo(memo, &why))
            return why;
    }
    return {};
}

/// Writes the records of one table; raises StoreError when the table fails.
void copyRows(Job& job, const ImportOptions& options)
{
    TableReport& r = job.report;
    ParadoxTable& src = *job.source;
    store::BulkWriter& w = *job.writer;
    const int count = src.recordCount();
    w.expectRows(count);
    std::vector<QVariant> in;
    // Both rows are reused from record to record. This one has a slot for each field of ours, in
    // the order of def.
    std::vector<QVariant> out(job.def->fields.size());
    int renumbered = 0;
    for (int recno = 0; recno < count; ++recno) {
        // A table of 25000 records reports at 10000 and 20000. One of exactly 10000 passes the
        // size test but ends before reaching the first multiple.
        if (options.progress && count >= kProgressStep && recno > 0 && recno % kProgressStep == 0)
            options.progress(QStringLiteral("%1: %2 из %3 записей...").arg(r.file).arg(recno).arg(count));
        ++r.read;
        const int shownNo = recno + 1;
        QString why;
        // A record that cannot be read costs only itself: it is listed with its number, counted
        // from 1, and the loop goes on.
        if (!src.read(recno, &in, &why)) {
            r.skipped << QStringLiteral("Запись %1 пропущена: %2.").arg(shownNo).arg(why);
            continue;
        }
        // Clears what the previous record left. Otherwise a field of ours that no Paradox field
        // fills, or a record given up halfway, could pass old values on.
        std::fill(out.begin(), out.end(), QVariant());
        bool fits = true;
        // Stops at the first value that does not fit, so that why still holds its reason for the
        // report.
        for (std::size_t i = 0; i < in.size() && fits; ++i) {
            const int t = job.target[i];
            std::optional<QVariant> v =
                convert(std::move(in[i]), job.def->fields[std::size_t(t)], &why);
            if (!v)
                fits = false;
            else
                out[std::size_t(t)] = std::move(*v);
        }
        if (!fits) {
            r.skipped << QStringLiteral("Запись %1 пропущена: %2.").arg(shownNo).arg(why);
            continue;
        }
        // wanted stays nonzero only if the record's number is already taken. The number is then
        // cleared and append supplies another: a record 7 that comes back as 120 is reported as 7
        // taken, stored under 120. A free number is kept as it is.
        qint64 wanted = 0;
        if (job.identity >= 0 && out[std::size_t(job.identity)].isValid()) {
            wanted = out[std::size_t(job.identity)].toLongLong();
            if (w.identityTaken(wanted))
                out[std::size_t(job.identity)] = QVariant();
            else
                wanted = 0;
        }
        // Zero means the row was not added because the table already has such a record; it is
        // listed as skipped and the table goes on.
        const qint64 id = w.append(out);
        if (id == 0) {
            r.skipped << QStringLiteral("Запись %1 пропущена: такая запись уже есть в таблице.")
                             .arg(shownNo);
            continue;
        }
        ++r.written;
        // The increment runs for each renumbered record, even past the limit. With 23 of them, 20
        // get a line and the summary below counts the other 3.
        if (wanted != 0 && ++renumbered <= kRenumberedShown)
            r.renumbered << QStringLiteral("Запись %1: %2 %3 уже занят, записана под номером %4.")
                                .arg(shownNo)
                                .arg(QLatin1String(job.def->fields[std::size_t(job.identity)].name))
                                .arg(wanted)
                                .arg(id);
    }
    if (renumbered > kRenumberedShown)
        r.renumbered << QStringLiteral("...и ещё %1 записей записаны под новыми номерами.")
                            .arg(renumbered - kRenumberedShown);
    // stored is set only after the commit returns. If an append or the commit throws, it stays
    // false and the report marks the counts as not saved.
    w.commit();
    r.stored = true;
}

} // namespace

// Refusals and store::StoreError come back in result.error, along with the reports made so far;
// other exceptions pass through to the caller.
ImportResult importParadox(const QString& paradoxDir, const QString& dataDir,
                           const ImportOptions& options)
{
    ImportResult result;
    const QDir from(paradoxDir);
    if (!QFileInfo(paradoxDir).isDir()) {
        result.error = QStringLiteral("Папка %1 не найдена.").arg(shown(paradoxDir));
        return result;
    }
    // Listed once, so all tables and their memo files are looked up in the same snapshot of the
    // folder.
    const QStringList entries = from.entryList(QDir::Files | QDir::Hidden);

    // Every table found is read and checked before anything is written.
    std::vector<Job> jobs;
    QStringList problems;
    QStringList names;
    // Problems are gathered from all tables so that the user sees them together. A missing table
    // is not a problem in itself; finding none at all is.
    for (const ParadoxLayout& layout : paradoxLayouts()) {
        Job job;
        job.layout = &layout;
        job.def = &store::tableDef(layout.table);
        job.report.file = QLatin1String(job.def->file);
        names << job.report.file;
        job.report.source = findFile(entries, from, job.report.file);
        if (!job.report.source.isEmpty())
            if (QString why = openSource(job, entries, from); !why.isEmpty())
                problems << why;
        jobs.push_back(std::move(job));
    }
    const bool anyFound = std::any_of(jobs.begin(), jobs.end(),
                                      [](const Job& j) { return !j.report.source.isEmpty(); });
    if (!anyFound)
        problems << QStringLiteral("В папке %1 нет таблиц Paradox (%2).")
                        .arg(shown(paradoxDir), names.join(QStringLiteral(", ")));
    // Copied in the order of jobs, so that result.tables[i] can later be replaced by the report of
    // jobs[i]. An early return from here on still carries a report for each table.
    for (Job& job : jobs)
        result.tables.push_back(job.report);
    if (!problems.isEmpty()) {
        result.error = problems.join(u'\n') + QStringLiteral("\nНичего не записано.");
        return result;
    }

    // The rows go into table files; a folder whose tables lie on a database server is not one.
    if (QFileInfo::exists(QDir(dataDir).filePath(QLatin1String(store::kSettingsFile)))) {
        result.error = QStringLiteral("Таблицы папки %1 лежат на сервере базы данных (%2): "
                                      "таблицы Paradox переносятся только в файлы таблиц.\n"
                                      "Ничего не записано.")
                           .arg(shown(dataDir), QLatin1String(store::kSettingsFile));
        return result;
    }
    try {
        const QDir to(dataDir);
        // The names of all layouts count, whether or not the Paradox folder has them. A single
        // existing table makes this a data folder already in use, and nothing is created in it.
        const bool noTables = std::none_of(names.begin(), names.end(), [&](const QString& n) {
            return QFileInfo::exists(to.filePath(n));
        });
        if (noTables) {
            // As kvital-mkdata makes them: the folder and the tables are the user's alone.
            const mode_t mask = ::umask(077);
            // Under this mask a folder requested as 0777 becomes 0700, and a file requested as
            // 0666 becomes 0600. The mask belongs to the whole process, so it is put back on the
            // throwing path as well as the normal one.
            const bool made = QDir().mkpath(dataDir);
            try {
                if (made)
                    store::createDataFiles(dataDir);
            } catch (...) {
                ::umask(mask);
                throw;
            }
            ::umask(mask);
            if (!made) {
                result.error =
                    QStringLiteral("Не удалось создать папку %1.").arg(shown(dataDir));
                return result;
            }
        }
        // All writers are opened and their rows counted before the first record is copied, so one
        // occupied table stops the import before it has filled any other.
        for (Job& job : jobs) {
            if (job.report.source.isEmpty())
                continue;
            job.writer = std::make_unique<store::BulkWriter>(job.layout->table, dataDir);
            if (!options.append && job.writer->rowCount() > 0)
                result.occupied << job.report.file;
        }
    } catch (const store::StoreError& e) {
        result.error = e.message() + QStringLiteral("\nНичего не записано.");
        return result;
    }
    if (!result.occupied.isEmpty()) {
        result.error = (result.occupied.size() == 1
                            ? QStringLiteral("В папке %1 таблица %2 уже содержит записи.")
                            : QStringLiteral("В папке %1 таблицы %2 уже содержат записи."))
                           .arg(shown(dataDir), result.occupied.join(QStringLiteral(", "))) +
                       QStringLiteral("\nНичего не записано.");
        return result;
    }

    for (std::size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        if (!job.writer)
            continue;
        try {
            copyRows(job, options);
        } catch (const store::StoreError& e) {
            // The rows counted so far were never committed, so the count returns to zero; read and
            // skipped keep their values for the report.
            job.report.written = 0;
            result.error = QStringLiteral("%1\nЗаписи таблицы %2 не сохранены.")
                               .arg(e.message(), job.report.file);
        }
        // Lets go of this table's writer before the next table starts, after a failure too.
        job.writer.reset();
        result.tables[i] = job.report;
        // The tables after the failed one keep their untouched reports, which reportText shows as
        // not carried over.
        if (!result.error.isEmpty())
            break;
    }
    return result;
}

QString reportText(const ImportResult& result)
{
    QStringList lines;
    // stored is tested too because an empty table is carried over successfully with read still at
    // 0.
    const bool anyRead = std::any_of(result.tables.begin(), result.tables.end(),
                                     [](const TableReport& t) { return t.read > 0 || t.stored; });
    if (!anyRead && !result.error.isEmpty())
        return result.error; // refused before anything was read
    for (const TableReport& t : result.tables) {
        if (t.source.isEmpty()) {
            lines << QStringLiteral("%1: в папке таблиц Paradox нет, пропущена.").arg(t.file);
            continue;
        }
        if (t.read == 0 && !t.stored) {
            lines << QStringLiteral("%1: не перенесена.").arg(t.file); // the import ended first
            continue;
        }
        // A table that failed midway still shows its counts, for example 500 read and 0 written,
        // followed by the note that they were not saved.
        lines << QStringLiteral("%1: прочитано %2, записано %3, пропущено %4%5.")
                     .arg(t.file)
                     .arg(t.read)
                     .arg(t.written)
                     .arg(t.skipped.size())
                     .arg(t.stored ? QString() : QStringLiteral(" (не сохранены)"));
        for (const QString& s : t.skipped)
            lines << QStringLiteral("  ") + s;
        for (const QString& s : t.renumbered)
            lines << QStringLiteral("  ") + s;
    }
    // Comes last, below the tables that were stored before the failure.
    if (!result.error.isEmpty())
        lines << result.error;
    return lines.join(u'\n');
}

} // namespace import
