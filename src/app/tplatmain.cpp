/*
 * Runs the main window: builds it from a table of actions, opens the tables when it is first
 * shown, and routes what the user triggers to the page on view. Page actions switch the stack, set
 * globals_.pageMode and enable the commands that fit; row, print, export and exchange commands
 * then read pageMode to find their target. Pages and commands share context_, so it is filled
 * before they are made. Table states and hints end in the two panels of the status bar. A failed
 * start reports its error and ends the program through requestEnd().
 */
#include "tplatmain.h"

#include "datadir.h"
#include "icons.h"
#include "importcommand.h"
#include "pages.h"
#include "tab.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <store/errors.h>
#include <store/schema.h>
#include <ui/dbcontrols.h>
#include <ui/errorsink.h>
#include <ui/guard.h>
#include <ui/realseams.h>
#include <ui/statetext.h>

namespace app {

namespace {

/// One command of the window: its name, what the user sees of it, and its handler.
struct ActionDef
{
    // Becomes the object name and the key for action(). Menus, toolbars and kDocumentActions refer
    // to it as a string, so a renamed row must be renamed there too.
    const char* name;
    const char* caption;
    const char* hint;
    const char* shortcut; ///< QKeySequence text, "" for none
    const char* theme;    ///< icon name in the desktop's theme
    const char* drawn;    ///< our own picture when the theme has none ("" for no picture)
    // Called through run(), so what a handler throws goes to ui::guard and not into Qt's event
    // loop.
    void (Tplatmain::*handler)();
};

// Names must be unique, since a later row would displace an earlier one in the lookup. The order
// has no effect on menus and toolbars, which pick their actions by name.
const ActionDef kActions[] = {
    {"platt", "Платежное поручение", "Работа с платежками ", "", "x-office-document", "document",
     &Tplatmain::plattExecute},
    {"PlatTreb", "Платежное требование", "", "", "x-office-document", "document",
     &Tplatmain::PlatTrebExecute},
    {"ItemTrebPor", "Платежное требование-поручение", "", "", "x-office-document", "document",
     &Tplatmain::ItemTrebPorClick},
    {"firm", "Фирма", "Реквизиты фирмы ", "", "", "firm", &Tplatmain::firmExecute},
    {"sprav", "Каталоги", "Работа с каталогами ", "", "x-office-address-book", "catalogs",
     &Tplatmain::spravExecute},
    {"find", "Поиск", "Поиск платежки по реквизитам  Ctrl+F", "Ctrl+F", "edit-find", "find",
     &Tplatmain::findExecute},
    {"help", "Помощ", "Вызов справки по теме F1", "F1", "help-contents", "help",
     &Tplatmain::helpExecute},
    {"neww", "Новый", "Новый  Ctrl+N", "Ctrl+N", "document-new", "new", &Tplatmain::newwExecute},
    {"dubl", "Дублировать", "Дублировать запись ", "", "edit-copy", "duplicate",
     &Tplatmain::dublExecute},
    {"red", "Редактировать", "Редактировать текущую запись  Ctrl+E", "Ctrl+E", "document-edit",
     "edit", &Tplatmain::redExecute},
    {"sav", "Сохранить", "Сохранить запись Ctrl+S", "Ctrl+S", "document-save", "save",
     &Tplatmain::savExecute},
    {"bak", "Отменить", "Не сохранять Ctrl+Z", "Ctrl+Z", "edit-undo", "undo",
     &Tplatmain::bakExecute},
    {"dell", "Удалить", "Удалить запись Ctrl+D", "Ctrl+D", "edit-delete", "delete",
     &Tplatmain::dellExecute},
    {"delall", "Удалить все записи", "Очистка таблицы", "", "edit-clear", "delete",
     &Tplatmain::delallExecute},
    {"konEx", "Конвертация в Excel", "Конвертация данных в Excel", "", "x-office-spreadsheet",
     "spreadsheet", &Tplatmain::konExExecute},
    {"bikload", "Загрузить справочник БИК...", "Загрузка справочника БИК Банка России", "",
     "document-open", "", &Tplatmain::bikloadExecute},
    {"importParadox", "Импорт таблиц Paradox...", "Перенос записей из таблиц Paradox", "",
     "document-import", "", &Tplatmain::importParadoxExecute},
    {"upload", "Выгрузить в банк...", "Выгрузка документов в файл для банка  Ctrl+B", "Ctrl+B",
     "document-send", "upload", &Tplatmain::uploadExecute},
    {"load", "Загрузить из файла...", "Загрузка документов из файла обмена с банком  Ctrl+L",
     "Ctrl+L", "document-import", "load", &Tplatmain::loadExecute},
    {"prev", "Просмотр", "Предварительный просмотр документа", "", "document-print-preview",
     "preview", &Tplatmain::prevExecute},
    {"print", "Печать...", "Печать Ctrl+P", "Ctrl+P", "document-print", "print",
     &Tplatmain::printExecute},
    {"N12", "Выход", "", "Alt+F4", "", "", &Tplatmain::N12Click},
    {"N15", "О программе", "", "", "", "", &Tplatmain::N15Click},
};

/// The ten document actions that the page actions enable and disable.
const QStringList kDocumentActions = {"neww", "dubl",   "red",   "sav",  "bak",
                                      "dell", "delall", "konEx", "prev", "print"};

// Starts from the full list, so an action added to kDocumentActions is enabled on these pages
// unless it is named here. allBut({"dubl", "delall"}) leaves eight of the ten. A name that is not
// in the list is ignored silently.
QStringList allBut(std::initializer_list<const char*> left)
{
    QStringList names = kDocumentActions;
    for (const char* name : left)
        names.removeAll(QLatin1String(name));
    return names;
}

const QString kNotOpened = QStringLiteral("Необходимые базы данных не открыты или не найдены.");

} // namespace

// The order of the steps matters: context_ is complete before Pages takes it, the actions exist
// before the menus and toolbars look them up, and the menus come before the toolbars because a
// tool button needs menuDocument_. No table is opened here; FormShow() does that.
Tplatmain::Tplatmain(const Seams& seams, QWidget* parent)
    : QMainWindow(parent), dataDirOverride_(seams.dataDir)
{
    setObjectName(QStringLiteral("platmain"));
    setWindowTitle(QStringLiteral("Квиталь"));
    setWindowIcon(programIcon());
    setContextMenuPolicy(Qt::NoContextMenu); // no toolbar on/off menu

    // For this and the other seams, an object given by the caller is borrowed and must outlive the
    // window. Where none is given, the window makes and owns one.
    if (!seams.dialogs)
        ownDialogs_ = std::make_unique<ui::MessageBoxDialogs>(this);
    if (!seams.clock)
        ownClock_ = std::make_unique<ui::SystemClock>();
    if (!seams.launcher)
        ownLauncher_ = std::make_unique<ui::DesktopLauncher>();
    if (!seams.files)
        ownFiles_ = std::make_unique<ui::ToolkitFileDialogs>();
    context_.globals = &globals_;
    context_.dialogs = seams.dialogs ? seams.dialogs : ownDialogs_.get();
    context_.clock = seams.clock ? seams.clock : ownClock_.get();
    context_.launcher = seams.launcher ? seams.launcher : ownLauncher_.get();
    // May be null here; the Pages constructor then puts its own picker into the context.
    context_.picker = seams.picker;
    if (!seams.folders)
        ownFolders_ = std::make_unique<ui::FolderDialogChooser>();
    if (!seams.reports)
        ownReports_ = std::make_unique<ui::TextReportViewer>();
    folders_ = seams.folders ? seams.folders : ownFolders_.get();
    reports_ = seams.reports ? seams.reports : ownReports_.get();
    context_.files = seams.files ? seams.files : ownFiles_.get();
    // Set for the whole ui layer, beyond this window, so the destructor takes it back: the dialogs
    // may be owned here and go with the window.
    ui::setErrorDialogs(context_.dialogs);

    // Needed before Pages and connectStateTexts(), which attach handlers to these tables and
    // sources.
    context_.tables = tableSet_.tables();
    makeActions();
    makeMenus();
    makeToolBars();
    makeStatusBar();

    panel_ = new QStackedWidget(this);
    panel_->setObjectName(QStringLiteral("panel"));
    setCentralWidget(panel_);
    pages_ = std::make_unique<Pages>(context_, this, panel_, seams.printSurface);
    connectStateTexts();

    // Hints go to the status bar only; no control of the program shows a tooltip.
    qApp->installEventFilter(this);

    resize(735, 538);
    // Without a screen the window stays where the system puts it. On a free area of 1920 by 1080
    // the centre is (959, 539), so the window moves to (959 - 367, 539 - 269) = (592, 270).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

Tplatmain::~Tplatmain()
{
    // Removed first, so that events sent while the pages are being deleted do not pass through a
    // window half taken down.
    qApp->removeEventFilter(this);
    // The pages hold handlers on the tables: they go first.
    delete panel_;
    panel_ = nullptr;
    // Its pointers to the pages just deleted are plain ones, so nothing is deleted twice; this
    // frees the command objects and the picker.
    pages_.reset();
    ui::setErrorDialogs(nullptr);
}

void Tplatmain::makeActions()
{
    for (const ActionDef& def : kActions) {
        auto* action = new QAction(QString::fromUtf8(def.caption), this);
        action->setObjectName(QLatin1String(def.name));
        action->setStatusTip(QString::fromUtf8(def.hint));
        // The first character is tested, so "" means no shortcut. The pointer itself must not be
        // null; the same holds for drawn below.
        if (*def.shortcut)
            action->setShortcut(QKeySequence(QLatin1String(def.shortcut)));
        if (*def.drawn)
            action->setIcon(actionIcon(QLatin1String(def.theme), QLatin1String(def.drawn)));
        // Icons are for the toolbars; the menus show text alone.
        action->setIconVisibleInMenu(false);
        const auto handler = def.handler;
        // The flag is tested at the moment of the trigger, so nothing starts between requestEnd()
        // and the end of the program, even if an action were enabled again.
        connect(action, &QAction::triggered, this, [this, handler] {
            if (!endRequested_)
                run([this, handler] { (this->*handler)(); });
        });
        addAction(action); // shortcuts work whether or not a menu or toolbar shows the action
        actions_.insert(action->objectName(), action);
    }
}

void Tplatmain::makeMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    QMenu* file = bar->addMenu(QStringLiteral("Файл"));
    file->setObjectName(QStringLiteral("MenuFile"));
    for (const char* name : {"neww", "dubl", "red", "sav", "bak", "dell"})
        file->addAction(action(QLatin1String(name)));
    file->addSeparator();
    file->addAction(action("delall"));
    file->addAction(action("konEx"));
    file->addAction(action("bikload"));
    file->addAction(action("importParadox"));
    file->addAction(action("upload"));
    file->addAction(action("load"));
    file->addSeparator();
    file->addAction(action("prev"));
    file->addAction(action("print"));
    file->addSeparator();
    file->addAction(action("N12"));

    QMenu* about = bar->addMenu(QStringLiteral("?"));
    about->setObjectName(QStringLiteral("MenuAbout"));
    about->addAction(action("N15"));

    // Not part of the menu bar: ToolButton11 drops it. Its parent is the window, which is how
    // eventFilter() recognises its hints as ours.
    menuDocument_ = new QMenu(this);
    menuDocument_->setObjectName(QStringLiteral("MenuDocument"));
    menuDocument_->addAction(action("platt"));
    menuDocument_->addAction(action("PlatTreb"));
    menuDocument_->addAction(action("ItemTrebPor"));
}

void Tplatmain::makeToolBars()
{
    toolBar1_ = new QToolBar(this);
    toolBar1_->setObjectName(QStringLiteral("ToolBar1"));
    toolBar1_->setMovable(false);
    toolBar1_->setFloatable(false);
    toolBar1_->setIconSize(QSize(20, 20));
    toolBar1_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    for (const char* name : {"neww", "dubl", "red", "sav", "bak", "dell"})
        toolBar1_->addAction(action(QLatin1String(name)));
    toolBar1_->addSeparator();
    for (const char* name : {"konEx", "upload", "load", "prev", "print"})
        toolBar1_->addAction(action(QLatin1String(name)));
    addToolBar(Qt::TopToolBarArea, toolBar1_);

    toolBar2_ = new QToolBar(this);
    toolBar2_->setObjectName(QStringLiteral("ToolBar2"));
    toolBar2_->setMovable(false);
    toolBar2_->setFloatable(false);
    toolBar2_->setIconSize(QSize(32, 32));
    toolBar2_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolBar2_->setOrientation(Qt::Vertical);

    toolButton11_ = new QToolButton(toolBar2_);
    toolButton11_->setObjectName(QStringLiteral("ToolButton11"));
    toolButton11_->setText(QStringLiteral("Документ"));
    toolButton11_->setIcon(
        actionIcon(QStringLiteral("x-office-document"), QStringLiteral("document")));
    toolButton11_->setIconSize(QSize(32, 32));
    toolButton11_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolButton11_->setAutoRaise(true);
    toolButton11_->setMenu(menuDocument_);
    // With InstantPopup the button has no action of its own; the choice is made in the menu.
    toolButton11_->setPopupMode(QToolButton::InstantPopup); // a click anywhere drops the menu
    toolButton11_->setFixedSize(58, 52);
    toolBar2_->addWidget(toolButton11_);
    for (const char* name : {"firm", "sprav", "find", "help"}) {
        QAction* a = action(QLatin1String(name));
        toolBar2_->addAction(a);
        // The toolbar makes this button inside addAction(), so it can be asked for only
        // afterwards.
        toolBar2_->widgetForAction(a)->setFixedSize(58, 52);
    }
    addToolBar(Qt::LeftToolBarArea, toolBar2_);

    // The captions must fit the 58-pixel buttons whatever the desktop's font: shrink it a little
    // where it is too wide rather than cut a caption.
    QFont font = toolBar2_->font();
    // Captures the font by reference, so each call measures the size that the loop below has just
    // set.
    const auto widest = [&font] {
        const QFontMetrics metrics(font);
        int widest = 0;
        // These repeat the captions of the tool button and of four rows in kActions; change them
        // together, or the wrong widths are measured.
        for (const char* caption : {"Документ", "Фирма", "Каталоги", "Поиск", "Помощ"})
            widest = qMax(widest, metrics.horizontalAdvance(QString::fromUtf8(caption)));
        return widest;
    };
    // 12 of the 58 pixels are kept as margin, leaving 46 for the text. A widest caption of 50
    // pixels at 9 points leads to 8.5, then 8 and so on until it fits or 6 points is reached. A
    // font sized in pixels reports -1 points, so the loop ends at once and leaves it alone.
    while (widest() > 58 - 12 && font.pointSizeF() > 6)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    toolBar2_->setFont(font);
    toolButton11_->setFont(font);
}

void Tplatmain::makeStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    hintPanel_ = new QLabel(bar);
    hintPanel_->setObjectName(QStringLiteral("StatusPanel1"));
    // The hint keeps a fixed width while the state panel, added with stretch 1, takes the rest.
    hintPanel_->setFixedWidth(400);
    statePanel_ = new QLabel(bar);
    statePanel_->setObjectName(QStringLiteral("StatusPanel2"));
    statePanel_->setMinimumWidth(40);
    for (QLabel* label : {hintPanel_, statePanel_})
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    bar->addWidget(hintPanel_);
    bar->addWidget(statePanel_, 1);
}

// All six sources write to the one state panel, whichever page is on view. A page action therefore
// calls its own handler after switching, to put the text of the page shown back.
void Tplatmain::connectStateTexts()
{
    const auto& t = context_.tables;
    const std::pair<store::DataSource*, void (Tplatmain::*)()> handlers[] = {
        {t.TablPlat_, &Tplatmain::TablPlat_StateChange},
        {t.DataSourceTreb, &Tplatmain::DataSourceTrebStateChange},
        {t.SourceTrebPor, &Tplatmain::SourceTrebPorStateChange},
        {t.Firma_, &Tplatmain::Firma_StateChange},
        {t.Pol_, &Tplatmain::Pol_StateChange},
        {t.Nazn_, &Tplatmain::Nazn_StateChange},
    };
    for (const auto& [source, handler] : handlers)
        connect(source, &store::DataSource::stateChange, this, handler);
}

// An unknown name gives null, and callers use the result unchecked, so each name they pass must be
// a row of kActions.
QAction* Tplatmain::action(const QString& name) const
{
    return actions_.value(name);
}

void Tplatmain::run(const std::function<void()>& handler)
{
    ui::guard(*context_.dialogs, handler);
}

// --- start and end --------------------------------------------------------------------------

void Tplatmain::showEvent(QShowEvent* event)
{
    // Show events come again whenever the window is hidden and shown; the start-up below must run
    // just once. shown_ is set before FormShow() because dialogs opened there run an event loop in
    // which another show event could arrive.
    QMainWindow::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

// Runs in a fixed order: directory, upgrade of the files, opening of the tables, first page. A
// failure is told to the user and remembered in opened, so that the window still gets its first
// page before the program is ended.
void Tplatmain::FormShow()
{
    globals_.dataDir = dataDirOverride_.isEmpty()
                           ? dataDirFor(QCoreApplication::applicationFilePath())
                           : dataDirOverride_;
    // Must come before openAll(), which is called without a path.
    tableSet_.setDirectory(globals_.dataDir);

    bool opened = true;
    try {
        // Files of an older layout are brought up first; one that cannot be stops the start.
        store::upgradeDataFiles(globals_.dataDir);
    } catch (const store::StoreError& e) {
        opened = false;
        context_.dialogs->error(e.message());
    }
    try {
        // Skipped when the upgrade has failed, so the user gets one error and not a second one for
        // the same files.
        if (opened)
            tableSet_.openAll();
    } catch (const std::exception& e) {
        // The fixed message, and which table failed and why beneath it; a reason that says
        // itself what to do (a settings file to correct, the server out of reach) under it.
        opened = false;
        const auto* told = dynamic_cast<const store::StoreError*>(&e);
        if (told && told->toldAsItStands())
            context_.dialogs->error(kNotOpened + u'\n' + told->message());
        else
            context_.dialogs->error(kNotOpened, ui::reasonOf(e));
    } catch (...) {
        opened = false;
        context_.dialogs->error(kNotOpened);
    }
    // Runs even when the tables did not open: showDocumentPage() leaves the index of a closed
    // table alone. It must precede requestEnd(), because it enables actions that requestEnd() then
    // disables.
    run([this] { plattExecute(); });
    if (!opened) {
        requestEnd();
        return;
    }
    // Trouble with the bank directory is just a warning; the program goes on without it.
    if (const QString failure = tableSet_.bankFailure(); !failure.isEmpty())
        context_.dialogs->warning(failure + QStringLiteral("\nСправочник БИК не используется."));
}

void Tplatmain::requestEnd()
{
    // Stops the action handlers from here on, while the window stays up until the timer fires.
    endRequested_ = true;
    // Disabling the actions does not cover everything: the document button and the controls on the
    // pages are widgets, hence the bars and the panel below.
    for (QAction* a : findChildren<QAction*>())
        a->setEnabled(false);
    menuBar()->setEnabled(false);
    toolBar1_->setEnabled(false);
    toolBar2_->setEnabled(false);
    panel_->setEnabled(false);
    // The program ends as soon as control returns to the event loop. main() does not even
    // start the loop when the start-up failed inside show(); exit() is only asked of a running
    // loop, since before exec() it would make every later loop (a dialog's too) return at once.
    QTimer::singleShot(0, this, [this] {
        // Goes through closeEvent(), so the tables are closed before the loop is told to exit with
        // code 1.
        close();
        if (QThread::currentThread()->loopLevel() > 0)
            QCoreApplication::exit(1);
    });
}

void Tplatmain::closeEvent(QCloseEvent* event)
{
    // The tables are closed before the event is accepted; closing is not refused, whatever state a
    // row is in.
    FormClose();
    event->accept();
}

// Can be reached more than once, as when requestEnd() closes a window that the user has just
// closed; closed_ keeps the tables from being closed again.
void Tplatmain::FormClose()
{
    if (closed_)
        return;
    closed_ = true;
    // A pending row is dropped without a question.
    tableSet_.closeAll();
}

void Tplatmain::N12Click()
{
    close();
}

// --- hints ----------------------------------------------------------------------------------

bool Tplatmain::event(QEvent* event)
{
    // Taken here because QMainWindow would show the tip as a temporary message of the status bar,
    // which covers both panels.
    if (event->type() == QEvent::StatusTip) {
        ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

// Installed on the application, so it sees the events of all its objects, other windows' included.
// Returning true for ToolTip swallows it before any widget can show one.
bool Tplatmain::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        return true;
    case QEvent::StatusTip:
        // Menus are windows of their own: their hints do not travel up to this window.
        if (qobject_cast<QMenu*>(watched) && static_cast<QWidget*>(watched)->parentWidget() &&
            static_cast<QWidget*>(watched)->parentWidget()->window() == this) {
            // Reached for menus whose parent lies in this window, that is, those of the menu bar
            // and menuDocument_. Other menus keep their usual handling.
            ShowHint(static_cast<QStatusTipEvent*>(event)->tip());
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Tplatmain::ShowHint(const QString& hint)
{
    hintPanel_->setText(hint);
}

// --- state texts ----------------------------------------------------------------------------

void Tplatmain::writeState(const store::DataSource* source)
{
    // A state without a text leaves the previous text standing.
    if (const auto text = ui::stateText(source->state()))
        statePanel_->setText(*text);
}

// Both a slot and a direct call: switching pages changes no table's state and so sends no signal,
// which is why plattExecute() calls it itself. The five handlers below work the same way.
void Tplatmain::TablPlat_StateChange()
{
    writeState(context_.tables.TablPlat_);
}

void Tplatmain::DataSourceTrebStateChange()
{
    writeState(context_.tables.DataSourceTreb);
}

void Tplatmain::SourceTrebPorStateChange()
{
    writeState(context_.tables.SourceTrebPor);
}

void Tplatmain::Firma_StateChange()
{
    writeState(context_.tables.Firma_);
}

void Tplatmain::Pol_StateChange()
{
    writeState(context_.tables.Pol_);
}

void Tplatmain::Nazn_StateChange()
{
    writeState(context_.tables.Nazn_);
}

// --- page actions ---------------------------------------------------------------------------

void Tplatmain::PanelCirculation(int pageMode)
{
    // A mode without a page leaves the current one on view. Mode 5 makes the search page on its
    // first use.
    if (QWidget* page = pages_->page(pageMode))
        panel_->setCurrentWidget(page);
}

// Reads globals_.pageMode for the bank directory and exchange actions, so callers set the mode
// first. Actions not named in the list are disabled, not left as they were; an empty list turns
// all ten off.
void Tplatmain::setDocumentActions(const QStringList& enabled)
{
    for (const QString& name : kDocumentActions)
        action(name)->setEnabled(enabled.contains(name));
    // The BIK directory is loaded from the directory pages, when the data directory has it.
    action("bikload")->setEnabled((globals_.pageMode == 2 || globals_.pageMode == 3) &&
                                  pages_->banksAvailable());
    // The bank file only on the pages whose kind it carries.
    for (const char* name : {"upload", "load"})
        action(QLatin1String(name))->setEnabled(Pages::exchanges(globals_.pageMode));
}

void Tplatmain::showDocumentPage(int kind, const char* index)
{
    PanelCirculation(kind);
    globals_.pageMode = kind;
    // Unlike pageMode, this stays when the firm, directories or search page is shown, so
    // findExecute() can still tell which document table was last in use.
    globals_.docKind = kind;
    setDocumentActions(kDocumentActions);
    store::Table* table = context_.tables.document(kind);
    // The tables are closed after a failed start, and the page is still shown then.
    if (table->isOpen())
        table->setIndex(QLatin1String(index)); // the current row stays current
}

void Tplatmain::plattExecute()
{
    showDocumentPage(1, "pl_n_pp");
    TablPlat_StateChange();
}

void Tplatmain::PlatTrebExecute()
{
    showDocumentPage(7, "i_data");
    DataSourceTrebStateChange();
}

void Tplatmain::ItemTrebPorClick()
{
    showDocumentPage(8, "t_data");
    SourceTrebPorStateChange();
}

void Tplatmain::firmExecute()
{
    PanelCirculation(2);
    globals_.pageMode = 2;
    // Firm and directory rows can be neither duplicated nor cleared as a whole.
    setDocumentActions(allBut({"dubl", "delall"}));
    Firma_StateChange();
}

void Tplatmain::spravExecute()
{
    PanelCirculation(3);
    globals_.pageMode = 3;
    setDocumentActions(allBut({"dubl", "delall"}));
    pages_->enterDirectories();
    // Read after the page has been entered, so that the state text belongs to the table it now
    // shows: Pol_ for recipients, Nazn_ otherwise.
    if (pages_->rb1Checked())
        Pol_StateChange();
    else if (pages_->rb2Checked())
        Nazn_StateChange();
}

void Tplatmain::findExecute()
{
    // Refused without a word while a document is being edited or entered.
    const store::Table* table = context_.tables.document(globals_.docKind);
    // Checks the last document table, not the page on view: from the firm page, with docKind 7, it
    // is the payment demands that must be in Browse. The throw comes before anything is switched,
    // so the page and its actions stay as they were.
    if (!table || table->state() != store::State::Browse)
        throw store::SilentAbort();
    PanelCirculation(5);
    globals_.pageMode = 5;
    setDocumentActions({});
    pages_->enterSearch();
}

void Tplatmain::ToolButton11Click()
{
    // Does not return until the menu has been closed.
    toolButton11_->showMenu();
}

// --- commands of the page shown -------------------------------------------------------------

void Tplatmain::dispatch(void (ui::CommandTarget::*command)())
{
    // Must come before the command: a value still being typed would otherwise miss a save.
    // Handlers that do not go through dispatch() make this call themselves.
    ui::flushFocusedControl(); // what is typed counts, as if the control had been left
    // The target is looked up at the time of the call, so one action serves whichever page is on
    // view; a mode without a target does nothing.
    if (ui::CommandTarget* target = pages_->target(globals_.pageMode))
        (target->*command)();
}

void Tplatmain::newwExecute()
{
    dispatch(&ui::CommandTarget::newwExecute);
}

void Tplatmain::dublExecute()
{
    dispatch(&ui::CommandTarget::dublExecute);
}

void Tplatmain::redExecute()
{
    dispatch(&ui::CommandTarget::redExecute);
}

void Tplatmain::savExecute()
{
    dispatch(&ui::CommandTarget::savExecute);
}

void Tplatmain::bakExecute()
{
    dispatch(&ui::CommandTarget::bakExecute);
}

void Tplatmain::dellExecute()
{
    dispatch(&ui::CommandTarget::dellExecute);
}

void Tplatmain::delallExecute()
{
    dispatch(&ui::CommandTarget::delallExecute);
}

void Tplatmain::konExExecute()
{
    ui::flushFocusedControl();
    pages_->exportTable(globals_.pageMode);
}

void Tplatmain::bikloadExecute()
{
    ui::flushFocusedControl();
    // The same condition as in setDocumentActions(), so a call that does not come through the
    // action is held to it too.
    if (globals_.pageMode == 2 || globals_.pageMode == 3)
        pages_->loadBanks();
}

void Tplatmain::importParadoxExecute()
{
    ui::flushFocusedControl();
    // Gets the table set itself besides the context, and lives for this one call; the window is
    // passed last, as in the other commands.
    ImportCommand command(context_, tableSet_, *folders_, *reports_, this);
    const bool reopened = command.execute([this](const QString& line) {
        ShowHint(line);
        // The import keeps control away from the event loop, where an ordinary update would wait;
        // repaint() draws the line at once.
        hintPanel_->repaint();
    });
    // Otherwise the tables were not reopened and the page on view is left as it is.
    if (reopened)
        reenterPage();
}

// Repeats the whole page action, so the index, the enabled commands and the state text are all set
// afresh on the reopened tables. The default covers mode 1. In mode 5 findExecute() makes its
// usual check and may throw, which ends in the guard around the import action.
void Tplatmain::reenterPage()
{
    switch (globals_.pageMode) {
    case 2:
        firmExecute();
        break;
    case 3:
        spravExecute();
        break;
    case 5:
        findExecute();
        break;
    case 7:
        PlatTrebExecute();
        break;
    case 8:
        ItemTrebPorClick();
        break;
    default:
        plattExecute();
        break;
    }
}

void Tplatmain::uploadExecute()
{
    ui::flushFocusedControl();
    // Pages decides by mode what to do; the action itself is enabled just where Pages::exchanges()
    // says so.
    pages_->uploadToBank(globals_.pageMode);
}

void Tplatmain::loadExecute()
{
    ui::flushFocusedControl();
    pages_->loadFromFile(globals_.pageMode);
}

void Tplatmain::prevExecute()
{
    ui::flushFocusedControl();
    pages_->preview(globals_.pageMode);
}

void Tplatmain::printExecute()
{
    ui::flushFocusedControl();
    // Covers the whole choice of report: in mode 3 it depends on the radio button checked, and a
    // mode without a report prints nothing.
    pages_->print(globals_.pageMode);
}

// --- help and about -------------------------------------------------------------------------

void Tplatmain::helpExecute()
{
    // The viewer's outcome is not reported.
    context_.launcher->open(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("PlatHelp.html")));
}

void Tplatmain::N15Click()
{
    // Lives on the stack, since exec() returns only after the box has been closed.
    Tab ab(this);
    ab.exec();
}

} // namespace app
