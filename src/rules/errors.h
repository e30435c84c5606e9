#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace rules {

/// A character of a text that had to be a digit was not one (a minus sign in an amount, a letter
/// in an account). The message, in Russian, names the character.
class ConversionError : public std::runtime_error
{
public:
    explicit ConversionError(const std::string& message) : std::runtime_error(message) {}

    /// The error for @p text that does not read as an integer.
    static ConversionError notAnInteger(std::string_view text)
    {
        std::string message = "'";
        message.append(text);
        message.append("' не является допустимым целым числом");
        return ConversionError(message);
    }
};

/// An amount that has no words: 10^12 rubles and more, a non-zero amount below 0.0001, or a value
/// that is not a number. The message is in Russian.
class AmountOutOfRange : public std::runtime_error
{
public:
    explicit AmountOutOfRange(const std::string& message) : std::runtime_error(message) {}
};

} // namespace rules
