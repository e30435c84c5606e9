#include "checks.h"

#include <QRegularExpression>
#include <rules/account_key.h>
#include <rules/amount.h>
#include <rules/requisites.h>
#include <set>
#include <string_view>
#include <tuple>

namespace exchange {

namespace {

bool allDigits(const QString& s, qsizetype length)
{
    if (s.size() != length)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

QString amountFault(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return QStringLiteral("не заполнено");
    const std::optional<double> v = rules::ParseAmount(typed.toStdString());
    if (!v)
        return QStringLiteral("«%1» не читается как сумма").arg(typed);
    if (*v <= 0)
        return QStringLiteral("сумма должна быть больше нуля");
    return QStringLiteral("больше двух знаков после точки");
}

QString shownChar(char32_t cp)
{
    return QString::fromUcs4(&cp, 1);
}

class Checker
{
public:
    Checker(const Document& d, std::size_t index, Encoding e, std::vector<Fault>& out)
        : doc_(d), index_(index), encoding_(e), out_(out)
    {
    }

    void run()
    {
        const KindDef* kind = kindDef(doc_.kind);
        if (!kind) {
            add(QStringLiteral("Вид документа"), QStringLiteral("не выгружается в банк"));
            return;
        }
        const bool budget = hasBudget(doc_);
        const Key* budgetFirst = budgetKeys().data();
        for (const Key& key : documentKeys()) {
            if (!(key.kinds & kind->bit) || (&key >= budgetFirst && !budget))
                continue;
            // A key made of others (Плательщик) is checked through them; two keys of one field
            // are checked once.
            if (key.value == Value::Party || !seen_.insert(std::string_view(key.caption)).second)
                continue;
            check(key);
        }
        accounts();
    }

private:
    void add(const QString& field, const QString& what)
    {
        bool ok = false;
        const int number = doc_.text("N_pp").toInt(&ok);
        out_.push_back({index_, ok ? number : 0,
                        QDate::fromString(doc_.text("Data"), QStringLiteral("dd.MM.yyyy")), field,
                        what});
    }

    void check(const Key& key)
    {
        const QString caption = QString::fromUtf8(key.caption);
        const QString raw = doc_.text(key.field);
        const QString value = fileValue(key, doc_);
        if (key.value == Value::Amount && value.isEmpty()) {
            add(caption, amountFault(raw));
            return;
        }
        if (key.value == Value::BankCity && value.isEmpty() && !raw.trimmed().isEmpty()) {
            add(caption, QStringLiteral("в наименовании банка не указан город («…, г. Город»)"));
            return;
        }
        if (key.required && value.isEmpty()) {
            add(caption, QStringLiteral("не заполнено"));
            return;
        }
        if (key.value == Value::Condition &&
            raw.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))).size() > 3)
            add(caption, QStringLiteral("больше трёх строк"));
        if (const auto bad = unrepresentable(value, encoding_))
            add(caption, QStringLiteral("знак «%1» не представим в кодировке %2")
                             .arg(shownChar(*bad), encoding_ == Encoding::Dos
                                                       ? QStringLiteral("DOS (866)")
                                                       : QStringLiteral("Windows-1251")));
    }

    void accounts()
    {
        for (const auto& [field, caption] :
             {std::pair{"BIK_pl", "БИК банка плательщика"}, {"BIK_pol", "БИК банка получателя"}}) {
            const QString v = doc_.text(field).trimmed();
            if (!v.isEmpty() && !allDigits(v, 9))
                add(QString::fromUtf8(caption), QStringLiteral("должен состоять из 9 цифр"));
        }
        for (const auto& [field, caption] : {std::pair{"Sch_pl", "Счет плательщика"},
                                             {"SchBank_pl", "Корсчет банка плательщика"},
                                             {"Sch_pol", "Счет получателя"},
                                             {"SchBank_pol", "Корсчет банка получателя"}}) {
            const QString v = doc_.text(field).trimmed();
            if (!v.isEmpty() && !allDigits(v, 20))
                add(QString::fromUtf8(caption), QStringLiteral("должен состоять из 20 цифр"));
        }
        // The ИНН and КПП of both sides and the budget block, by the form's own rules.
        auto each = [&](const QString& field, const std::vector<std::string>& faults) {
            for (const std::string& f : faults)
                add(field, QString::fromStdString(f));
        };
        for (const auto& [inn, kpp, side] : {std::tuple{"INN_pl", "KPP_pl", "плательщика"},
                                             {"INN_pol", "KPP_pol", "получателя"}}) {
            const QString innField = QStringLiteral("ИНН ") + QString::fromUtf8(side);
            const QString kppField = QStringLiteral("КПП ") + QString::fromUtf8(side);
            each(innField,
                 rules::InnFaults(doc_.text(inn).trimmed().toStdString(), innField.toStdString()));
            each(kppField,
                 rules::KppFaults(doc_.text(kpp).trimmed().toStdString(), kppField.toStdString()));
        }
        if (hasBudget(doc_)) {
            std::vector<std::string> v;
            for (const char* f :
                 {"Status", "KBK", "OKTMO", "Osn", "Period", "NumDoc", "DateDoc", "TypePl"})
                v.push_back(doc_.text(f).trimmed().toStdString());
            each(QStringLiteral("Поля 101–110"),
                 rules::BudgetFaults({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}));
        }

        const QString account = doc_.text("Sch_pol").trimmed();
        const QString bik = doc_.text("BIK_pol").trimmed();
        if (allDigits(account, 20) && allDigits(bik, 9)) {
            const std::string a = account.toStdString();
            if (rules::CheckAccountKey(bik.toStdString(), a) != a)
                add(QStringLiteral("Счет получателя"),
                    QStringLiteral("неверный контрольный ключ для БИК банка получателя"));
        }
    }

    const Document& doc_;
    std::size_t index_;
    Encoding encoding_;
    std::vector<Fault>& out_;
    std::set<std::string_view> seen_;
};

} // namespace

std::vector<Fault> checkDocuments(const std::vector<Document>& documents, Encoding encoding)
{
    std::vector<Fault> faults;
    for (std::size_t i = 0; i < documents.size(); ++i)
        Checker(documents[i], i, encoding, faults).run();
    return faults;
}

std::vector<Document> withoutFaults(const std::vector<Document>& documents,
                                    const std::vector<Fault>& faults)
{
    std::vector<bool> bad(documents.size(), false);
    for (const Fault& f : faults)
        if (f.document < bad.size())
            bad[f.document] = true;
    std::vector<Document> out;
    for (std::size_t i = 0; i < documents.size(); ++i)
        if (!bad[i])
            out.push_back(documents[i]);
    return out;
}

} // namespace exchange
