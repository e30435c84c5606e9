#include "format.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <rules/amount.h>
#include <rules/cp1251.h>
#include <rules/cp866.h>
#include <store/schema.h>

namespace exchange {

namespace {

constexpr unsigned PO = 1; // payment orders
constexpr unsigned PD = 2; // payment demands
constexpr unsigned Both = PO | PD;
constexpr bool R = true;  // required towards the bank
constexpr bool O = false; // optional

// Written in this order. Keys of one field read into it in this order too, the first value
// found winning; a Party key fills the name only when no name key came.
const Key kKeys[] = {
    {"Номер", "N_pp", "Номер", Value::Number, R, Both},
    {"Дата", "Data", "Дата", Value::Date, R, Both},
    {"Сумма", "S", "Сумма", Value::Amount, R, Both},
    {"ПлательщикСчет", "Sch_pl", "Счет плательщика", Value::Text, R, Both},
    {"Плательщик", "INN_pl", "Плательщик", Value::Party, R, Both, 0, "Name_pl"},
    {"ПлательщикИНН", "INN_pl", "ИНН плательщика", Value::Text, R, Both},
    {"ПлательщикКПП", "KPP_pl", "КПП плательщика", Value::Text, O, Both},
    {"Плательщик1", "Name_pl", "Наименование плательщика", Value::Text, R, Both},
    {"ПлательщикРасчСчет", "Sch_pl", "Счет плательщика", Value::Text, R, Both},
    {"ПлательщикБанк1", "NameBank_pl", "Банк плательщика", Value::BankName, R, Both},
    {"ПлательщикБанк2", "NameBank_pl", "Город банка плательщика", Value::BankCity, R, Both},
    {"ПлательщикБИК", "BIK_pl", "БИК банка плательщика", Value::Text, R, Both},
    {"ПлательщикКорсчет", "SchBank_pl", "Корсчет банка плательщика", Value::Text, R, Both},
    {"ПолучательСчет", "Sch_pol", "Счет получателя", Value::Text, R, Both},
    {"Получатель", "INN_pol", "Получатель", Value::Party, R, Both, 0, "Name_pol"},
    {"ПолучательИНН", "INN_pol", "ИНН получателя", Value::Text, R, Both},
    {"ПолучательКПП", "KPP_pol", "КПП получателя", Value::Text, O, Both},
    {"Получатель1", "Name_pol", "Наименование получателя", Value::Text, R, Both},
    {"ПолучательРасчСчет", "Sch_pol", "Счет получателя", Value::Text, R, Both},
    {"ПолучательБанк1", "NameBank_pol", "Банк получателя", Value::BankName, R, Both},
    {"ПолучательБанк2", "NameBank_pol", "Город банка получателя", Value::BankCity, R, Both},
    {"ПолучательБИК", "BIK_pol", "БИК банка получателя", Value::Text, R, Both},
    {"ПолучательКорсчет", "SchBank_pol", "Корсчет банка получателя", Value::Text, R, Both},
    {"ВидПлатежа", "Vid", "Вид платежа", Value::Way, O, Both},
    {"ВидОплаты", "Vid_op", "Вид операции", Value::Text, R, Both},
    {"Код", "Kod", "Код", Value::Text, O, Both},
    {"КодНазПлатежа", "Naz_pl", "Назначение платежа (поле 20)", Value::Text, O, Both},
    {"СрокПлатежа", "Sp_pl", "Срок платежа", Value::Date, O, Both},
    {"Очередность", "Ocher", "Очередность платежа", Value::Text, O, Both},
    {"УсловиеОплаты1", "Uslovie", "Условие оплаты", Value::Condition, O, PD, 1},
    {"УсловиеОплаты2", "Uslovie", "Условие оплаты", Value::Condition, O, PD, 2},
    {"УсловиеОплаты3", "Uslovie", "Условие оплаты", Value::Condition, O, PD, 3},
    {"СрокАкцепта", "Srok", "Срок для акцепта", Value::Text, O, PD},
    {"ДатаОтсылкиДок", "Data_doc", "Дата отсылки документов", Value::Date, O, PD},
    {"НазначениеПлатежа", "Naz", "Назначение платежа", Value::Purpose, O, Both},
    // The budget block, fields 101 and 104-110.
    {"СтатусСоставителя", "Status", "Статус составителя (поле 101)", Value::Budget, R, PO},
    {"ПоказательКБК", "KBK", "КБК (поле 104)", Value::Budget, R, PO},
    {"ОКАТО", "OKTMO", "ОКТМО (поле 105)", Value::Budget, R, PO},
    {"ПоказательОснования", "Osn", "Основание платежа (поле 106)", Value::Budget, R, PO},
    {"ПоказательПериода", "Period", "Налоговый период (поле 107)", Value::Budget, R, PO},
    {"ПоказательНомера", "NumDoc", "Номер документа (поле 108)", Value::Budget, R, PO},
    {"ПоказательДаты", "DateDoc", "Дата документа (поле 109)", Value::Budget, R, PO},
    {"ПоказательТипа", "TypePl", "Тип платежа (поле 110)", Value::Budget, R, PO},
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

QString withoutBreaks(const QString& text)
{
    QString out = text;
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(u'\n', u' ');
    out.replace(u'\r', u' ');
    return out;
}

template <class Map> std::optional<QByteArray> encodeWith(QStringView text, Map map)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const std::optional<unsigned char> code = map(cp);
        if (!code)
            return std::nullopt;
        out.append(char(*code));
    }
    return out;
}

} // namespace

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

std::optional<QByteArray> encode(QStringView text, Encoding encoding)
{
    if (encoding == Encoding::Dos)
        return encodeWith(text, rules::toCp866);
    return encodeWith(text, rules::toCp1251);
}

std::optional<char32_t> unrepresentable(QStringView text, Encoding encoding)
{
    const auto map = encoding == Encoding::Dos ? rules::toCp866 : rules::toCp1251;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t cp = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!map(cp))
            return cp;
    }
    return std::nullopt;
}

QString decode(const QByteArray& bytes, Encoding encoding)
{
    const auto map = encoding == Encoding::Dos ? rules::fromCp866 : rules::fromCp1251;
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x80)
            out.append(QChar(code));
        else
            out.append(QChar(char16_t(map(code)))); // both code pages stay in the BMP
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
    for (const KindDef& k : kKinds)
        if (s.compare(QString::fromUtf8(k.section), Qt::CaseInsensitive) == 0)
            return &k;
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

bool hasField(const store::TableDef& def, const char* field)
{
    return store::findField(def, QLatin1String(field)) != nullptr;
}

std::vector<QString> documentFields(int kind, const store::TableDef& def)
{
    const KindDef* k = kindDef(kind);
    std::vector<QString> out;
    if (!k)
        return out;
    auto add = [&](const char* field) {
        const QString f = QLatin1String(field);
        if (hasField(def, field) && std::find(out.begin(), out.end(), f) == out.end())
            out.push_back(f);
    };
    for (const Key& key : kKeys) {
        if (!(key.kinds & k->bit))
            continue;
        add(key.field);
        if (key.other)
            add(key.other);
    }
    return out;
}

bool hasBudget(const Document& doc)
{
    const KindDef* k = kindDef(doc.kind);
    return k && k->budget && !doc.text("Status").trimmed().isEmpty();
}

std::pair<QString, QString> splitBankName(const QString& name)
{
    const QString trimmed = name.trimmed();
    const qsizetype at = trimmed.lastIndexOf(QLatin1String(", "));
    if (at > 0 && trimmed.mid(at + 2).startsWith(QStringLiteral("г.")))
        return {trimmed.left(at).trimmed(), trimmed.mid(at + 2).trimmed()};
    return {trimmed, QString()};
}

QString fileDate(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

std::optional<qint64> kopecks(const QString& text)
{
    const std::optional<double> v = rules::ParseAmount(text.toStdString());
    if (!v || !std::isfinite(*v) || std::fabs(*v) > 1e15)
        return std::nullopt;
    const double cents = *v * 100;
    const double whole = std::round(cents);
    // More than two decimals cannot be written without changing the amount.
    if (std::fabs(cents - whole) > 1e-6 * std::max(1.0, std::fabs(cents)))
        return std::nullopt;
    return qint64(whole);
}

std::optional<QString> fileAmount(const QString& typed)
{
    const std::optional<qint64> k = kopecks(typed);
    if (!k || *k <= 0)
        return std::nullopt;
    return QStringLiteral("%1.%2").arg(*k / 100).arg(*k % 100, 2, 10, QChar(u'0'));
}

QString fileValue(const Key& key, const Document& doc)
{
    const QString v = doc.text(key.field);
    switch (key.value) {
    case Value::Text:
    case Value::Number:
    case Value::Date:
        return v.trimmed();
    case Value::Amount:
        return fileAmount(v).value_or(QString());
    case Value::Party: {
        const QString inn = v.trimmed(), name = doc.text(key.other).trimmed();
        if (inn.isEmpty())
            return name;
        return QStringLiteral("ИНН ") + inn + (name.isEmpty() ? QString() : u' ' + name);
    }
    case Value::BankName:
        return splitBankName(v).first;
    case Value::BankCity:
        return splitBankName(v).second;
    case Value::Way: {
        const QString t = v.trimmed();
        for (const auto& [ours, theirs] : kWays)
            if (t.compare(QString::fromUtf8(ours), Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(theirs);
        return t;
    }
    case Value::Purpose:
        return withoutBreaks(v).trimmed();
    case Value::Condition: {
        const QStringList lines = v.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        return key.line <= lines.size() ? lines[key.line - 1].trimmed() : QString();
    }
    case Value::Budget: {
        const QString t = v.trimmed();
        return t.isEmpty() ? QStringLiteral("0") : t;
    }
    }
    return v;
}

} // namespace exchange
