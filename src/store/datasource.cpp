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
    if (autoEdit_ && table_->state() == State::Browse)
        table_->edit();
    const State s = table_->state();
    return s == State::Edit || s == State::Insert;
}

} // namespace store
