#include "searchpage.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <store/dockinds.h>
#include <store/errors.h>
#include <store/schema.h>
#include <store/table.h>
#include <ui/dbcontrols.h>
#include <ui/guard.h>

namespace search {

namespace {

/// The box a criterion types its key into.
enum class InputBox
{
    Text, ///< Edit2
    Date  ///< DateEdit1
};

/// One search criterion: its radio button, the field it searches, the index that orders the
/// document table by that field (index prefix of the kind + `indexSuffix`), its input box and
/// its click handler.
struct Criterion
{
    const char* button; ///< objectName of the radio button
    const char* caption;
    const char* field;       ///< field searched
    const char* indexSuffix; ///< "n_pp": "pl_n_pp", "i_n_pp", "t_n_pp"
    InputBox box;
    void (SearchPage::*click)();
};

/// The five criteria, in the order of their buttons.
const std::array<Criterion, 5> kCriteria{{
    {"b1", "Номеру платежки", "N_pp", "n_pp", InputBox::Text, &SearchPage::b1Click},
    {"b2", "Дате платежки", "Data", "data", InputBox::Date, &SearchPage::b2Click},
    {"b3", "Наименованию получателя", "Name_pol", "name_pol", InputBox::Text, &SearchPage::b3Click},
    {"b4", "Сумме платежа", "S", "s", InputBox::Text, &SearchPage::b4Click},
    {"b5", "Счету получателя", "Sch_pol", "sch_pol", InputBox::Text, &SearchPage::b5Click},
}};

const QString kCriterionHint = QStringLiteral("Щелкните для выбора критерия поиска");
const QString kTextHint = QStringLiteral("Введите образец для поиска");
const QString kDateHint = QStringLiteral("Введите дату для поиска");
const QString kBadDate = QStringLiteral("Ошибка при вводе даты.");
const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

/// Place of each radio button in the group: b1, b2 in the first column, b3, b4 in the second,
/// b5 in the third.
struct Cell
{
    int row, column;
};
constexpr std::array<Cell, 5> kCells{{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {0, 2}}};

/// The visible columns of the grid; every other field of the document row is a hidden column.
/// A column without a width of its own is as wide as the widest usual value of its field (or its
/// title): a date, an amount below 10^8, a 20-digit account.
struct VisibleColumn
{
    const char* field;
    const char* title;
    int width;          ///< pixels; -1: from `sample`
    const char* sample; ///< widest usual value
};
const std::array<VisibleColumn, 5> kVisibleColumns{{
    {"N_pp", "№ пп", 52, nullptr},
    {"Data", "Дата", -1, "00.00.0000"},
    {"S", "Сумма", -1, "00000000.00"},
    {"Name_pol", "Имя получателя", 262, nullptr},
    {"Sch_pol", "Счет получателя", -1, "00000000000000000000"},
}};

QList<store::GridColumn> gridColumns(const QFontMetrics& metrics)
{
    constexpr int kPadding = 8; // cell margins and the grid line
    // The fields every document table has; those proper to one kind get no column.
    QList<store::GridColumn> columns;
    for (const store::FieldDef& f : store::tableDef(store::TableId::Plat).fields) {
        const QString name = QString::fromLatin1(f.name);
        if (!store::findField(store::tableDef(store::TableId::PlatTreb), name) ||
            !store::findField(store::tableDef(store::TableId::PlatTrebPor), name))
            continue;
        store::GridColumn column{name, name, -1, true};
        for (const VisibleColumn& v : kVisibleColumns) {
            if (column.field.compare(QLatin1String(v.field), Qt::CaseInsensitive) != 0)
                continue;
            column.title = QString::fromUtf8(v.title);
            column.width = v.width > 0
                               ? v.width
                               : std::max(metrics.horizontalAdvance(QLatin1String(v.sample)),
                                          metrics.horizontalAdvance(column.title)) +
                                     kPadding;
            column.hidden = false;
        }
        columns.append(column);
    }
    return columns;
}

bool isInt32(const QString& text)
{
    bool ok = false;
    text.toInt(&ok, 10);
    return ok;
}

} // namespace

SearchPage::SearchPage(ui::AppContext& context, QWidget* parent) : QWidget(parent), ctx_(context)
{
    setObjectName(QStringLiteral("p5"));

    label_ = new QLabel(QStringLiteral("Искать по   "), this);
    label_->setObjectName(QStringLiteral("Label"));

    auto* box = new QGroupBox(this);
    box->setObjectName(QStringLiteral("GroupCriteria"));
    auto* boxLayout = new QGridLayout(box);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (std::size_t i = 0; i < kCriteria.size(); ++i) {
        const Criterion& c = kCriteria[i];
        auto* b = new QRadioButton(QString::fromUtf8(c.caption), box);
        b->setObjectName(QString::fromLatin1(c.button));
        b->setStatusTip(kCriterionHint);
        group_->addButton(b, int(i));
        boxLayout->addWidget(b, kCells[i].row, kCells[i].column);
        buttons_[i] = b;
        // A click on the checked button runs its handler too: it only sets the same index again.
        connect(b, &QRadioButton::clicked, this,
                [this, click = c.click] { ui::guard(*ctx_.dialogs, [&] { (this->*click)(); }); });
    }
    buttons_[0]->setChecked(true);

    auto* top = new QHBoxLayout;
    top->addWidget(label_, 0, Qt::AlignLeft | Qt::AlignTop);
    top->addWidget(box, 1);

    // Edit2 and the narrower DateEdit1 share one place; exactly one of them is visible.
    Edit2 = new QLineEdit(this);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->setStatusTip(kTextHint);
    DateEdit1 = new ui::DateEdit(this);
    DateEdit1->setObjectName(QStringLiteral("DateEdit1"));
    DateEdit1->setStatusTip(kDateHint);
    DateEdit1->lineEdit()->setStatusTip(kDateHint);
    if (QToolButton* calendar = DateEdit1->calendarButton())
        calendar->setStatusTip(kDateHint);
    DateEdit1->hide();
    auto* input = new QGridLayout;
    input->addWidget(Edit2, 0, 0);
    input->addWidget(DateEdit1, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    // The grid below stays put whichever box is shown.
    input->setRowMinimumHeight(
        0, std::max(Edit2->sizeHint().height(), DateEdit1->sizeHint().height()));

    store::DataSource* source = ctx_.tables.documentSource(docKind());
    if (!source)
        source = ctx_.tables.TablPlat_;
    DBGrid2 = new ui::DbGrid(source, gridColumns(fontMetrics()), this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setTitleAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top);
    layout->addLayout(input);
    layout->addWidget(DBGrid2, 1);

    connect(Edit2, &QLineEdit::textChanged, this,
            [this] { ui::guard(*ctx_.dialogs, [this] { Edit2Change(); }); });
    connect(DateEdit1, &ui::DateEdit::left, this,
            [this] { ui::guard(*ctx_.dialogs, [this] { DateEdit1Exit(); }); });
    // Keys are taken from the line itself: its returnPressed stays silent while the date mask
    // is incomplete, and Enter in an empty or half-typed box must still report the bad date.
    DateEdit1->lineEdit()->installEventFilter(this);
}

bool SearchPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == DateEdit1->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        ui::guard(*ctx_.dialogs, [&] { DateEdit1KeyPress(key); });
    }
    return QWidget::eventFilter(watched, event);
}

int SearchPage::docKind() const
{
    return ctx_.globals ? ctx_.globals->docKind : 0;
}

store::Table* SearchPage::documentTable() const
{
    return ctx_.tables.document(docKind());
}

void SearchPage::enterPage()
{
    // Checking b1 keeps the checked button and the criterion in force in agreement, so that a
    // click on any other button after re-entry is a real change of criterion.
    buttons_[0]->setChecked(true);
    b1Click();
    bindGrid();
}

void SearchPage::bindGrid()
{
    if (store::DataSource* source = ctx_.tables.documentSource(docKind()))
        DBGrid2->setDataSource(source);
}

void SearchPage::b1Click()
{
    chooseCriterion(0);
}
void SearchPage::b2Click()
{
    chooseCriterion(1);
}
void SearchPage::b3Click()
{
    chooseCriterion(2);
}
void SearchPage::b4Click()
{
    chooseCriterion(3);
}
void SearchPage::b5Click()
{
    chooseCriterion(4);
}

void SearchPage::chooseCriterion(int index)
{
    const Criterion& c = kCriteria[std::size_t(index)];
    if (store::Table* table = documentTable()) {
        const store::DocKindDef* kind = store::docKindDef(docKind());
        table->setIndex(QLatin1String(kind->prefix) + QLatin1String(c.indexSuffix));
    }

    // Show the new box before hiding the other, so the focus never wanders off the page. A
    // hidden date box reports no exit (DateEdit1Exit looks at its visibility).
    if (c.box == InputBox::Date) {
        DateEdit1->show();
        Edit2->hide();
        DateEdit1->lineEdit()->setFocus(Qt::OtherFocusReason);
    } else {
        Edit2->show();
        DateEdit1->hide();
        Edit2->setFocus(Qt::OtherFocusReason);
    }
}

void SearchPage::Edit2Change()
{
    store::Table* table = documentTable();
    if (!table)
        return;
    // The whole text is the key; an empty one stands for the lowest key (the first row).
    const QString text = Edit2->text();
    try {
        table->findNearest(text);
    } catch (const store::StoreError&) {
        // The number index converts the pattern to a 32-bit integer; say so in plain words. The
        // table keeps its row. Any other failure goes to the standard error box as it is.
        const store::DocKindDef* kind = store::docKindDef(docKind());
        const QString numberIndex = QString::fromLatin1(kind->numberIndex);
        if (table->indexName().compare(numberIndex, Qt::CaseInsensitive) != 0 || isInt32(text))
            throw;
        ctx_.dialogs->error(QStringLiteral("«%1» — не номер платежки. Номер для поиска — целое "
                                           "число от -2147483648 до 2147483647.")
                                .arg(text));
    }
}

void SearchPage::DateEdit1Exit()
{
    // Hiding the box (another criterion, another page) moves the focus too: that is no exit
    // of the user's.
    if (!DateEdit1->isVisible())
        return;
    searchByDate();
}

void SearchPage::DateEdit1KeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        searchByDate();
}

void SearchPage::searchByDate()
{
    // The warning box takes the focus from the date box; that exit must not search again.
    if (inDateSearch_)
        return;
    QScopedValueRollback<bool> busy(inDateSearch_, true);
    store::Table* table = documentTable();
    if (!table)
        return;
    const QDate day = QDate::fromString(DateEdit1->text().trimmed(), kDateFormat);
    if (day.isValid()) {
        try {
            table->findNearest(day.toString(kDateFormat));
            return;
        } catch (const store::StoreError&) {
            // Any failure of the date search gets the one date message below.
        }
    }
    ctx_.dialogs->warning(kBadDate);
}

} // namespace search
