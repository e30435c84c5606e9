/*
 * Lays two data-entry forms, one per table, into the same grid cells and shows one of them at a
 * time. The checked radio button is the only state of the switch: it decides both the visible set
 * and, through currentTable(), the table a row command reaches. The commands hand the row work to
 * shared helpers, while the handlers hung on the tables move the focus, ask before a delete and
 * check a row before it is stored. The controls have to exist before those handlers go in, and the
 * destructor takes the handlers out again.
 */
#include "directoriespage.h"

#include "formparts.h"
#include "rowcommands.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>
#include <array>
#include <store/table.h>
#include <ui/dbcontrols.h>

namespace dirs {

namespace {

using detail::ColumnDef;
using detail::EditDef;

// Names the two number fields with their captions. The checks on leaving an edit and the checks
// before a post both use it, so they look at the same pair of fields.
constexpr detail::Requisites kRequisites{"INN_pol", "ИНН получателя", "KPP_pol", "КПП получателя"};

// Each label stands at the left of its edit. Six lines: name; note; account and INN; the KPP
// under the INN; bank; BIK and correspondent account.
constexpr std::array<EditDef, 8> kRecipientEdits{{
    {"l1", "Наименование получателя   ", "e1", "Name_pol", "Введите наименование получателя", 0, 0,
     true},
    {"l2", "Примечание   ", "e2", "Prim", "Введите пояснения для получателя", 1, 0, true},
    {"l3", "Счет получателя", "e3", "Sch_pol", "Укажите расчетный счет получателя", 2, 0, false},
    {"l4", "ИНН получателя", "e4", "INN_pol", "Укажите ИНН получателя", 2, 1, false},
    {"l9", "КПП получателя", "e9", "KPP_pol", "Укажите КПП получателя", 3, 1, false},
    {"l5", "Банк получателя   ", "e5", "NameBank_pol", "Введите наименование банка получателя", 4,
     0, true},
    {"l6", "БИК банка  ", "e6", "BIK_pol", "Укажите  БИК банка получателя", 5, 0, false},
    {"l7", "Корсчет банка  ", "e7", "SchBank_pol", "Укажите корсчет банка получателя", 5, 1, false},
}};

// The purpose example takes the first line, where the recipient's name stands in the other set.
constexpr EditDef kPurposeEdit{
    "l8", "Пример назначения    ", "e8", "Pr_naz", "Введите пример назначеия", 0, 0, true};

// N is part of the list but hidden, so its empty title is not seen. No column here sets a width,
// which leaves the widths of the visible ones to makeList().
constexpr std::array<ColumnDef, 9> kRecipientColumns{{
    {"N", "", -1, true},
    {"Name_pol", "Наименование получателя"},
    {"Prim", "Примечание"},
    {"Sch_pol", "Счет получателя"},
    {"INN_pol", "ИНН получателя"},
    {"BIK_pol", "БИК банка"},
    {"NameBank_pol", "Наименование банка"},
    {"SchBank_pol", "Корсчет банка"},
    {"KPP_pol", "КПП получателя"},
}};

constexpr std::array<ColumnDef, 1> kPurposeColumns{{{"Pr_naz", "Назначения"}}};

constexpr int kListRow = 6; // the line of the form grid that holds the lists

struct RadioDef
{
    const char* name;
    const char* caption;
    const char* hint;
};
constexpr RadioDef kRb1{"rb1", "Получатели  ", "Выбирете для работы с получателями  "};
constexpr RadioDef kRb2{"rb2", "Примеры назначений  ", "Выбирите для работы с назначениями  "};

} // namespace

// The order of the steps matters: the edits are made before findChild() looks for them, both sets
// are complete before rb1Click() shows and hides them, and the table handlers come last because
// they use e1_ and e8_.
DirectoriesPage::DirectoriesPage(ui::AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), pol_(ctx.tables.Pol), nazn_(ctx.tables.Nazn)
{
    setObjectName(QStringLiteral("p3"));

    auto radio = [this](const RadioDef& def) {
        auto* rb = new QRadioButton(QString::fromUtf8(def.caption), this);
        rb->setObjectName(QString::fromUtf8(def.name));
        rb->setStatusTip(QString::fromUtf8(def.hint));
        return rb;
    };
    rb1_ = radio(kRb1);
    rb2_ = radio(kRb2);
    // Checked before the toggled signals are connected, so no switch runs while the two sets are
    // still empty. The direct rb1Click() further down makes the first one.
    rb1_->setChecked(true);
    auto* radios = new QHBoxLayout;
    radios->addWidget(rb1_);
    radios->addSpacing(24);
    radios->addWidget(rb2_);
    radios->addStretch(1);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    // Both sets share one grid: their controls stand in the same cells, one set hidden.
    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(4);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    auto addEdit = [&](const EditDef& def, store::DataSource* source, QList<QWidget*>& set) {
        const auto [label, edit] = detail::makeLabelledEdit(def, source, this);
        // Each form column takes two grid columns, the label and then its edit. Column 1 gives col
        // 2, so the label stands in grid column 2 and the edit in 3. A wide edit in column 0
        // starts at grid column 1 and spans three, up to column 3.
        const int col = 2 * def.column;
        form->addWidget(label, def.line, col);
        form->addWidget(edit, def.line, col + 1, 1, def.wide ? 3 : 1);
        set << label << edit;
        return edit;
    };
    for (const auto& def : kRecipientEdits)
        addEdit(def, ctx.tables.Pol_, recipientsSet_);
    // The lookup goes by objectName, so it works only after the loop above and depends on the
    // names in kRecipientEdits.
    e1_ = findChild<QWidget*>(QStringLiteral("e1"));
    if (pol_)
        detail::fillBankOnLeave(ctx_, findChild<ui::DbEdit*>(QStringLiteral("e6")), pol_,
                                {"BIK_pol", "NameBank_pol", "SchBank_pol"});
    if (pol_)
        detail::checkRequisitesOnLeave(ctx_, this, "e4", "e9", pol_, kRequisites);
    e8_ = addEdit(kPurposeEdit, ctx.tables.Nazn_, purposesSet_);

    auto* grid1 =
        detail::makeList(ctx.tables.Pol_, kRecipientColumns, "Grid1", "Список получателей ", this);
    auto* grid2 =
        detail::makeList(ctx.tables.Nazn_, kPurposeColumns, "Grid2", "Список назначений", this);
    // Both lists take the same row across all four grid columns; only their visibility keeps them
    // apart. The stretch gives this row the spare height of the form.
    form->addWidget(grid1, kListRow, 0, 1, 4);
    form->addWidget(grid2, kListRow, 0, 1, 4);
    form->setRowStretch(kListRow, 1);
    recipientsSet_ << grid1;
    purposesSet_ << grid2;

    auto* page = new QVBoxLayout(this);
    page->addLayout(radios);
    page->addWidget(line);
    page->addLayout(form, 1);

    // A switch emits toggled twice, off for one button and on for the other. Acting on the "on"
    // signal alone changes the sets once.
    connect(rb1_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rb1Click();
    });
    connect(rb2_, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            rb2Click();
    });
    rb1Click();

    // An assignment replaces the handler that was there, so a table event serves one page at a
    // time. The lambdas hold `this`, which is why the destructor has to clear them.
    if (pol_) {
        pol_->afterInsert = [this](store::Table& t) { PolAfterInsert(t); };
        pol_->afterEdit = [this](store::Table& t) { PolAfterEdit(t); };
        pol_->beforeDelete = [this](store::Table& t) { PolBeforeDelete(t); };
        pol_->beforePost = [this](store::Table& t) { PolBeforePost(t); };
    }
    if (nazn_) {
        nazn_->afterInsert = [this](store::Table& t) { NaznAfterInsert(t); };
        nazn_->afterEdit = [this](store::Table& t) { NaznAfterEdit(t); };
        nazn_->beforeDelete = [this](store::Table& t) { NaznBeforeDelete(t); };
    }
}

DirectoriesPage::~DirectoriesPage()
{
    // A table that outlives the page must not keep lambdas pointing at it. If the table went
    // first, the QPointer is null and there is nothing to clear.
    if (pol_) {
        pol_->afterInsert = nullptr;
        pol_->afterEdit = nullptr;
        pol_->beforeDelete = nullptr;
        pol_->beforePost = nullptr;
    }
    if (nazn_) {
        nazn_->afterInsert = nullptr;
        nazn_->afterEdit = nullptr;
        nazn_->beforeDelete = nullptr;
    }
}

bool DirectoriesPage::recipientsChecked() const
{
    return rb1_->isChecked();
}

void DirectoriesPage::enterPage()
{
    if (recipientsChecked())
        rb1Click();
    else
        rb2Click();
}

void DirectoriesPage::rb1Click()
{
    for (auto* w : purposesSet_)
        w->hide();
    for (auto* w : recipientsSet_)
        w->show();
}

void DirectoriesPage::rb2Click()
{
    for (auto* w : purposesSet_)
        w->show();
    for (auto* w : recipientsSet_)
        w->hide();
}

// Reads the radio button at each call, so a command follows the latest switch. The chosen table
// must exist, since the result is a reference.
store::Table& DirectoriesPage::currentTable() const
{
    return recipientsChecked() ? *ctx_.tables.Pol : *ctx_.tables.Nazn;
}

void DirectoriesPage::newwExecute()
{
    // Marks the insert as coming from a command, so that focusFirstEdit() moves the focus even
    // when it stands in another edit of the row. The guard puts the old value back on every way
    // out, an exception included.
    const QScopedValueRollback guard(inCommand_, true);
    detail::insertRow(*ctx_.dialogs, currentTable());
}

void DirectoriesPage::redExecute()
{
    const QScopedValueRollback guard(inCommand_, true);
    detail::editRow(*ctx_.dialogs, currentTable());
}

// Called by the after-insert and after-edit handlers of both tables. Example: typing in e5 of a
// browsed row starts the edit, the focus is on an edit of the same source, and it stays in e5.
// During a command, or with the focus outside such an edit, `edit` takes it.
void DirectoriesPage::focusFirstEdit(QWidget* edit, store::DataSource* source)
{
    // Typing into a browsed row starts its edit; the keys that follow go where the user types.
    if (!inCommand_) {
        const auto* typing = qobject_cast<ui::DbEdit*>(QApplication::focusWidget());
        if (typing && typing->dataSource() == source)
            return;
    }
    edit->setFocus(Qt::OtherFocusReason);
}

void DirectoriesPage::savExecute()
{
    detail::saveRow(*ctx_.dialogs, currentTable());
}

void DirectoriesPage::bakExecute()
{
    detail::cancelRow(currentTable());
}

void DirectoriesPage::dellExecute()
{
    detail::deleteRow(currentTable());
}

void DirectoriesPage::PolAfterInsert(store::Table&)
{
    focusFirstEdit(e1_, ctx_.tables.Pol_);
}

void DirectoriesPage::PolAfterEdit(store::Table&)
{
    focusFirstEdit(e1_, ctx_.tables.Pol_);
}

void DirectoriesPage::PolBeforeDelete(store::Table&)
{
    // An answer other than Yes raises store::SilentAbort out of the handler, before the row is
    // removed.
    detail::confirmDelete(*ctx_.dialogs, QStringLiteral("Удалить информацию о получателе?"));
}

void DirectoriesPage::PolBeforePost(store::Table& table)
{
    // The last argument of checkRequisite() picks the number: false the ИНН, true the КПП. Both
    // repeat for the whole row what is checked when e4 or e9 is left, so a post also covers a
    // field the user never visited.
    detail::checkBik(*ctx_.dialogs, table, "BIK_pol");
    detail::checkRequisite(*ctx_.dialogs, table, kRequisites, false);
    detail::checkRequisite(*ctx_.dialogs, table, kRequisites, true);
}

void DirectoriesPage::NaznAfterInsert(store::Table&)
{
    focusFirstEdit(e8_, ctx_.tables.Nazn_);
}

void DirectoriesPage::NaznAfterEdit(store::Table&)
{
    focusFirstEdit(e8_, ctx_.tables.Nazn_);
}

void DirectoriesPage::NaznBeforeDelete(store::Table&)
{
    detail::confirmDelete(*ctx_.dialogs, QStringLiteral("Удалить пример назначения?"));
}

} // namespace dirs
