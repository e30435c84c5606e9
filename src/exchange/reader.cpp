#include "reader.h"

#include "errors.h"

#include <QRegularExpression>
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
        while (at > 0 && bytes[at - 1] != '\n')
            at = bytes.indexOf(key, at + 1);
        if (at < 0)
            continue;
        const qsizetype from = at + key.size();
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        const QString value = QString::fromLatin1(bytes.mid(from, end - from)).trimmed();
        if (const auto named = encodingNamed(value))
            return *named;
        const int line = int(bytes.left(at).count('\n')) + 1;
        refuse(line,
               QStringLiteral("неизвестная кодировка «%1» (ожидается Windows или DOS)").arg(value));
    }
    return Encoding::Windows;
}

bool isDate(const QString& text, QDate* out = nullptr)
{
    static const QRegularExpression form(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d$"));
    if (!form.match(text).hasMatch())
        return false;
    const QDate d = QDate::fromString(text, QStringLiteral("dd.MM.yyyy"));
    if (out)
        *out = d;
    return d.isValid();
}

} // namespace

ReadFile readFile(const QByteArray& bytes)
{
    ReadFile file;
    file.encoding = encodingOf(bytes);
    QString text = decode(bytes, file.encoding);
    // A byte order mark some editors put first, as either code page shows it.
    for (const QString& bom : {QStringLiteral("п»ї"), QStringLiteral("я╗┐")})
        if (text.startsWith(bom))
            text.remove(0, bom.size());

    enum class In
    {
        Start,
        Header,
        Document,
        Accounts,
        End
    } in = In::Start;
    Section* open = nullptr;
    int openedAt = 0;
    int number = 0;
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
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        const qsizetype eq = line.indexOf(u'=');
        const QString key = (eq < 0 ? line : line.left(eq)).trimmed().toString();
        const QString value = eq < 0 ? QString() : line.mid(eq + 1).trimmed().toString();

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
            file.sections.push_back({value, number, {}});
            open = &file.sections.back();
            openedAt = number;
            in = In::Document;
        } else if (key == u"ВерсияФормата") {
            if (value != u"1.01" && value != u"1.02" && value != u"1.03")
                refuse(
                    number,
                    QStringLiteral("версия формата «%1» не поддерживается (1.01–1.03)").arg(value));
            file.version = value;
        } else if (key == u"РасчСчет") {
            file.accounts << value;
        } else if (key == u"ДатаСоздания" || key == u"ДатаНачала" || key == u"ДатаКонца") {
            if (!value.isEmpty() && !isDate(value))
                refuse(number,
                       QStringLiteral("неверная дата «%1» (ожидается дд.мм.гггг)").arg(value));
        }
    }
    if (in == In::Document)
        refuse(number, QStringLiteral("файл обрывается: документ, начатый в строке %1, не закрыт")
                           .arg(openedAt));
    if (in != In::End)
        refuse(number, in == In::Start
                           ? QStringLiteral("файл пуст")
                           : QStringLiteral("файл обрывается: нет строки %1").arg(kEndFile));
    return file;
}

Document toDocument(const Section& section, const KindDef& kind, const store::TableDef& def)
{
    Document doc;
    doc.kind = kind.kind;
    doc.line = section.line;

    // The keys as texts and the fields of the table, looked up once per table.
    struct Prepared
    {
        const store::TableDef* def = nullptr;
        std::vector<QString> keys;                  // of documentKeys(), in order
        std::vector<const store::FieldDef*> fields; // of documentKeys(); nullptr: not in the table
    };
    static thread_local Prepared prepared;
    if (prepared.def != &def) {
        prepared = Prepared{&def, {}, {}};
        for (const Key& key : documentKeys()) {
            prepared.keys.push_back(QString::fromUtf8(key.key));
            prepared.fields.push_back(store::findField(def, QLatin1String(key.field)));
        }
    }
    auto fieldOf = [&](const Key& key) {
        return prepared.fields[std::size_t(&key - documentKeys().data())];
    };

    // The first value of each key, with its line.
    QHash<QString, const Section::Entry*> first;
    first.reserve(qsizetype(section.entries.size()));
    for (const Section::Entry& e : section.entries)
        if (!first.contains(e.key))
            first.insert(e.key, &e);
    auto put = [&](const store::FieldDef* f, const QString& value, int line) {
        if (!f)
            return;
        if (f->type == store::FieldType::Text && f->size > 0 && value.size() > f->size)
            refuse(line, QStringLiteral("значение длиннее %1 знаков").arg(f->size));
        QString& slot = doc.fields[QLatin1String(f->name)];
        if (slot.isEmpty())
            slot = value;
    };

    QString bankName[2], bankCity[2];
    QStringList condition;
    for (const Key& key : documentKeys()) {
        const store::FieldDef* field = fieldOf(key);
        if (!(key.kinds & kind.bit) || !field)
            continue;
        const Section::Entry* e =
            first.value(prepared.keys[std::size_t(&key - documentKeys().data())], nullptr);
        const QString v = e ? e->value : QString();
        const int line = e ? e->line : section.line;
        const bool payer = QLatin1String(key.field).endsWith(QLatin1String("_pl"));
        switch (key.value) {
        case Value::Number:
            if (!v.isEmpty() && (v.size() > 9 || std::any_of(v.begin(), v.end(), [](QChar c) {
                                     return c < u'0' || c > u'9';
                                 })))
                refuse(line, QStringLiteral("номер «%1» не является числом").arg(v));
            put(field, v.isEmpty() ? v : QString::number(v.toInt()), line);
            break;
        case Value::Date: {
            if (v.isEmpty()) {
                if (key.required)
                    refuse(line, QStringLiteral("у документа нет даты"));
                put(field, v, line);
                break;
            }
            if (!isDate(v))
                refuse(line, QStringLiteral("неверная дата «%1» (ожидается дд.мм.гггг)").arg(v));
            put(field, v, line);
            break;
        }
        case Value::Amount: {
            static const QRegularExpression form(QStringLiteral("^\\d{1,15}(\\.\\d{1,2})?$"));
            if (v.isEmpty())
                refuse(line, QStringLiteral("у документа нет суммы"));
            const std::optional<double> a = rules::ParseAmount(v.toStdString());
            bool inWords = a && *a > 0;
            if (inWords) {
                try {
                    doc.fields.insert(QStringLiteral("S_p"),
                                      QString::fromStdString(rules::SumInWords(*a)));
                } catch (const std::exception&) {
                    inWords = false;
                }
            }
            if (!form.match(v).hasMatch() || !inWords)
                refuse(line, QStringLiteral("неверная сумма «%1»").arg(v));
            put(field, v, line);
            break;
        }
        case Value::Party:
            break; // after the name keys
        case Value::BankName:
            bankName[payer ? 0 : 1] = v;
            break;
        case Value::BankCity:
            bankCity[payer ? 0 : 1] = v;
            if (!bankName[payer ? 0 : 1].isEmpty() || !v.isEmpty()) {
                const QString& n = bankName[payer ? 0 : 1];
                put(field, n.isEmpty() || v.isEmpty() ? n + v : n + QStringLiteral(", ") + v, line);
            }
            break;
        case Value::Way: {
            QString ours = v;
            for (const char* w : {"электронно", "почтой", "телеграфом", "срочно"})
                if (v.compare(QString::fromUtf8(w), Qt::CaseInsensitive) == 0)
                    ours = QString::fromUtf8(w);
            put(field, ours, line);
            break;
        }
        case Value::Purpose: {
            QString p = v;
            if (!e) {
                QStringList lines;
                for (int i = 1; i <= 6; ++i)
                    if (const Section::Entry* part =
                            first.value(QStringLiteral("НазначениеПлатежа%1").arg(i), nullptr))
                        lines << part->value;
                p = lines.join(u' ').trimmed();
            }
            put(field, p, line);
            break;
        }
        case Value::Condition:
            while (condition.size() < key.line - 1)
                condition << QString();
            condition << v;
            if (key.line == 3) {
                while (!condition.isEmpty() && condition.last().isEmpty())
                    condition.removeLast();
                put(field, condition.join(u'\n'), line);
            }
            break;
        case Value::Budget: {
            // A lone 0 is the bank's "empty" where the form has no 0 of its own.
            const QLatin1String f(key.field);
            const bool noZero = f == QLatin1String("Status") || f == QLatin1String("KBK") ||
                                f == QLatin1String("TypePl");
            put(field, noZero && v == u"0" ? QString() : v, line);
            break;
        }
        case Value::Text:
            put(field, v, line);
            break;
        }
    }
    // "ИНН 7707083893 ООО Ромашка" where the name or the ИНН has no key of its own.
    static const QRegularExpression party(QStringLiteral("^ИНН\\s*(\\d*)\\s*(.*)$"));
    for (const Key& key : documentKeys()) {
        if (key.value != Value::Party || !(key.kinds & kind.bit))
            continue;
        const Section::Entry* e =
            first.value(prepared.keys[std::size_t(&key - documentKeys().data())], nullptr);
        if (!e)
            continue;
        const QRegularExpressionMatch m = party.match(e->value);
        put(fieldOf(key), m.hasMatch() ? m.captured(1) : QString(), e->line);
        put(store::findField(def, QLatin1String(key.other)),
            m.hasMatch() ? m.captured(2).trimmed() : e->value, e->line);
    }
    return doc;
}

} // namespace exchange
