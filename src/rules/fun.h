#pragma once

#include "errors.h"

#include <string>

namespace rules {

/// The amount in Russian words: the rubles in words, then the kopecks in two figures, with a
/// capital first letter, e.g. 1234.56 gives "Одна тысяча двести тридцать четыре рубля 56 копеек".
/// The amount is first rounded to 15 significant digits; kopecks beyond the second fraction digit
/// are dropped, not rounded. Works the same under any process locale. Result in UTF-8.
/// @throws ConversionError for a negative amount.
/// @throws AmountOutOfRange for NaN, for 10^12 rubles and more (after the rounding), and for a
///         non-zero amount below 0.0001.
std::string SumInWords(double amount);

/// The capital of a lower-case Cyrillic letter in Windows-1251: 224-255 give the code less 32,
/// 184 (ё) gives 168 (Ё); any other code comes back unchanged.
unsigned char UpCaseCyr(unsigned char code);

} // namespace rules
