#pragma once
// The report windows of the program: the three document forms and the three directory lists.
// Each is created for one print or preview run and freed after it; none is ever shown.

#include "memorydataset.h"
#include "report.h"

#include <QString>
#include <memory>

namespace print {

/// The layout resources of the six reports.
namespace layouts {
inline const QString kPaymentOrder = QStringLiteral(":/forms/paymentorder.tsv");
inline const QString kPaymentDemand = QStringLiteral(":/forms/paymentdemand.tsv");
inline const QString kDemandOrder = QStringLiteral(":/forms/demandorder.tsv");
inline const QString kPayers = QStringLiteral(":/forms/payers.tsv");
inline const QString kRecipients = QStringLiteral(":/forms/recipients.tsv");
inline const QString kPurposes = QStringLiteral(":/forms/purposes.tsv");
} // namespace layouts

/// A layout read once and kept (layouts are resources and never change while running).
const ReportDef& cachedLayout(const QString& path);

/// A report window: the report read from its layout and bound to its dataset. The labels that
/// the layout gives a fill rule are filled from the current row: once, when the window is made,
/// or, when the layout names a before-print handler, again before every generation from the row
/// the report then stands on.
class ReportForm
{
public:
    ReportForm(const QString& layout, store::Dataset& data);
    virtual ~ReportForm();
    ReportForm(const ReportForm&) = delete;
    ReportForm& operator=(const ReportForm&) = delete;

    Report& report() { return report_; }
    QString caption() const { return report_.def().caption; }

    /// Binds the report to a copy of its dataset's rows taken now (first to last, which moves a
    /// table to its last row). A preview window keeps the copy, so that its own print button
    /// prints what it shows even after the print query has been closed.
    void keepSnapshot();

private:
    Report report_;
    std::unique_ptr<MemoryDataset> snapshot_;
};

/// Payment order, form 0401060 (unit ppp_): QRL, QRLabel2 and QRLabel3 filled from the current
/// row of the print query, once.
class TPpp : public ReportForm
{
public:
    explicit TPpp(store::Dataset& qpp) : ReportForm(layouts::kPaymentOrder, qpp) {}
    Report& Rep1() { return report(); }
};

/// Payment demand, form 0401061 (unit pPlat); the window is itself the report. The four dates and
/// the amount are filled again before every generation.
class TReportTreb : public ReportForm
{
public:
    explicit TReportTreb(store::Dataset& qpp) : ReportForm(layouts::kPaymentDemand, qpp) {}
};

/// Payment demand-order, form 0401064 (unit pPor); the window is itself the report. The three
/// dates and the two amounts are filled again before every generation.
class TReportPor : public ReportForm
{
public:
    explicit TReportPor(store::Dataset& qpp) : ReportForm(layouts::kDemandOrder, qpp) {}
};

/// Payer list (unit pr_firma_), over the table Firma.
class Tpr_firma : public ReportForm
{
public:
    explicit Tpr_firma(store::Dataset& firma);
    Report& Rep1() { return report(); }
};

/// Recipients list (unit pp_pol_), over the table Pol; A4 landscape.
class Tpp_pol : public ReportForm
{
public:
    explicit Tpp_pol(store::Dataset& pol);
    Report& Rep1() { return report(); }
};

/// Purpose examples list (unit pp_naz_), over the table Nazn.
class Tpp_naz : public ReportForm
{
public:
    explicit Tpp_naz(store::Dataset& nazn);
    Report& Rep1() { return report(); }
};

} // namespace print
