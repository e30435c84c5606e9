#pragma once
// The row commands and table events shared by the payers and directories pages.

#include <QString>

class QWidget;

namespace store {
class Table;
}
namespace ui {
class Dialogs;
}

namespace dirs::detail {

/// The failure messages of the commands.
inline constexpr const char* kInsertFailed = "Вставить запись запись не удалось.";
inline constexpr const char* kEditFailed = "Запись не перешла в режим редактирования.";
inline constexpr const char* kPostFailed = "Запись не сохранена.";
inline constexpr const char* kBikLength = "Бик должен содержать 9 знаков.";

/// New: inserts a row when the table is browsed. An engine failure shows kInsertFailed.
void insertRow(ui::Dialogs& dialogs, store::Table& table, QWidget* focus = nullptr);
/// Edit: starts an edit when the table is browsed. An engine failure shows kEditFailed.
void editRow(ui::Dialogs& dialogs, store::Table& table, QWidget* focus = nullptr);
/// Save: stores a pending row. The control being typed into hands its text to the row first.
/// A refused row shows kPostFailed and stays pending with what the user typed.
void saveRow(ui::Dialogs& dialogs, store::Table& table);
/// Cancel: drops a pending row.
void cancelRow(store::Table& table);
/// Delete: deletes the current row of a browsed table (its BeforeDelete asks first).
void deleteRow(store::Table& table);

/// BeforeDelete: asks `question`; any answer but Yes raises store::SilentAbort.
void confirmDelete(ui::Dialogs& dialogs, const QString& question);
/// BeforePost of a payer or recipient: informs when the trimmed BIK is not 9 characters long.
void checkBik(ui::Dialogs& dialogs, const store::Table& table, const char* field);

/// The ИНН and КПП of a payer or recipient: the fields and their names in the words of the form.
struct Requisites
{
    const char* inn;
    const char* innName; ///< "ИНН плательщика"
    const char* kpp;
    const char* kppName; ///< "КПП плательщика"
};
/// Informs of each fault of the ИНН (`kpp` false) or the КПП of the row, one box a fault.
void checkRequisite(ui::Dialogs& dialogs, const store::Table& table, const Requisites& fields,
                    bool kpp);

} // namespace dirs::detail
