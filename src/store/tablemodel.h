#pragma once

#include "datasource.h"

#include <QAbstractTableModel>
#include <QList>

namespace store {

/// A column of a grid: the field it shows, its title, and how a view shows it.
struct GridColumn
{
    QString field;
    QString title;
    int width = -1;      ///< pixels; -1 the default width
    bool hidden = false; ///< part of the list but not shown
};

/// A read-only grid over a table: rows in the active index's order, fetched as they are shown.
/// Follows the table (rows added, removed, reordered; the current row). Choosing a row with
/// moveTo() makes it the table's current row (a pending edit is ended first). A failed read
/// never reaches the view: see readFailed().
class TableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    TableModel(DataSource* source, QList<GridColumn> columns, QObject* parent = nullptr);
    ~TableModel() override;

    void setDataSource(DataSource* source); ///< rebinds (the search grid follows DocKind)
    DataSource* dataSource() const;
    const QList<GridColumn>& columns() const;
    int columnOf(const QString& field) const; ///< -1 when not a column

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    int currentRow() const; ///< row of the table's current row; -1 when the table is empty
    /// Makes the row at `row` the table's current row; nothing while a one-row change of the
    /// table is being applied (a view's current index moves over rows then on its own).
    void moveTo(int row);

signals:
    /// The table's current row moved to `row` (views select it and scroll to it).
    void currentRowChanged(int row);
    /// Reading rows failed (the database server went away): the rows not read show empty and
    /// are read again a moment later. Sent once while the reads keep failing, outside of the
    /// view's own calls, with the user's text.
    void readFailed(const QString& message);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace store
