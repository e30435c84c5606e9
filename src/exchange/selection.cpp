#include "selection.h"

#include <QSignalBlocker>
#include <algorithm>
#include <store/dockinds.h>
#include <store/table.h>

namespace exchange {

namespace {

Document read(const store::Table& table, int kind, const std::vector<QString>& fields)
{
    Document d;
    d.kind = kind;
    d.fields.reserve(qsizetype(fields.size()));
    for (const QString& f : fields)
        d.fields.insert(f, table.text(f));
    return d;
}

} // namespace

Document currentDocument(const store::Table& table, int kind)
{
    return read(table, kind, documentFields(kind, table.def()));
}

std::vector<Document> selectDocuments(store::Table& table, int kind, const QDate& from,
                                      const QDate& to, const QString& account)
{
    const store::DocKindDef* k = store::docKindDef(kind);
    if (!k || !kindDef(kind))
        return {};
    if (table.state() != store::State::Browse)
        throw std::logic_error("selectDocuments: the table is being edited");

    struct Found
    {
        int number;
        QDate date;
        Document doc;
    };
    std::vector<Found> found;
    const std::vector<QString> fields = documentFields(kind, table.def());
    const QString wanted = account.trimmed();
    const QString dateField = QStringLiteral("Data"), numberField = QStringLiteral("N_pp");
    const QString accountField = QLatin1String(kPayerAccount);
    {
        // Put back as it was; nothing bound to the table hears of the walk.
        const QSignalBlocker quiet(&table);
        const QString index = table.indexName();
        const store::Bookmark mark = table.bookmark();
        try {
            table.setIndex(QLatin1String(k->dateIndex));
            if (!table.isEmpty() && from <= to) {
                table.findNearest(from.toString(QStringLiteral("dd.MM.yyyy")));
                for (; !table.eof(); table.next()) {
                    if (table.isNull(dateField))
                        continue;
                    const QDate day = table.date(dateField);
                    if (day > to)
                        break;
                    if (day < from) // the nearest key is the last row when none is later
                        break;
                    if (table.text(accountField).trimmed() == wanted)
                        found.push_back(
                            {table.integer(numberField), day, read(table, kind, fields)});
                }
            }
        } catch (...) {
            table.setIndex(index);
            if (mark.isValid())
                table.gotoBookmark(mark);
            throw;
        }
        table.setIndex(index);
        if (mark.isValid())
            table.gotoBookmark(mark);
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.number != b.number ? a.number < b.number : a.date < b.date;
    });
    std::vector<Document> out;
    out.reserve(found.size());
    for (Found& f : found)
        out.push_back(std::move(f.doc));
    return out;
}

} // namespace exchange
