#pragma once

#include <QString>
#include <stdexcept>

namespace exchange {

/// A file that cannot be read or written; the message, in Russian, says why and, for a file
/// read, on which line (0 when no line is to blame).
class ExchangeError : public std::runtime_error
{
public:
    explicit ExchangeError(const QString& message, int line = 0)
        : std::runtime_error(message.toStdString()), message_(message), line_(line)
    {
    }
    const QString& message() const { return message_; }
    int line() const { return line_; }

private:
    QString message_;
    int line_;
};

} // namespace exchange
