#include "selection.h"

#include <algorithm>
#include <deque>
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
    if (!from.isValid() || !to.isValid() || from > to)
        return {};

    // The store picks the rows of the account out of the period's and hands them over in date
    // order; the documents as found (kept where they were made while more come: a document is
    // large to move), and their places in number order sorted apart. Sorted stably by number
    // alone, equal numbers stay in date order.
    const std::vector<Field> carried = carriedFields(kind, table.def());
    std::vector<int> positions;
    for (Field f : carried)
        positions.push_back(table.fieldIndex(QLatin1String(fieldName(f))));
    struct Place
    {
        int number;
        std::size_t found;
    };
    std::deque<Document> found;
    std::vector<Place> places;
    store::RangeQuery query;
    query.index = QLatin1String(k->dateIndex);
    query.from = from.toString(QStringLiteral("dd.MM.yyyy"));
    query.to = to.toString(QStringLiteral("dd.MM.yyyy"));
    query.field = QLatin1String(fieldName(kPayerAccount));
    query.equals = account.trimmed();
    table.readRange(query, positions, [&](qint64, std::vector<QString>& texts) {
        Document& d = found.emplace_back();
        d.kind = kind;
        for (std::size_t i = 0; i < carried.size(); ++i)
            d[carried[i]] = std::move(texts[i]);
        places.push_back({d[Field::N_pp].toInt(), found.size() - 1});
    });
    std::stable_sort(places.begin(), places.end(),
                     [](const Place& a, const Place& b) { return a.number < b.number; });
    std::vector<Document> out;
    out.reserve(found.size());
    for (const Place& p : places)
        out.push_back(std::move(found[p.found]));
    return out;
}

} // namespace exchange
