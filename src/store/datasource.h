#pragma once

#include "table.h"

#include <QObject>

namespace store {

/// Binds windows to a table. Mirrors the table's state and fires stateChange on every change;
/// typing into a bound control of a browsed row starts an edit.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(Table* table, QObject* parent = nullptr);

    Table* table() const { return table_; }
    State state() const;
    /// Starts an edit when the table is browsed (used by bound controls when the user types). Returns true when the row is now in Edit or Insert state.
    bool startEditing();
    /// True while an edit started by startEditing() runs its AfterInsert/AfterEdit handlers,
    /// that is while the user's typing (not a command) opens the row.
    bool isAutoEditing() const { return autoEditing_; }

signals:
    void stateChange(store::State state);

private:
    Table* table_;
    bool autoEditing_ = false;
};

} // namespace store
