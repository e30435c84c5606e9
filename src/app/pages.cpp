#include "pages.h"

#include <QAbstractButton>
#include <QStackedWidget>
#include <optional>
#include <utility>

#if KVITAL_WITH_DOCS
#include <docs/docpage.h>
#endif
#if KVITAL_WITH_DIRS
#include <dirs/dialogpicker.h>
#include <dirs/directoriespage.h>
#include <dirs/payerspage.h>
#endif
#if KVITAL_WITH_SEARCH
#include <search/searchpage.h>
#endif
#if KVITAL_WITH_PRINT
#include <print/printdispatch.h>
#endif
#if KVITAL_WITH_EXPORT
#include <export/exportcommand.h>
#endif

namespace app {

namespace {

/// A page whose folder is not built in: an empty frame without commands.
class EmptyPage : public QWidget, public ui::CommandTarget
{
public:
    explicit EmptyPage(const char* name, QWidget* parent = nullptr) : QWidget(parent)
    {
        setObjectName(QLatin1String(name));
    }
};

template <class Page> std::pair<QWidget*, ui::CommandTarget*> made(Page* page)
{
    return {page, page};
}

#if KVITAL_WITH_PRINT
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
#endif

} // namespace

struct Pages::Impl
{
    explicit Impl(ui::AppContext& c) : context(c) {}
    ui::AppContext& context;
    QStackedWidget* panel = nullptr;
    std::pair<QWidget*, ui::CommandTarget*> p1, p2, p3, p5, p6, p7;
#if KVITAL_WITH_DIRS
    dirs::DirectoriesPage* directories = nullptr;
    std::unique_ptr<dirs::DialogPicker> picker;
#endif
#if KVITAL_WITH_SEARCH
    search::SearchPage* search = nullptr;
#endif
#if KVITAL_WITH_PRINT
    std::unique_ptr<print::PrintDispatch> printing;
#endif
#if KVITAL_WITH_EXPORT
    std::unique_ptr<exporting::ExportCommand> exporting;
#endif
};

Pages::Pages(ui::AppContext& context, QWidget* window, QStackedWidget* panel)
    : d(std::make_unique<Impl>(context))
{
    (void)window;
#if KVITAL_WITH_DIRS
    // The pick dialogs are there before any document page asks for them.
    d->picker = std::make_unique<dirs::DialogPicker>(context);
    if (!context.picker)
        context.picker = d->picker.get();
#endif
#if KVITAL_WITH_DOCS
    d->p1 = made(new docs::DocPage(1, context));
    d->p6 = made(new docs::DocPage(7, context));
    d->p7 = made(new docs::DocPage(8, context));
#else
    d->p1 = made(new EmptyPage("p1"));
    d->p6 = made(new EmptyPage("p6"));
    d->p7 = made(new EmptyPage("p7"));
#endif
#if KVITAL_WITH_DIRS
    d->p2 = made(new dirs::PayersPage(context));
    d->directories = new dirs::DirectoriesPage(context);
    d->p3 = made(d->directories);
#else
    d->p2 = made(new EmptyPage("p2"));
    d->p3 = made(new EmptyPage("p3"));
#endif
#if KVITAL_WITH_PRINT
    d->printing = std::make_unique<print::PrintDispatch>(context, window);
#endif
#if KVITAL_WITH_EXPORT
    d->exporting = std::make_unique<exporting::ExportCommand>(context, window);
#endif
    d->panel = panel;
    for (auto* page : {d->p1.first, d->p6.first, d->p7.first, d->p2.first, d->p3.first})
        panel->addWidget(page);
}

void Pages::makeSearchPage() const
{
    // Made when first shown: its list over the documents would otherwise read the whole order
    // of the payment orders at start-up, twice (the start index, then the number index).
    if (d->p5.first)
        return;
#if KVITAL_WITH_SEARCH
    d->search = new search::SearchPage(d->context);
    d->p5 = made(d->search);
#else
    d->p5 = made(new EmptyPage("p5"));
#endif
    d->panel->addWidget(d->p5.first);
}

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
    const auto* rb1 = d->p3.first->findChild<QAbstractButton*>(QStringLiteral("rb1"));
    return rb1 ? rb1->isChecked() : true;
}

bool Pages::rb2Checked() const
{
    const auto* rb2 = d->p3.first->findChild<QAbstractButton*>(QStringLiteral("rb2"));
    return rb2 ? rb2->isChecked() : false;
}

void Pages::enterDirectories()
{
#if KVITAL_WITH_DIRS
    d->directories->enterPage();
#endif
}

void Pages::enterSearch()
{
    makeSearchPage();
#if KVITAL_WITH_SEARCH
    d->search->enterPage();
#endif
}

void Pages::print(int pageMode)
{
#if KVITAL_WITH_PRINT
    if (const auto kind = reportKind(pageMode, rb1Checked()))
        d->printing->printExecute(*kind);
#else
    (void)pageMode;
#endif
}

void Pages::preview(int pageMode)
{
#if KVITAL_WITH_PRINT
    if (const auto kind = reportKind(pageMode, rb1Checked()))
        d->printing->prevExecute(*kind);
#else
    (void)pageMode;
#endif
}

void Pages::exportTable(int pageMode)
{
#if KVITAL_WITH_EXPORT
    d->exporting->konExExecute(pageMode, rb1Checked(), rb2Checked());
#else
    (void)pageMode;
#endif
}

ui::Picker* Pages::picker() const
{
#if KVITAL_WITH_DIRS
    return d->picker.get();
#else
    return nullptr;
#endif
}

} // namespace app
