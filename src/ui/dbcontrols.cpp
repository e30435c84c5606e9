/*
 * Binds a line edit, a memo and an editable combo box to table fields, and holds the helpers they
 * share. Each control gives its FieldLink callbacks to show the field and to read its own text,
 * then passes user changes to link().edited() and runs key events through link().deliverKey(). On
 * a focus loss link().leaving() decides whether left() is emitted. PasteGuard filters the events
 * of the length-limited lines before the lines see them. flushFocusedControl() reaches the same
 * links from outside, without a focus change.
 */
#include "dbcontrols.h"

#include "controlsupport.h"
#include "errorsink.h"
#include "fieldlink.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusTipEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <memory>

namespace ui {

namespace detail {

bool sameField(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Needs a source that is not null; Edit and Insert are the states that count.
bool isEditing(const store::DataSource* source)
{
    const auto state = source->state();
    return state == store::State::Edit || state == store::State::Insert;
}

bool hasRow(const store::Table* table)
{
    if (!table || !table->isOpen())
        return false;
    // An empty table has no row only while browsing: during an insert into it the new row counts,
    // so its fields can be shown.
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
    // Plain typing stays with the control: a bare letter, Shift with a letter or a keypad digit is
    // not looked up. Ctrl+Shift+S is, since the modifiers are compared as a whole.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::ShiftModifier ||
        event->modifiers() == Qt::KeypadModifier)
        return false;
    const QKeySequence pressed(event->keyCombination());
    const QWidget* window = widget->window();
    // Finds the actions at any depth below the window. A disabled action is passed over, so its
    // key is still the control's to use.
    for (const QAction* action : window->findChildren<QAction*>()) {
        if (!action->isEnabled())
            continue;
        // Only a full match counts; the first chord of a longer sequence does not take the key.
        for (const QKeySequence& seq : action->shortcuts())
            if (seq.matches(pressed) == QKeySequence::ExactMatch)
                return true;
    }
    return false;
}

} // namespace

bool yieldsToWindow(const QWidget* widget, QEvent* event)
{
    // The type is tested first because the cast holds only for key events.
    if (event->type() != QEvent::ShortcutOverride ||
        !isWindowShortcut(widget, static_cast<QKeyEvent*>(event)))
        return false;
    // An ignored override lets Qt go on to the shortcut. Returning true keeps the base class from
    // accepting the event, which would turn the key into an editing key.
    event->ignore();
    return true;
}

void applyGrey(QWidget* widget, bool grey)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base,
                     grey ? kGreyBackground : QApplication::palette(widget).color(QPalette::Base));
    widget->setPalette(palette);
    // ClickFocus is what makes Tab skip a grey control.
    widget->setFocusPolicy(grey ? Qt::ClickFocus : Qt::StrongFocus);
}

} // namespace detail

using namespace detail;

// --- DataAware ------------------------------------------------------------------------------

DataAware::DataAware(store::DataSource* source, const QString& field)
    : link_(std::make_unique<FieldLink>(source, field))
{
}

// Defined here, where fieldlink.h is included: the header only declares FieldLink, and unique_ptr
// needs the complete type to delete it.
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

// --- pasting into a limited line ------------------------------------------------------------

/// Watches the ways a text is pasted into a line with a maximum length (the paste keys, the
/// context menu's paste, the middle button's selection) and, when the text is longer than the
/// room left, either refuses it or lets the line cut it and says so in the status line.
class PasteGuard : public QObject
{
public:
    // The line owns the guard as its child, so the two end together.
    explicit PasteGuard(QLineEdit* line) : QObject(line), line_(line)
    {
        line->installEventFilter(this);
    }
    // When set, it runs in place of a paste that does not fit; when empty, the text is cut.
    std::function<void()> refused;

protected:
    // Returning true keeps the event from the line; a read-only line gets all of its events
    // unfiltered.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != line_ || line_->isReadOnly())
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste))
                return paste(QClipboard::Clipboard);
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                QGuiApplication::clipboard()->supportsSelection())
                return paste(QClipboard::Selection);
            break;
        // The menu is always built here, so the line must not open its own as well.
        case QEvent::ContextMenu:
            contextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        default:
            break;
        }
        return false;
    }

private:
    /// True when it dealt with the paste itself; false leaves it to the line.
    bool paste(QClipboard::Mode mode)
    {
        const QString clip = QGuiApplication::clipboard()->text(mode);
        // Only a clipboard paste replaces the selected text. With a limit of 10, 8 characters in
        // the line and 3 of them selected, 5 are kept and 5 fit: a clip of 5 is left to the line,
        // one of 6 is refused or cut.
        const bool replacing = mode == QClipboard::Clipboard && line_->hasSelectedText();
        const qsizetype kept =
            line_->text().size() - (replacing ? line_->selectedText().size() : 0);
        const qsizetype room = line_->maxLength() - kept;
        if (clip.size() <= room)
            return false;
        if (refused) {
            refused();
            return true;
        }
        if (mode == QClipboard::Clipboard) {
            line_->paste();
        } else {
            // insert() would replace a selection, but the room was counted with the selected text
            // kept.
            line_->deselect();
            line_->insert(clip);
        }
        QStatusTipEvent tip(QStringLiteral("Вставленный текст обрезан: в поле входит не больше "
                                           "%1 знаков.")
                                .arg(line_->maxLength()));
        // Qt passes a status tip up the parents, so the main window can show it in its status bar.
        QCoreApplication::sendEvent(line_, &tip);
        return true;
    }

    void contextMenu(const QPoint& at)
    {
        // createStandardContextMenu() hands the menu to the caller, hence the unique_ptr; exec()
        // returns only when the menu has closed.
        std::unique_ptr<QMenu> menu(line_->createStandardContextMenu());
        for (QAction* action : menu->actions()) {
            // Found by object name, because the visible text depends on the language.
            if (action->objectName() != QLatin1String("edit-paste"))
                continue;
            // Without this the line's own slot would paste too, beside the check below.
            action->disconnect(line_);
            connect(action, &QAction::triggered, this, [this] {
                if (!paste(QClipboard::Clipboard))
                    line_->paste();
            });
        }
        menu->exec(at);
    }

    QLineEdit* line_;
};

// --- DbEdit ---------------------------------------------------------------------------------

DbEdit::DbEdit(store::DataSource* source, const QString& field, QWidget* parent)
    : QLineEdit(parent), DataAware(source, field)
{
    link().limitLength(this);
    pasteGuard_ = new PasteGuard(this);
    setFocusPolicy(Qt::StrongFocus);
    // textEdited is not emitted by setText(), so showing a row is not reported as a user's change.
    connect(this, &QLineEdit::textEdited, this, [this] { link().edited(); });
    link().start({.show =
                      [this] {
                          setText(link().fieldText());
                          // Shows the start of a long value, but leaves the caret alone while the
                          // user is in the line.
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

void DbEdit::setLongPasteRefused(std::function<void()> refused)
{
    pasteGuard_->refused = std::move(refused);
}

bool DbEdit::event(QEvent* event)
{
    return yieldsToWindow(this, event) || QLineEdit::event(event);
}

void DbEdit::focusOutEvent(QFocusEvent* event)
{
    // The base class finishes first; left() then follows only if the link says the control was
    // really left.
    QLineEdit::focusOutEvent(event);
    if (link().leaving(event))
        emit left();
}

void DbEdit::keyPressEvent(QKeyEvent* event)
{
    // The base class call is handed over as a function, so the link can act around the key.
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
    // Unlike textEdited, textChanged is also emitted by setPlainText(), so link().edited() is
    // reached when a row is shown as well.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { link().edited(); });
    link().start({.show =
                      [this] {
                          const QString value = link().fieldText();
                          // setPlainText() resets the caret and the undo history, so an unchanged
                          // text is not set again.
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
    // Must come before the uses of lineEdit(), which is null until the box is editable.
    setEditable(true);
    // Enter does not add the typed text to the choices.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr); // typed text stays as typed
    addItems(items);
    setFocusPolicy(Qt::StrongFocus);
    link().limitLength(lineEdit());
    new PasteGuard(lineEdit());
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { link().edited(); });
    // Picking an item does not emit textEdited; activated reports it, and only when the user does
    // the picking.
    connect(this, &QComboBox::activated, this, [this] { link().edited(); });
    link().start({.show =
                      [this] {
                          const QString value = link().fieldText();
                          // The index is set first because that changes the edit text. A value
                          // outside the list gives -1, which empties the line, and setEditText()
                          // then puts the value in.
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
    // The wheel can change the chosen item, so it takes the same way as a key.
    link().deliverKey([&] { QComboBox::wheelEvent(event); });
}

// --- the focused control --------------------------------------------------------------------

void flushFocusedControl()
{
    // The focus may sit on an inner widget: with the caret in a date box, the line is not
    // data-aware, but its parent DbDateEdit is and gets flushed. The walk ends at the window, so a
    // dialog does not flush controls of the window behind it.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (auto* control = dynamic_cast<DataAware*>(w))
            return control->flush();
        if (w->isWindow())
            return;
    }
}

} // namespace ui
