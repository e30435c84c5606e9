#pragma once
// The parts the directory forms and the pick dialogs are built from: labelled edits and list
// columns described as data.

#include <QList>
#include <span>
#include <ui/appcontext.h>
#include <ui/bankfill.h>

class QLabel;
class QWidget;

namespace store {
class DataSource;
class Table;
} // namespace store
namespace ui {
class DbEdit;
class DbGrid;
} // namespace ui

namespace dirs::detail {

/// One labelled edit of a directory form.
struct EditDef
{
    const char* labelName; ///< objectName of the label
    const char* label;     ///< caption, trailing blanks included
    const char* edit;      ///< objectName of the edit
    const char* field;
    const char* hint;
    int line;   ///< line of the form, from 0
    int column; ///< 0 left, 1 right
    bool wide;  ///< across the whole width
};

/// One column of a list.
struct ColumnDef
{
    const char* field;
    const char* title;
    int width = -1; ///< pixels; -1 the default
    bool hidden = false;
};

struct LabelledEdit
{
    QLabel* label;
    ui::DbEdit* edit;
};

/// The label and the edit of `def` over `source`, named, with the edit's hint.
LabelledEdit makeLabelledEdit(const EditDef& def, store::DataSource* source, QWidget* parent);

/// The list over `source` with `columns`. A column without a width is as wide as its field's
/// text (up to about 40 characters) and its title; a single visible column fills the list.
ui::DbGrid* makeList(store::DataSource* source, std::span<const ColumnDef> columns,
                     const char* objectName, const char* hint, QWidget* parent);

/// Leaving `edit` (the BIK of `table`'s row) fills the bank's name and correspondent account
/// from the BIK directory, inside the error guard.
void fillBankOnLeave(ui::AppContext& ctx, ui::DbEdit* edit, store::Table* table,
                     const ui::BankFields& fields);

struct Requisites;
/// Leaving the ИНН edit or the КПП edit of `parent` (found by the objectNames `innEdit` and
/// `kppEdit`) informs of the faults of what was typed; the row keeps it.
void checkRequisitesOnLeave(ui::AppContext& ctx, QWidget* parent, const char* innEdit,
                            const char* kppEdit, const store::Table* table,
                            const Requisites& fields);

} // namespace dirs::detail
