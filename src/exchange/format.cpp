#include "format.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <rules/amount.h>
#include <rules/cp1251.h>
#include <rules/cp866.h>
#include <store/schema.h>

namespace exchange {

namespace {

using F = Field;

constexpr const char* kFieldNames[kFieldCount] = {
    "N_pp",    "Data",         "S",       "Sch_pl",   "INN_pl",  "KPP_pl",      "Name_pl",
    "NameBank_pl", "BIK_pl",   "SchBank_pl", "Sch_pol", "INN_pol", "KPP_pol",   "Name_pol",
    "NameBank_pol", "BIK_pol", "SchBank_pol", "Vid",    "Vid_op",  "Kod",       "Naz_pl",
    "Sp_pl",   "Ocher",        "Uslovie", "Srok",     "Data_doc", "Naz",        "Status",
    "KBK",     "OKTMO",        "Osn",     "Period",   "NumDoc",  "DateDoc",     "TypePl",
    "S_p"};

constexpr unsigned PO = 1; // payment orders
constexpr unsigned PD = 2; // payment demands
constexpr unsigned Both = PO | PD;
constexpr bool R = true;  // required towards the bank
constexpr bool O = false; // optional

// Written in this order. Keys of one field read into it in this order too, the first value
// found winning; a Party key fills the name only when no name key came.
const Key kKeys[] = {
    {"Номер", F::N_pp, "Номер", Value::Number, R, Both},
    {"Дата", F::Data, "Дата", Value::Date, R, Both},
    {"Сумма", F::S, "Сумма", Value::Amount, R, Both},
    {"ПлательщикСчет", F::Sch_pl, "Счет плательщика", Value::Text, R, Both},
    {"Плательщик", F::INN_pl, "Плательщик", Value::Party, R, Both, 0, F::Name_pl},
    {"ПлательщикИНН", F::INN_pl, "ИНН плательщика", Value::Text, R, Both},
    {"ПлательщикКПП", F::KPP_pl, "КПП плательщика", Value::Text, O, Both},
    {"Плательщик1", F::Name_pl, "Наименование плательщика", Value::Text, R, Both},
    {"ПлательщикРасчСчет", F::Sch_pl, "Счет плательщика", Value::Text, R, Both},
    {"ПлательщикБанк1", F::NameBank_pl, "Банк плательщика", Value::BankName, R, Both},
    {"ПлательщикБанк2", F::NameBank_pl, "Город банка плательщика", Value::BankCity, R, Both},
    {"ПлательщикБИК", F::BIK_pl, "БИК банка плательщика", Value::Text, R, Both},
    {"ПлательщикКорсчет", F::SchBank_pl, "Корсчет банка плательщика", Value::Text, R, Both},
    {"ПолучательСчет", F::Sch_pol, "Счет получателя", Value::Text, R, Both},
    {"Получатель", F::INN_pol, "Получатель", Value::Party, R, Both, 0, F::Name_pol},
    {"ПолучательИНН", F::INN_pol, "ИНН получателя", Value::Text, R, Both},
    {"ПолучательКПП", F::KPP_pol, "КПП получателя", Value::Text, O, Both},
    {"Получатель1", F::Name_pol, "Наименование получателя", Value::Text, R, Both},
    {"ПолучательРасчСчет", F::Sch_pol, "Счет получателя", Value::Text, R, Both},
    {"ПолучательБанк1", F::NameBank_pol, "Банк получателя", Value::BankName, R, Both},
    {"ПолучательБанк2", F::NameBank_pol, "Город банка получателя", Value::BankCity, R, Both},
    {"ПолучательБИК", F::BIK_pol, "БИК банка получателя", Value::Text, R, Both},
    {"ПолучательКорсчет", F::SchBank_pol, "Корсчет банка получателя", Value::Text, R, Both},
    {"ВидПлатежа", F::Vid, "Вид платежа", Value::Way, O, Both},
    {"ВидОплаты", F::Vid_op, "Вид операции", Value::Text, R, Both},
    {"Код", F::Kod, "Код", Value::Text, O, Both},
    {"КодНазПлатежа", F::Naz_pl, "Назначение платежа (поле 20)", Value::Text, O, Both},
    {"СрокПлатежа", F::Sp_pl, "Срок платежа", Value::Date, O, Both},
    {"Очередность", F::Ocher, "Очередность платежа", Value::Text, O, Both},
    {"УсловиеОплаты1", F::Uslovie, "Условие оплаты", Value::Condition, O, PD, 1},
    {"УсловиеОплаты2", F::Uslovie, "Условие оплаты", Value::Condition, O, PD, 2},
    {"УсловиеОплаты3", F::Uslovie, "Условие оплаты", Value::Condition, O, PD, 3},
    {"СрокАкцепта", F::Srok, "Срок для акцепта", Value::Text, O, PD},
    {"ДатаОтсылкиДок", F::Data_doc, "Дата отсылки документов", Value::Date, O, PD},
    {"НазначениеПлатежа", F::Naz, "Назначение платежа", Value::Purpose, O, Both},
    // The budget block, fields 101 and 104-110.
    {"СтатусСоставителя", F::Status, "Статус составителя (поле 101)", Value::Budget, R, PO},
    {"ПоказательКБК", F::KBK, "КБК (поле 104)", Value::Budget, R, PO},
    {"ОКАТО", F::OKTMO, "ОКТМО (поле 105)", Value::Budget, R, PO},
    {"ПоказательОснования", F::Osn, "Основание платежа (поле 106)", Value::Budget, R, PO},
    {"ПоказательПериода", F::Period, "Налоговый период (поле 107)", Value::Budget, R, PO},
    {"ПоказательНомера", F::NumDoc, "Номер документа (поле 108)", Value::Budget, R, PO},
    {"ПоказательДаты", F::DateDoc, "Дата документа (поле 109)", Value::Budget, R, PO},
    {"ПоказательТипа", F::TypePl, "Тип платежа (поле 110)", Value::Budget, R, PO},
};

constexpr std::size_t kBudgetFrom = std::size(kKeys) - 8;

const KindDef kKinds[] = {
    {1, "Платежное поручение", PO, true},
    {7, "Платежное требование", PD, false},
};

// The ways of sending as the table keeps them and as the file spells them.
const std::pair<const char*, const char*> kWays[] = {
    {"электронно", "Электронно"},
    {"почтой", "Почтой"},
    {"телеграфом", "Телеграфом"},
    {"срочно", "Срочно"},
};

QString withoutBreaks(QStringView text)
{
    QString out = text.toString();
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(u'\n', u' ');
    out.replace(u'\r', u' ');
    return out;
}

// The code of every character below kTableEnd in one code page; -1 where it has none. Above it
// the code page's own lookup answers.
constexpr char32_t kTableEnd = 0x2200;

class CodeTable
{
public:
    explicit CodeTable(std::optional<unsigned char> (*map)(char32_t)) : map_(map)
    {
        for (char32_t cp = 0; cp < kTableEnd; ++cp) {
            const auto code = map(cp);
            codes_[cp] = code ? short(*code) : short(-1);
        }
    }
    int code(char32_t cp) const
    {
        if (cp < kTableEnd)
            return codes_[cp];
        const auto code = map_(cp);
        return code ? int(*code) : -1;
    }

private:
    std::optional<unsigned char> (*map_)(char32_t);
    std::array<short, kTableEnd> codes_;
};

const CodeTable& codeTable(Encoding encoding)
{
    static const CodeTable windows(rules::toCp1251), dos(rules::toCp866);
    return encoding == Encoding::Dos ? dos : windows;
}

// The character at `i` (a surrogate pair read as one), `i` moved past it.
char32_t codePointAt(QStringView text, qsizetype& i)
{
    const QChar c = text[i++];
    if (c.isHighSurrogate() && i < text.size() && text[i].isLowSurrogate())
        return QChar::surrogateToUcs4(c, text[i++]);
    return c.unicode();
}

} // namespace

const char* fieldName(Field field)
{
    return field < Field::Count ? kFieldNames[std::size_t(field)] : "";
}

std::optional<Field> fieldNamed(QAnyStringView name)
{
    for (std::size_t i = 0; i < kFieldCount; ++i)
        if (QAnyStringView::compare(name, QLatin1String(kFieldNames[i]), Qt::CaseInsensitive) == 0)
            return Field(i);
    return std::nullopt;
}

QString& Fields::operator[](QAnyStringView name)
{
    const std::optional<Field> f = fieldNamed(name);
    if (!f)
        throw std::out_of_range("exchange::Fields: a field the file does not carry");
    return values_[std::size_t(*f)];
}

QString Fields::value(QAnyStringView name) const
{
    const std::optional<Field> f = fieldNamed(name);
    return f ? values_[std::size_t(*f)] : QString();
}

QString encodingName(Encoding encoding)
{
    return encoding == Encoding::Dos ? QStringLiteral("DOS") : QStringLiteral("Windows");
}

std::optional<Encoding> encodingNamed(const QString& name)
{
    const QString n = name.trimmed();
    for (Encoding e : {Encoding::Windows, Encoding::Dos})
        if (n.compare(encodingName(e), Qt::CaseInsensitive) == 0)
            return e;
    return std::nullopt;
}

namespace {

// Writes the bytes of `text` from `to` on (one byte per UTF-16 unit at most); the end, or
// nullptr when a character has no code.
char* encodeTo(char* to, QStringView text, const CodeTable& table)
{
    const char16_t* from = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const char16_t u = from[i];
        if (u < 0x80) {
            *to++ = char(u);
            ++i;
            continue;
        }
        const int code = table.code(codePointAt(text, i));
        if (code < 0)
            return nullptr;
        *to++ = char(code);
    }
    return to;
}

} // namespace

bool encodeInto(QByteArray& out, QStringView text, Encoding encoding)
{
    if (!encodeLine(out, {}, text, encoding))
        return false;
    out.chop(2); // the line end
    return true;
}

bool encodeLine(QByteArray& out, QByteArrayView prefix, QStringView text, Encoding encoding)
{
    const qsizetype start = out.size();
    out.resize(start + prefix.size() + text.size() + 2);
    char* to = out.data() + start;
    if (!prefix.isEmpty())
        std::memcpy(to, prefix.data(), std::size_t(prefix.size()));
    to = encodeTo(to + prefix.size(), text, codeTable(encoding));
    if (!to) {
        out.resize(start);
        return false;
    }
    *to++ = '\r';
    *to++ = '\n';
    out.resize(to - out.constData());
    return true;
}

std::optional<QByteArray> encode(QStringView text, Encoding encoding)
{
    QByteArray out;
    if (!encodeInto(out, text, encoding))
        return std::nullopt;
    return out;
}

std::optional<char32_t> unrepresentable(QStringView text, Encoding encoding)
{
    const CodeTable& table = codeTable(encoding);
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].unicode() < 0x80) {
            ++i;
            continue;
        }
        const char32_t cp = codePointAt(text, i);
        if (table.code(cp) < 0)
            return cp;
    }
    return std::nullopt;
}

QString decode(const QByteArray& bytes, Encoding encoding)
{
    static const auto tables = [] {
        std::array<std::array<char16_t, 128>, 2> t{};
        for (int code = 0x80; code < 0x100; ++code) {
            // Both code pages stay in the BMP.
            t[0][code - 0x80] = char16_t(rules::fromCp1251((unsigned char)code));
            t[1][code - 0x80] = char16_t(rules::fromCp866((unsigned char)code));
        }
        return t;
    }();
    const auto& high = tables[encoding == Encoding::Dos ? 1 : 0];
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* to = reinterpret_cast<char16_t*>(out.data());
    for (char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        *to++ = code < 0x80 ? char16_t(code) : high[code - 0x80];
    }
    return out;
}

const KindDef* kindDef(int kind)
{
    for (const KindDef& k : kKinds)
        if (k.kind == kind)
            return &k;
    return nullptr;
}

const KindDef* kindOfSection(const QString& section)
{
    QString s = section.trimmed();
    s.replace(u'ё', u'е');
    s.replace(u'Ё', u'Е');
    static const auto names = [] {
        std::vector<QString> n;
        for (const KindDef& k : kKinds)
            n.push_back(QString::fromUtf8(k.section));
        return n;
    }();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (s.compare(names[i], Qt::CaseInsensitive) == 0)
            return &kKinds[i];
    return nullptr;
}

std::span<const Key> documentKeys()
{
    return kKeys;
}

std::span<const Key> budgetKeys()
{
    return std::span<const Key>(kKeys).subspan(kBudgetFrom);
}

bool hasField(const store::TableDef& def, Field field)
{
    return store::findField(def, QLatin1String(fieldName(field))) != nullptr;
}

std::vector<Field> carriedFields(int kind, const store::TableDef& def)
{
    const KindDef* k = kindDef(kind);
    std::vector<Field> out;
    if (!k)
        return out;
    auto add = [&](Field f) {
        if (hasField(def, f) && std::find(out.begin(), out.end(), f) == out.end())
            out.push_back(f);
    };
    for (const Key& key : kKeys) {
        if (!(key.kinds & k->bit))
            continue;
        add(key.field);
        if (key.other != Field::Count)
            add(key.other);
    }
    return out;
}

std::vector<QString> documentFields(int kind, const store::TableDef& def)
{
    std::vector<QString> out;
    for (Field f : carriedFields(kind, def))
        out.push_back(QLatin1String(fieldName(f)));
    return out;
}

bool hasBudget(const Document& doc)
{
    const KindDef* k = kindDef(doc.kind);
    return k && k->budget && !trimmedView(doc[Field::Status]).isEmpty();
}

namespace {

// The bank's name split as splitBankName() says, as views of `name`.
std::pair<QStringView, QStringView> splitBankView(QStringView name)
{
    const QStringView trimmed = trimmedView(name);
    const qsizetype at = trimmed.lastIndexOf(QLatin1String(", "));
    if (at > 0 && trimmed.mid(at + 2).startsWith(u"г."))
        return {trimmed.left(at).trimmed(), trimmed.mid(at + 2).trimmed()};
    return {trimmed, QStringView()};
}

} // namespace

std::pair<QString, QString> splitBankName(const QString& name)
{
    const auto [bank, city] = splitBankView(name);
    return {bank.toString(), city.toString()};
}

QString fileDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QDate dateOf(QStringView text)
{
    if (text.size() != 10 || text[2] != u'.' || text[5] != u'.')
        return {};
    int parts[3] = {0, 0, 0};
    const qsizetype from[3] = {0, 3, 6}, length[3] = {2, 2, 4};
    for (int p = 0; p < 3; ++p)
        for (qsizetype i = from[p]; i < from[p] + length[p]; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return {};
            parts[p] = parts[p] * 10 + (c - u'0');
        }
    return QDate(parts[2], parts[1], parts[0]);
}

std::optional<qint64> kopecks(QStringView text)
{
    // An amount is a few ASCII characters: read without a copy on the heap then.
    char ascii[64];
    std::string_view utf8;
    QByteArray wide;
    if (text.size() < qsizetype(sizeof ascii) &&
        std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; })) {
        for (qsizetype i = 0; i < text.size(); ++i)
            ascii[i] = char(text[i].unicode());
        utf8 = std::string_view(ascii, std::size_t(text.size()));
    } else {
        wide = text.toUtf8();
        utf8 = std::string_view(wide.constData(), std::size_t(wide.size()));
    }
    const std::optional<double> v = rules::ParseAmount(utf8);
    if (!v || !std::isfinite(*v) || std::fabs(*v) > 1e15)
        return std::nullopt;
    const double cents = *v * 100;
    const double whole = std::round(cents);
    // More than two decimals cannot be written without changing the amount.
    if (std::fabs(cents - whole) > 1e-6 * std::max(1.0, std::fabs(cents)))
        return std::nullopt;
    return qint64(whole);
}

std::optional<QString> fileAmount(QStringView typed)
{
    const std::optional<qint64> k = kopecks(typed);
    if (!k || *k <= 0)
        return std::nullopt;
    QString out = QString::number(*k / 100);
    const int cents = int(*k % 100);
    out += u'.';
    out += QChar(u'0' + cents / 10);
    out += QChar(u'0' + cents % 10);
    return out;
}

QStringView fileValueView(const Key& key, const Document& doc, QString& scratch)
{
    const QString& v = doc[key.field];
    switch (key.value) {
    case Value::Text:
    case Value::Number:
    case Value::Date:
        return trimmedView(v);
    case Value::Amount:
        scratch = fileAmount(v).value_or(QString());
        return scratch;
    case Value::Party: {
        const QStringView inn = trimmedView(v),
                          name = trimmedView(doc[key.other]);
        if (inn.isEmpty())
            return name;
        scratch.clear();
        scratch.reserve(4 + inn.size() + 1 + name.size());
        scratch += u"ИНН ";
        scratch += inn;
        if (!name.isEmpty()) {
            scratch += u' ';
            scratch += name;
        }
        return scratch;
    }
    case Value::BankName:
        return splitBankView(v).first;
    case Value::BankCity:
        return splitBankView(v).second;
    case Value::Way: {
        static const auto ways = [] {
            std::vector<std::pair<QString, QString>> w;
            for (const auto& [ours, theirs] : kWays)
                w.emplace_back(QString::fromUtf8(ours), QString::fromUtf8(theirs));
            return w;
        }();
        const QStringView t = trimmedView(v);
        for (const auto& [ours, theirs] : ways)
            if (t.compare(ours, Qt::CaseInsensitive) == 0)
                return theirs;
        return t;
    }
    case Value::Purpose: {
        const QStringView t = QStringView(v);
        if (!t.contains(u'\n') && !t.contains(u'\r'))
            return trimmedView(t);
        scratch = withoutBreaks(t).trimmed();
        return scratch;
    }
    case Value::Condition: {
        // The lines of the condition, split at CR LF, LF or CR.
        QStringView rest(v);
        for (int line = 1;; ++line) {
            qsizetype end = 0;
            while (end < rest.size() && rest[end] != u'\n' && rest[end] != u'\r')
                ++end;
            if (line == key.line)
                return rest.left(end).trimmed();
            if (end == rest.size())
                return QStringView();
            end += rest[end] == u'\r' && end + 1 < rest.size() && rest[end + 1] == u'\n' ? 2 : 1;
            rest = rest.mid(end);
        }
    }
    case Value::Budget: {
        const QStringView t = trimmedView(v);
        if (!t.isEmpty())
            return t;
        scratch = QStringLiteral("0");
        return scratch;
    }
    }
    return v;
}

QString fileValue(const Key& key, const Document& doc)
{
    QString scratch;
    const QStringView v = fileValueView(key, doc, scratch);
    // A view of the whole field or of the scratch keeps their text shared.
    if (v.data() == scratch.constData() && v.size() == scratch.size())
        return scratch;
    const QString& field = doc[key.field];
    if (v.data() == field.constData() && v.size() == field.size())
        return field;
    return v.toString();
}

} // namespace exchange
