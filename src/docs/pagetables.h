#pragma once

// What the three document kinds differ in: the fields of a page and their controls, the pick
// buttons, the kinds themselves and the page's messages. Columns of every per-kind array: p1
// (payment order, kind 1), p6 (payment demand, kind 7), p7 (payment demand-order, kind 8).

#include <QStringList>
#include <array>
#include <ui/appcontext.h>
#include <vector>

namespace docs {

enum class Ctl
{
    Edit,
    Memo,
    Date,
    Combo
};

enum class Check
{
    None,
    Amount, ///< amount in figures: words into `other`
    Bik,    ///< nine characters; then the bank of `bank` filled from the BIK directory
    Account, ///< control key against the BIK control of field `other`
    Inn,     ///< control digits; `other` names the field as the form does
    Kpp      ///< nine characters of the pattern or 0; `other` names the field as the form does
};

using PerKind = std::array<const char*, 3>;

struct FieldEntry
{
    const char* field;
    PerKind name; ///< objectName of the control; nullptr: the kind has no such field
    Ctl ctl;
    bool grey;              ///< grey controls are skipped by Tab
    const char* hint;       ///< status tip; nullptr: none
    const char* label;      ///< caption beside the control; nullptr: none or per kind (KindEntry)
    std::array<int, 3> tab; ///< position in the Tab order, 1-based; 0: not reached by Tab
    PerKind onExit;         ///< exit handler name
    Check check;
    const char* other; ///< Amount: the words field; Account: the BIK field; Inn, Kpp: the name
    /// Bik: the fields of the bank's name and correspondent account that the BIK fills.
    std::array<const char*, 2> bank{};
};

struct Copy
{
    const char* from; ///< field of the directory row
    const char* to;   ///< field of the document row
};

struct PickEntry
{
    ui::PickGroup group;
    PerKind name;
    const char* caption;
    const char* hint;
    std::array<int, 3> tab;
    PerKind onClick;
    std::vector<Copy> copies; ///< in this order; the copy replaces, never merges
};

struct KindEntry
{
    int kind;
    int column; ///< column of the per-kind arrays
    const char* page;
    const char* title;    ///< caption of the number
    const char* vidLabel; ///< caption of the way of sending
    const char* insertFailed;
    const char* deleteQuestion;
    // Table event handlers of the kind's table.
    const char* afterInsert;
    const char* afterEdit;
    const char* beforeDelete;
};

extern const std::vector<FieldEntry> kFields;
extern const std::vector<PickEntry> kPicks;
extern const std::array<KindEntry, 3> kKinds;
extern const QStringList kWaysOfSending;

inline constexpr const char* kWayDefault = "электронно";
inline constexpr const char* kAmountError = "Ошибка при вводе суммы.";
inline constexpr const char* kBikError = "Бик должен содержать 9 знаков.";
inline constexpr const char* kAccountError = "Счет получателя введен не правильно.";
inline constexpr const char* kDuplicateFailed = "Продублировать запись не удалось.";
inline constexpr const char* kEditFailed = "Запись не перешла в режим редактирования.";
inline constexpr const char* kSaveFailed = "Запись не сохранена.";
inline constexpr const char* kDeleteAllQuestion = "Будут уничтожены все данные. Продолжить?";

/// The entry of `kind` (1, 7 or 8); std::invalid_argument for any other.
const KindEntry& kindEntry(int kind);
/// The caption of `field` in kFields; "" when it has none.
const char* fieldLabel(const char* field);

} // namespace docs
