/*
 * Shows a table as a read-only list whose current row and the table's current row follow each
 * other. A row chosen in the view goes through currentChanged() to the model's moveTo(); changes
 * on the table's side come back as model signals to followTable(), which sets the view's current
 * cell and the marker. The flag following_ is set during that second path, so that it does not
 * start the first one again.
 */
#include "dbcontrols.h"
#include "errorsink.h"

#include <store/errors.h>

#include <QHeaderView>
#include <QPainter>

namespace ui {

namespace {

/// The row indicator: a marker on the current row, no numbers.
class RowIndicator : public QHeaderView
{
public:
    explicit RowIndicator(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
    }
    // Row that gets the marker, -1 for none. Setting it does not repaint; followTable() updates
    // the viewport afterwards.
    int currentRow = -1;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = rect;
        option.section = logicalIndex;
        // Drops the row number that the header would otherwise draw.
        option.text.clear();
        style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);
        if (logicalIndex == currentRow) {
            painter->save();
            painter->setPen(palette().color(QPalette::WindowText));
            painter->drawText(rect, Qt::AlignCenter, QStringLiteral("►"));
            painter->restore();
        }
    }
    QSize sizeHint() const override
    {
        QSize size = QHeaderView::sizeHint();
        size.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("►")) + 8);
        return size;
    }
};

} // namespace

DbGrid::DbGrid(store::DataSource* source, const QList<store::GridColumn>& columns, QWidget* parent)
    : QTableView(parent), model_(new store::TableModel(source, columns, this))
{
    // followTable() casts the vertical header to RowIndicator without a check, so no other header
    // may be set.
    setVerticalHeader(new RowIndicator(this));
    setModel(model_);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setShowGrid(true);
    setWordWrap(false);
    setFocusPolicy(Qt::StrongFocus);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    for (int i = 0; i < columns.size(); ++i) {
        // A width of 0 or less keeps the default width.
        if (columns[i].width > 0)
            setColumnWidth(i, columns[i].width);
        setColumnHidden(i, columns[i].hidden);
    }
    connect(model_, &store::TableModel::currentRowChanged, this, &DbGrid::followTable);
    connect(model_, &store::TableModel::readFailed, this,
            [](const QString& message) { reportError(store::StoreError(message)); });
    // These come after setModel(), so the view's own handling of a signal runs first and
    // followTable() then sets the current cell on the updated rows.
    connect(model_, &QAbstractItemModel::modelReset, this, &DbGrid::followTable);
    connect(model_, &QAbstractItemModel::layoutChanged, this, &DbGrid::followTable);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &DbGrid::followTable);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &DbGrid::followTable);
    followTable();
}

void DbGrid::setDataSource(store::DataSource* source)
{
    model_->setDataSource(source);
    followTable();
}

store::DataSource* DbGrid::dataSource() const
{
    return model_->dataSource();
}

void DbGrid::setTitleAlignment(Qt::Alignment alignment)
{
    horizontalHeader()->setDefaultAlignment(alignment);
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Skips changes made by followTable() and moves between cells of the current row, neither of
    // which needs the table to move.
    if (following_ || !current.isValid() || current.row() == model_->currentRow())
        return;
    // The user chose a row: it becomes the table's current row (a pending edit ends first).
    runReporting([&] { model_->moveTo(current.row()); });
    // Runs whether the move worked or not. If row 5 was clicked and the table stayed on row 2, the
    // view goes back to row 2.
    followTable();
}

void DbGrid::followTable()
{
    const int row = model_->currentRow();
    auto* indicator = static_cast<RowIndicator*>(verticalHeader());
    indicator->currentRow = row;
    following_ = true;
    if (row >= 0) {
        int column = 0;
        const int columns = int(model_->columns().size());
        // The current cell goes to the first visible column: with only column 0 hidden, the loop
        // stops at 1. If every column is hidden, column 0 is used.
        while (column < columns && isColumnHidden(column))
            ++column;
        const QModelIndex index = model_->index(row, column < columns ? column : 0);
        if (currentIndex() != index)
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
        // Also done when the index is unchanged, since inserted or removed rows may have moved it
        // out of sight.
        scrollTo(index);
    } else {
        selectionModel()->clearSelection();
    }
    following_ = false;
    indicator->viewport()->update();
}

} // namespace ui
