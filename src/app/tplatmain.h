#pragma once

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <ui/appcontext.h>
#include <ui/commandtarget.h>
#include <ui/tableset.h>

class QLabel;
class QMenu;
class QStackedWidget;
class QToolBar;
class QToolButton;

namespace print {
class PrintSurface;
}

namespace app {

class Pages;

/// The outside world of the main window. Null members get the real ones (message boxes, the
/// system clock, the desktop's viewers, the pick dialogs, the print dialog with the printer and
/// the preview windows); an empty dataDir gets the directory that the data directory rule gives
/// for the program file. Tests pass their doubles and a data directory of their own; the window
/// borrows them and never frees them.
struct WindowSeams
{
    ui::Dialogs* dialogs = nullptr;
    ui::Clock* clock = nullptr;
    ui::Launcher* launcher = nullptr;
    ui::Picker* picker = nullptr;
    ui::FileDialogs* files = nullptr;
    print::PrintSurface* printSurface = nullptr;
    ui::FolderChooser* folders = nullptr;
    ui::ReportViewer* reports = nullptr;
    QString dataDir;
};

/// The main window "platmain": toolbars, menus, status bar, the notebook `panel` of pages, the
/// page actions with PageMode and DocKind, the start-up sequence and the dispatch of every
/// command to the page shown. Owns the six tables, their data sources and the print query.
class Tplatmain : public QMainWindow
{
    Q_OBJECT
public:
    using Seams = WindowSeams;

    explicit Tplatmain(const Seams& seams = {}, QWidget* parent = nullptr);
    ~Tplatmain() override;

    ui::AppContext& context() { return context_; }
    int PageMode() const { return globals_.pageMode; }
    int DocKind() const { return globals_.docKind; }
    QString DataDir() const { return globals_.dataDir; }

    /// The action with objectName `name` ("neww", "platt", ...), or nullptr.
    QAction* action(const QString& name) const;
    QLabel* hintPanel() const { return hintPanel_; }
    QLabel* statePanel() const { return statePanel_; }
    QStackedWidget* panel() const { return panel_; }
    /// The start-up failed: the window ends as soon as the event loop runs and takes no action.
    bool endRequested() const { return endRequested_; }

    // Page actions.
    void plattExecute();
    void PlatTrebExecute();
    void ItemTrebPorClick();
    void firmExecute();
    void spravExecute();
    void findExecute();
    /// Shows the page of `pageMode`: 1 p1, 2 p2, 3 p3, 5 p5, 7 p6, 8 p7; others change nothing.
    void PanelCirculation(int pageMode);

    // Commands handed to the page shown (and print, preview, export).
    void newwExecute();
    void dublExecute();
    void redExecute();
    void savExecute();
    void bakExecute();
    void dellExecute();
    void delallExecute();
    void konExExecute();
    /// "Загрузить справочник БИК...", on the payers and directories pages.
    void bikloadExecute();
    void importParadoxExecute(); ///< "Импорт таблиц Paradox..."
    void uploadExecute(); ///< "Выгрузить в банк..."
    void loadExecute();   ///< "Загрузить из файла..."
    void prevExecute();
    void printExecute();

    void helpExecute();
    void N12Click(); ///< "Выход"
    void N15Click(); ///< "О программе"
    void ToolButton11Click();

    /// Writes a hint into the first status panel.
    void ShowHint(const QString& hint);

    // State text of each data source, written into the second status panel.
    void TablPlat_StateChange();
    void DataSourceTrebStateChange();
    void SourceTrebPorStateChange();
    void Firma_StateChange();
    void Pol_StateChange();
    void Nazn_StateChange();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormClose();
    void makeActions();
    void makeMenus();
    void makeToolBars();
    void makeStatusBar();
    void connectStateTexts();
    void writeState(const store::DataSource* source);
    void setDocumentActions(const QStringList& enabled);
    void showDocumentPage(int kind, const char* index);
    /// Runs a handler inside the error guard.
    void run(const std::function<void()>& handler);
    void dispatch(void (ui::CommandTarget::*command)());
    void requestEnd();
    /// Shows the page of PageMode again, as its page action does (after the tables reopened).
    void reenterPage();

    ui::Globals globals_;
    ui::AppContext context_;
    std::unique_ptr<ui::Dialogs> ownDialogs_;
    std::unique_ptr<ui::Clock> ownClock_;
    std::unique_ptr<ui::Launcher> ownLauncher_;
    std::unique_ptr<ui::FolderChooser> ownFolders_;
    std::unique_ptr<ui::ReportViewer> ownReports_;
    ui::FolderChooser* folders_ = nullptr;
    ui::ReportViewer* reports_ = nullptr;
    std::unique_ptr<ui::FileDialogs> ownFiles_;
    ui::TableSet tableSet_;
    QString dataDirOverride_;

    QHash<QString, QAction*> actions_;
    QStackedWidget* panel_ = nullptr;
    std::unique_ptr<Pages> pages_;
    QToolBar* toolBar1_ = nullptr;
    QToolBar* toolBar2_ = nullptr;
    QToolButton* toolButton11_ = nullptr;
    QMenu* menuDocument_ = nullptr;
    QLabel* hintPanel_ = nullptr;
    QLabel* statePanel_ = nullptr;
    bool shown_ = false;
    bool endRequested_ = false;
    bool closed_ = false;
};

} // namespace app
