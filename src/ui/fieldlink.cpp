/*
 * Keeps a control and a table field in step in both directions. A user change sets dirty_ and
 * starts an edit, and commit() writes the value; table signals reread the field. The
 * startingEdit_, committing_ and showing_ flags keep one direction from setting off the other.
 * start() has to come first, because the callbacks in access_ are empty until then.
 */
#include "fieldlink.h"

#include "errorsink.h"

#include <QLineEdit>

namespace ui {

using namespace detail;

FieldLink::FieldLink(store::DataSource* source, const QString& field)
    : source_(source), field_(field)
{
    store::Table* table = source_->table();
    connect(table, &store::Table::currentChanged, this, &FieldLink::tableMoved);
    connect(source_, &store::DataSource::stateChange, this, [this](store::State state) {
        // Entering Edit must not reread, or the change that started the edit would be lost.
        if (state != store::State::Edit)
            tableMoved();
    });
    connect(table, &store::Table::fieldChanged, this, [this](const QString& f) {
        if (sameField(f, field_) && !committing_ && !(startingEdit_ && dirty_))
            reread();
    });
}

void FieldLink::start(Access access)
{
    access_ = std::move(access);
    reread();
}

void FieldLink::limitLength(QLineEdit* edit) const
{
    if (const auto* def = store::findField(table()->def(), field_);
        def && def->type == store::FieldType::Text && def->size > 0)
        edit->setMaxLength(def->size);
}

QString FieldLink::fieldText() const
{
    QString value;
    runReporting([&] { value = detail::fieldText(source_, field_); });
    return value;
}

void FieldLink::reread()
{
    showing_ = true;
    access_.show();
    showing_ = false;
    dirty_ = false;
}

void FieldLink::commit()
{
    if (!dirty_)
        return;
    if (!isEditing(source_)) {
        reread();
        return;
    }
    committing_ = true;
    try {
        if (access_.store)
            access_.store();
        else
            table()->setText(field_, access_.text());
    } catch (...) {
        // dirty_ stays true after a refusal, so the next commit() tries the same value again.
        committing_ = false;
        throw;
    }
    committing_ = false;
    dirty_ = false;
}

bool FieldLink::handOver()
{
    return runReporting([this] { commit(); });
}

bool FieldLink::leaving(const QFocusEvent* event)
{
    return !ignoresFocusOut(event) && handOver();
}

void FieldLink::edited()
{
    if (!inKey_ && !showing_)
        userChanged();
}

void FieldLink::userChanged()
{
    // Set before startEditing(), since tableMoved() skips its reread only while both startingEdit_
    // and dirty_ are true.
    dirty_ = true;
    if (isEditing(source_))
        return;
    startingEdit_ = true;
    bool editing = false;
    runReporting([&] { editing = source_->startEditing(); });
    startingEdit_ = false;
    if (!editing)
        reread(); // the row cannot be edited: the field's value comes back
}

void FieldLink::tableMoved()
{
    if (startingEdit_ && dirty_)
        return;
    reread();
}

} // namespace ui
