/*
 * Moves field values between SQLite statements, the QVariant form held in memory and what callers
 * read or enter. readColumn() and bindValue() face the database; the as... functions turn a held
 * value into text, number or date, and the from... functions turn input into a value fit to hold
 * or raise StoreError. Null is an invalid QVariant: it reads as an empty text, 0 or nullDate(),
 * and empty input becomes null again. Dates and stored texts have direct paths for the usual forms
 * and fall back on Qt for the rest. The functions share no state.
 */
#include "values.h"

#include "errors.h"

#include <cstring>
#include <sqlite3.h>

namespace store::detail {

namespace {

// "yyyy-MM-dd" as SQLite holds a date, read without the general parser; else nothing.
std::optional<QDate> isoDate(const char* p, int n)
{
    // Returns -1 at the first character that is not a digit; digits alone cannot give a negative
    // number, so one sign test per part is enough.
    auto digits = [p](int from, int count) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            if (p[i] < '0' || p[i] > '9')
                return -1;
            v = v * 10 + (p[i] - '0');
        }
        return v;
    };
    // The length test comes first: it also keeps p from being read when it is null or shorter than
    // the places looked at.
    if (n != 10 || p[4] != '-' || p[7] != '-')
        return std::nullopt;
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y < 0 || m < 0 || d < 0)
        return std::nullopt;
    return QDate(y, m, d); // invalid when there is no such day, as the parser has it
}

// A date as "dd.MM.yyyy", written out directly for four-digit years.
QString dateText(const QDate& date)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // The digit arithmetic below yields exactly four year digits. An invalid date gives year 0 and
    // so goes to toString(), which returns an empty string.
    if (y < 1000 || y > 9999)
        return date.toString(QStringLiteral("dd.MM.yyyy"));
    const char16_t text[10] = {
        char16_t(u'0' + d / 10),   char16_t(u'0' + d % 10),       u'.',
        char16_t(u'0' + m / 10),   char16_t(u'0' + m % 10),       u'.',
        char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
        char16_t(u'0' + y % 10)};
    return QString(reinterpret_cast<const QChar*>(text), 10);
}

// A stored text (UTF-8) decoded into `out`, whose storage is reused when it is large enough and
// no one else shares it. The characters of one to three bytes that stored texts consist of are
// decoded here in one pass; anything else (a byte order mark in front, which Qt drops, four-byte
// characters, malformed bytes, the empty text) is left to Qt's decoder, whose result this is for
// the rest too.
void decodeText(const char* p, int n, QString& out)
{
    auto s = reinterpret_cast<const unsigned char*>(p);
    const unsigned char* const end = s + n;
    if (n == 0 || (n >= 3 && s[0] == 0xEF && s[1] == 0xBB && s[2] == 0xBF)) {
        out = QString::fromUtf8(p, n);
        return;
    }
    // n UTF-16 units are enough, since no sequence decoded below gives more units than it has
    // bytes. A shared buffer would be copied on writing only to be overwritten, so a fresh one is
    // taken instead.
    if (!out.isDetached() || out.capacity() < n)
        out = QString(n, Qt::Uninitialized);
    else
        out.resize(n);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    char16_t* d = begin;
    while (s < end) {
        // Runs of one-byte characters (eight at a time while they last), then of two-byte ones:
        // digits, Latin and Cyrillic letters.
        quint64 eight;
        // The mask picks the top bit of each of the eight bytes; all clear means eight ASCII
        // characters. memcpy reads them without asking for alignment.
        while (end - s >= 8 && (std::memcpy(&eight, s, 8), (eight & 0x8080808080808080u) == 0)) {
            for (int k = 0; k < 8; ++k)
                d[k] = char16_t(s[k]);
            s += 8;
            d += 8;
        }
        while (s < end && *s < 0x80)
            *d++ = char16_t(*s++);
        // Four two-byte characters at a time: each lead byte 110xxxxx (not an overlong C0 or
        // C1), each next one 10xxxxxx; the sixteen bits of a character are then its lead's
        // five low bits over its second byte's six.
        while (end - s >= 8) {
            std::memcpy(&eight, s, 8);
            // In 16-bit lanes of a little-endian load the lead is the low byte and its next byte
            // the high one. The sum sets a lane's top bit only when the lead has one of bits 1 to
            // 4 set: C2 gives 2 + 7FFF = 8001, while C1 gives 0 + 7FFF = 7FFF and is refused. No
            // lane can carry into the next.
            if ((eight & 0xC0E0C0E0C0E0C0E0u) != 0x80C080C080C080C0u ||
                (((eight & 0x001E001E001E001Eu) + 0x7FFF7FFF7FFF7FFFu) & 0x8000800080008000u) !=
                    0x8000800080008000u)
                break;
            // For П, bytes D0 9F: the lead's 10 hex shifted by six is 400, the low six bits of 9F
            // are 1F, together 041F.
            const quint64 four =
                (eight & 0x001F001F001F001Fu) << 6 | (eight >> 8 & 0x003F003F003F003Fu);
            std::memcpy(d, &four, 8);
            s += 8;
            d += 4;
        }
        while (end - s >= 2) {
            const unsigned a = s[0], b = s[1];
            if (a < 0xC2 || a >= 0xE0 || (b & 0xC0) != 0x80)
                break;
            *d++ = char16_t((a & 0x1F) << 6 | (b & 0x3F));
            s += 2;
        }
        if (s == end || *s < 0x80)
            continue;
        const unsigned c = s[0];
        if ((c & 0xF0) != 0xE0 || end - s < 3 || (s[1] & 0xC0) != 0x80 || (s[2] & 0xC0) != 0x80)
            break;
        // For №, bytes E2 84 96: 2000 + 100 + 16 hex = 2116.
        const unsigned u = (c & 0x0F) << 12 | (s[1] & 0x3Fu) << 6 | (s[2] & 0x3Fu);
        if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF)) // overlong, or a surrogate
            break;
        *d++ = char16_t(u);
        s += 3;
    }
    // Stopping early means a sequence the loop does not take, so the whole text is decoded again
    // from its start; otherwise the buffer, sized by bytes, is cut to the characters written.
    if (s < end)
        out = QString::fromUtf8(p, n);
    else
        out.truncate(d - begin);
}

} // namespace

void readColumn(sqlite3_stmt* s, int column, FieldType type, QVariant& into)
{
    if (type == FieldType::Text || type == FieldType::Memo) {
        // The text first: no text is NULL mostly (an empty blob is the other case).
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        if (!p && sqlite3_column_type(s, column) == SQLITE_NULL) {
            into = QVariant();
            return;
        }
        // The byte count is asked for after the text, because sqlite3_column_text() may convert
        // the value and the count must be that of the UTF-8 form.
        const int n = sqlite3_column_bytes(s, column);
        // Only a variant that alone owns its value may be written through constData(), which does
        // not detach; writing into a shared one would change its copies too.
        if (into.metaType() == QMetaType::fromType<QString>() && into.isDetached()) {
            // The variant's own string, decoded into in place.
            decodeText(p, n, *static_cast<QString*>(const_cast<void*>(into.constData())));
            return;
        }
        QString text;
        decodeText(p, n, text);
        into.setValue(std::move(text));
        return;
    }
    if (sqlite3_column_type(s, column) == SQLITE_NULL) {
        into = QVariant();
        return;
    }
    if (type == FieldType::Date) {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        const int n = sqlite3_column_bytes(s, column);
        const std::optional<QDate> quick = isoDate(p, n);
        // A nullopt from isoDate() means another form, left to the general parser; an invalid
        // date, as for 2024-02-30, is already an answer and ends as null.
        const QDate d = quick ? *quick : QDate::fromString(QString::fromLatin1(p, n), Qt::ISODate);
        if (d.isValid())
            into.setValue(d);
        else
            into = QVariant();
        return;
    }
    into.setValue(qlonglong(sqlite3_column_int64(s, column)));
}

QVariant readColumn(sqlite3_stmt* s, int column, FieldType type)
{
    QVariant v;
    readColumn(s, column, type, v);
    return v;
}

void bindValue(sqlite3_stmt* s, int index, const QVariant& value, FieldType type)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(s, index);
        return;
    }
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        sqlite3_bind_int64(s, index, value.toLongLong());
        return;
    case FieldType::Date: {
        const QDate d = value.toDate();
        if (d.year() >= 1 && d.year() <= 9999) {
            // Four-digit years written directly: "yyyy-MM-dd".
            char iso[10];
            // Fills the places from right to left, so short numbers get leading zeros: month 7 at
            // place 5 with width 2 writes 7 at place 6, then 0 at place 5.
            const auto put = [&iso](int at, int v, int width) {
                for (int i = at + width - 1; i >= at; --i, v /= 10)
                    iso[i] = char('0' + v % 10);
            };
            put(0, d.year(), 4);
            iso[4] = '-';
            put(5, d.month(), 2);
            iso[7] = '-';
            put(8, d.day(), 2);
            // The buffer is local, so SQLITE_TRANSIENT has SQLite copy it before the function
            // returns.
            sqlite3_bind_text(s, index, iso, 10, SQLITE_TRANSIENT);
            return;
        }
        QByteArray iso = d.toString(Qt::ISODate).toLatin1();
        sqlite3_bind_text(s, index, iso.constData(), int(iso.size()), SQLITE_TRANSIENT);
        return;
    }
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    QByteArray utf8 = value.toString().toUtf8();
    sqlite3_bind_text(s, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString asText(const QVariant& value, FieldType type)
{
    if (!value.isValid())
        return {};
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return QString::number(value.toLongLong());
    case FieldType::Date:
        return dateText(qvariant_cast<QDate>(value));
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    return qvariant_cast<QString>(value);
}

int asInteger(const QVariant& value, FieldType type, const char* field)
{
    if (!value.isValid())
        return 0;
    switch (type) {
    case FieldType::AutoInc:
    case FieldType::Integer:
        return int(value.toLongLong());
    case FieldType::Date:
        throw StoreError(
            QStringLiteral("Поле %1 нельзя прочесть как целое число.").arg(QLatin1String(field)));
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    QString t = value.toString();
    auto n = parseInteger(t);
    if (!n)
        throw StoreError(notIntegerText(t));
    return *n;
}

QDate asDate(const QVariant& value, FieldType type, const char* field)
{
    if (!value.isValid())
        return nullDate();
    switch (type) {
    case FieldType::Date:
        return value.toDate();
    case FieldType::AutoInc:
    case FieldType::Integer:
        throw StoreError(
            QStringLiteral("Поле %1 нельзя прочесть как дату.").arg(QLatin1String(field)));
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    QString t = value.toString();
    // An empty date box counts as null, not as an error; it must be tested before parseDate(),
    // which would refuse it.
    if (isBlankDate(t))
        return nullDate();
    auto d = parseDate(t);
    if (!d)
        throw StoreError(notDateText(t));
    return *d;
}

QVariant asVariant(const QVariant& value, FieldType type)
{
    if (!value.isValid())
        return {};
    // Integer goes out as a plain int; AutoInc keeps its qlonglong.
    if (type == FieldType::Integer)
        return QVariant(int(value.toLongLong()));
    return value;
}

QVariant fromText(const QString& text, FieldType type, const char* field)
{
    switch (type) {
    case FieldType::AutoInc:
        throw StoreError(QStringLiteral("Поле %1 нельзя изменять.").arg(QLatin1String(field)));
    case FieldType::Integer: {
        if (text.trimmed().isEmpty())
            return {};
        // The trimmed copy above serves only the test for emptiness. The parser gets the text as
        // typed and refuses blanks after the digits: " 12" gives 12, "12 " raises.
        auto n = parseInteger(text);
        if (!n)
            throw StoreError(notIntegerText(text));
        return QVariant(qlonglong(*n));
    }
    case FieldType::Date: {
        if (isBlankDate(text))
            return {};
        auto d = parseDate(text);
        if (!d)
            throw StoreError(notDateText(text));
        return QVariant(*d);
    }
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    // Only the empty text becomes null here; one made of blanks is kept as typed.
    if (text.isEmpty())
        return {};
    return QVariant(text);
}

QVariant fromInteger(int value, FieldType type, const char* field)
{
    switch (type) {
    case FieldType::AutoInc:
        throw StoreError(QStringLiteral("Поле %1 нельзя изменять.").arg(QLatin1String(field)));
    case FieldType::Integer:
        return QVariant(qlonglong(value));
    case FieldType::Date:
        throw StoreError(
            QStringLiteral("В поле %1 нельзя записать целое число.").arg(QLatin1String(field)));
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    return QVariant(QString::number(value));
}

QVariant fromDate(const QDate& value, FieldType type, const char* field)
{
    switch (type) {
    case FieldType::AutoInc:
        throw StoreError(QStringLiteral("Поле %1 нельзя изменять.").arg(QLatin1String(field)));
    case FieldType::Integer:
        throw StoreError(
            QStringLiteral("В поле %1 нельзя записать дату.").arg(QLatin1String(field)));
    case FieldType::Date:
        return value.isValid() ? QVariant(value) : QVariant();
    case FieldType::Text:
    case FieldType::Memo:
        break;
    }
    if (!value.isValid())
        return {};
    return QVariant(dateText(value));
}

QVariant fromVariant(const QVariant& value, FieldType type, const char* field)
{
    if (!value.isValid() || value.isNull()) {
        if (type == FieldType::AutoInc)
            throw StoreError(QStringLiteral("Поле %1 нельзя изменять.").arg(QLatin1String(field)));
        return {};
    }
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return fromDate(value.toDate(), type, field);
    case QMetaType::QDateTime:
        return fromDate(value.toDateTime().date(), type, field);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        qlonglong v = value.toLongLong();
        // Checked before the narrowing to int, so that 3000000000 raises instead of turning into
        // another number.
        if (v < INT_MIN || v > INT_MAX)
            throw StoreError(notIntegerText(value.toString()));
        return fromInteger(int(v), type, field);
    }
    // Other types go by their text form: a double of 1.5 raises for an Integer field but is kept
    // as text in a Text field.
    default:
        return fromText(value.toString(), type, field);
    }
}

std::optional<int> parseInteger(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Catches the empty text and a sign alone, which would otherwise read as 0.
    if (i == n)
        return std::nullopt;
    qint64 v = 0;
    for (; i < n; ++i) {
        char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        v = v * 10 + (c - u'0');
        // Checked at each digit, so v * 10 cannot overflow 64 bits however long the text is. The
        // bound is one above INT_MAX because the sign is applied later: 2147483648 passes here,
        // and the range check below accepts it only when negative.
        if (v > qint64(INT_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return std::nullopt;
    return int(v);
}

namespace {

// A date written whole, "dd.MM.yyyy" with a year of four digits from 1000, read without the
// general parser; nullopt for any other text.
std::optional<QDate> wholeDate(QStringView t)
{
    if (t.size() != 10 || t[2] != u'.' || t[5] != u'.')
        return std::nullopt;
    int part[3] = {0, 0, 0};
    // Half-open ranges of the day, month and year digits: 05.03.2024 gives 5, 3 and 2024.
    static constexpr int from[3] = {0, 3, 6}, to[3] = {2, 5, 10};
    for (int p = 0; p < 3; ++p)
        for (int i = from[p]; i < to[p]; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9')
                return std::nullopt;
            part[p] = part[p] * 10 + (c - u'0');
        }
    if (part[2] < 1000)
        return std::nullopt;
    const QDate d(part[2], part[1], part[0]);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

} // namespace

std::optional<QDate> parseDate(const QString& text)
{
    // A nullopt here is not yet a refusal: 5.3.2024 fails the length test and is read by the
    // general parser below.
    if (auto quick = wholeDate(text))
        return quick;
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    if (!d.isValid() && t.size() == 10 && t[4] == u'-')
        d = QDate::fromString(t, Qt::ISODate);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// The empty text is blank too, as the loop then finds nothing to object to.
bool isBlankDate(const QString& text)
{
    for (QChar c : text)
        if (c != u' ' && c != u'.')
            return false;
    return true;
}

QString notIntegerText(const QString& text)
{
    return QStringLiteral("'%1' не является целым числом.").arg(text);
}

QString notDateText(const QString& text)
{
    return QStringLiteral("'%1' не является датой.").arg(text);
}

} // namespace store::detail
