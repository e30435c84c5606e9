/*
 * Connects the print and preview commands to the report forms. Both commands go through run(),
 * which prepares the data source, creates the form for the requested kind and hands it to a
 * callback that prints or previews it. Documents share the single query Qpp, open only while that
 * callback runs; lists read their directory table directly.
 */
#include "printdispatch.h"

#include <store/query.h>
#include <store/table.h>

namespace print {

namespace {

struct DocumentRun
{
    store::Table* table;
    store::TableId id;
};

std::optional<DocumentRun> documentOf(const session::Tables& t, ReportKind kind)
{
    switch (kind) {
    case ReportKind::PaymentOrder:
        return DocumentRun{t.TablPlat, store::TableId::Plat};
    case ReportKind::PaymentDemand:
        return DocumentRun{t.TableTreb, store::TableId::PlatTreb};
    case ReportKind::DemandOrder:
        return DocumentRun{t.TableTrebPor, store::TableId::PlatTrebPor};
    // The lists have no current document, and the empty result is how run() tells them apart.
    default:
        return std::nullopt;
    }
}

// N of the current row as stored: 0 for an empty table and for a new row not yet saved.
qint64 storedN(const store::Table* t)
{
    // The order matters: the pointer and the open state are tested before the table is asked about
    // its rows.
    if (!t || !t->isOpen() || t->state() == store::State::Insert || t->isEmpty())
        return 0;
    return t->integer(QStringLiteral("N"));
}

// Qpp is open on the row from the start of a document run to its end, however the run ends.
class QueryOpen
{
public:
    QueryOpen(store::Query& q, store::TableId id, qint64 n) : q_(q)
    {
        // Closed first, since Qpp is shared and may still be open on another row.
        q_.close();
        q_.open(id, n);
    }
    ~QueryOpen() { q_.close(); }

private:
    store::Query& q_;
};

std::unique_ptr<ReportForm> createForm(const session::Tables& t, ReportKind kind)
{
    switch (kind) {
    case ReportKind::PaymentOrder:
        return std::make_unique<TPpp>(*t.Qpp);
    case ReportKind::PaymentDemand:
        return std::make_unique<TReportTreb>(*t.Qpp);
    case ReportKind::DemandOrder:
        return std::make_unique<TReportPor>(*t.Qpp);
    case ReportKind::Payers:
        return std::make_unique<Tpr_firma>(*t.Firma);
    case ReportKind::Recipients:
        return std::make_unique<Tpp_pol>(*t.Pol);
    case ReportKind::Purposes:
        return std::make_unique<Tpp_naz>(*t.Nazn);
    }
    return nullptr;
}

} // namespace

PrintDispatch::PrintDispatch(ui::AppContext& context, QWidget* window)
    : PrintDispatch(context, std::make_unique<QtPrintSurface>(window))
{
}

PrintDispatch::PrintDispatch(ui::AppContext& context, std::unique_ptr<PrintSurface> surface)
    : context_(context), surface_(std::move(surface))
{
}

PrintDispatch::~PrintDispatch() = default;

template <typename Sink> void PrintDispatch::run(ReportKind kind, Sink&& sink)
{
    const session::Tables& t = context_.tables;
    if (const auto doc = documentOf(t, kind)) {
        const qint64 n = storedN(doc->table);
        // The directory has to be set before QueryOpen opens the query.
        if (context_.globals && !context_.globals->dataDir.isEmpty())
            t.Qpp->setDirectory(context_.globals->dataDir);
        // Lives until the sink has returned or thrown, so the sink must finish with Qpp's rows
        // before it returns.
        QueryOpen open(*t.Qpp, doc->id, n);
        sink(createForm(t, kind));
        return;
    }
    sink(createForm(t, kind));
}

void PrintDispatch::printExecute(ReportKind kind)
{
    // Cancelling returns before any query is opened or form created.
    if (!surface_->execPrintDialog())
        return;
    const int copies = surface_->copies();
    const int printer = surface_->printerIndex();
    run(kind, [&](std::unique_ptr<ReportForm> form) {
        Report& r = form->report();
        // Set before print(), because printReport() reads the number of copies from these
        // settings.
        r.settings().copies = copies;
        r.settings().printerIndex = printer;
        surface_->print(r);
    });
}

void PrintDispatch::prevExecute(ReportKind kind)
{
    run(kind, [&](std::unique_ptr<ReportForm> form) {
        // Must come before the form is handed over: the form outlives this call, and Qpp is closed
        // as soon as it ends.
        form->keepSnapshot();
        surface_->preview(std::move(form));
    });
}

} // namespace print
