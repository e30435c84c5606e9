/*
 * Passes a table's state changes on to bound windows and opens a browsed row when the user types.
 */
#include "datasource.h"

namespace store {

DataSource::DataSource(Table* table, QObject* parent) : QObject(parent), table_(table)
{
    connect(table_, &Table::stateChanged, this, &DataSource::stateChange);
}

State DataSource::state() const
{
    return table_->state();
}

bool DataSource::startEditing()
{
    if (table_->state() == State::Browse) {
        // The earlier value is restored on both paths, so a nested call cannot clear the flag for
        // the outer one.
        const bool outer = autoEditing_;
        autoEditing_ = true;
        try {
            table_->edit();
        } catch (...) {
            autoEditing_ = outer;
            throw;
        }
        autoEditing_ = outer;
    }
    const State s = table_->state();
    return s == State::Edit || s == State::Insert;
}

} // namespace store
