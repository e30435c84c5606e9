#include "import.h"

#include "pieces.h"
#include "reader.h"

#include <QSet>
#include <QSignalBlocker>
#include <algorithm>
#include <map>
#include <store/dockinds.h>
#include <store/table.h>

namespace exchange {

namespace {

/// What makes two documents the same one.
struct Same
{
    int number;
    qint64 day;
    qint64 kopecks;
    QString account;
    friend bool operator==(const Same&, const Same&) = default;
};

size_t qHash(const Same& s, size_t seed = 0)
{
    return qHashMulti(seed, s.number, s.day, s.kopecks, s.account);
}

QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString shown(const ImportReport::Item& i)
{
    return QStringLiteral("№ %1 от %2 (строка %3)").arg(i.number).arg(dateText(i.date)).arg(i.line);
}

/// The table's handlers set aside while the import writes.
struct Handlers
{
    explicit Handlers(store::Table& t)
        : table(t), afterInsert(std::move(t.afterInsert)), afterEdit(std::move(t.afterEdit)),
          beforePost(std::move(t.beforePost))
    {
        t.afterInsert = nullptr;
        t.afterEdit = nullptr;
        t.beforePost = nullptr;
    }
    ~Handlers()
    {
        table.afterInsert = std::move(afterInsert);
        table.afterEdit = std::move(afterEdit);
        table.beforePost = std::move(beforePost);
    }
    store::Table& table;
    store::Table::Handler afterInsert, afterEdit, beforePost;
};

} // namespace

QString ImportReport::text() const
{
    QStringList lines;
    lines << QStringLiteral("Прочитано документов: %1. Добавлено: %2. Пропущено: %3.")
                 .arg(read)
                 .arg(added)
                 .arg(skipped.size());
    if (!skipped.empty()) {
        lines << QString() << QStringLiteral("Пропущены:");
        for (const Item& i : skipped)
            lines << shown(i) + QStringLiteral(" — ") + i.what;
    }
    if (!renumbered.empty()) {
        lines << QString() << QStringLiteral("Номер уже занят, документ добавлен под новым:");
        for (const Item& i : renumbered)
            lines << shown(i) + QStringLiteral(" — ") + i.what;
    }
    return lines.join(u'\n');
}

ImportReport importFile(store::Table& table, int kind, const QByteArray& bytes)
{
    const KindDef* k = kindDef(kind);
    const store::DocKindDef* dk = store::docKindDef(kind);
    if (!k || !dk)
        throw std::logic_error("importFile: a kind the file does not carry");
    if (table.state() != store::State::Browse)
        throw std::logic_error("importFile: the table is being edited");
    const store::TableDef& def = table.def();

    // Everything is read and checked before anything is written.
    const ReadFile file = readFile(bytes);
    ImportReport report;
    report.read = int(file.sections.size());
    std::vector<const Section*> ofKind;
    ofKind.reserve(file.sections.size());
    for (const Section& s : file.sections) {
        const KindDef* of = kindOfSection(s.kind);
        if (of == k) {
            ofKind.push_back(&s);
            continue;
        }
        int number = 0;
        QDate date;
        for (const Section::Entry& e : s.entries) {
            if (e.key == u"Номер" && !number)
                number = e.value.toInt();
            else if (e.key == u"Дата" && !date.isValid())
                date = QDate::fromString(e.value.toString(), QStringLiteral("dd.MM.yyyy"));
        }
        report.skipped.push_back(
            {s.line, number, date, QStringLiteral("документ другого вида («%1»)").arg(s.kind)});
    }
    // The documents of the page's kind, made in pieces on several threads; a fault of the file
    // is told for the first section that has one.
    std::vector<Document> docs(ofKind.size());
    inPieces(ofKind.size(), [&](std::size_t, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            docs[i] = toDocument(*ofKind[i], *k, def);
    });

    auto dayOf = [](const Document& d) { return dateOf(d[Field::Data]); };
    QHash<Same, int> stored; // the same document stored: 0; earlier in the file: its line
    const QString dateField = QStringLiteral("Data"), numberField = QStringLiteral("N_pp"),
                  amountField = QStringLiteral("S"), accountField = QLatin1String(fieldName(kPayerAccount));
    QDate first, last; // the file's dates
    for (const Document& d : docs) {
        const QDate day = dayOf(d);
        first = first.isValid() ? std::min(first, day) : day;
        last = last.isValid() ? std::max(last, day) : day;
    }

    // Whatever happens from here on, the table's index is put back and what is bound to it hears
    // once, at the end, where the table stands.
    struct Announce
    {
        store::Table& t;
        QString index;
        ~Announce()
        {
            try {
                t.setIndex(index);
            } catch (...) {
            }
            emit t.rowsChanged();
            emit t.currentChanged();
        }
    } announce{table, table.indexName()};
    const QSignalBlocker quiet(&table);

    // The stored documents of the file's dates and payer accounts: the duplicates are among
    // them. The store picks them out, the file's accounts one after another.
    QSet<QString> accounts;
    for (const Document& d : docs)
        accounts.insert(d[kPayerAccount].trimmed());
    if (first.isValid()) {
        const std::vector<int> read{table.fieldIndex(numberField), table.fieldIndex(dateField),
                                    table.fieldIndex(amountField)};
        store::RangeQuery period;
        period.index = QLatin1String(dk->dateIndex);
        period.from = dateText(first);
        period.to = dateText(last);
        period.field = accountField;
        for (const QString& account : std::as_const(accounts)) {
            period.equals = account;
            table.readRange(period, read, [&](qint64, std::vector<QString>& texts) {
                if (const auto cents = kopecks(texts[2]))
                    stored.insert({texts[0].toInt(), dateOf(texts[1]).toJulianDay(), *cents,
                                   account},
                                  0);
            });
        }
    }

    // The documents not stored yet, in file order.
    struct New
    {
        Document* doc;
        QDate day;
        int number;
        bool numbered;
    };
    std::vector<New> fresh;
    for (Document& d : docs) {
        const QDate day = dayOf(d);
        bool numbered = false;
        const int number = d[Field::N_pp].toInt(&numbered);
        const Same same{number, day.toJulianDay(), kopecks(d[Field::S]).value_or(-1),
                        d[kPayerAccount].trimmed()};
        if (numbered) {
            if (const auto it = stored.constFind(same); it != stored.constEnd()) {
                report.skipped.push_back(
                    {d.line, number, day,
                     it.value() == 0
                         ? QStringLiteral("уже есть (тот же номер, дата, сумма и счет плательщика)")
                         : QStringLiteral("повторяет документ строки %1").arg(it.value())});
                continue;
            }
            stored.insert(same, d.line);
        }
        fresh.push_back({&d, day, number, numbered});
    }

    // A number is taken when a document of the same year has it, stored or added now; a new one
    // is the highest number in the table plus one. The stored years of the new documents'
    // numbers are read from the number index by the store, numbers close together as one range
    // (the rows of the few numbers between them passed over): a number above the highest stored
    // is nobody's.
    table.setIndex(QLatin1String(dk->numberIndex));
    int highest = 0;
    if (!table.isEmpty()) {
        table.last();
        highest = table.integer(numberField);
    }
    QSet<std::pair<int, int>> taken; // year and number, stored or of this import
    {
        std::vector<int> wanted;
        for (const New& n : fresh)
            if (n.numbered && n.number <= highest)
                wanted.push_back(n.number);
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        constexpr int kGap = 32;
        const std::vector<int> read{table.fieldIndex(numberField), table.fieldIndex(dateField)};
        store::RangeQuery numbers;
        numbers.index = QLatin1String(dk->numberIndex);
        for (auto run = wanted.begin(); run != wanted.end();) {
            auto end = run + 1;
            while (end != wanted.end() && *end - *(end - 1) <= kGap)
                ++end;
            numbers.from = QString::number(*run);
            numbers.to = QString::number(*(end - 1));
            table.readRange(numbers, read, [&](qint64, std::vector<QString>& texts) {
                const int number = texts[0].toInt();
                const QDate day = dateOf(texts[1]);
                if (day.isValid() && std::binary_search(run, end, number))
                    taken.insert({day.year(), number});
            });
            run = end;
        }
    }

    std::vector<Document> toAdd;
    toAdd.reserve(fresh.size());
    for (const New& n : fresh) {
        Document& d = *n.doc;
        if (!n.numbered || taken.contains({n.day.year(), n.number})) {
            const int next = highest + 1;
            d[Field::N_pp] = QString::number(next);
            report.renumbered.push_back(
                {d.line, n.number, n.day, QStringLiteral("добавлен под номером %1").arg(next)});
        }
        const int final = d[Field::N_pp].toInt();
        taken.insert({n.day.year(), final});
        highest = std::max(highest, final);
        toAdd.push_back(std::move(d));
    }

    // Each carried field's position in the table's rows.
    std::vector<std::pair<Field, std::size_t>> fields;
    auto carry = [&](Field f) {
        const int at = table.fieldIndex(QLatin1String(fieldName(f)));
        if (at >= 0)
            fields.emplace_back(f, std::size_t(at));
    };
    for (Field f : carriedFields(kind, def))
        carry(f);
    carry(Field::S_p);
    {
        const Handlers off(table);
        if (!toAdd.empty()) {
            std::vector<std::vector<QVariant>> rows(toAdd.size(),
                                                    std::vector<QVariant>(def.fields.size()));
            for (std::size_t r = 0; r < toAdd.size(); ++r)
                for (const auto& [f, at] : fields)
                    rows[r][at] = std::move(toAdd[r][f]);
            table.transact([&] { report.lastAdded = table.appendRows(rows); });
            table.gotoBookmark({report.lastAdded});
        }
        report.added = int(toAdd.size());
    }
    return report;
}

} // namespace exchange
