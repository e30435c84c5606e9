#include "paradoxfiles.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <import/layout.h>
#include <iconv.h>
#include <stdexcept>
extern "C" {
#include <paradox.h>
}

namespace paradoxfiles {

namespace {

constexpr qint64 kJulianDayOfDayZero = 1721425;


void fail(pxdoc_t*, int level, const char* message, void*)
{
    if (level != PX_Warning)
        std::fprintf(stderr, "pxlib: %s\n", message);
}

} // namespace

std::vector<Field> layoutOf(store::TableId id)
{
    std::vector<Field> out;
    const store::TableDef& def = store::tableDef(id);
    for (const auto& layout : import::paradoxLayouts()) {
        if (layout.table != id)
            continue;
        for (const char* name : layout.fields) {
            const store::FieldDef* f = store::findField(def, QLatin1String(name));
            switch (f->type) {
            case store::FieldType::AutoInc:
                out.push_back({name, pxfAutoInc, 4});
                break;
            case store::FieldType::Integer:
                out.push_back({name, pxfLong, 4});
                break;
            case store::FieldType::Date:
                out.push_back({name, pxfDate, 4});
                break;
            case store::FieldType::Text:
                out.push_back({name, pxfAlpha, f->size > 0 ? qMin(f->size, 255) : 255});
                break;
            case store::FieldType::Memo:
                out.push_back({name, pxfMemoBLOb, 20});
                break;
            }
        }
    }
    return out;
}

void write(const QString& dir, const QString& file, const Table& table)
{
    const QString path = QDir(dir).filePath(file);
    pxdoc_t* doc = PX_new3(fail, nullptr, nullptr, nullptr, nullptr);
    const int n = int(table.fields.size());
    // pxlib keeps the field array and frees it with the document.
    auto* fields = static_cast<pxfield_t*>(std::malloc(sizeof(pxfield_t) * std::size_t(n)));
    bool memo = false;
    for (int i = 0; i < n; ++i) {
        fields[i].px_fname = strdup(table.fields[std::size_t(i)].name.toLatin1().constData());
        fields[i].px_ftype = char(table.fields[std::size_t(i)].type);
        fields[i].px_flen = table.fields[std::size_t(i)].length;
        fields[i].px_fdc = 0;
        memo = memo || fields[i].px_ftype == pxfMemoBLOb;
    }
    if (PX_create_file(doc, fields, n, QFile::encodeName(path).constData(), pxfFileTypIndexDB) < 0)
        throw std::runtime_error("PX_create_file");
    PX_set_value(doc, "codepage", float(table.codePage));
    if (memo) {
        const QString mb = path.left(path.size() - 2) + QStringLiteral("MB");
        if (PX_set_blob_file(doc, QFile::encodeName(mb).constData()) < 0)
            throw std::runtime_error("PX_set_blob_file");
    }
    QStringEncoder encoder(table.codePage == 866 ? "IBM866" : "windows-1251");
    for (const Row& row : table.rows) {
        std::vector<pxval_t*> values(static_cast<std::size_t>(n));
        std::vector<QByteArray> texts(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            pxval_t* v = nullptr;
            MAKE_PXVAL(doc, v);
            values[std::size_t(i)] = v;
            const Field& f = table.fields[std::size_t(i)];
            v->type = f.type;
            const auto it = row.find(f.name);
            if (it == row.end() || !it->second.isValid()) {
                v->isnull = 1;
                continue;
            }
            const QVariant& value = it->second;
            switch (f.type) {
            case pxfDate:
                // A number stands for the days as stored, for dates out of any calendar.
                v->value.lval = value.typeId() == QMetaType::QDate
                                    ? long(value.toDate().toJulianDay() - kJulianDayOfDayZero)
                                    : long(value.toLongLong());
                break;
            case pxfAutoInc:
            case pxfLong:
            case pxfShort:
                v->value.lval = long(value.toLongLong());
                break;
            case pxfNumber:
            case pxfCurrency:
                v->value.dval = value.toDouble();
                break;
            default:
                texts[std::size_t(i)] = encoder.encode(value.toString());
                v->value.str.val = texts[std::size_t(i)].data();
                v->value.str.len = int(texts[std::size_t(i)].size());
                break;
            }
        }
        if (PX_insert_record(doc, values.data()) < 0)
            throw std::runtime_error("PX_insert_record");
        for (pxval_t* v : values)
            FREE_PXVAL(doc, v);
    }
    PX_close(doc);
    PX_delete(doc);
}

} // namespace paradoxfiles
