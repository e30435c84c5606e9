/*
 * Lets the user type a date into a masked line or pick it from a drop-down calendar, and binds
 * such a box to a table field. A key, a pasted text or a picked day ends in edited(), which the
 * bound box passes to its link; the link holds callbacks that show, read and store the value.
 * Focus losses of the line reach focusLeft(), which asks aboutToLeave() and then either emits
 * left() or brings the caret back. An empty box and an unfinished or impossible date both give an
 * invalid date(), so text() is what tells them apart.
 */
#include "controlsupport.h"
#include "dbcontrols.h"
#include "errorsink.h"
#include "fieldlink.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <functional>

namespace ui {

namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");
// Must stay the character after the semicolon in the input mask: date() takes it for a place not
// filled in.
const QChar kBlank = QLatin1Char('_');

/// The line of a date box: reports keys after they landed, and focus losses.
class DateLine : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    // Called after the base class has handled the key, and only if the shown text changed; moving
    // the caret does not call it.
    std::function<void()> typed;
    std::function<void(QFocusEvent*)> focusLost;
    // True while the base class handles a key or input method event. The textEdited handler in
    // DateEdit tests it, so that one key gives one edited(), sent once the key has landed.
    bool inKey = false;

protected:
    bool event(QEvent* event) override
    {
        return detail::yieldsToWindow(this, event) || QLineEdit::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (changesText([&] { QLineEdit::keyPressEvent(event); }) && typed)
            typed();
    }
    void inputMethodEvent(QInputMethodEvent* event) override
    {
        if (changesText([&] { QLineEdit::inputMethodEvent(event); }) && typed)
            typed();
    }

private:
    template <class Deliver> bool changesText(const Deliver& deliver)
    {
        // Compares displayText() because text() drops the mask's blanks.
        return detail::changesText(
            inKey, [this] { return displayText(); }, deliver);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        // The base class goes first, so the line has finished its own focus handling before
        // focusLost can move the focus again.
        QLineEdit::focusOutEvent(event);
        if (focusLost)
            focusLost(event);
    }
};

QIcon calendarIcon()
{
    QIcon themed = QIcon::fromTheme(QStringLiteral("x-office-calendar"));
    if (!themed.isNull())
        return themed;
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 13, 12));
    p.fillRect(QRectF(2, 3, 12, 3), QColor(190, 40, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 90));
    // Twelve day marks; the last one ends at x 12.7 and y 13.1, inside the frame, which ends at
    // 14.5.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(3.5 + col * 2.6, 7.5 + row * 2.2, 1.4, 1.2));
    return QIcon(pm);
}

} // namespace

// --- DateEdit -------------------------------------------------------------------------------

DateEdit::DateEdit(QWidget* parent) : QWidget(parent)
{
    auto* line = new DateLine(this);
    line->setObjectName(QStringLiteral("dateLine"));
    line->setInputMask(QStringLiteral("99.99.9999;_"));
    edit_ = line;
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("calendarButton"));
    button_->setIcon(calendarIcon());
    // The button takes no focus, so a click on it does not count as leaving the line.
    button_->setFocusPolicy(Qt::NoFocus);
    button_->setCursor(Qt::ArrowCursor);
    button_->setAutoRaise(true);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(edit_, 1);
    layout->addWidget(button_);
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);

    line->typed = [this] { emit edited(); };
    line->focusLost = [this](QFocusEvent* e) { focusLeft(e); };
    // Covers changes made outside a key, such as a paste from the context menu; those made by a
    // key are reported through typed.
    connect(edit_, &QLineEdit::textEdited, this, [this, line] {
        if (!line->inKey)
            emit edited();
    });
    connect(edit_, &QLineEdit::returnPressed, this, &DateEdit::returnPressed);
    connect(button_, &QToolButton::clicked, this, &DateEdit::showCalendar);
}

QDate DateEdit::date() const
{
    // "1_.02.2024" stops at the blank test; "31.02.2024" passes it, but fromString() gives an
    // invalid date for it.
    const QString shown = edit_->displayText();
    if (shown.contains(kBlank))
        return {};
    return QDate::fromString(shown, kFormat);
}

void DateEdit::setDate(const QDate& date)
{
    if (date.isValid())
        edit_->setText(date.toString(kFormat));
    else
        edit_->clear();
}

QString DateEdit::text() const
{
    const QString shown = edit_->displayText();
    // An untouched mask reads "__.__.____"; without a digit it counts as empty.
    for (QChar c : shown)
        if (c.isDigit())
            return shown;
    return {};
}

void DateEdit::setText(const QString& text)
{
    edit_->setText(text);
}

QLineEdit* DateEdit::lineEdit() const
{
    return edit_;
}

QToolButton* DateEdit::calendarButton() const
{
    return button_;
}

void DateEdit::showCalendar()
{
    auto* calendar = new QCalendarWidget;
    calendar->setAttribute(Qt::WA_DeleteOnClose);
    calendar->setWindowFlags(Qt::Popup);
    calendar->setObjectName(QStringLiteral("calendarPopup"));
    calendar->setLocale(locale());
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setGridVisible(true);
    const QDate shown = date();
    calendar->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    connect(calendar, &QCalendarWidget::clicked, this, [this, calendar](QDate day) {
        // The pop-up closes before the line takes the focus, and the day is set before edited(),
        // so that whoever handles the signal reads the new date.
        calendar->close();
        edit_->setFocus(Qt::PopupFocusReason);
        setDate(day);
        emit edited();
    });
    connect(calendar, &QCalendarWidget::activated, this, [this, calendar](QDate day) {
        calendar->close();
        edit_->setFocus(Qt::PopupFocusReason);
        setDate(day);
        emit edited();
    });
    calendar->adjustSize();
    QPoint at = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        // Keeps the pop-up on the screen. With the box top at 1000, its height 24, a calendar 200
        // high and the screen ending at 1079, 1224 is too low, so the calendar opens above the box
        // at 800. The inner qMax keeps the upper bound from falling below the lower one when the
        // calendar is wider than the screen.
        const QRect avail = screen->availableGeometry();
        if (at.y() + calendar->height() > avail.bottom())
            at.setY(mapToGlobal(QPoint(0, 0)).y() - calendar->height());
        at.setX(
            qBound(avail.left(), at.x(), qMax(avail.left(), avail.right() - calendar->width())));
    }
    calendar->move(at);
    calendar->show();
    calendar->setFocus(Qt::PopupFocusReason);
}

void DateEdit::focusLeft(QFocusEvent* event)
{
    if (detail::ignoresFocusOut(event))
        return;
    // Qt has already set the new focus widget here; if it lies inside the box, nothing was left.
    QWidget* now = QApplication::focusWidget();
    if (now && (now == this || isAncestorOf(now)))
        return;
    if (aboutToLeave()) {
        emit left();
        return;
    }
    // The field refused the text: the caret goes back into it with the text selected, so that
    // what the box complained of is corrected or replaced, not left showing while the row keeps
    // another value. The control that had the focus meanwhile is not being left by the user:
    // the move back is given the reason the controls ignore, and runs no checks of theirs.
    QTimer::singleShot(0, edit_, [this] {
        if (!edit_->isVisible() || !edit_->isEnabled())
            return;
        edit_->setFocus(Qt::ActiveWindowFocusReason);
        edit_->selectAll();
    });
}

// --- DbDateEdit -----------------------------------------------------------------------------

DbDateEdit::DbDateEdit(store::DataSource* source, const QString& field, QWidget* parent)
    : DateEdit(parent), DataAware(source, field)
{
    connect(this, &DateEdit::edited, this, [this] { link().edited(); });
    link().start({.show = [this] { showField(); },
                  .text = [this] { return text(); },
                  .store = [this] { storeField(); }});
}

void DbDateEdit::setGrey(bool grey)
{
    grey_ = grey;
    detail::applyGrey(lineEdit(), grey);
    setFocusPolicy(grey ? Qt::ClickFocus : Qt::StrongFocus);
}

// False makes focusLeft() hold back left() and return the caret to the line.
bool DbDateEdit::aboutToLeave()
{
    return link().handOver();
}

void DbDateEdit::showField()
{
    // Stays invalid for a missing row, a null field or a failed read, so the box is emptied
    // instead of keeping the previous row's date.
    QDate value;
    runReporting([&] {
        const store::Table* table = link().table();
        if (detail::hasRow(table) && !table->isNull(link().field()))
            value = table->date(link().field());
    });
    setDate(value);
}

void DbDateEdit::storeField()
{
    QString typed = text();
    const QDate day = date();
    // An empty text passes and hands an invalid date to the table. "1_.__.____" is not empty but
    // no date, so it is refused and quoted as "1 .  .".
    if (!typed.isEmpty() && !day.isValid())
        throw store::StoreError(
            QStringLiteral("'%1' не является допустимой датой")
                .arg(typed.replace(QLatin1Char('_'), QLatin1Char(' ')).trimmed()));
    link().table()->setDate(link().field(), day);
}

} // namespace ui
