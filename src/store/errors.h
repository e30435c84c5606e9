#pragma once

#include <QString>
#include <stdexcept>

namespace store {

/// An engine failure: a missing or foreign file, a refused row, a key text that does not convert.
/// what() is UTF-8; message() gives the same text for the user (always Russian).
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString& message);
    QString message() const { return message_; }

private:
    QString message_;
};

/// A save refused because another program changed or deleted the row since it was read. The
/// text is for the user as it stands; the typed row stays pending.
class RowConflict : public StoreError
{
public:
    using StoreError::StoreError;
};

/// The silent abort: raised by an event handler (a refused deletion) to end the running command
/// without any message. The error guard swallows it.
class SilentAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "silent abort"; }
};

} // namespace store
