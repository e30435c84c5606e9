#pragma once

#include "format.h"

#include <QDateTime>
#include <QStringList>

namespace exchange {

/// The header of a file towards the bank.
struct Header
{
    Encoding encoding = Encoding::Windows;
    QDateTime created;    ///< ДатаСоздания and ВремяСоздания
    QDate from, to;       ///< the period
    QStringList accounts; ///< one РасчСчет line each
};

/// The program's name as the file's sender.
QString senderName();

/// The file: marker, header, one section per document, the end line; CR LF after every line.
/// Raises ExchangeError when a character has no code in the encoding (the checks before writing
/// name the document and field; this is the last guard against a `?` in the file).
QByteArray writeFile(const Header& header, const std::vector<Document>& documents);

/// Puts `bytes` into `path` whole or not at all: written and flushed to a temporary file in the
/// same folder, then renamed over the target. Raises ExchangeError (the file named) on failure;
/// an existing target is then left as it was.
void saveAtomically(const QString& path, const QByteArray& bytes);

} // namespace exchange
