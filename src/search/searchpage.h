#pragma once

#include <QWidget>
#include <array>
#include <ui/appcontext.h>
#include <ui/commandtarget.h>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace store {
class Table;
}

namespace ui {
class DateEdit;
class DbGrid;
} // namespace ui

namespace search {

/// Page p5: moves the current document of the DocKind table to the one looked for, by an
/// incremental nearest-key search on the index of the chosen field. Keeps no data of its own;
/// changes only the active index and the current row of the document table.
///
/// The page has no row commands: every CommandTarget command keeps its default and does nothing.
class SearchPage : public QWidget, public ui::CommandTarget
{
    Q_OBJECT
public:
    explicit SearchPage(ui::AppContext& context, QWidget* parent = nullptr);

    /// What the page action does on entry, after its own refusal test and PageMode: checks b1
    /// and runs b1Click, so that the checked button and the criterion in force agree, then binds
    /// DBGrid2 to the data source of DocKind. The text left in Edit2 stays, without a new search.
    void enterPage();

    // Handlers, named after their controls and events.
    void b1Click();
    void b2Click();
    void b3Click();
    void b4Click();
    void b5Click();
    /// Any change of the text of Edit2: nearest-key search with the whole text.
    void Edit2Change();
    /// DateEdit1 lost the focus: search by the date typed.
    void DateEdit1Exit();
    /// A key typed in DateEdit1: on Enter, search by the date typed.
    void DateEdit1KeyPress(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseCriterion(int index);
    void searchByDate();
    void bindGrid();
    int docKind() const;
    store::Table* documentTable() const;

    ui::AppContext& ctx_;
    QLabel* label_ = nullptr;
    QButtonGroup* group_ = nullptr;
    std::array<QRadioButton*, 5> buttons_{};
    QLineEdit* Edit2 = nullptr;
    ui::DateEdit* DateEdit1 = nullptr;
    ui::DbGrid* DBGrid2 = nullptr;
    bool inDateSearch_ = false;
};

} // namespace search
