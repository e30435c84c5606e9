/*
 * Checks documents before they are written to a bank exchange file and can drop those with faults.
 * checkDocuments splits the list into pieces, runs one Checker per document and joins the pieces'
 * faults into one list. A Checker first tests the keys of the document's kind as the file would
 * show them, then the digits, tax numbers, budget fields and account key. Each fault carries the
 * index of its document, and withoutFaults uses it, so it must get the same documents in the same
 * order.
 */
#include "checks.h"

#include "pieces.h"

#include <rules/account_key.h>
#include <rules/amount.h>
#include <rules/requisites.h>
#include <algorithm>
#include <array>
#include <string_view>
#include <tuple>

namespace exchange {

namespace {

using F = Field;

// Accepts only the ASCII digits 0 to 9; QChar::isDigit would also let through digits of other
// scripts. The length must match exactly, so eight digits fail a test for 9.
bool allDigits(QStringView s, qsizetype length)
{
    if (s.size() != length)
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// The text as UTF-8; short ASCII texts (the requisites) without a copy on the heap.
std::string utf8(QStringView text)
{
    std::string out;
    out.reserve(std::size_t(text.size()));
    for (QChar c : text) {
        // The first non-ASCII character drops what was gathered so far and converts the whole text
        // afresh.
        if (c.unicode() >= 0x80)
            return text.toUtf8().toStdString();
        out.push_back(char(c.unicode()));
    }
    return out;
}

// Explains an amount already found unfit for the file, and must not be called for a good one: the
// last message is what remains once the other causes are ruled out. If "12.345" parses, it is
// above zero and ends there.
QString amountFault(const QString& typed)
{
    if (typed.trimmed().isEmpty())
        return QStringLiteral("не заполнено");
    const std::optional<double> v = rules::ParseAmount(utf8(typed));
    if (!v)
        return QStringLiteral("«%1» не читается как сумма").arg(typed);
    if (*v <= 0)
        return QStringLiteral("сумма должна быть больше нуля");
    return QStringLiteral("больше двух знаков после точки");
}

QString shownChar(char32_t cp)
{
    // The length 1 is required, since a single code point has no terminating zero.
    return QString::fromUcs4(&cp, 1);
}

// Lines of a text split at CR LF, LF or CR.
qsizetype lineCount(QStringView text)
{
    qsizetype n = 1;
    // A CR directly before an LF is passed over and the LF counts, so "a\r\nb" has 2 lines. A
    // break at the end opens another line: "a\n" also gives 2.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 == text.size() || text[i + 1] != u'\n')))
            ++n;
    return n;
}

// The keys checked for a kind, in order: a key made of others (Плательщик) is checked through
// them, and two keys of one field (one caption) once.
const std::vector<const Key*>& checkedKeys(const KindDef& kind)
{
    // Built once on first use; the language makes that initialization thread-safe, which matters
    // because Checkers run on several threads.
    static const auto lists = [] {
        std::array<std::vector<const Key*>, 2> out;
        for (unsigned bit : {1u, 2u}) {
            // Starts empty for each bit, so a key with both bits set enters both lists. Within a
            // list the first key of a caption wins.
            std::vector<std::string_view> seen;
            for (const Key& key : documentKeys()) {
                if (!(key.kinds & bit) || key.value == Value::Party)
                    continue;
                if (std::find(seen.begin(), seen.end(), std::string_view(key.caption)) !=
                    seen.end())
                    continue;
                seen.push_back(key.caption);
                out[bit - 1].push_back(&key);
            }
        }
        return out;
    }();
    return lists[kind.bit == 1 ? 0 : 1];
}

struct Side
{
    F inn, kpp;
    std::string innField, kppField; // as the rules name them in their messages
};

const std::array<Side, 2>& sides()
{
    static const std::array<Side, 2> s = {
        Side{F::INN_pl, F::KPP_pl, "ИНН плательщика", "КПП плательщика"},
        Side{F::INN_pol, F::KPP_pol, "ИНН получателя", "КПП получателя"}};
    return s;
}

// Serves one document. It keeps references to the document and the fault list, so both must
// outlive it.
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
        // Without a definition there is no list of keys to go through, so this is the document's
        // only fault.
        if (!kind) {
            add(QStringLiteral("Вид документа"), QStringLiteral("не выгружается в банк"));
            return;
        }
        const bool budget = hasBudget(doc_);
        // Keys are compared by address below, which requires the budget keys to lie in the same
        // array as the others, after them.
        const Key* budgetFirst = budgetKeys().data();
        for (const Key* key : checkedKeys(*kind))
            if (key < budgetFirst || budget)
                check(*key);
        accounts(budget);
    }

private:
    void add(const QString& field, const QString& what)
    {
        // A number that is not an integer, such as "12a", is reported as 0, and a date that does
        // not fit the pattern as an invalid QDate.
        bool ok = false;
        const int number = doc_[F::N_pp].toInt(&ok);
        out_.push_back({index_, ok ? number : 0,
                        QDate::fromString(doc_[F::Data], QStringLiteral("dd.MM.yyyy")), field,
                        what});
    }
    void add(const char* field, const QString& what) { add(QString::fromUtf8(field), what); }

    void check(const Key& key)
    {
        const QString& raw = doc_[key.field];
        // The result is a view, so scratch_ must not be reused until the last use of value below.
        const QStringView value = fileValueView(key, doc_, scratch_);
        // The early returns give an empty value one fault, the most specific first: amount, then
        // city, then the general message.
        if (key.value == Value::Amount && value.isEmpty()) {
            add(key.caption, amountFault(raw));
            return;
        }
        if (key.value == Value::BankCity && value.isEmpty() && !raw.trimmed().isEmpty()) {
            add(key.caption, QStringLiteral("в наименовании банка не указан город («…, г. Город»)"));
            return;
        }
        if (key.required && value.isEmpty()) {
            add(key.caption, QStringLiteral("не заполнено"));
            return;
        }
        // Counts the lines of the text as typed and does not return, so a bad character in the
        // same field is reported too.
        if (key.value == Value::Condition && lineCount(raw) > 3)
            add(key.caption, QStringLiteral("больше трёх строк"));
        if (const auto bad = unrepresentable(value, encoding_))
            add(key.caption, QStringLiteral("знак «%1» не представим в кодировке %2")
                                 .arg(shownChar(*bad), encoding_ == Encoding::Dos
                                                           ? QStringLiteral("DOS (866)")
                                                           : QStringLiteral("Windows-1251")));
    }

    void accounts(bool budget)
    {
        for (const auto& [field, caption] :
             {std::pair{F::BIK_pl, "БИК банка плательщика"}, {F::BIK_pol, "БИК банка получателя"}}) {
            const QStringView v = trimmedView(doc_[field]);
            // An empty field passes here, because check already reports it where the key is
            // required.
            if (!v.isEmpty() && !allDigits(v, 9))
                add(caption, QStringLiteral("должен состоять из 9 цифр"));
        }
        for (const auto& [field, caption] : {std::pair{F::Sch_pl, "Счет плательщика"},
                                             {F::SchBank_pl, "Корсчет банка плательщика"},
                                             {F::Sch_pol, "Счет получателя"},
                                             {F::SchBank_pol, "Корсчет банка получателя"}}) {
            const QStringView v = trimmedView(doc_[field]);
            if (!v.isEmpty() && !allDigits(v, 20))
                add(caption, QStringLiteral("должен состоять из 20 цифр"));
        }
        // The ИНН and КПП of both sides and the budget block, by the form's own rules.
        auto each = [&](const std::string& field, const std::vector<std::string>& faults) {
            for (const std::string& f : faults)
                add(QString::fromStdString(field), QString::fromStdString(f));
        };
        for (const Side& side : sides()) {
            each(side.innField,
                 rules::InnFaults(utf8(trimmedView(doc_[side.inn])), side.innField));
            each(side.kppField,
                 rules::KppFaults(utf8(trimmedView(doc_[side.kpp])), side.kppField));
        }
        if (budget) {
            std::vector<std::string> v;
            // The order matters: the values are handed to BudgetFaults by position.
            for (F f : {F::Status, F::KBK, F::OKTMO, F::Osn, F::Period, F::NumDoc, F::DateDoc,
                        F::TypePl})
                v.push_back(utf8(trimmedView(doc_[f])));
            each("Поля 101–110",
                 rules::BudgetFaults({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]}));
        }

        const QStringView account = trimmedView(doc_[F::Sch_pol]);
        const QStringView bik = trimmedView(doc_[F::BIK_pol]);
        // The key is tested only when both numbers are well formed, so a malformed one, reported
        // above, does not cause a second fault.
        if (allDigits(account, 20) && allDigits(bik, 9)) {
            const std::string a = utf8(account);
            if (rules::CheckAccountKey(utf8(bik), a) != a)
                add(QStringLiteral("Счет получателя"),
                    QStringLiteral("неверный контрольный ключ для БИК банка получателя"));
        }
    }

    const Document& doc_;
    std::size_t index_;
    Encoding encoding_;
    std::vector<Fault>& out_;
    QString scratch_;
};

} // namespace

std::vector<Fault> checkDocuments(const std::vector<Document>& documents, Encoding encoding)
{
    // Each piece of the documents checked on a thread of its own; the faults in their order.
    std::vector<std::vector<Fault>> found(piecesFor(documents.size()));
    // Each piece writes only to its own element of found, so no lock is needed as long as found is
    // not resized meanwhile.
    inPieces(documents.size(), [&](std::size_t piece, std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            Checker(documents[i], i, encoding, found[piece]).run();
    });
    // Needs at least one piece, even for an empty list of documents.
    std::vector<Fault> faults = std::move(found.front());
    for (std::size_t p = 1; p < found.size(); ++p)
        faults.insert(faults.end(), std::make_move_iterator(found[p].begin()),
                      std::make_move_iterator(found[p].end()));
    return faults;
}

std::vector<Document> withoutFaults(std::vector<Document> documents,
                                    const std::vector<Fault>& faults)
{
    if (faults.empty())
        return documents;
    std::vector<bool> bad(documents.size(), false);
    // Several faults may name one document; marking it again changes nothing. An index beyond the
    // list is ignored.
    for (const Fault& f : faults)
        if (f.document < bad.size())
            bad[f.document] = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < documents.size(); ++i)
        if (!bad[i]) {
            // Skips moving a document onto itself. With documents 0 to 3 and 1 faulty, 2 moves to
            // place 1 and 3 to place 2; kept ends at 3 and the erase below removes the last
            // element.
            if (kept != i)
                documents[kept] = std::move(documents[i]);
            ++kept;
        }
    documents.erase(documents.begin() + std::ptrdiff_t(kept), documents.end());
    return documents;
}

} // namespace exchange
