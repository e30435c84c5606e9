/*
 * Reads a BIK directory in ED807 XML, plain or zipped, and puts it in place of the rows of the
 * Banks table. openSource picks a byte source by the first bytes of the file; read pulls chunks
 * from it into a streaming parser, gathers one entry at a time and hands it to a sink when the
 * entry's element closes. load supplies a sink that turns entries into table rows and counts the
 * differences from the old rows, and it commits only after read has returned. Unusable input is
 * raised as ImportError with a text for the user.
 */
#include "ed807.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>
#include <store/errors.h>
#include <store/replacement.h>
#include <store/schema.h>
#include <zip.h>

#include <algorithm>
#include <vector>

namespace banks {

namespace {

// Bytes asked for in one round of read(), which also sets how often progress is reported: a 1 MiB
// file takes four full rounds and an empty fifth that marks the end.
constexpr qint64 kChunk = 256 * 1024;

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

class FileSource : public Source
{
public:
    explicit FileSource(const QString& path) : file_(path)
    {
        if (!file_.open(QIODevice::ReadOnly))
            throw ImportError(
                QStringLiteral("Не удалось открыть файл %1.").arg(shownPath(path)));
    }
    QByteArray read(qint64 max) override
    {
        QByteArray data = file_.read(max);
        // An empty result means either the end or a failure, and only the error state tells them
        // apart. Unchecked, a failed read would be reported as a directory that breaks off.
        if (data.isEmpty() && file_.error() != QFileDevice::NoError)
            throw ImportError(
                QStringLiteral("Ошибка чтения файла %1.").arg(shownPath(file_.fileName())));
        return data;
    }
    qint64 size() const override { return file_.size(); }

private:
    QFile file_;
};

class ZipSource : public Source
{
public:
    // When a constructor throws, the destructor does not run, so each failure after zip_open has
    // succeeded closes the archive by hand before raising.
    explicit ZipSource(const QString& path) : shown_(shownPath(path))
    {
        int err = 0;
        archive_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
        if (!archive_)
            throw damaged();
        // The published archive holds one XML file; take the first one there is.
        const zip_int64_t count = zip_get_num_entries(archive_, 0);
        zip_int64_t chosen = -1;
        for (zip_int64_t i = 0; i < count && chosen < 0; ++i) {
            const QString name = QString::fromUtf8(zip_get_name(archive_, i, 0));
            if (name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
                chosen = i;
        }
        if (chosen < 0) {
            zip_close(archive_);
            throw ImportError(
                QStringLiteral("В архиве %1 нет файла справочника БИК (XML).").arg(shown_));
        }
        zip_stat_t st;
        zip_stat_init(&st);
        // If the archive does not state the unpacked size, size_ stays 0; read() allows for that
        // when it reports progress.
        if (zip_stat_index(archive_, chosen, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            size_ = qint64(st.size);
        entry_ = zip_fopen_index(archive_, chosen, 0);
        if (!entry_) {
            zip_close(archive_);
            throw damaged();
        }
    }
    ~ZipSource() override
    {
        if (entry_)
            zip_fclose(entry_);
        // The entry goes first because it was opened from this archive. Nothing was modified, so
        // the archive is discarded and not written back.
        zip_discard(archive_);
    }
    QByteArray read(qint64 max) override
    {
        QByteArray data(max, Qt::Uninitialized);
        const zip_int64_t n = zip_fread(entry_, data.data(), zip_uint64_t(max));
        if (n < 0)
            throw damaged();
        // The buffer was allocated for max bytes and is cut to what arrived. At the end n is 0,
        // which gives the empty array that callers take as the end mark.
        data.truncate(n);
        return data;
    }
    qint64 size() const override { return size_; }

private:
    ImportError damaged() const
    {
        return ImportError(
            QStringLiteral("Архив %1 повреждён или записан не до конца.").arg(shown_));
    }

    QString shown_;
    zip_t* archive_ = nullptr;
    zip_file_t* entry_ = nullptr;
    qint64 size_ = 0;
};

bool isBik(QStringView s)
{
    return s.size() == 9 && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit(); });
}

// A missing or malformed attribute gives an invalid date, which callers test with isValid() and
// treat as unknown.
QDate isoDate(QStringView s)
{
    return QDate::fromString(s.trimmed().toString(), Qt::ISODate);
}

// The accounts of one entry, to choose the one a document names once all are seen.
struct Account
{
    QString number;
    QString type;
    bool active;
};

// The type is the outer loop, so its order outranks the order in the file: an active UTRA listed
// before an active CRSA still loses to it. With no active account of either type the result is
// empty.
QString chosenAccount(const std::vector<Account>& accounts)
{
    for (const char* type : {"CRSA", "UTRA"})
        for (const auto& a : accounts)
            if (a.active && a.type == QLatin1String(type))
                return a.number;
    return {};
}

} // namespace

std::unique_ptr<Source> openSource(const QString& path)
{
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly))
        throw ImportError(QStringLiteral("Не удалось открыть файл %1.").arg(shownPath(path)));
    const QByteArray magic = probe.read(4);
    probe.close();
    // Zip files start with the first signature, empty archives with the second. An empty one also
    // goes to ZipSource, so that the user reads a message about an archive.
    if (magic == QByteArrayLiteral("PK\x03\x04") || magic == QByteArrayLiteral("PK\x05\x06"))
        return std::make_unique<ZipSource>(path);
    return std::make_unique<FileSource>(path);
}

Summary read(Source& source, const QString& shown, const Sink& sink, const Progress& progress)
{
    const QString file = shownPath(shown);
    auto notDirectory = [&] {
        return ImportError(
            QStringLiteral("Файл %1 не является справочником БИК (ED807).").arg(file));
    };

    QXmlStreamReader xml;
    xml.setNamespaceProcessing(true);
    const QString ns = QString::fromLatin1(kEdNamespace);
    Summary summary;
    bool rootSeen = false;
    bool rootClosed = false;
    bool inEntry = false;
    Entry entry;
    std::vector<Account> accounts;
    QDate lastAccountOut;
    qint64 done = 0;
    const qint64 total = source.size();
    bool end = false;

    while (!end) {
        const QByteArray chunk = source.read(kChunk);
        if (chunk.isEmpty())
            end = true;
        else
            xml.addData(chunk);
        done += chunk.size();
        // The total is raised to the bytes done, so the ratio never exceeds one: with an unknown
        // size of 0 and 262144 bytes read, both numbers are 262144.
        if (progress)
            progress(done, std::max(total, done));

        // Takes out all tokens the chunk completes. A chunk may end inside a tag; the parser then
        // stops with PrematureEndOfDocumentError and goes on from there after the next addData.
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                const QStringView name = xml.name();
                if (!rootSeen) {
                    rootSeen = true;
                    if (name != QLatin1String("ED807"))
                        throw notDirectory();
                    if (xml.namespaceUri() != ns)
                        throw ImportError(
                            QStringLiteral("Файл %1 записан не в пространстве имён справочника "
                                           "БИК (%2): такой справочник не загружается.")
                                .arg(file, ns));
                    // The date is required at the root because the sink gets it with every entry,
                    // long before the end of the file is seen.
                    summary.date = isoDate(xml.attributes().value(QLatin1String("EDDate")));
                    if (!summary.date.isValid())
                        throw ImportError(
                            QStringLiteral("В справочнике БИК %1 не указана его дата (EDDate).")
                                .arg(file));
                    continue;
                }
                if (xml.namespaceUri() != ns)
                    continue;
                const auto attrs = xml.attributes();
                auto attr = [&](const char* n) {
                    return attrs.value(QLatin1String(n)).trimmed().toString();
                };
                if (name == QLatin1String("BICDirectoryEntry")) {
                    inEntry = true;
                    // These variables are shared by all entries, so each must be emptied here, or
                    // accounts and dates of the previous participant would leak into this one.
                    entry = Entry();
                    accounts.clear();
                    lastAccountOut = QDate();
                    entry.bik = attr("BIC");
                } else if (!inEntry) {
                    continue;
                } else if (name == QLatin1String("ParticipantInfo")) {
                    entry.name = attr("NameP");
                    entry.tnp = attr("Tnp");
                    entry.nnp = attr("Nnp");
                    entry.ptType = attr("PtType");
                    entry.dateIn = isoDate(attrs.value(QLatin1String("DateIn")));
                    entry.dateOut = isoDate(attrs.value(QLatin1String("DateOut")));
                    entry.deleted = attr("ParticipantStatus") == QLatin1String("PSDL");
                } else if (name == QLatin1String("RstrList")) {
                    const QString code = attr("Rstr");
                    if (!code.isEmpty()) {
                        entry.restrictions << code;
                        const QDate day = isoDate(attrs.value(QLatin1String("RstrDate")));
                        // Keeps the earliest valid date: restrictions of the 10th, the 4th and the
                        // 7th of a month leave the 4th. A code without a date is still listed.
                        if (day.isValid() &&
                            (!entry.restrictionDate.isValid() || day < entry.restrictionDate))
                            entry.restrictionDate = day;
                    }
                } else if (name == QLatin1String("Accounts")) {
                    const QString status = attr("AccountStatus");
                    // An account without a status counts as active; any status other than ACAC
                    // rules it out for chosenAccount.
                    accounts.push_back({attr("Account"), attr("RegulationAccountType"),
                                        status.isEmpty() || status == QLatin1String("ACAC")});
                    const QDate out = isoDate(attrs.value(QLatin1String("DateOut")));
                    if (out.isValid() && (!lastAccountOut.isValid() || out > lastAccountOut))
                        lastAccountOut = out;
                }
            } else if (token == QXmlStreamReader::EndElement) {
                if (xml.namespaceUri() != ns)
                    continue;
                if (xml.name() == QLatin1String("BICDirectoryEntry") && inEntry) {
                    inEntry = false;
                    // The check waits for the closing tag, so a skipped entry has been consumed
                    // whole and reading simply goes on with the next one.
                    if (!isBik(entry.bik)) {
                        ++summary.skipped;
                        continue;
                    }
                    entry.account = chosenAccount(accounts);
                    // A deleted participant without a date of its own left with its last
                    // account.
                    if (!entry.deleted)
                        entry.dateOut = QDate();
                    else if (!entry.dateOut.isValid())
                        entry.dateOut = lastAccountOut;
                    // The sink runs before the counters move, so the summary it sees does not yet
                    // include this entry.
                    sink(entry, summary);
                    ++summary.taken;
                    summary.deleted += entry.deleted ? 1 : 0;
                    summary.restricted += entry.restrictions.isEmpty() ? 0 : 1;
                } else if (xml.name() == QLatin1String("ED807")) {
                    rootClosed = true;
                }
            }
        }
        // Premature end is the normal state between chunks and is not raised here; whether the
        // document really was complete is judged after the loop by rootClosed.
        if (xml.hasError() && xml.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
            // A file that is not XML at all fails before any element, and is better described as
            // no directory than as a damaged one.
            if (!rootSeen)
                throw notDirectory();
            throw ImportError(QStringLiteral("Справочник БИК %1 повреждён (строка %2): %3.")
                                  .arg(file)
                                  .arg(xml.lineNumber())
                                  .arg(xml.errorString()));
        }
    }
    if (!rootSeen)
        throw notDirectory();
    if (!rootClosed)
        throw ImportError(
            QStringLiteral("Справочник БИК %1 обрывается, не дойдя до конца: файл записан не "
                           "полностью.")
                .arg(file));
    // Also reached when entries were present but all were skipped for their BIK.
    if (summary.taken == 0)
        throw ImportError(QStringLiteral("В справочнике БИК %1 нет ни одного БИК.").arg(file));
    return summary;
}

Summary load(const QString& dataDir, const QString& path, const Progress& progress, int waitMs)
{
    using store::TableId;
    const store::TableDef& def = store::tableDef(TableId::Banks);
    // Opened before the replacement is set up, so an unreadable path raises without involving the
    // table.
    auto source = openSource(path);

    // What the directory held, to tell what the new one changes: each BIK with a hash of its
    // fields, the directory's date aside.
    const std::size_t dateField = def.fields.size() - 1;
    // Each field's hash seeds the next, so the same values in other fields give another digest.
    // The last field, the directory's date, is left out; otherwise every BIK would count as
    // changed whenever a newer directory is loaded.
    const auto digest = [dateField](const std::vector<QVariant>& values) {
        size_t h = 0;
        for (std::size_t i = 0; i < dateField; ++i) {
            const QVariant& v = values[i];
            // An empty date reads as null from the table and as an invalid date from the file.
            h = v.metaType().id() == QMetaType::QDate && v.toDate().isValid()
                    ? qHash(v.toDate().toJulianDay(), h)
                    : qHash(v.toString(), h);
        }
        return h;
    };
    QHash<QString, size_t> before;
    int added = 0;
    int changed = 0;

    store::Replacement replacement(dataDir, TableId::Banks, waitMs,
                                   [&](const std::vector<QVariant>& values) {
                                       before.insert(values[0].toString(), digest(values));
                                   });
    // Must be taken now: the sink below removes entries from the map, which could be empty by the
    // end even though there were rows.
    const bool hadRows = !before.isEmpty();

    // Texts longer than their fields are cut there, as a typed text would be.
    auto fit = [&](const QString& text, const char* field) {
        const store::FieldDef* f = store::findField(def, QLatin1String(field));
        return f && f->size > 0 ? text.left(f->size) : text;
    };
    std::vector<QVariant> row;
    auto store = [&](const Entry& e, const Summary& sofar) {
        // The order must match the field order of the Banks definition: the BIK is first, as the
        // lookup key, and the date last, as digest() expects.
        row = {e.bik,
               fit(e.name, "NameP"),
               fit(e.tnp, "Tnp"),
               fit(e.nnp, "Nnp"),
               e.account,
               fit(e.ptType, "PtType"),
               QString::fromLatin1(e.deleted ? "PSDL" : "PSAC"),
               e.dateIn,
               e.dateOut,
               fit(e.restrictions.join(u' '), "Rstr"),
               e.restrictionDate,
               sofar.date};
        replacement.add(row);
        const auto it = before.constFind(e.bik);
        // Compared after cutting, as the old rows were stored cut: with a field of 5, "abcdefg"
        // becomes "abcde" and equals the stored text, so it is no change.
        if (it == before.constEnd())
            ++added;
        else if (*it != digest(row))
            ++changed;
        // Erasing what was met again leaves only the BIKs the new directory lacks. Old A, B, C
        // against new B (altered), C, D gives one added, one changed and one removed.
        if (it != before.constEnd())
            before.erase(it);
    };
    Summary summary = read(*source, path, store, progress);
    // Reached only if read() returned. It may raise after many rows were added, as a file cut
    // short is noticed only at its end.
    replacement.commit();
    if (hadRows) {
        summary.compared = true;
        summary.added = added;
        summary.changed = changed;
        summary.removed = int(before.size());
    }
    return summary;
}

QString reportText(const Summary& s)
{
    QString text = QStringLiteral("Справочник БИК на %1 загружен.\nЗаписей: %2, из них "
                                  "исключённых участников: %3, с ограничениями: %4.")
                       .arg(s.date.toString(QStringLiteral("dd.MM.yyyy")))
                       .arg(s.taken)
                       .arg(s.deleted)
                       .arg(s.restricted);
    // Left out when the table had no rows before, since there is nothing to compare with.
    if (s.compared)
        text += QStringLiteral("\nПротив прежнего справочника: новых %1, изменённых %2, "
                               "выбывших %3.")
                    .arg(s.added)
                    .arg(s.changed)
                    .arg(s.removed);
    if (s.skipped > 0)
        text += QStringLiteral("\nПропущено записей без правильного БИК: %1.").arg(s.skipped);
    return text;
}

} // namespace banks
