#include "dbcontrols.h"

#include "controlsupport.h"
#include "errorsink.h"
#include "fieldlink.h"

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

// --- DataAware ------------------------------------------------------------------------------

DataAware::DataAware(store::DataSource* source, const QString& field)
    : link_(std::make_unique<FieldLink>(source, field))
{
}

DataAware::~DataAware() = default;

store::DataSource* DataAware::dataSource() const
{
    return link_->source();
}

QString DataAware::field() const
{
    return link_->field();
}

void DataAware::flush()
{
    link_->commit();
}

// --- DbEdit ---------------------------------------------------------------------------------

DbEdit::DbEdit(store::DataSource* source, const QString& field, QWidget* parent)
    : QLineEdit(parent), DataAware(source, field)
{
    link().limitLength(this);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QLineEdit::textEdited, this, [this] { link().edited(); });
    link().start({.show =
                      [this] {
                          setText(link().fieldText());
                          if (!hasFocus())
                              setCursorPosition(0);
                      },
                  .text = [this] { return text(); }});
}

void DbEdit::setGrey(bool grey)
{
    grey_ = grey;
    applyGrey(this, grey);
}

bool DbEdit::event(QEvent* event)
{
    return yieldsToWindow(this, event) || QLineEdit::event(event);
}

void DbEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (link().leaving(event))
        emit left();
}

void DbEdit::keyPressEvent(QKeyEvent* event)
{
    link().deliverKey([&] { QLineEdit::keyPressEvent(event); });
}

void DbEdit::inputMethodEvent(QInputMethodEvent* event)
{
    link().deliverKey([&] { QLineEdit::inputMethodEvent(event); });
}

// --- DbMemo ---------------------------------------------------------------------------------

DbMemo::DbMemo(store::DataSource* source, const QString& field, QWidget* parent)
    : QPlainTextEdit(parent), DataAware(source, field)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setTabChangesFocus(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { link().edited(); });
    link().start({.show =
                      [this] {
                          const QString value = link().fieldText();
                          if (value != toPlainText())
                              setPlainText(value);
                      },
                  .text = [this] { return toPlainText(); }});
}

void DbMemo::setGrey(bool grey)
{
    grey_ = grey;
    applyGrey(this, grey);
}

void DbMemo::clearText()
{
    link().replace([this] { clear(); });
}

void DbMemo::addLine(const QString& line)
{
    const QString current = toPlainText();
    link().replace(
        [&] { setPlainText(current.isEmpty() ? line : current + QLatin1Char('\n') + line); });
}

bool DbMemo::event(QEvent* event)
{
    return yieldsToWindow(this, event) || QPlainTextEdit::event(event);
}

void DbMemo::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    if (link().leaving(event))
        emit left();
}

void DbMemo::keyPressEvent(QKeyEvent* event)
{
    link().deliverKey([&] { QPlainTextEdit::keyPressEvent(event); });
}

void DbMemo::inputMethodEvent(QInputMethodEvent* event)
{
    link().deliverKey([&] { QPlainTextEdit::inputMethodEvent(event); });
}

// --- DbComboBox -----------------------------------------------------------------------------

DbComboBox::DbComboBox(store::DataSource* source, const QString& field, const QStringList& items,
                       QWidget* parent)
    : QComboBox(parent), DataAware(source, field)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // typed text stays as typed
    addItems(items);
    setFocusPolicy(Qt::StrongFocus);
    link().limitLength(lineEdit());
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { link().edited(); });
    connect(this, &QComboBox::activated, this, [this] { link().edited(); });
    link().start({.show =
                      [this] {
                          const QString value = link().fieldText();
                          setCurrentIndex(
                              findText(value, Qt::MatchFixedString | Qt::MatchCaseSensitive));
                          setEditText(value);
                          if (!hasFocus())
                              lineEdit()->setCursorPosition(0);
                      },
                  .text = [this] { return currentText(); }});
}

bool DbComboBox::event(QEvent* event)
{
    return yieldsToWindow(this, event) || QComboBox::event(event);
}

void DbComboBox::focusOutEvent(QFocusEvent* event)
{
    QComboBox::focusOutEvent(event);
    if (link().leaving(event))
        emit left();
}

void DbComboBox::keyPressEvent(QKeyEvent* event)
{
    link().deliverKey([&] { QComboBox::keyPressEvent(event); });
}

void DbComboBox::wheelEvent(QWheelEvent* event)
{
    link().deliverKey([&] { QComboBox::wheelEvent(event); });
}

// --- the focused control --------------------------------------------------------------------

void flushFocusedControl()
{
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* control = dynamic_cast<DataAware*>(w))
            return control->flush();
        if (w->isWindow())
            return;
    }
}

} // namespace ui
