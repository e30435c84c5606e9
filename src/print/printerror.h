#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace print {

/// A printer or file that cannot take the report. what() is UTF-8 Russian text for the user.
class PrintError : public std::runtime_error
{
public:
    explicit PrintError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

/// Throws PrintError(message); a non-empty `cause` goes with it as its nested exception, which the
/// error box shows as its detailed text.
[[noreturn]] inline void throwPrintError(const QString& message, const QString& cause)
{
    if (cause.isEmpty())
        throw PrintError(message);
    try {
        throw PrintError(cause);
    } catch (...) {
        std::throw_with_nested(PrintError(message));
    }
}

} // namespace print
