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

    // The documents as found, and their places in number order (then date) sorted apart: a
    // document is large to move.
    struct Place
    {
        int number;
        QDate date;
        std::size_t found;
    };
    std::vector<Document> found;
    std::vector<Place> places;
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
                    if (table.text(accountField).trimmed() == wanted) {
                        places.push_back({table.integer(numberField), day, found.size()});
                        found.push_back(read(table, kind, fields));
                    }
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
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return a.number != b.number ? a.number < b.number : a.date < b.date;
    });
    std::vector<Document> out;
    out.reserve(found.size());
    for (const Place& p : places)
        out.push_back(std::move(found[p.found]));
    return out;
}

} // namespace exchange
