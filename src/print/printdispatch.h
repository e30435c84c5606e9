#pragma once

#include "printsurface.h"

#include <memory>
#include <ui/appcontext.h>

class QWidget;

namespace print {

/// What the two print commands put on paper, chosen by the main window from PageMode (and, on
/// the directories page, from its switch).
enum class ReportKind
{
    PaymentOrder,  ///< form 0401060 of the current payment order, TPpp
    PaymentDemand, ///< form 0401061 of the current payment demand, TReportTreb
    DemandOrder,   ///< form 0401064 of the current payment demand-order, TReportPor
    Payers,        ///< payer list, Tpr_firma
    Recipients,    ///< recipients list, Tpp_pol
    Purposes       ///< purpose examples list, Tpp_naz
};

/// The handlers of "Печать..." and "Просмотр".
///
/// A document run reads N of the current row of the page's table (0 for an empty table or a new
/// row not yet saved), opens the print query Qpp on that stored row, creates the form, prints or
/// previews it and closes Qpp: what is printed is the row as saved, never the unsaved values on
/// the screen, and the table's state is left as it was. A list run reads the directory table
/// itself, which ends a pending edit of it first and leaves it on its last row.
///
/// The preview window does not block the main window. It keeps its own copy of the rows it shows
/// (taken while Qpp is open), so its print button prints the same document after Qpp has been
/// closed or reopened by a later run.
class PrintDispatch
{
public:
    /// The real print dialog PrintD (kept as long as the window) and preview windows.
    PrintDispatch(ui::AppContext& context, QWidget* window);
    PrintDispatch(ui::AppContext& context, std::unique_ptr<PrintSurface> surface);
    ~PrintDispatch();

    /// printExecute: runs the print dialog; on confirmation prints the report in the chosen
    /// copies on the chosen printer.
    void printExecute(ReportKind kind);
    /// prevExecute: shows the report in a preview window and returns at once.
    void prevExecute(ReportKind kind);

    PrintSurface& surface() { return *surface_; }

private:
    template <typename Sink> void run(ReportKind kind, Sink&& sink);

    ui::AppContext& context_;
    std::unique_ptr<PrintSurface> surface_;
};

} // namespace print
