#pragma once

#include <QString>
#include <stdexcept>

namespace store {

/// An engine failure: a missing or foreign file, a refused row, a key text that does not convert.
/// what() is UTF-8; message() gives the same text for the user (always Russian).
class StoreError : public std::runtime_error
{
public:
    explicit StoreError(const QString& message, bool asItStands = false);
    QString message() const { return message_; }
    /// The text says by itself what the user must know and do (another user's work on the row,
    /// the database server out of reach): a command shows it as it stands, not under its own
    /// failure text.
    bool toldAsItStands() const { return asItStands_; }

private:
    QString message_;
    bool asItStands_;
};

/// A command refused because of another user's work on the row: changed or deleted since it
/// was read, or being edited. Told as it stands; a typed row stays pending.
class RowConflict : public StoreError
{
public:
    explicit RowConflict(const QString& message) : StoreError(message, true) {}
};

/// The silent abort: raised by an event handler (a refused deletion) to end the running command
/// without any message. The error guard swallows it.
class SilentAbort : public std::exception
{
public:
    const char* what() const noexcept override { return "silent abort"; }
};

} // namespace store
