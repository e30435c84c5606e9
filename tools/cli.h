#pragma once
// What the command-line tools share: a line in the terminal's encoding, and a failed command as
// its message on standard error with exit status 1. Every error of the layers is a
// std::runtime_error whose what() is the Russian message in UTF-8.

#include <QString>
#include <cstdio>
#include <exception>

namespace cli {

inline void say(std::FILE* to, const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

/// The exit status of `command()`, or 1 after saying why it failed.
template <class Command>
int run(Command command)
{
    try {
        return command();
    } catch (const std::exception& e) {
        say(stderr, QString::fromUtf8(e.what()));
        return 1;
    }
}

} // namespace cli
