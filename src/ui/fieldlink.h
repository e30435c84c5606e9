#pragma once
// The binding of a data-aware control to its field (not part of the library's interface).

#include "controlsupport.h"

#include <QObject>
#include <QString>
#include <functional>
#include <store/datasource.h>

class QFocusEvent;
class QLineEdit;

namespace ui {

/// Binds one control to one field of its data source's current row: keeps whether the user
/// changed the control since it last showed the field, shows the field again when the row or the
/// field changes, starts an edit when the user changes a browsed row, and hands the control's
/// value to the field. The control tells it how to show the field and what it holds, and calls it
/// from its event handlers.
class FieldLink : public QObject
{
public:
    /// What the control supplies.
    struct Access
    {
        /// Shows the field of the current row (read with fieldText() or through table()).
        std::function<void()> show;
        /// The text the control holds: compared around keys, and what a text field receives.
        std::function<QString()> text;
        /// Writes the control's value into the field; raises StoreError when the field refuses
        /// it. When empty, the field receives text().
        std::function<void()> store = {};
    };

    FieldLink(store::DataSource* source, const QString& field);
    /// Takes what the control supplies and shows the field the first time; the control calls
    /// it at the end of its constructor.
    void start(Access access);

    store::DataSource* source() const { return source_; }
    store::Table* table() const { return source_->table(); }
    const QString& field() const { return field_; }
    /// Limits `edit` to the field's size, when it has one.
    void limitLength(QLineEdit* edit) const;
    /// The field of the current row as text, "" without a row; a failure to read it is reported.
    QString fieldText() const;

    /// Shows the field, dropping what the user changed.
    void reread();
    /// Hands what the user changed to the field (the row must be edited or inserted; otherwise
    /// the field is shown again). Raises StoreError when the field refuses it.
    void commit();
    /// commit(), with a failure reported; true when it went through.
    bool handOver();
    /// For focusOutEvent(): true when the focus loss is a leave and the value went through,
    /// that is when the control emits left().
    bool leaving(const QFocusEvent* event);
    /// A signal of the control says the user changed it (ignored while a key is being delivered
    /// and while the field is being shown).
    void edited();
    /// Delivers a key (wheel, input method) event through `deliver`; when it changed the text,
    /// the user changed the control.
    template <class Deliver> void deliverKey(const Deliver& deliver)
    {
        if (detail::changesText(inKey_, access_.text, deliver))
            userChanged();
    }

private:
    void userChanged();
    void tableMoved();
    store::DataSource* source_;
    QString field_;
    Access access_;
    bool dirty_ = false;
    bool inKey_ = false;
    bool showing_ = false;
    bool startingEdit_ = false;
    bool committing_ = false;
};

} // namespace ui
