#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>
#include <ui/appcontext.h>
#include <ui/commandtarget.h>

class QRadioButton;

namespace store {
class Table;
}

namespace dirs {

/// The directories page "p3": recipients (Pol) and purpose examples (Nazn) in the same place,
/// switched by the radio buttons rb1 and rb2. The checked radio button names the table the row
/// commands work on. Installs the Pol and Nazn event handlers in its constructor (removed again
/// when the page goes).
class DirectoriesPage : public QWidget, public ui::CommandTarget
{
    Q_OBJECT
public:
    explicit DirectoriesPage(ui::AppContext& ctx, QWidget* parent = nullptr);
    ~DirectoriesPage() override;

    /// rb1 ("Получатели  ") is checked: the page works on recipients.
    bool recipientsChecked() const;
    /// What the page action does to the view when the page is shown: the visible set follows
    /// the checked radio button (recipients for rb1, purpose examples for rb2), so the controls
    /// shown and the table the commands work on always agree.
    void enterPage();

    /// Shows the recipients set: hides l8, e8 and Grid2, then shows l1..l7, e1..e7 and Grid1.
    void rb1Click();
    /// Shows the purpose-examples set: shows l8, e8 and Grid2, then hides the recipients set.
    void rb2Click();

    void newwExecute() override;
    void redExecute() override;
    void savExecute() override;
    void bakExecute() override;
    void dellExecute() override;

    /// Focus e1. When the user started the row by typing into another edit of it, the focus
    /// stays there, so that the following keys are not typed into the name.
    void PolAfterInsert(store::Table& table);
    void PolAfterEdit(store::Table& table); ///< as PolAfterInsert
    void PolBeforeDelete(store::Table& table); ///< "Удалить информацию о получателе?"
    void PolBeforePost(store::Table& table);   ///< the BIK check; the row is stored all the same
    void NaznAfterInsert(store::Table& table); ///< focus e8
    void NaznAfterEdit(store::Table& table);   ///< focus e8 (as PolAfterInsert)
    void NaznBeforeDelete(store::Table& table); ///< "Удалить пример назначения?"

private:
    store::Table& currentTable() const;
    void focusFirstEdit(QWidget* edit, store::DataSource* source);

    bool inCommand_ = false; ///< new or edit is running
    ui::AppContext& ctx_;
    QPointer<store::Table> pol_;
    QPointer<store::Table> nazn_;
    QRadioButton* rb1_ = nullptr;
    QRadioButton* rb2_ = nullptr;
    QWidget* e1_ = nullptr;
    QWidget* e8_ = nullptr;
    QList<QWidget*> recipientsSet_;
    QList<QWidget*> purposesSet_;
};

} // namespace dirs
