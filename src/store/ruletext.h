#pragma once

#include <QString>
#include <string>

namespace store {

/// A field's text as the rules (plain C++, UTF-8) take it.
inline std::string ruleText(const QString& text)
{
    return text.toUtf8().toStdString();
}

} // namespace store
