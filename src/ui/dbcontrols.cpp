#include "dbcontrols.h"

#include "controlsupport.h"
#include "errorsink.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>

namespace ui {

namespace detail {

bool sameField(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool isEditing(const store::DataSource* source)
{
    const auto state = source->state();
    return state == store::State::Edit || state == store::State::Insert;
}

bool hasRow(const store::Table* table)
{
    if (!table || !table->isOpen())
        return false;
    if (table->state() == store::State::Browse && table->isEmpty())
        return false;
    return true;
}

QString fieldText(const store::DataSource* source, const QString& field)
{
    const store::Table* table = source->table();
    if (!hasRow(table))
        return {};
    return table->text(field);
}

bool ignoresFocusOut(const QFocusEvent* event)
{
    // A pop-up (context menu, list, calendar) or another window taking over keeps the control
    // the focus widget of its window: nothing is left.
    return event->reason() == Qt::PopupFocusReason ||
           event->reason() == Qt::ActiveWindowFocusReason;
}

namespace {

bool isWindowShortcut(const QWidget* widget, const QKeyEvent* event)
{
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ShiftModifier ||
        event->modifiers() == Qt::KeypadModifier)
        return false;
    const QKeySequence pressed(event->keyCombination());
    const QWidget* window = widget->window();
    for (const QAction* action : window->findChildren<QAction*>()) {
        if (!action->isEnabled())
            continue;
        for (const QKeySequence& seq : action->shortcuts())
            if (seq.matches(pressed) == QKeySequence::ExactMatch)
                return true;
    }
    return false;
}

} // namespace

bool yieldsToWindow(const QWidget* widget, QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride ||
        !isWindowShortcut(widget, static_cast<QKeyEvent*>(event)))
        return false;
    event->ignore();
    return true;
}

void applyGrey(QWidget* widget, bool grey)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base,
                     grey ? kGreyBackground : QApplication::palette(widget).color(QPalette::Base));
    widget->setPalette(palette);
    widget->setFocusPolicy(grey ? Qt::ClickFocus : Qt::StrongFocus);
}

} // namespace detail

using namespace detail;

// --- DbEdit ---------------------------------------------------------------------------------

DbEdit::DbEdit(store::DataSource* source, const QString& field, QWidget* parent)
    : QLineEdit(parent), source_(source), field_(field)
{
    if (const auto* def = store::findField(source_->table()->def(), field_);
        def && def->type == store::FieldType::Text && def->size > 0)
        setMaxLength(def->size);
    setFocusPolicy(Qt::StrongFocus);
    store::Table* table = source_->table();
    connect(table, &store::Table::currentChanged, this, &DbEdit::tableMoved);
    connect(source_, &store::DataSource::stateChange, this, [this](store::State state) {
        if (state != store::State::Edit)
            tableMoved();
    });
    connect(table, &store::Table::fieldChanged, this, [this](const QString& f) {
        if (sameField(f, field_) && !committing_ && !(startingEdit_ && dirty_))
            reread();
    });
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (!inKey_)
            userChanged();
    });
    reread();
}

store::DataSource* DbEdit::dataSource() const
{
    return source_;
}

QString DbEdit::field() const
{
    return field_;
}

void DbEdit::setGrey(bool grey)
{
    grey_ = grey;
    applyGrey(this, grey);
}

void DbEdit::flush()
{
    commit();
}

void DbEdit::reread()
{
    QString value;
    runReporting([&] { value = fieldText(source_, field_); });
    setText(value);
    if (!hasFocus())
        setCursorPosition(0);
    dirty_ = false;
}

void DbEdit::commit()
{
    if (!dirty_)
        return;
    if (!isEditing(source_)) {
        reread();
        return;
    }
    committing_ = true;
    try {
        source_->table()->setText(field_, text());
    } catch (...) {
        committing_ = false;
        throw;
    }
    committing_ = false;
    dirty_ = false;
}

void DbEdit::userChanged()
{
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

void DbEdit::tableMoved()
{
    if (startingEdit_ && dirty_)
        return;
    reread();
}

bool DbEdit::event(QEvent* event)
{
    return yieldsToWindow(this, event) || QLineEdit::event(event);
}

void DbEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (ignoresFocusOut(event))
        return;
    if (runReporting([this] { commit(); }))
        emit left();
}

void DbEdit::keyPressEvent(QKeyEvent* event)
{
    const QString before = text();
    inKey_ = true;
    QLineEdit::keyPressEvent(event);
    inKey_ = false;
    if (text() != before)
        userChanged();
}

void DbEdit::inputMethodEvent(QInputMethodEvent* event)
{
    const QString before = text();
    inKey_ = true;
    QLineEdit::inputMethodEvent(event);
    inKey_ = false;
    if (text() != before)
        userChanged();
}

// --- DbMemo ---------------------------------------------------------------------------------

DbMemo::DbMemo(store::DataSource* source, const QString& field, QWidget* parent)
    : QPlainTextEdit(parent), source_(source), field_(field)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setFocusPolicy(Qt::StrongFocus);
    store::Table* table = source_->table();
    connect(table, &store::Table::currentChanged, this, &DbMemo::tableMoved);
    connect(source_, &store::DataSource::stateChange, this, [this](store::State state) {
        if (state != store::State::Edit)
            tableMoved();
    });
    connect(table, &store::Table::fieldChanged, this, [this](const QString& f) {
        if (sameField(f, field_) && !committing_ && !(startingEdit_ && dirty_))
            reread();
    });
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!inKey_ && !rereading_)
            userChanged();
    });
    reread();
}

store::DataSource* DbMemo::dataSource() const
{
    return source_;
}

QString DbMemo::field() const
{
    return field_;
}

void DbMemo::setGrey(bool grey)
{
    grey_ = grey;
    applyGrey(this, grey);
}

void DbMemo::flush()
{
    commit();
}

void DbMemo::clearText()
{
    rereading_ = true;
    clear();
    rereading_ = false;
    dirty_ = true;
    commit();
}

void DbMemo::addLine(const QString& line)
{
    const QString current = toPlainText();
    rereading_ = true;
    setPlainText(current.isEmpty() ? line : current + QLatin1Char('\n') + line);
    rereading_ = false;
    dirty_ = true;
    commit();
}

void DbMemo::reread()
{
    QString value;
    runReporting([&] { value = fieldText(source_, field_); });
    if (value != toPlainText()) {
        rereading_ = true;
        setPlainText(value);
        rereading_ = false;
    }
    dirty_ = false;
}

void DbMemo::commit()
{
    if (!dirty_)
        return;
    if (!isEditing(source_)) {
        reread();
        return;
    }
    committing_ = true;
    try {
        source_->table()->setText(field_, toPlainText());
    } catch (...) {
        committing_ = false;
        throw;
    }
    committing_ = false;
    dirty_ = false;
}

void DbMemo::userChanged()
{
    dirty_ = true;
    if (isEditing(source_))
        return;
    startingEdit_ = true;
    bool editing = false;
    runReporting([&] { editing = source_->startEditing(); });
    startingEdit_ = false;
    if (!editing)
        reread();
}

void DbMemo::tableMoved()
{
    if (startingEdit_ && dirty_)
        return;
    reread();
}

bool DbMemo::event(QEvent* event)
{
    return yieldsToWindow(this, event) || QPlainTextEdit::event(event);
}

void DbMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (ignoresFocusOut(event))
        return;
    if (runReporting([this] { commit(); }))
        emit left();
}

void DbMemo::keyPressEvent(QKeyEvent* event)
{
    const QString before = toPlainText();
    inKey_ = true;
    QPlainTextEdit::keyPressEvent(event);
    inKey_ = false;
    if (toPlainText() != before)
        userChanged();
}

void DbMemo::inputMethodEvent(QInputMethodEvent* event)
{
    const QString before = toPlainText();
    inKey_ = true;
    QPlainTextEdit::inputMethodEvent(event);
    inKey_ = false;
    if (toPlainText() != before)
        userChanged();
}

// --- DbComboBox -----------------------------------------------------------------------------

DbComboBox::DbComboBox(store::DataSource* source, const QString& field, const QStringList& items,
                       QWidget* parent)
    : QComboBox(parent), source_(source), field_(field)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // typed text stays as typed
    addItems(items);
    setFocusPolicy(Qt::StrongFocus);
    if (const auto* def = store::findField(source_->table()->def(), field_);
        def && def->type == store::FieldType::Text && def->size > 0)
        lineEdit()->setMaxLength(def->size);
    store::Table* table = source_->table();
    connect(table, &store::Table::currentChanged, this, &DbComboBox::tableMoved);
    connect(source_, &store::DataSource::stateChange, this, [this](store::State state) {
        if (state != store::State::Edit)
            tableMoved();
    });
    connect(table, &store::Table::fieldChanged, this, [this](const QString& f) {
        if (sameField(f, field_) && !committing_ && !(startingEdit_ && dirty_))
            reread();
    });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        if (!inKey_)
            userChanged();
    });
    connect(this, &QComboBox::activated, this, [this] {
        if (!inKey_)
            userChanged();
    });
    reread();
}

store::DataSource* DbComboBox::dataSource() const
{
    return source_;
}

QString DbComboBox::field() const
{
    return field_;
}

void DbComboBox::flush()
{
    commit();
}

void DbComboBox::reread()
{
    QString value;
    runReporting([&] { value = fieldText(source_, field_); });
    const int index = findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    setCurrentIndex(index);
    setEditText(value);
    if (!hasFocus())
        lineEdit()->setCursorPosition(0);
    dirty_ = false;
}

void DbComboBox::commit()
{
    if (!dirty_)
        return;
    if (!isEditing(source_)) {
        reread();
        return;
    }
    committing_ = true;
    try {
        source_->table()->setText(field_, currentText());
    } catch (...) {
        committing_ = false;
        throw;
    }
    committing_ = false;
    dirty_ = false;
}

void DbComboBox::userChanged()
{
    dirty_ = true;
    if (isEditing(source_))
        return;
    startingEdit_ = true;
    bool editing = false;
    runReporting([&] { editing = source_->startEditing(); });
    startingEdit_ = false;
    if (!editing)
        reread();
}

void DbComboBox::tableMoved()
{
    if (startingEdit_ && dirty_)
        return;
    reread();
}

bool DbComboBox::event(QEvent* event)
{
    return yieldsToWindow(this, event) || QComboBox::event(event);
}

void DbComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (ignoresFocusOut(event))
        return;
    if (runReporting([this] { commit(); }))
        emit left();
}

void DbComboBox::keyPressEvent(QKeyEvent* event)
{
    const QString before = currentText();
    inKey_ = true;
    QComboBox::keyPressEvent(event);
    inKey_ = false;
    if (currentText() != before)
        userChanged();
}

void DbComboBox::wheelEvent(QWheelEvent* event)
{
    const QString before = currentText();
    inKey_ = true;
    QComboBox::wheelEvent(event);
    inKey_ = false;
    if (currentText() != before)
        userChanged();
}

// --- the focused control --------------------------------------------------------------------

void flushFocusedControl()
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* edit = qobject_cast<DbEdit*>(w))
            return edit->flush();
        if (auto* memo = qobject_cast<DbMemo*>(w))
            return memo->flush();
        if (auto* combo = qobject_cast<DbComboBox*>(w))
            return combo->flush();
        if (auto* date = qobject_cast<DbDateEdit*>(w))
            return date->flush();
        if (w->isWindow())
            return;
    }
}

} // namespace ui
