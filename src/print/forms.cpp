#include "forms.h"

#include "layoutparser.h"

#include <QHash>
#include <rules/amount.h>

namespace print {

const ReportDef& cachedLayout(const QString& path)
{
    static QHash<QString, ReportDef> cache;
    auto it = cache.find(path);
    if (it == cache.end())
        it = cache.insert(path, loadLayout(path));
    return *it;
}

QString fieldText(const store::Dataset& data, const QString& field)
{
    return data.eof() ? QString() : data.text(field);
}

std::optional<rules::Date> fieldDate(const store::Dataset& data, const QString& field)
{
    if (data.eof() || data.isNull(field))
        return std::nullopt;
    const QDate d = data.date(field);
    if (!d.isValid())
        return std::nullopt;
    return rules::Date{d.year(), d.month(), d.day()};
}

QString amountFigures(const QString& typed)
{
    const QByteArray utf8 = typed.toUtf8();
    return QString::fromStdString(
        rules::AmountFigures(std::string_view(utf8.data(), size_t(utf8.size()))));
}

QString printedDate(const std::optional<rules::Date>& date)
{
    return QString::fromStdString(rules::PrintedDate(date));
}

// --- ReportForm --------------------------------------------------------------------------------

ReportForm::ReportForm(const QString& layout, store::Dataset& data) : report_(cachedLayout(layout))
{
    report_.setDataset(&data);
}

ReportForm::~ReportForm() = default;

void ReportForm::keepSnapshot()
{
    store::Dataset* source = report_.dataset();
    if (!source || source == snapshot_.get())
        return;
    QStringList texts, dates;
    for (const auto& band : report_.def().bands)
        for (const auto& e : band.elements) {
            if (e.kind == ElementKind::DataText && !texts.contains(e.field))
                texts << e.field;
            else if (e.rule.function == u"AmountFigures" && !texts.contains(e.rule.field))
                texts << e.rule.field;
            else if (e.rule.function == u"PrintedDate" && !dates.contains(e.rule.field))
                dates << e.rule.field;
        }
    snapshot_ = MemoryDataset::capture(*source, texts, dates);
    report_.setDataset(snapshot_.get());
}

// --- Document forms ----------------------------------------------------------------------------

TPpp::TPpp(store::Dataset& qpp) : ReportForm(layouts::kPaymentOrder, qpp), qpp_(qpp)
{
    FormCreate();
}

void TPpp::FormCreate()
{
    Report& r = Rep1();
    r.setCaption(QStringLiteral("QRL"), amountFigures(fieldText(qpp_, QStringLiteral("S"))));
    r.setCaption(QStringLiteral("QRLabel2"), printedDate(fieldDate(qpp_, QStringLiteral("Data"))));
    r.setCaption(QStringLiteral("QRLabel3"), printedDate(fieldDate(qpp_, QStringLiteral("Sp_pl"))));
}

TReportTreb::TReportTreb(store::Dataset& qpp) : ReportForm(layouts::kPaymentDemand, qpp)
{
    report().setBeforePrint([this](Report&) { QuickRepBeforePrint(); });
}

void TReportTreb::QuickRepBeforePrint()
{
    Report& r = report();
    const store::Dataset& q = *r.dataset();
    r.setCaption(QStringLiteral("QRLabel2"), printedDate(fieldDate(q, QStringLiteral("Data"))));
    r.setCaption(QStringLiteral("QRLabel25"), printedDate(fieldDate(q, QStringLiteral("Sp_pl"))));
    r.setCaption(QStringLiteral("QRLabel28"),
                 printedDate(fieldDate(q, QStringLiteral("Data_doc"))));
    r.setCaption(QStringLiteral("QRLabel37"),
                 printedDate(fieldDate(q, QStringLiteral("Data_kar"))));
    r.setCaption(QStringLiteral("QRL"), amountFigures(fieldText(q, QStringLiteral("S"))));
}

TReportPor::TReportPor(store::Dataset& qpp) : ReportForm(layouts::kDemandOrder, qpp)
{
    report().setBeforePrint([this](Report&) { QuickRepBeforePrint(); });
}

void TReportPor::QuickRepBeforePrint()
{
    Report& r = report();
    const store::Dataset& q = *r.dataset();
    r.setCaption(QStringLiteral("QRLabel2"), printedDate(fieldDate(q, QStringLiteral("Data"))));
    r.setCaption(QStringLiteral("QRLabel45"), printedDate(fieldDate(q, QStringLiteral("Sp_pl"))));
    r.setCaption(QStringLiteral("QRLabel46"),
                 printedDate(fieldDate(q, QStringLiteral("Data_kar"))));
    r.setCaption(QStringLiteral("QRL"), amountFigures(fieldText(q, QStringLiteral("S"))));
    r.setCaption(QStringLiteral("QRL1"), amountFigures(fieldText(q, QStringLiteral("S_op"))));
}

// --- Directory lists ---------------------------------------------------------------------------

Tpr_firma::Tpr_firma(store::Dataset& firma) : ReportForm(layouts::kPayers, firma) {}

Tpp_pol::Tpp_pol(store::Dataset& pol) : ReportForm(layouts::kRecipients, pol) {}

Tpp_naz::Tpp_naz(store::Dataset& nazn) : ReportForm(layouts::kPurposes, nazn) {}

} // namespace print
