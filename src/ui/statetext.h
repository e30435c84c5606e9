#pragma once

#include <store/table.h>

#include <QString>

#include <optional>

namespace ui {

/// The text of the second status panel for a table state: "Просмотр информации",
/// "Редактирование информации", "Ввод новой записи"; nothing (panel unchanged) for Inactive.
inline std::optional<QString> stateText(store::State state)
{
    switch (state) {
    case store::State::Browse:
        return QStringLiteral("Просмотр информации");
    case store::State::Edit:
        return QStringLiteral("Редактирование информации");
    case store::State::Insert:
        return QStringLiteral("Ввод новой записи");
    default:
        return std::nullopt;
    }
}

} // namespace ui
