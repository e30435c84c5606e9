/*
 * Builds one form over the current row of the payers table with the list of its rows below, and
 * carries out the row commands on that table. Edits and list share one data source, so the form
 * shows the row chosen in the list. Leaving the BIK edit fills in the bank, and leaving the ИНН or
 * КПП edit checks the number. The handlers for delete and post are set when the page is built and
 * cleared when it goes.
 */
#include "payerspage.h"

#include "formparts.h"
#include "rowcommands.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <array>
#include <store/table.h>
#include <ui/dbcontrols.h>

namespace dirs {

namespace {

using detail::ColumnDef;
using detail::EditDef;

// Each label stands above its edit; the name and the bank span the whole width.
constexpr std::array<EditDef, 7> kEdits{{
    {"LabelNameFirma", "Наименование плательщика  ", "EditNameFirma", "Name_pl",
     "Введите наименование плательщика", 0, 0, true},
    {"LabelINNFirma", "ИНН плательщика  ", "EditINNFirma", "INN_pl", "Укажите ИНН плательщика ", 1,
     0, false},
    {"LabelKPPFirma", "КПП плательщика  ", "EditKPPFirma", "KPP_pl", "Укажите КПП плательщика ", 1,
     1, false},
    {"LabelSchFirma", "Расчетный счет плательщика  ", "EditSchFirma", "Sch_pl",
     "Укажите расчетный счет плательщика ", 2, 0, false},
    {"LabelBankFirma", "Наименование банка плательщика   ", "EditBankFirma", "NameBank_pl",
     "Введите наименование банка плательщика", 3, 0, true},
    {"LabelBIKFirma", "БИК банка плательщика   ", "EditBIKFirma", "BIK_pl",
     "Укажите БИК банка плательщика ", 4, 0, false},
    {"LabelSchBankFirma", "Корсчет банка плательщика  ", "EditSchBankFirma", "SchBank_pl",
     "Укажите корсчет банка плательщика ", 4, 1, false},
}};

constexpr detail::Requisites kRequisites{"INN_pl", "ИНН плательщика", "KPP_pl", "КПП плательщика"};

// Three columns have fixed pixel widths. The other visible ones keep -1 and are sized by
// makeList() from their field and title; Kk is hidden.
constexpr std::array<ColumnDef, 8> kColumns{{
    {"Kk", "", -1, true},
    {"Name_pl", "Наименование плательщика", 300},
    {"INN_pl", "ИНН плательщика", 161},
    {"Sch_pl", "Счет плательщика"},
    {"NameBank_pl", "Банк плательщика", 300},
    {"BIK_pl", "БИК банка"},
    {"SchBank_pl", "Корсчет банка"},
    {"KPP_pl", "КПП плательщика"},
}};

QFrame* horizontalLine(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace

// The edits are created in the loop first, because the later steps find them by objectName. The
// table handlers go in last, when the page is complete.
PayersPage::PayersPage(ui::AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), firma_(ctx.tables.Firma)
{
    setObjectName(QStringLiteral("p2"));
    auto* source = ctx.tables.Firma_;

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(2);
    form->setColumnStretch(0, 1);
    form->setColumnStretch(1, 1);
    for (const auto& def : kEdits) {
        const auto [label, edit] = detail::makeLabelledEdit(def, source, this);
        const int span = def.wide ? 2 : 1;
        form->addWidget(label, 2 * def.line, def.column, 1, span);
        form->addWidget(edit, 2 * def.line + 1, def.column, 1, span);
        // Gives the label rows below the first line a minimum height, which sets the lines apart.
        // Testing for column 0 does this once per line, since every line has an entry there.
        if (def.line > 0 && def.column == 0)
            form->setRowMinimumHeight(2 * def.line, 22);
    }
    nameEdit_ = findChild<ui::DbEdit*>(QStringLiteral("EditNameFirma"));
    // The table pointer is handed on to the leave handlers, so without a table they are not
    // connected at all.
    if (firma_)
        detail::fillBankOnLeave(ctx_, findChild<ui::DbEdit*>(QStringLiteral("EditBIKFirma")),
                                firma_, {"BIK_pl", "NameBank_pl", "SchBank_pl"});
    if (firma_)
        detail::checkRequisitesOnLeave(ctx_, this, "EditINNFirma", "EditKPPFirma", firma_,
                                       kRequisites);

    // The list's heading stands on a line across the page.
    auto* heading = new QHBoxLayout;
    // A short fixed piece of line leads in to the title; the second piece, with stretch 1, takes
    // the rest of the width.
    auto* lead = horizontalLine(this);
    lead->setFixedWidth(16);
    auto* title = new QLabel(QStringLiteral("  Список плательщиков  "), this);
    title->setObjectName(QStringLiteral("LabelListFirma"));
    heading->addWidget(lead);
    heading->addWidget(title);
    heading->addWidget(horizontalLine(this), 1);

    auto* grid = detail::makeList(source, kColumns, "DBGrid3", "Список банков", this);

    auto* page = new QVBoxLayout(this);
    page->addLayout(form);
    page->addSpacing(6);
    page->addLayout(heading);
    page->addWidget(grid, 1);

    // Only delete and post are handled. With no handler for the start of an edit here, typing into
    // a browsed row leaves the focus where the user types.
    if (firma_) {
        firma_->beforeDelete = [this](store::Table& t) { FirmaBeforeDelete(t); };
        firma_->beforePost = [this](store::Table& t) { FirmaBeforePost(t); };
    }
}

PayersPage::~PayersPage()
{
    // The lambdas point at this page, so a table that lives on must drop them. A null QPointer
    // means the table has already gone.
    if (firma_) {
        firma_->beforeDelete = nullptr;
        firma_->beforePost = nullptr;
    }
}

void PayersPage::newwExecute()
{
    // The edit to focus is passed to the helper, because this page has no after-insert handler to
    // move the focus.
    detail::insertRow(*ctx_.dialogs, *ctx_.tables.Firma, nameEdit_);
}

void PayersPage::redExecute()
{
    detail::editRow(*ctx_.dialogs, *ctx_.tables.Firma, nameEdit_);
}

void PayersPage::savExecute()
{
    detail::saveRow(*ctx_.dialogs, *ctx_.tables.Firma);
}

void PayersPage::bakExecute()
{
    detail::cancelRow(*ctx_.tables.Firma);
}

void PayersPage::dellExecute()
{
    detail::deleteRow(*ctx_.tables.Firma);
}

void PayersPage::FirmaBeforeDelete(store::Table&)
{
    // The exception for a refused delete passes through the table's delete and stops it before the
    // row is gone.
    detail::confirmDelete(*ctx_.dialogs, QStringLiteral("Удалить плательщика?"));
}

void PayersPage::FirmaBeforePost(store::Table& table)
{
    // Checks the BIK, then the ИНН (false), then the КПП (true). The number checks also run when
    // their edits are left; here they cover fields that were never visited.
    detail::checkBik(*ctx_.dialogs, table, "BIK_pl");
    detail::checkRequisite(*ctx_.dialogs, table, kRequisites, false);
    detail::checkRequisite(*ctx_.dialogs, table, kRequisites, true);
}

} // namespace dirs
