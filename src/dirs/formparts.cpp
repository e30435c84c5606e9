/*
 * Turns the data tables that describe forms and lists into live controls, and wires the work done
 * when an edit is left. The builders name the controls, and the wiring finds edits by those names,
 * so building comes first. The leave handlers keep a reference to the context and a bare pointer
 * to the table; both must live as long as the edits can emit.
 */
#include "formparts.h"
#include "rowcommands.h"

#include <QHeaderView>
#include <QLabel>
#include <algorithm>
#include <store/datasource.h>
#include <store/table.h>
#include <ui/dbcontrols.h>
#include <ui/guard.h>

namespace dirs::detail {

namespace {

// Serves as the upper limit for a long field and as the assumed length when the field reports no
// size.
constexpr int kMaxDefaultChars = 40;

} // namespace

LabelledEdit makeLabelledEdit(const EditDef& def, store::DataSource* source, QWidget* parent)
{
    auto* label = new QLabel(QString::fromUtf8(def.label), parent);
    label->setObjectName(QString::fromUtf8(def.labelName));
    auto* edit = new ui::DbEdit(source, QString::fromUtf8(def.field), parent);
    edit->setObjectName(QString::fromUtf8(def.edit));
    edit->setStatusTip(QString::fromUtf8(def.hint));
    label->setBuddy(edit);
    return {label, edit};
}

ui::DbGrid* makeList(store::DataSource* source, std::span<const ColumnDef> columns,
                     const char* objectName, const char* hint, QWidget* parent)
{
    QList<store::GridColumn> specs;
    for (const auto& c : columns)
        specs.append({QString::fromUtf8(c.field), QString::fromUtf8(c.title), c.width, c.hidden});
    auto* grid = new ui::DbGrid(source, specs, parent);
    grid->setObjectName(QString::fromUtf8(objectName));
    if (hint)
        grid->setStatusTip(QString::fromUtf8(hint));

    const store::Table* table = source->table();
    const QFontMetrics text = grid->fontMetrics();
    const QFontMetrics title = grid->horizontalHeader()->fontMetrics();
    int visible = 0;
    for (int i = 0; i < specs.size(); ++i) {
        if (specs[i].hidden)
            continue;
        // Counted before the width test, so a column with a fixed width also counts towards the
        // single-column case below.
        ++visible;
        if (specs[i].width > 0)
            continue;
        const int size = table->fieldSize(specs[i].field);
        // A field of 9 characters gets nine digit widths, one of 160 is cut to 40, and a size of 0
        // or less takes 40. A title wider than that wins, and 12 pixels are added to either.
        const int chars = size > 0 ? std::min(size, kMaxDefaultChars) : kMaxDefaultChars;
        const int width = std::max(text.horizontalAdvance(QLatin1Char('0')) * chars,
                                   title.horizontalAdvance(specs[i].title)) +
                          12;
        grid->setColumnWidth(i, width);
    }
    // A list of one text fills its width.
    grid->horizontalHeader()->setStretchLastSection(visible == 1);
    return grid;
}

void fillBankOnLeave(ui::AppContext& ctx, ui::DbEdit* edit, store::Table* table,
                     const ui::BankFields& fields)
{
    // `edit` is also the context object, so the connection ends with it. `fields` is captured by
    // copy because callers pass a temporary.
    QObject::connect(edit, &ui::DbEdit::left, edit, [&ctx, table, fields] {
        ui::guard(*ctx.dialogs,
                  [&] { ui::fillFromBik(ctx.tables.Banks, *ctx.dialogs, *table, fields); });
    });
}

void checkRequisitesOnLeave(ui::AppContext& ctx, QWidget* parent, const char* innEdit,
                            const char* kppEdit, const store::Table* table,
                            const Requisites& fields)
{
    // The first pass wires the ИНН edit, the second the КПП edit. Both must already exist under
    // `parent` with the given names.
    for (const bool kpp : {false, true}) {
        auto* edit = parent->findChild<ui::DbEdit*>(QLatin1String(kpp ? kppEdit : innEdit));
        QObject::connect(edit, &ui::DbEdit::left, edit, [&ctx, table, fields, kpp] {
            ui::guard(*ctx.dialogs, [&] { checkRequisite(*ctx.dialogs, *table, fields, kpp); });
        });
    }
}

} // namespace dirs::detail
