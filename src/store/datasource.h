#pragma once

#include "table.h"

#include <QObject>

namespace store {

/// Binds windows to a table. Mirrors the table's state and fires stateChange on every change;
/// auto-edit stays on, so typing into a bound control of a browsed row starts an edit.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(Table* table, QObject* parent = nullptr);

    Table* table() const { return table_; }
    State state() const;
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on) { autoEdit_ = on; }
    /// Starts an edit when auto-edit is on and the table is browsed (used by bound controls
    /// when the user types). Returns true when the row is now in Edit or Insert state.
    bool startEditing();
    /// True while an edit started by startEditing() runs its AfterInsert/AfterEdit handlers,
    /// that is while the user's typing (not a command) opens the row.
    bool isAutoEditing() const { return autoEditing_; }

signals:
    void stateChange(store::State state);

private:
    Table* table_;
    bool autoEdit_ = true;
    bool autoEditing_ = false;
};

} // namespace store
