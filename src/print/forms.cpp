/*
 * Binds report layouts to datasets and decides when their labels are filled. A form takes its
 * layout from a cache, then fills the labels at once or leaves that to a before-print handler.
 * keepSnapshot() later swaps the dataset for a copy in memory that the form owns.
 */
#include "forms.h"

#include "fillrules.h"
#include "layoutparser.h"

#include <QHash>

namespace print {

const ReportDef& cachedLayout(const QString& path)
{
    static QHash<QString, ReportDef> cache;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, loadLayout(path));
    return *it;
}

// --- ReportForm --------------------------------------------------------------------------------

ReportForm::ReportForm(const QString& layout, store::Dataset& data) : report_(cachedLayout(layout))
{
    report_.setDataset(&data);
    // The handler asks the report for its dataset at each run, so after keepSnapshot() it reads
    // the copy.
    if (report_.def().beforePrint.isEmpty())
        fillLabels(report_, data);
    else
        report_.setBeforePrint([](Report& r) { fillLabels(r, *r.dataset()); });
}

ReportForm::~ReportForm() = default;

void ReportForm::keepSnapshot()
{
    store::Dataset* source = report_.dataset();
    // A second call keeps the first copy.
    if (!source || source == snapshot_.get())
        return;
    QStringList texts, dates;
    for (const auto& band : report_.def().bands)
        for (const auto& e : band.elements) {
            // The copy needs the fields of the fill rules as well as the printed ones. A field
            // used both as text and as a date goes into both lists.
            if (e.kind == ElementKind::DataText && !texts.contains(e.field))
                texts << e.field;
            else if (const FillFunction* f = fillFunction(e.rule.function)) {
                QStringList& list = f->readsDate ? dates : texts;
                if (!list.contains(e.rule.field))
                    list << e.rule.field;
            }
        }
    snapshot_ = MemoryDataset::capture(*source, texts, dates);
    report_.setDataset(snapshot_.get());
}

// --- Directory lists ---------------------------------------------------------------------------

Tpr_firma::Tpr_firma(store::Dataset& firma) : ReportForm(layouts::kPayers, firma) {}

Tpp_pol::Tpp_pol(store::Dataset& pol) : ReportForm(layouts::kRecipients, pol) {}

Tpp_naz::Tpp_naz(store::Dataset& nazn) : ReportForm(layouts::kPurposes, nazn) {}

} // namespace print
