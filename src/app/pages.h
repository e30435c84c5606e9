#pragma once

#include <memory>
#include <ui/appcontext.h>
#include <ui/commandtarget.h>

class QStackedWidget;
class QWidget;

namespace print {
class PrintSurface;
}

namespace app {

/// The notebook's pages and the commands that the frame hands on to other folders, made in one
/// place so that the frame itself knows no page class.
class Pages
{
public:
    /// Creates p1, p2, p3, p5, p6 and p7 in `panel`, and the print, preview and export commands
    /// for `window`. Print and preview go through `printSurface` when one is given (it must
    /// outlive the pages), else through the real print dialog and preview windows.
    Pages(ui::AppContext& context, QWidget* window, QStackedWidget* panel,
          print::PrintSurface* printSurface = nullptr);
    ~Pages();

    /// The page of a PageMode value (1, 2, 3, 5, 7, 8); nullptr for any other value. The search
    /// page is made the first time it is asked for.
    QWidget* page(int pageMode) const;
    /// The row commands of the page of a PageMode value; nullptr for any other value.
    ui::CommandTarget* target(int pageMode) const;

    /// rb1 / rb2 of the directories page are checked.
    bool rb1Checked() const;
    bool rb2Checked() const;

    /// What the page actions do to the directories and search pages on entry.
    void enterDirectories();
    void enterSearch();

    void print(int pageMode);
    void preview(int pageMode);
    void exportTable(int pageMode);
    /// The bank exchange file: out ("Выгрузить в банк...") and in ("Загрузить из файла...").
    void uploadToBank(int pageMode);
    void loadFromFile(int pageMode);
    /// Whether the page of `pageMode` has those two commands.
    static bool exchanges(int pageMode);

    /// "Загрузить справочник БИК...", and whether there is a directory to load into.
    void loadBanks();
    bool banksAvailable() const;

    /// The pick dialogs.
    ui::Picker* picker() const;

private:
    void makeSearchPage() const;
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace app
