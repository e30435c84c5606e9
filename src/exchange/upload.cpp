/*
 * Joins selection, checks and writing into two steps: prepareUpload returns the documents with
 * their faults, and writeUpload writes the list its caller kept, without checking it again.
 */
#include "upload.h"

#include "selection.h"

namespace exchange {

Upload prepareUpload(store::Table& table, const UploadRequest& request)
{
    Upload u;
    u.documents = selectDocuments(table, request.kind, request.from, request.to, request.account);
    u.faults = checkDocuments(u.documents, request.encoding);
    return u;
}

void writeUpload(const UploadRequest& request, const std::vector<Document>& documents,
                 const QString& path)
{
    Header h;
    h.encoding = request.encoding;
    h.created = request.created;
    h.from = request.from;
    h.to = request.to;
    h.accounts = {request.account.trimmed()};
    saveAtomically(path, writeFile(h, documents));
}

QString faultLine(const Fault& fault)
{
    // The number goes in alone because the arg() that takes several values accepts strings only.
    return QStringLiteral("№ %1 от %2, %3: %4")
        .arg(fault.number)
        .arg(fileDate(fault.date), fault.field, fault.what);
}

} // namespace exchange
