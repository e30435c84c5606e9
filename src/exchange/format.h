#pragma once
// The bank exchange text file: what its keys hold, per document kind, and its two encodings.

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QAnyStringView>
#include <QString>
#include <array>
#include <optional>
#include <span>
#include <vector>

namespace store {
struct TableDef;
}

namespace exchange {

enum class Encoding
{
    Windows, ///< Windows-1251
    Dos      ///< code page 866
};

/// "Windows" or "DOS", as the file's Кодировка says it.
QString encodingName(Encoding encoding);
/// The encoding that a Кодировка value names (without regard to case), or nothing.
std::optional<Encoding> encodingNamed(const QString& name);

/// The bytes of `text` in `encoding`, or nothing when a character of it has no code there.
std::optional<QByteArray> encode(QStringView text, Encoding encoding);
/// Appends the bytes of `text` in `encoding` to `out`; false (and `out` as it was up to its
/// old size or longer) when a character of it has no code there.
bool encodeInto(QByteArray& out, QStringView text, Encoding encoding);
/// Appends one line of a file to `out`: `prefix` as it stands ("Key=" in the encoding already),
/// `text` in `encoding`, CR LF. False (and `out` as it was) when a character of `text` has no
/// code there.
bool encodeLine(QByteArray& out, QByteArrayView prefix, QStringView text, Encoding encoding);
/// The first character of `text` that `encoding` cannot hold, or nothing when all fit.
std::optional<char32_t> unrepresentable(QStringView text, Encoding encoding);
QString decode(const QByteArray& bytes, Encoding encoding);

/// The table fields the file carries (and the amount in words an import computes).
enum class Field : unsigned char
{
    N_pp,
    Data,
    S,
    Sch_pl,
    INN_pl,
    KPP_pl,
    Name_pl,
    NameBank_pl,
    BIK_pl,
    SchBank_pl,
    Sch_pol,
    INN_pol,
    KPP_pol,
    Name_pol,
    NameBank_pol,
    BIK_pol,
    SchBank_pol,
    Vid,
    Vid_op,
    Kod,
    Naz_pl,
    Sp_pl,
    Ocher,
    Uslovie,
    Srok,
    Data_doc,
    Naz,
    Status,
    KBK,
    OKTMO,
    Osn,
    Period,
    NumDoc,
    DateDoc,
    TypePl,
    S_p,
    Count ///< not a field: their number, and "none" where a key has no second field
};
inline constexpr std::size_t kFieldCount = std::size_t(Field::Count);

/// The table's name of a field ("INN_pl").
const char* fieldName(Field field);
/// The field a table field name names (without regard to case), or nothing.
std::optional<Field> fieldNamed(QAnyStringView name);

/// The texts of a document's fields, one per Field; by name too, for callers that go by the
/// table's field names.
class Fields
{
public:
    QString& operator[](Field f) { return values_[std::size_t(f)]; }
    const QString& operator[](Field f) const { return values_[std::size_t(f)]; }
    /// The field of that name; raises std::out_of_range for a field the file does not carry.
    QString& operator[](QAnyStringView name);
    /// The text of the field of that name; "" for a field the file does not carry.
    QString value(QAnyStringView name) const;

private:
    std::array<QString, kFieldCount> values_;
};

/// One document as the file and the table both see it: its kind (1 payment order, 7 payment
/// demand) and the texts of its table fields, dates as dd.MM.yyyy.
struct Document
{
    int kind = 1;
    Fields fields;
    int line = 0; ///< the line of its section in a file read; 0 for a document of the table

    const QString& operator[](Field f) const { return fields[f]; }
    QString& operator[](Field f) { return fields[f]; }
    QString text(QAnyStringView field) const { return fields.value(field); }
};

/// What a value of the file is, between the file and the table.
enum class Value
{
    Text,      ///< the field's text as it is
    Number,    ///< the document number: digits
    Date,      ///< dd.mm.yyyy
    Amount,    ///< written with a point and two decimals
    Party,     ///< "ИНН <inn> <name>" made of the ИНН and name fields
    BankName,  ///< the bank's name: the field without its city part
    BankCity,  ///< the city part of the bank's name field (", г. Москва")
    Way,       ///< the way of sending, as the file spells it ("Электронно")
    Purpose,   ///< the purpose on one line
    Condition, ///< one line (`line` of the entry) of the payment condition
    Budget     ///< a budget field: `0` when empty
};

/// One key of a document section.
struct Key
{
    const char* key;     ///< "ПлательщикИНН"
    Field field;         ///< Field::INN_pl
    const char* caption; ///< the field in the form's words, for the list of faults
    Value value;
    bool required;              ///< the bank requires a value
    unsigned kinds;             ///< bit 0: payment orders, bit 1: payment demands
    int line = 0;               ///< for Condition: 1 to 3
    Field other = Field::Count; ///< for Party: the name field
};

/// What the two kinds differ in.
struct KindDef
{
    int kind;
    const char* section; ///< "Платежное поручение"
    unsigned bit;        ///< the kind's bit in Key::kinds
    bool budget;         ///< may carry the budget block (fields 101, 104-110)
};

/// The kinds the file carries, or nullptr for another kind.
const KindDef* kindDef(int kind);
/// The kind a section names ("Платежное поручение", "Платёжное поручение"), or nullptr.
const KindDef* kindOfSection(const QString& section);

/// The keys of a document section in the order they are written; the budget block last.
std::span<const Key> documentKeys();
/// The budget block's keys, a part of documentKeys().
std::span<const Key> budgetKeys();
/// The field of the payer's account (for the selection and the duplicates).
inline constexpr Field kPayerAccount = Field::Sch_pl;

/// The fields a document of `kind` carries through the file (those `def` has), in the order of
/// the keys.
std::vector<Field> carriedFields(int kind, const store::TableDef& def);
/// The same by their table names.
std::vector<QString> documentFields(int kind, const store::TableDef& def);
/// Whether `def` has the field.
bool hasField(const store::TableDef& def, Field field);

/// The value of `key` for `doc` as the file carries it; "" when it has none.
QString fileValue(const Key& key, const Document& doc);
/// The same without a copy where the value is a part of a field as it stands: a view of the
/// field, or of `scratch` where it had to be made.
QStringView fileValueView(const Key& key, const Document& doc, QString& scratch);
/// Whether the document carries the budget block (its status is filled).
bool hasBudget(const Document& doc);

/// The amount as the file writes it ("12500.00"), or nothing when the text does not parse, is
/// not positive or has more than two decimals.
std::optional<QString> fileAmount(QStringView typed);
/// The amount in kopecks of a text as typed or as the file has it; nothing when it does not read.
std::optional<qint64> kopecks(QStringView text);

/// The bank's name field split into the name and its city part (", г. Москва" gives "г. Москва").
/// The city is empty when the name has none.
std::pair<QString, QString> splitBankName(const QString& name);

/// `text` without the white space at its ends, as QStringView::trimmed() gives it; at once for
/// the usual value that starts and ends with a letter, a digit or a sign.
inline QStringView trimmedView(QStringView text)
{
    auto plain = [](QChar c) {
        const char16_t u = c.unicode();
        return (u > 0x20 && u < 0x7F) || (u >= 0x400 && u < 0x500);
    };
    if (text.isEmpty() || (plain(text.front()) && plain(text.back())))
        return text;
    return text.trimmed();
}

QString fileDate(const QDate& date);
/// The date of a dd.mm.yyyy text (two, two and four digits); an invalid date for anything else.
QDate dateOf(QStringView text);

} // namespace exchange
