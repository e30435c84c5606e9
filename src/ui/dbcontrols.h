#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <functional>
#include <memory>
#include <store/datasource.h>
#include <store/tablemodel.h>

class QToolButton;

namespace ui {

class FieldLink;
class PasteGuard;

/// Common behaviour of the data-aware controls: each shows one field of its data source's current
/// row, rereads it when the row or the field changes, starts an edit (auto-edit) when the user
/// types into a browsed row, and when it loses the focus first hands its text to the field (if
/// the user changed it and the row is being edited or inserted) and only then emits left().
///
/// Grey controls (setGrey(true)) have a grey background and are skipped by Tab, but take the
/// focus on a click and can be typed into.
///
/// A failure inside a control's own event handlers (a field refusing the typed text) cannot leave
/// the handler as an exception; it goes to ui::reportError (errorsink.h), and the field keeps its
/// value. Shortcuts of the window's enabled actions win over the controls' own editing keys
/// (Ctrl+Z cancels the row rather than undoing the last key).
class DataAware
{
public:
    store::DataSource* dataSource() const;
    QString field() const;
    /// Hands a text the user changed to the field now (the row must be edited or inserted).
    /// Raises StoreError when the field refuses it. Leaving the control does the same.
    void flush();

protected:
    /// Binds the control to `field` of `source`; the control starts the link (fieldlink.h).
    DataAware(store::DataSource* source, const QString& field);
    ~DataAware();
    DataAware(const DataAware&) = delete;
    DataAware& operator=(const DataAware&) = delete;
    FieldLink& link() const { return *link_; }

private:
    std::unique_ptr<FieldLink> link_;
};

/// Single-line edit bound to a field. Its maximum length is the field's size, when it has one.
/// A pasted text (keys, context menu, middle button) longer than the room left is cut to it and
/// the window's status line says so; with setLongPasteRefused() nothing is pasted and the given
/// function runs instead (for amounts, where a cut number is another number).
class DbEdit : public QLineEdit, public DataAware
{
    Q_OBJECT
public:
    DbEdit(store::DataSource* source, const QString& field, QWidget* parent = nullptr);
    void setGrey(bool grey);
    bool isGrey() const { return grey_; }
    void setLongPasteRefused(std::function<void()> refused);
signals:
    void left(); ///< focus lost, after the text was handed to the field

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool grey_ = false;
    PasteGuard* pasteGuard_;
};

/// Multi-line memo bound to a field; vertical scroll bar; Tab moves the focus on.
class DbMemo : public QPlainTextEdit, public DataAware
{
    Q_OBJECT
public:
    DbMemo(store::DataSource* source, const QString& field, QWidget* parent = nullptr);
    void setGrey(bool grey);
    bool isGrey() const { return grey_; }
signals:
    void left();

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    bool grey_ = false;
};

/// Editable combo box bound to a text field: a fixed list of choices, typed text accepted too;
/// a pasted text longer than the field is cut as in DbEdit, and the status line says so.
class DbComboBox : public QComboBox, public DataAware
{
    Q_OBJECT
public:
    DbComboBox(store::DataSource* source, const QString& field, const QStringList& items,
               QWidget* parent = nullptr);
signals:
    void left();

protected:
    bool event(QEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

/// A date box that may be empty: "дд.мм.гггг" with four-digit years, and a calendar button.
/// text() is what the user typed (possibly not a date); date() is invalid when empty or bad.
class DateEdit : public QWidget
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);
    QDate date() const;
    void setDate(const QDate& date); ///< invalid date empties the box
    QString text() const;
    void setText(const QString& text);
    QLineEdit* lineEdit() const;
    QToolButton* calendarButton() const;
    /// Drops the calendar under the box (what the calendar button does).
    void showCalendar();
signals:
    void left();          ///< focus left the box (to a widget outside it)
    void returnPressed(); ///< Enter typed in the box
    void edited();        ///< the user changed the text or picked a day; after the key landed

protected:
    /// Runs when the focus leaves the box, before left(); false keeps left() from being emitted.
    virtual bool aboutToLeave() { return true; }

private:
    void focusLeft(QFocusEvent* event);
    QLineEdit* edit_;
    QToolButton* button_;
};

/// DateEdit bound to a date field. A text that is not a date is refused as the field refuses a
/// text (flush() raises StoreError, leaving reports it), and the field stays.
class DbDateEdit : public DateEdit, public DataAware
{
    Q_OBJECT
public:
    DbDateEdit(store::DataSource* source, const QString& field, QWidget* parent = nullptr);
    void setGrey(bool grey);
    bool isGrey() const { return grey_; }

protected:
    bool aboutToLeave() override;

private:
    void showField();
    void storeField();
    bool grey_ = false;
};

/// The read-only list over a table: titles, a row indicator, lines between rows and columns,
/// resizable columns, no editing, no Tab walking through cells. Clicking a row makes it the
/// table's current row (ending a pending edit first); the view follows the table's current row.
class DbGrid : public QTableView
{
    Q_OBJECT
public:
    DbGrid(store::DataSource* source, const QList<store::GridColumn>& columns,
           QWidget* parent = nullptr);
    void setDataSource(store::DataSource* source);
    store::DataSource* dataSource() const;
    /// Title alignment (the search grid centres its titles).
    void setTitleAlignment(Qt::Alignment alignment);
    store::TableModel* tableModel() const { return model_; }

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followTable();
    store::TableModel* model_;
    bool following_ = false;
};

/// Hands the text of the focused data-aware control to its field, as leaving it would (without
/// left()). The main window runs it before a command, so that "Сохранить" pressed while typing
/// stores what was typed. Raises StoreError when the field refuses the text.
void flushFocusedControl();

} // namespace ui
