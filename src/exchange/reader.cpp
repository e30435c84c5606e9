#include "reader.h"

#include "errors.h"

#include <algorithm>
#include <cmath>
#include <rules/amount.h>
#include <rules/fun.h>
#include <store/schema.h>

namespace exchange {

namespace {

const QString kMarker = QStringLiteral("1CClientBankExchange");
const QString kEndFile = QStringLiteral("КонецФайла");
const QString kDocument = QStringLiteral("СекцияДокумент");
const QString kEndDocument = QStringLiteral("КонецДокумента");
const QString kAccountSection = QStringLiteral("СекцияРасчСчет");
const QString kEndAccountSection = QStringLiteral("КонецРасчСчет");

[[noreturn]] void refuse(int line, const QString& what)
{
    throw ExchangeError(QStringLiteral("Строка %1: %2").arg(line).arg(what), line);
}

// The encoding the file names, found by the bytes of "Кодировка=" in either code page.
Encoding encodingOf(const QByteArray& bytes)
{
    for (Encoding e : {Encoding::Windows, Encoding::Dos}) {
        const QByteArray key = *encode(u"Кодировка=", e);
        qsizetype at = bytes.indexOf(key);
        // A match counts only at the start of a line; the same bytes inside another value are
        // passed over.
        while (at > 0 && bytes[at - 1] != '\n')
            at = bytes.indexOf(key, at + 1);
        if (at < 0)
            continue;
        const qsizetype from = at + key.size();
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        // trimmed() also drops the CR of a CR LF line end.
        const QString value = QString::fromLatin1(bytes.mid(from, end - from)).trimmed();
        // The value decides, not the code page in which the key was found.
        if (const auto named = encodingNamed(value))
            return *named;
        const int line = int(bytes.left(at).count('\n')) + 1;
        refuse(line,
               QStringLiteral("неизвестная кодировка «%1» (ожидается Windows или DOS)").arg(value));
    }
    return Encoding::Windows;
}

bool isDate(QStringView text)
{
    return dateOf(text).isValid();
}

// An amount as the file writes it: 1 to 15 digits, then a point and one or two digits.
bool isFileAmount(QStringView v)
{
    // ASCII digits only: QChar::isDigit() would also accept the digits of other scripts.
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    while (i < v.size() && digit(v[i]))
        ++i;
    if (i < 1 || i > 15)
        return false;
    if (i == v.size())
        return true;
    if (v[i] != u'.')
        return false;
    const qsizetype decimals = v.size() - i - 1;
    // "1500.5" stops at i = 4, leaving 6 - 4 - 1 = 1 decimal, which passes; "1500." leaves 0 and
    // is refused.
    return (decimals == 1 || decimals == 2) && std::all_of(v.begin() + i + 1, v.end(), digit);
}

// "ИНН 7707083893 ООО Ромашка": the ИНН and the name; nothing when the text does not start
// with ИНН.
std::optional<std::pair<QStringView, QStringView>> splitParty(QStringView v)
{
    if (!v.startsWith(u"ИНН"))
        return std::nullopt;
    qsizetype i = 3;
    while (i < v.size() && v[i].isSpace())
        ++i;
    // In "ИНН 7707083893 ООО Ромашка" the digits run from 4 to 14 and the name starts at 15. With
    // no digits after ИНН, the first view is empty and the rest is the name.
    const qsizetype digits = i;
    while (i < v.size() && v[i].isDigit())
        ++i;
    const QStringView inn = v.mid(digits, i - digits);
    while (i < v.size() && v[i].isSpace())
        ++i;
    return std::pair{inn, v.mid(i).trimmed()};
}

} // namespace

ReadFile readFile(const QByteArray& bytes)
{
    ReadFile file;
    file.encoding = encodingOf(bytes);
    QString& text = file.text;
    text = decode(bytes, file.encoding);
    // A byte order mark some editors put first, as either code page shows it.
    for (const QString& bom : {QStringLiteral("п»ї"), QStringLiteral("я╗┐")})
        if (text.startsWith(bom))
            text.remove(0, bom.size());

    // Start leads to Header at the marker; Header goes into Document or Accounts and back at their
    // end lines, and to End at КонецФайла. Sections do not nest.
    enum class In
    {
        Start,
        Header,
        Document,
        Accounts,
        End
    } in = In::Start;
    // Points into file.sections, so it holds only until the next push_back there; a section has to
    // close before another opens, which keeps it valid. It is null inside an account section.
    Section* open = nullptr;
    int openedAt = 0;
    int number = 0;
    // From here on the text must not change, since the keys and values collected below point into
    // its buffer.
    const QStringView all(text);
    qsizetype pos = 0;
    while (pos <= all.size() && in != In::End) {
        qsizetype nl = all.indexOf(u'\n', pos);
        if (nl < 0)
            nl = all.size();
        QStringView line = all.mid(pos, nl - pos);
        pos = nl + 1;
        ++number;
        if (nl == all.size() && line.isEmpty())
            break; // the end after the last line end
        if (line.endsWith(u'\r'))
            line.chop(1);
        line = trimmedView(line);
        if (line.isEmpty())
            continue;
        // Only the first '=' separates, so a value may itself contain '='.
        const qsizetype eq = line.indexOf(u'=');
        const QStringView key = trimmedView(eq < 0 ? line : line.left(eq));
        const QStringView value = eq < 0 ? QStringView() : trimmedView(line.mid(eq + 1));

        if (in == In::Start) {
            if (line != kMarker)
                refuse(number, QStringLiteral("файл не начинается строкой %1").arg(kMarker));
            in = In::Header;
            continue;
        }
        if (in == In::Document || in == In::Accounts) {
            // Inside a section: its end, or a key of it. A document's keys are kept.
            const QString& end = in == In::Document ? kEndDocument : kEndAccountSection;
            if (eq < 0 && key == end) {
                open = nullptr;
                in = In::Header;
                continue;
            }
            // Tested before the missing '=' below, so that a forgotten end line is reported with
            // the line where the section began.
            if (key == kDocument || key == kEndFile || key == kAccountSection)
                refuse(number, QStringLiteral("раздел, начатый в строке %1, не закрыт строкой %2")
                                   .arg(openedAt)
                                   .arg(end));
            if (eq < 0)
                refuse(number, QStringLiteral("ожидается «Ключ=Значение»"));
            if (open)
                open->entries.push_back({key, value, number});
            continue;
        }
        // Between sections.
        if (eq < 0) {
            // Whatever follows this line is not read.
            if (key == kEndFile)
                in = In::End;
            else if (key == kAccountSection) {
                in = In::Accounts;
                openedAt = number;
            } else
                refuse(number, QStringLiteral("ожидается «Ключ=Значение»"));
            continue;
        }
        if (key == kDocument) {
            file.sections.push_back({value.toString(), number, {}});
            open = &file.sections.back();
            open->entries.reserve(48);
            openedAt = number;
            in = In::Document;
        } else if (key == u"ВерсияФормата") {
            if (value != u"1.01" && value != u"1.02" && value != u"1.03")
                refuse(
                    number,
                    QStringLiteral("версия формата «%1» не поддерживается (1.01–1.03)").arg(value));
            file.version = value.toString();
        } else if (key == u"РасчСчет") {
            file.accounts << value.toString();
        } else if (key == u"ДатаСоздания" || key == u"ДатаНачала" || key == u"ДатаКонца") {
            // The header dates are checked but not kept; an empty one passes.
            if (!value.isEmpty() && !isDate(value))
                refuse(number,
                       QStringLiteral("неверная дата «%1» (ожидается дд.мм.гггг)").arg(value));
        }
    }
    // Tested first because it can name the document's opening line; an unclosed account section
    // gets the general message below.
    if (in == In::Document)
        refuse(number, QStringLiteral("файл обрывается: документ, начатый в строке %1, не закрыт")
                           .arg(openedAt));
    if (in != In::End)
        refuse(number, in == In::Start
                           ? QStringLiteral("файл пуст")
                           : QStringLiteral("файл обрывается: нет строки %1").arg(kEndFile));
    return file;
}

namespace {

// The keys of documentKeys() as texts, and each key's field in a table, made once per table.
struct Prepared
{
    // The table this was made for, compared by address.
    const store::TableDef* def = nullptr;
    std::vector<QString> keys;
    // This, `keys` and `payer` run parallel to documentKeys(): one index serves all of them.
    std::vector<const store::FieldDef*> fields; // nullptr: not in the table
    std::vector<bool> payer;                    // a key of the payer's side
    std::array<const store::FieldDef*, kFieldCount> byField{};
    std::array<QString, 6> purposeLines; // НазначениеПлатежа1 to 6
};

// The cache holds one table per thread, so threads need no lock. The reference is good until the
// same thread asks for another table, and a definition must not change while it is cached.
const Prepared& prepared(const store::TableDef& def)
{
    static thread_local Prepared p;
    if (p.def != &def) {
        p = Prepared{};
        p.def = &def;
        for (const Key& key : documentKeys()) {
            p.keys.push_back(QString::fromUtf8(key.key));
            p.fields.push_back(store::findField(def, QLatin1String(fieldName(key.field))));
            p.payer.push_back(QLatin1String(fieldName(key.field)).endsWith(QLatin1String("_pl")));
        }
        for (std::size_t f = 0; f < kFieldCount; ++f)
            p.byField[f] = store::findField(def, QLatin1String(fieldName(Field(f))));
        for (int i = 1; i <= 6; ++i)
            p.purposeLines[std::size_t(i - 1)] = QStringLiteral("НазначениеПлатежа%1").arg(i);
    }
    return p;
}

// The position of `key` among `keys`, or -1. Files write the keys in one order mostly: the
// search starts after the last one found.
int keyIndex(const std::vector<QString>& keys, QStringView key, std::size_t& hint)
{
    // The search wraps round: with 5 keys and the last one just found, the hint is 5 and 5 % 5
    // starts again at 0. A key that is not found costs a full round and leaves the hint as it was.
    const std::size_t n = keys.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (hint + k) % n;
        if (keys[i].size() == key.size() && key == keys[i]) {
            hint = i + 1;
            return int(i);
        }
    }
    return -1;
}

} // namespace

// Works in three passes: index the section's entries by key, convert the keys in the order of
// documentKeys(), then fill what is still empty from the combined party keys.
Document toDocument(const Section& section, const KindDef& kind, const store::TableDef& def)
{
    Document doc;
    doc.kind = kind.kind;
    doc.line = section.line;
    const Prepared& p = prepared(def);
    const std::span<const Key> keys = documentKeys();

    // The first value of each key, with its line.
    std::vector<const Section::Entry*> first(keys.size(), nullptr);
    std::size_t hint = 0;
    // A repeated key is ignored even when its first value was empty.
    for (const Section::Entry& e : section.entries) {
        const int i = keyIndex(p.keys, e.key, hint);
        if (i >= 0 && !first[std::size_t(i)])
            first[std::size_t(i)] = &e;
    }
    // Finds the index from the address, so `key` must be a reference to an element of `keys`,
    // never a copy.
    auto entryOf = [&](const Key& key) { return first[std::size_t(&key - keys.data())]; };
    // Stores a value unless the table lacks the field or an earlier key has filled it. An empty
    // value leaves the slot open for a later key.
    auto put = [&](const store::FieldDef* f, Field field, QStringView value, int line) {
        if (!f)
            return;
        // The length is checked before the slot is looked at, so a value that is too long is
        // refused even where it would not be stored. A size of 0 sets no limit.
        if (f->type == store::FieldType::Text && f->size > 0 && value.size() > f->size)
            refuse(line, QStringLiteral("значение длиннее %1 знаков").arg(f->size));
        QString& slot = doc[field];
        if (slot.isEmpty())
            slot = value.toString();
    };

    // Slot 0 is the payer's, 1 the other side's. A name waits here until its city key comes, so
    // documentKeys() has to list the name first.
    QStringView bankName[2];
    QStringList condition;
    for (const Key& key : keys) {
        const store::FieldDef* field = p.fields[std::size_t(&key - keys.data())];
        // A key skipped here is not checked either: a bad value in it raises nothing.
        if (!(key.kinds & kind.bit) || !field)
            continue;
        const Section::Entry* e = entryOf(key);
        const QStringView v = e ? e->value : QStringView();
        // The error for a missing key points at the line that opened the section.
        const int line = e ? e->line : section.line;
        const bool payer = p.payer[std::size_t(&key - keys.data())];
        switch (key.value) {
        case Value::Number: {
            // Nine digits at most keep the number within an int.
            if (!v.isEmpty() && (v.size() > 9 || std::any_of(v.begin(), v.end(), [](QChar c) {
                                     return c < u'0' || c > u'9';
                                 })))
                refuse(line, QStringLiteral("номер «%1» не является числом").arg(v));
            // Written without leading zeros.
            qsizetype zeros = 0;
            // The last digit stays: "0042" becomes "42" and "000" becomes "0".
            while (zeros + 1 < v.size() && v[zeros] == u'0')
                ++zeros;
            put(field, key.field, v.mid(zeros), line);
            break;
        }
        case Value::Date: {
            if (v.isEmpty()) {
                if (key.required)
                    refuse(line, QStringLiteral("у документа нет даты"));
                put(field, key.field, v, line);
                break;
            }
            if (!isDate(v))
                refuse(line, QStringLiteral("неверная дата «%1» (ожидается дд.мм.гггг)").arg(v));
            put(field, key.field, v, line);
            break;
        }
        case Value::Amount: {
            if (v.isEmpty())
                refuse(line, QStringLiteral("у документа нет суммы"));
            std::optional<double> a;
            // The form is checked first, so ParseAmount() sees only plain ASCII digits with at
            // most one point.
            if (isFileAmount(v)) {
                const QByteArray ascii = v.toLatin1();
                a = rules::ParseAmount(std::string_view(ascii.constData(), ascii.size()));
            }
            // Zero is refused, and so is an amount that SumInWords() throws on; both end in the
            // same message with the line.
            bool inWords = a && *a > 0;
            if (inWords) {
                try {
                    doc[Field::S_p] = QString::fromStdString(rules::SumInWords(*a));
                } catch (const std::exception&) {
                    inWords = false;
                }
            }
            if (!inWords)
                refuse(line, QStringLiteral("неверная сумма «%1»").arg(v));
            put(field, key.field, v, line);
            break;
        }
        case Value::Party:
            break; // after the name keys
        case Value::BankName:
            bankName[payer ? 0 : 1] = v;
            break;
        case Value::BankCity:
            // The name and the city share the city key's field: "Банк" and "Москва" give "Банк,
            // Москва". One alone goes in without the comma.
            if (const QStringView n = bankName[payer ? 0 : 1]; !n.isEmpty() || !v.isEmpty()) {
                if (n.isEmpty() || v.isEmpty())
                    put(field, key.field, n.isEmpty() ? v : n, line);
                else
                {
                    QString joined = n.toString();
                    joined += u", ";
                    joined += v;
                    put(field, key.field, joined, line);
                }
            }
            break;
        case Value::Way: {
            static const QString ways[] = {QStringLiteral("электронно"), QStringLiteral("почтой"),
                                           QStringLiteral("телеграфом"), QStringLiteral("срочно")};
            // A known way is stored in the lower-case spelling of the list, whatever its case in
            // the file; other text is kept as written. The strings are static, so the view stays
            // valid.
            QStringView ours = v;
            for (const QString& w : ways)
                if (v.compare(w, Qt::CaseInsensitive) == 0)
                    ours = w;
            put(field, key.field, ours, line);
            break;
        }
        case Value::Purpose: {
            // The undivided key wins even when it is empty; the numbered lines are used only when
            // it is absent.
            if (e) {
                put(field, key.field, v, line);
                break;
            }
            QStringList lines;
            // Looks the parts up by number, so they join in the order 1 to 6 however the file
            // orders them. The length limit then applies to the joined text.
            for (const QString& name : p.purposeLines)
                for (const Section::Entry& part : section.entries)
                    if (part.key == name) {
                        lines << part.value.toString();
                        break;
                    }
            put(field, key.field, lines.join(u' ').trimmed(), line);
            break;
        }
        case Value::Condition:
            while (condition.size() < key.line - 1)
                condition << QString();
            condition << v.toString();
            // The third line triggers the write, so the condition keys must come in ascending
            // order. Trailing empty lines are dropped, while leading ones keep their place.
            if (key.line == 3) {
                while (!condition.isEmpty() && condition.last().isEmpty())
                    condition.removeLast();
                put(field, key.field, condition.join(u'\n'), line);
            }
            break;
        case Value::Budget: {
            // A lone 0 is the bank's "empty" where the form has no 0 of its own.
            const bool noZero =
                key.field == Field::Status || key.field == Field::KBK || key.field == Field::TypePl;
            // Only the exact text "0" is cleared; "00" is stored as it stands.
            put(field, key.field, noZero && v == u"0" ? QStringView() : v, line);
            break;
        }
        case Value::Text:
            put(field, key.field, v, line);
            break;
        }
    }
    // "ИНН 7707083893 ООО Ромашка" where the name or the ИНН has no key of its own.
    for (const Key& key : keys) {
        // This pass runs last because put() keeps the first non-empty value: a name or ИНН given
        // by its own key is not overwritten.
        if (key.value != Value::Party || !(key.kinds & kind.bit))
            continue;
        const Section::Entry* e = entryOf(key);
        if (!e)
            continue;
        const auto party = splitParty(e->value);
        put(p.fields[std::size_t(&key - keys.data())], key.field,
            party ? party->first : QStringView(), e->line);
        // `other` names a field rather than a key, hence the lookup by field. Without the ИНН
        // prefix the whole value is taken as the name.
        put(p.byField[std::size_t(key.other)], key.other, party ? party->second : e->value,
            e->line);
    }
    return doc;
}

} // namespace exchange
