#pragma once

#include "format.h"

namespace exchange {

/// Why one document cannot go to the bank as it stands.
struct Fault
{
    std::size_t document; ///< position in the list checked
    int number;
    QDate date;
    QString field; ///< in the form's words: "ИНН получателя"
    QString what;  ///< "неверное контрольное число"
};

/// The faults of each document before it is written in `encoding`: the keys the bank requires,
/// the amount (it parses, is positive, has at most two decimals), the date, BIKs of 9 digits,
/// accounts of 20 digits and the recipient's control key, ИНН, КПП and УИН, the budget block
/// when the status is filled, and every character written representable in the encoding.
std::vector<Fault> checkDocuments(const std::vector<Document>& documents, Encoding encoding);

/// The documents without a fault, in their order (moved, when handed over as an rvalue).
std::vector<Document> withoutFaults(std::vector<Document> documents,
                                    const std::vector<Fault>& faults);

} // namespace exchange
