#pragma once

#include <QString>
#include <stdexcept>

namespace print {

/// A printer or file that cannot take the report. what() is UTF-8 Russian text for the user.
class PrintError : public std::runtime_error
{
public:
    explicit PrintError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace print
