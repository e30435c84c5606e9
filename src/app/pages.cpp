/*
 * Builds the notebook's pages and command objects around one shared context, then finds them again
 * by page mode. The constructor makes everything except the search page, which makeSearchPage()
 * adds on the first request from page(), target() or enterSearch(). Each page is kept under two
 * pointers, one for the stack and one for its row commands. Printing, export and bank exchange are
 * handed to their own command objects, with the radio state of the directories page passed along
 * where it decides the outcome. Mode numbers and member names differ: modes 7 and 8 are p6 and p7.
 */
#include "pages.h"

#include <QStackedWidget>
#include <dirs/bankload.h>
#include <dirs/dialogpicker.h>
#include <dirs/directoriespage.h>
#include <dirs/payerspage.h>
#include <docs/docpage.h>
#include <exchangeui/commands.h>
#include <export/exportcommand.h>
#include <optional>
#include <print/printdispatch.h>
#include <search/searchpage.h>
#include <utility>

namespace app {

namespace {

// Both pointers address the same object through its two bases, so nothing has to be cast later. A
// Page that does not derive from QWidget and ui::CommandTarget fails to compile here.
template <class Page> std::pair<QWidget*, ui::CommandTarget*> made(Page* page)
{
    return {page, page};
}

// The radio state counts in mode 3 alone: with rb1 true it gives Recipients, with false Purposes.
// A mode without a report, such as 5, gives nullopt, and print() and preview() then do nothing.
std::optional<print::ReportKind> reportKind(int pageMode, bool rb1)
{
    switch (pageMode) {
    case 1:
        return print::ReportKind::PaymentOrder;
    case 7:
        return print::ReportKind::PaymentDemand;
    case 8:
        return print::ReportKind::DemandOrder;
    case 2:
        return print::ReportKind::Payers;
    case 3:
        return rb1 ? print::ReportKind::Recipients : print::ReportKind::Purposes;
    default:
        return std::nullopt;
    }
}

/// A print surface that the window borrows: every call goes to the one its owner keeps.
class BorrowedSurface : public print::PrintSurface
{
public:
    explicit BorrowedSurface(print::PrintSurface& surface) : surface_(surface) {}
    bool execPrintDialog() override { return surface_.execPrintDialog(); }
    int copies() const override { return surface_.copies(); }
    int printerIndex() const override { return surface_.printerIndex(); }
    void print(print::Report& report) override { surface_.print(report); }
    void preview(std::unique_ptr<print::ReportForm> form) override
    {
        surface_.preview(std::move(form));
    }

private:
    // Not owned. PrintDispatch takes a unique_ptr, so destroying this wrapper leaves the caller's
    // surface alive.
    print::PrintSurface& surface_;
};

} // namespace

struct Pages::Impl
{
    explicit Impl(ui::AppContext& c) : context(c) {}
    ui::AppContext& context;
    QStackedWidget* panel = nullptr;
    // The pairs start as null pointers; a null p5.first is the mark that the search page has not
    // been made yet.
    std::pair<QWidget*, ui::CommandTarget*> p1, p2, p3, p5, p6, p7;
    // The same object as p3, kept under its own type for enterPage() and recipientsChecked().
    dirs::DirectoriesPage* directories = nullptr;
    std::unique_ptr<dirs::DialogPicker> picker;
    search::SearchPage* search = nullptr;
    std::unique_ptr<print::PrintDispatch> printing;
    std::unique_ptr<exporting::ExportCommand> exporting;
    std::unique_ptr<dirs::BankLoad> bankLoad;
    std::unique_ptr<exchangeui::ExchangeCommands> exchanging;
};

Pages::Pages(ui::AppContext& context, QWidget* window, QStackedWidget* panel,
             print::PrintSurface* printSurface)
    : d(std::make_unique<Impl>(context))
{
    // The pick dialogs are there before any document page asks for them.
    d->picker = std::make_unique<dirs::DialogPicker>(context);
    // A picker that the caller has already put into the context wins; ours just fills the gap.
    if (!context.picker)
        context.picker = d->picker.get();
    d->p1 = made(new docs::DocPage(1, context));
    d->p6 = made(new docs::DocPage(7, context));
    d->p7 = made(new docs::DocPage(8, context));
    d->p2 = made(new dirs::PayersPage(context));
    d->directories = new dirs::DirectoriesPage(context);
    d->p3 = made(d->directories);
    d->printing = printSurface
                      ? std::make_unique<print::PrintDispatch>(
                            context, window, std::make_unique<BorrowedSurface>(*printSurface))
                      : std::make_unique<print::PrintDispatch>(context, window);
    d->exporting = std::make_unique<exporting::ExportCommand>(context, window);
    d->bankLoad = std::make_unique<dirs::BankLoad>(context, window);
    d->exchanging = std::make_unique<exchangeui::ExchangeCommands>(context, window);
    d->panel = panel;
    // The stack becomes parent and owner of these pages, which are made without one. The first
    // widget added becomes current, so page 1 shows until another is chosen.
    for (auto* page : {d->p1.first, d->p6.first, d->p7.first, d->p2.first, d->p3.first})
        panel->addWidget(page);
}

// Const because page() and target() are; it changes what d points to, not d itself.
void Pages::makeSearchPage() const
{
    // Made when first shown: its list over the documents would otherwise read the whole order
    // of the payment orders at start-up, twice (the start index, then the number index).
    if (d->p5.first)
        return;
    d->search = new search::SearchPage(d->context);
    d->p5 = made(d->search);
    d->panel->addWidget(d->p5.first);
}

// Defined here because the unique_ptr needs the complete Impl to delete it. The page widgets are
// not deleted: they belong to the stack.
Pages::~Pages() = default;

QWidget* Pages::page(int pageMode) const
{
    switch (pageMode) {
    case 1:
        return d->p1.first;
    case 2:
        return d->p2.first;
    case 3:
        return d->p3.first;
    case 5:
        makeSearchPage();
        return d->p5.first;
    case 7:
        return d->p6.first;
    case 8:
        return d->p7.first;
    default:
        return nullptr;
    }
}

// Answers the same modes as page(), so a mode added to one switch belongs in the other too.
ui::CommandTarget* Pages::target(int pageMode) const
{
    switch (pageMode) {
    case 1:
        return d->p1.second;
    case 2:
        return d->p2.second;
    case 3:
        return d->p3.second;
    case 5:
        makeSearchPage();
        return d->p5.second;
    case 7:
        return d->p6.second;
    case 8:
        return d->p7.second;
    default:
        return nullptr;
    }
}

bool Pages::rb1Checked() const
{
    return d->directories->recipientsChecked();
}

bool Pages::rb2Checked() const
{
    // The two are radio buttons of one group: exactly one of them is checked.
    return !d->directories->recipientsChecked();
}

void Pages::enterDirectories()
{
    d->directories->enterPage();
}

void Pages::enterSearch()
{
    // d->search is null until this call has been made once.
    makeSearchPage();
    d->search->enterPage();
}

void Pages::print(int pageMode)
{
    if (const auto kind = reportKind(pageMode, rb1Checked()))
        d->printing->printExecute(*kind);
}

void Pages::preview(int pageMode)
{
    if (const auto kind = reportKind(pageMode, rb1Checked()))
        d->printing->prevExecute(*kind);
}

void Pages::exportTable(int pageMode)
{
    // Both radio states go along whatever the mode is; exactly one of them is true.
    d->exporting->konExExecute(pageMode, rb1Checked(), rb2Checked());
}

void Pages::loadBanks()
{
    d->bankLoad->execute();
}

bool Pages::banksAvailable() const
{
    return d->bankLoad->available();
}

void Pages::uploadToBank(int pageMode)
{
    d->exchanging->uploadExecute(pageMode);
}

void Pages::loadFromFile(int pageMode)
{
    d->exchanging->loadExecute(pageMode);
}

bool Pages::exchanges(int pageMode)
{
    return exchangeui::ExchangeCommands::carries(pageMode);
}

ui::Picker* Pages::picker() const
{
    return d->picker.get();
}

} // namespace app
