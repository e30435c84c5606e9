#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <store/dockinds.h>
#include <ui/appcontext.h>
#include <ui/commandtarget.h>
#include <string>
#include <vector>

class QPushButton;

namespace store {
class DataSource;
class Table;
} // namespace store

namespace ui {
class DbComboBox;
class DbEdit;
class DbMemo;
} // namespace ui

namespace docs {

struct FieldEntry;
struct PickEntry;
struct KindEntry;

/// The entry page of one document kind: payment order (kind 1, page "p1", table TablPlat),
/// payment demand (7, "p6", TableTreb) or payment demand-order (8, "p7", TableTrebPor).
///
/// One class serves the three kinds: the controls, their names, hints, Tab order, exit checks,
/// pick buttons and messages come from the tables in pagetables.h. Every control carries
/// its name as objectName (DBEdit4, DBComboBox1, Button4, ...) and its hint as status tip.
///
/// The constructor installs the AfterInsert, AfterEdit and BeforeDelete handlers of the page's
/// table (TablPlatAfterInsert, ...); the destructor removes them. Exit and pick handlers run
/// inside ui::guard; the row commands are run inside it by the main window.
class DocPage : public QWidget, public ui::CommandTarget
{
    Q_OBJECT
public:
    DocPage(int kind, ui::AppContext& context, QWidget* parent = nullptr);
    ~DocPage() override;

    int kind() const { return data_->kind; }
    store::Table* table() const { return table_; }
    store::DataSource* dataSource() const { return source_; }

    /// The way-of-sending box (DBComboBox1, DBComboBox2, DBComboBox3).
    QWidget* wayOfSendingBox() const;
    /// The control bound to `field` (name matched without regard to case), or nullptr.
    QWidget* control(const QString& field) const;

    // Row commands (neww, dubl, red, sav, bak, dell, delall).
    void newwExecute() override;
    void dublExecute() override;
    void redExecute() override;
    void savExecute() override;
    void bakExecute() override;
    void dellExecute() override;
    void delallExecute() override;

protected:
    /// Tab from the last white control goes back to the way of sending, Shift+Tab from the
    /// way of sending to the last one: the walk stays on the page's white controls.
    bool focusNextPrevChild(bool next) override;

private:
    void buildControls();
    void buildLayout();
    void compact(QWidget* w) const;
    void buildTabOrder();
    void installTableEvents();
    /// One information box for each fault, in order.
    void informFaults(const std::vector<std::string>& faults);
    /// On saving a payment order with a payer status: the budget fields and the УИН.
    void budgetChecks();

    // Table events, generic over the kinds (their names per kind are in the kind table).
    void afterInsert(store::Table& table);
    void afterEdit(store::Table& table);
    void beforeDelete(store::Table& table);
    void focusWayOfSending();

    // Exit and pick handlers, generic over the kinds (names per kind in the field tables).
    void runExit(const FieldEntry& entry);
    void amountExit(const FieldEntry& entry);
    void bikExit(const FieldEntry& entry);
    void accountExit(const FieldEntry& entry);
    void pickClick(const PickEntry& entry);

    bool editing() const;
    void refocus(QWidget* control);
    const char* name(const FieldEntry& entry) const;
    void reopenShared(const QString& index, qint64 mark);

    const store::DocKindDef* data_;
    const KindEntry* kind_;
    int column_; ///< 0, 1, 2: the column of the field tables for this kind
    ui::AppContext& ctx_;
    store::Table* table_;
    QPointer<store::Table> tableAlive_; ///< the handlers are taken off only while it exists
    store::DataSource* source_;
    QHash<QString, QWidget*> controls_; ///< by lower-case field name
    QHash<const PickEntry*, QPushButton*> buttons_;
    ui::DbComboBox* vid_ = nullptr;
    bool checking_ = false;          ///< an exit check is running (its box, its refocus)
    std::vector<QWidget*> tabChain_; ///< the white controls and buttons in Tab order
};

} // namespace docs
