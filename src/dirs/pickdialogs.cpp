/*
 * Builds three modal choosers from one description each: a list over a shared table, an optional
 * search line, two buttons and a line for hints. The base class does all the work, and the derived
 * classes only choose the description and the data source. Moving in the list or typing in the
 * search line moves the table's current row, and that row is the choice; the dialog's result says
 * only whether it was confirmed. Column widths are settled when the dialog is shown, since they
 * depend on the laid-out size of the list.
 */
#include "pickdialogs.h"

#include "formparts.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <array>
#include <span>
#include <store/table.h>
#include <ui/dbcontrols.h>
#include <ui/guard.h>

namespace dirs {

using detail::ColumnDef;

// Describes one dialog. `columns` only refers to its array, so the array must outlive the
// description; the ones below are static.
struct PickDialogDef
{
    const char* objectName;
    const char* caption;
    int width; ///< inner size
    int height;
    bool closeButton;
    const char* searchLabel; ///< nullptr: no search row
    const char* searchHint;
    const char* listHint; ///< nullptr: none
    std::span<const ColumnDef> columns;
};

namespace {

// Only the name and the account are visible. The name has an explicit width, which also marks it
// as the column that may be narrowed when space is short.
constexpr std::array<ColumnDef, 8> kPayerColumns{{
    {"Kk", "", -1, true},
    {"INN_pl", "ИНН плательщика", -1, true},
    {"Name_pl", "Плательщик", 300},
    {"Sch_pl", "Счет"},
    {"NameBank_pl", "Банк плательщика", -1, true},
    {"BIK_pl", "БИК банка", -1, true},
    {"SchBank_pl", "Корсчет банка", -1, true},
    {"KPP_pl", "КПП плательщика", -1, true},
}};

constexpr std::array<ColumnDef, 9> kRecipientColumns{{
    {"N", "", -1, true},
    {"Name_pol", "Наименование получателя", 300},
    {"Prim", "Примечание"},
    {"Sch_pol", "Счет получателя", -1, true},
    {"INN_pol", "ИНН получателя", -1, true},
    {"BIK_pol", "БИК банка", -1, true},
    {"NameBank_pol", "Наименование банка", -1, true},
    {"SchBank_pol", "Корсчет банка", -1, true},
    {"KPP_pol", "КПП получателя", -1, true},
}};

constexpr std::array<ColumnDef, 1> kPurposeColumns{{{"Pr_naz", "Назначение"}}};

// The null search label leaves out the search line, so this dialog opens with the focus in the
// list.
const PickDialogDef kPayerDialog{"v_pl",  "Выбор плательщика", 468, 197, true, nullptr, nullptr,
                                 nullptr, kPayerColumns};
const PickDialogDef kRecipientDialog{"v_pol",
                                     "Выбор получателя",
                                     608,
                                     213,
                                     false,
                                     "Получатель  ",
                                     "Вводите наименование получателя для быстрого поиска",
                                     "Список получателей",
                                     kRecipientColumns};
const PickDialogDef kPurposeDialog{"v_naz",
                                   "Выбор назначения",
                                   407,
                                   214,
                                   false,
                                   "Назначение   ",
                                   "Вводите пример назначения для быстрого поиска",
                                   nullptr,
                                   kPurposeColumns};

QString u(const char* text)
{
    return QString::fromUtf8(text);
}

} // namespace

// Needs a valid source, whose table is kept for the search. `def` is read only during construction
// and is not stored.
PickDialog::PickDialog(const PickDialogDef& def, ui::AppContext& ctx, store::DataSource* source,
                       QWidget* parent)
    : QDialog(parent), ctx_(ctx), table_(source->table())
{
    setObjectName(u(def.objectName));
    setWindowTitle(u(def.caption));
    // CustomizeWindowHint switches off the default title bar buttons, so the close button appears
    // only where the description asks for it.
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (def.closeButton)
        flags |= Qt::WindowCloseButtonHint;
    setWindowFlags(flags);
    setFixedSize(def.width, def.height);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 0);
    layout->setSpacing(4);

    if (def.searchLabel) {
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(u(def.searchLabel), this);
        label->setObjectName(QStringLiteral("Label1"));
        edit1_ = new QLineEdit(this);
        edit1_->setObjectName(QStringLiteral("Edit1"));
        edit1_->setStatusTip(u(def.searchHint));
        label->setBuddy(edit1_);
        row->addWidget(label);
        row->addWidget(edit1_, 1);
        layout->addLayout(row);
        connect(edit1_, &QLineEdit::textChanged, this, &PickDialog::Edit1Change);
    }

    list_ = detail::makeList(source, def.columns, "DBGrid1", def.listHint, this);
    // Remembers the visible columns with an explicit width as those fitList() may shrink: index 2
    // for payers, index 1 for recipients, none for purposes.
    for (int i = 0; i < int(def.columns.size()); ++i)
        if (!def.columns[i].hidden && def.columns[i].width > 0)
            narrowable_ << i;
    // Mouse events of a scrolling view arrive at its viewport, so the filter has to sit there and
    // not on the list itself.
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_, 1);

    ok_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"),
                          this);
    ok_->setObjectName(QStringLiteral("BitBtn1"));
    ok_->setStatusTip(QStringLiteral("Продолжить"));
    // Enter goes to OK. With autoDefault off on both buttons, the default does not move to
    // Отменить when that button gets the focus.
    ok_->setDefault(true);
    ok_->setAutoDefault(false);
    cancel_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                              QStringLiteral("Отменить"), this);
    cancel_->setObjectName(QStringLiteral("BitBtn2"));
    cancel_->setStatusTip(QStringLiteral("Отменить выбор"));
    cancel_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);

    // A dialog has no status bar of its own; a thin one at the bottom shows the hints.
    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("StatusLine"));
    status_->setSizeGripEnabled(false);
    status_->setFixedHeight(status_->fontMetrics().height() + 4);
    layout->addWidget(status_);

    // Centred on the screen, not on the window that opened it.
    QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // Half the fixed size is taken off the centre. On a free area of 1920 by 1040 at the origin
    // the centre is (959, 519), so the 468 by 197 dialog goes to (725, 421). With no screen the
    // position is left to the system.
    if (screen)
        move(screen->availableGeometry().center() - QPoint(def.width / 2, def.height / 2));

    if (edit1_)
        edit1_->setFocus(Qt::OtherFocusReason);
    else
        list_->setFocus(Qt::OtherFocusReason);
}

void PickDialog::Edit1Change(const QString& text)
{
    // Runs at every change of the text, the emptied line included, so the list follows the typing.
    // The guard keeps a search error from escaping into Qt's signal delivery.
    ui::guard(*ctx_.dialogs, [&] { table_->findNearest(text); });
}

void PickDialog::DBGrid1DblClick()
{
    // Goes through the button, so a double click takes the same path to accept() as a click on OK.
    ok_->click();
}

bool PickDialog::event(QEvent* event)
{
    if (event->type() == QEvent::StatusTip) {
        // Status tips travel up from the child under the mouse, and taking them here keeps them
        // from the window behind. An empty tip, sent when the mouse leaves, clears the line.
        status_->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QDialog::event(event);
}

void PickDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Runs at each show, after the base class. fitList() first activates the layout, so the widths
    // it reads are the final ones.
    fitList();
}

void PickDialog::fitList()
{
    // The dialog's size is fixed: every visible column must be read whole inside it, with room
    // kept for the vertical scroll bar. The names give way first, down to their titles; the
    // numbers (accounts) keep the width their digits need.
    layout()->activate();
    QHeaderView* header = list_->horizontalHeader();
    const QHeaderView* rows = list_->verticalHeader();
    // The width left for columns: the list without its frame, without the row header if that is
    // shown, and without the scroll bar, which is reserved even when it is not needed.
    const int room = list_->width() - 2 * list_->frameWidth() -
                     (rows->isHidden() ? 0 : std::max(rows->minimumWidth(), rows->sizeHint().width())) -
                     list_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list_);
    int used = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!list_->isColumnHidden(c))
            used += list_->columnWidth(c);
    // Zero or less means everything fits, and the loop below ends at once without touching a
    // column.
    int excess = used - room;
    const QFontMetrics title = header->fontMetrics();
    for (int c : narrowable_) {
        if (excess <= 0)
            break;
        const QString text = list_->model()->headerData(c, Qt::Horizontal).toString();
        const int least = title.horizontalAdvance(text) + 12;
        const int width = list_->columnWidth(c);
        // With 480 used and room for 430 the excess is 50, so a 300 pixel column goes to 250 and
        // the excess to 0. If its title needs 270, it stops there and 30 remain for the next
        // narrowable column.
        const int narrower = std::max(least, width - excess);
        list_->setColumnWidth(c, narrower);
        excess -= width - narrower;
    }
    // The current row whole in view, now that the list has its final size.
    if (list_->currentIndex().isValid())
        list_->scrollTo(list_->currentIndex(), QAbstractItemView::EnsureVisible);
}

bool PickDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Any double click on the list, on a row or below the last one, answers OK.
    if (watched == list_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        DBGrid1DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

Tv_pl::Tv_pl(ui::AppContext& ctx, QWidget* parent)
    : PickDialog(kPayerDialog, ctx, ctx.tables.Firma_, parent)
{
    FormCreate();
}

void Tv_pl::FormCreate()
{
    // Starts at the first payer each time. The other two dialogs do not move the table and open on
    // its current row.
    table()->first();
}

Tv_pol::Tv_pol(ui::AppContext& ctx, QWidget* parent)
    : PickDialog(kRecipientDialog, ctx, ctx.tables.Pol_, parent)
{
}

Tv_naz::Tv_naz(ui::AppContext& ctx, QWidget* parent)
    : PickDialog(kPurposeDialog, ctx, ctx.tables.Nazn_, parent)
{
}

} // namespace dirs
