#pragma once

#include "errors.h"

#include <string>
#include <string_view>

namespace rules {

/// The account with its ninth character replaced by the control key computed from the bank's BIK
/// (weights 7, 1, 3 over the three bank digits and the 20 account digits). The empty text when
/// the BIK is not 9 characters long or the account not 20. Texts are UTF-8; lengths and positions
/// count characters. Position 6 may hold a letter (see AccountLetterDigit); position 9 is ignored.
/// The caller trims both texts and compares the result with the account: equal means correct.
/// @throws ConversionError for a non-digit among the bank digits or at an account position other
///         than 6 and 9.
std::string CheckAccountKey(std::string_view bik, std::string_view account);

/// The digit (0 to 9) that a letter at account position 6 stands for, by its Windows-1251 code:
/// A 0, B 1, C 2, E 3, H 4, K 5, M 6, P 7, T 8, X 9 (Latin, either case); anything else 0.
int AccountLetterDigit(unsigned char code);

} // namespace rules
