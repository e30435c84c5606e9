#pragma once

#include "reportdef.h"

#include <functional>
#include <store/dataset.h>

namespace print {

/// A report ready to run: its description, the dataset it walks, the captions the program set
/// and the before-print hook. The renderer generates it; nothing here knows a particular form.
class Report
{
public:
    using Hook = std::function<void(Report&)>;

    explicit Report(ReportDef def);

    const ReportDef& def() const { return def_; }
    PageSettings& settings() { return def_.page; }
    const PageSettings& settings() const { return def_.page; }

    void setDataset(store::Dataset* dataset) { dataset_ = dataset; }
    store::Dataset* dataset() const { return dataset_; }

    /// Replaces the caption of a label for every later run. Raises std::invalid_argument when the
    /// report has no label of that name.
    void setCaption(const QString& label, const QString& text);
    QString caption(const QString& label) const;

    /// Raised each time the report is about to be generated, before any band is printed.
    void setBeforePrint(Hook hook) { beforePrint_ = std::move(hook); }
    void raiseBeforePrint();

private:
    ReportDef def_;
    store::Dataset* dataset_ = nullptr;
    Hook beforePrint_;
};

} // namespace print
