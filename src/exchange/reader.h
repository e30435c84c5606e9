#pragma once

#include "format.h"

#include <QStringList>

namespace exchange {

/// One `СекцияДокумент` of a file read: its kind as written, where it starts, its keys and
/// values in file order, each with its line. The keys and values are views of the text of the
/// ReadFile that holds the section (or of a copy of it).
struct Section
{
    QString kind;
    int line = 0;
    struct Entry
    {
        QStringView key, value;
        int line;
    };
    std::vector<Entry> entries;
};

/// A file read: its header and its document sections (balance sections are passed over).
struct ReadFile
{
    Encoding encoding = Encoding::Windows;
    QString version; ///< "" when the file does not say
    QStringList accounts;
    std::vector<Section> sections;
    QString text; ///< the file's text, which the sections' entries view
};

/// Reads a whole file in the encoding its Кодировка names (Windows-1251 when it names none),
/// with CR LF or LF line ends, versions 1.01 to 1.03. Unknown keys and blank lines are passed
/// over. Raises ExchangeError with the line for a file without the marker, an unknown version
/// or encoding, a line that is not `Key=Value`, a section not closed, a bad date in the header,
/// or a file that ends before `КонецФайла`.
ReadFile readFile(const QByteArray& bytes);

/// The document of a section of kind `kind`, for the table `def`: every key the table has a
/// field for (the first value of a field wins), missing keys left empty. Raises ExchangeError
/// with the line for a bad number, date or amount, a value longer than its field, or a
/// document without a date or an amount.
Document toDocument(const Section& section, const KindDef& kind, const store::TableDef& def);

} // namespace exchange
