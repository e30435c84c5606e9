#include "selection.h"

#include <QSignalBlocker>
#include <algorithm>
#include <store/dockinds.h>
#include <store/table.h>

namespace exchange {

namespace {

// The fields a document of the kind carries, each with its table name.
struct Carried
{
    Field field;
    QString name;
};

std::vector<Carried> carried(int kind, const store::TableDef& def)
{
    std::vector<Carried> out;
    for (Field f : carriedFields(kind, def))
        out.push_back({f, QLatin1String(fieldName(f))});
    return out;
}

Document read(const store::Table& table, int kind, const std::vector<Carried>& fields)
{
    Document d;
    d.kind = kind;
    for (const Carried& f : fields)
        d[f.field] = table.text(f.name);
    return d;
}

} // namespace

Document currentDocument(const store::Table& table, int kind)
{
    return read(table, kind, carried(kind, table.def()));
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
    const std::vector<Carried> fields = carried(kind, table.def());
    const QString wanted = account.trimmed();
    const QString dateField = QStringLiteral("Data"), numberField = QStringLiteral("N_pp");
    const QString accountField = QLatin1String(fieldName(kPayerAccount));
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
