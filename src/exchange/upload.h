#pragma once
// The upload to the bank as the window and the command line both run it: choose, check, write.

#include "checks.h"
#include "writer.h"

namespace store {
class Table;
}

namespace exchange {

struct UploadRequest
{
    int kind = 1;
    QDate from, to;
    QString account; ///< the payer's account
    Encoding encoding = Encoding::Windows;
    QDateTime created; ///< the file's creation time
};

/// The documents of the request and the faults found in them.
struct Upload
{
    std::vector<Document> documents;
    std::vector<Fault> faults;
};

/// The documents `table` holds for the request, in number order, checked for the encoding.
Upload prepareUpload(store::Table& table, const UploadRequest& request);

/// Writes `documents` as the request's file into `path`, atomically (see saveAtomically).
void writeUpload(const UploadRequest& request, const std::vector<Document>& documents,
                 const QString& path);

/// One line per fault: "№ 12 от 05.12.2026, ИНН получателя: неверное контрольное число".
QString faultLine(const Fault& fault);

} // namespace exchange
