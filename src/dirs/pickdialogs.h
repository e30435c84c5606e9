#pragma once

#include <QDialog>
#include <ui/appcontext.h>

class QLineEdit;
class QPushButton;
class QStatusBar;

namespace store {
class Table;
}
namespace ui {
class DbGrid;
}

namespace dirs {

/// What one pick dialog is made of; the three dialogs differ only in this.
struct PickDialogDef;

/// A small modal dialog over one directory table of the main window: the list DBGrid1 is bound
/// to the window's data source, so the row chosen in it is the table's current row; the answer
/// is only OK (BitBtn1, the default button) or cancel (BitBtn2, Escape). The recipient and purpose
/// dialogs have a search box Edit1 above the list, searched on every change of its text.
/// Hints show in a thin status line at the bottom of the dialog.
class PickDialog : public QDialog
{
    Q_OBJECT
public:
    store::Table* table() const { return table_; }
    ui::DbGrid* list() const { return list_; }
    QLineEdit* searchEdit() const { return edit1_; } ///< nullptr when the dialog has no search
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    /// Nearest-key search in the table with the whole text as typed (not trimmed).
    void Edit1Change(const QString& text);
    /// A double click on the list: the same as a click on OK.
    void DBGrid1DblClick();

protected:
    PickDialog(const PickDialogDef& def, ui::AppContext& ctx, store::DataSource* source,
               QWidget* parent);
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

    ui::AppContext& ctx_;

private:
    store::Table* table_;
    ui::DbGrid* list_ = nullptr;
    QLineEdit* edit1_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QStatusBar* status_ = nullptr;
    QList<int> narrowable_; ///< the columns given a width of their own (names), narrowed first
    void fitList();
};

/// "v_pl", the payer pick over Firma; opens on the first payer by name.
class Tv_pl : public PickDialog
{
    Q_OBJECT
public:
    explicit Tv_pl(ui::AppContext& ctx, QWidget* parent = nullptr);
    /// The first payer in the order of Firma's active index becomes current.
    void FormCreate();
};

/// "v_pol", the recipient pick over Pol, with a search by name.
class Tv_pol : public PickDialog
{
    Q_OBJECT
public:
    explicit Tv_pol(ui::AppContext& ctx, QWidget* parent = nullptr);
};

/// "v_naz", the purpose-example pick over Nazn, with a search by the example's text.
class Tv_naz : public PickDialog
{
    Q_OBJECT
public:
    explicit Tv_naz(ui::AppContext& ctx, QWidget* parent = nullptr);
};

} // namespace dirs
