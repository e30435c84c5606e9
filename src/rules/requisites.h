#pragma once
// The payer's and recipient's identifiers and the budget fields of a payment order: their
// formats and control digits. Every text is UTF-8 and is read trimmed. Each check gives the
// faults it finds as whole Russian sentences that name the field as the paper form does; an
// empty list means nothing to report. Nothing here refuses a value: the caller only informs.

#include <string>
#include <string_view>
#include <vector>

namespace rules {

/// The control digits of an ИНН put right: 10 digits (an organisation) have one, 12 digits (a
/// person) have two. The empty text when @p inn is not 10 or 12 digits.
std::string InnWithControl(std::string_view inn);

/// The faults of an ИНН in the field @p field ("ИНН получателя"): a length other than 10 or 12
/// digits, a character other than a digit, a wrong control digit. An empty ИНН has none.
std::vector<std::string> InnFaults(std::string_view inn, std::string_view field);

/// Whether @p kpp is nine characters: four digits, two digits or capital Latin letters, three
/// digits.
bool IsKpp(std::string_view kpp);

/// The faults of a КПП in the field @p field ("КПП плательщика"): anything but the nine
/// characters of IsKpp or `0`. An empty КПП has none.
std::vector<std::string> KppFaults(std::string_view kpp, std::string_view field);

/// The control digit of a УИН whose other digits are @p body (19 or 24 digits): weights 1 to 10
/// repeating, the sum mod 11; a 10 is computed again with the weights shifted by two, and a
/// second 10 gives 0. -1 when @p body holds a non-digit.
int UinControlDigit(std::string_view body);

/// The faults of field 22 (Код): a УИН of 20 or 25 characters whose last digit checks the
/// others, or `0`. An empty field has none (it prints and goes to the bank as `0`).
std::vector<std::string> UinFaults(std::string_view uin);

/// Fields 101 and 104-110 of a payment order.
struct BudgetFields
{
    std::string_view status; ///< 101
    std::string_view kbk;    ///< 104
    std::string_view oktmo;  ///< 105
    std::string_view basis;  ///< 106
    std::string_view period; ///< 107
    std::string_view docNumber; ///< 108
    std::string_view docDate;   ///< 109
    std::string_view paymentType; ///< 110
};

/// The faults of a budget payment, one per field, in the order of the form: none unless the
/// status (101) is filled; then the КБК must have 20 characters, the ОКТМО 8 or 11 digits or
/// `0`, and fields 106 to 109 must not be empty (`0` stands for "no value").
std::vector<std::string> BudgetFaults(const BudgetFields& fields);

} // namespace rules
