/*
 * Turns fields of the current row into label captions by rules that a layout names. fillLabels()
 * walks the elements of the report, looks each rule up in a fixed table and hands the dataset and
 * the field name to the function found there. Without a current row the functions work from an
 * empty text or no date.
 */
#include "fillrules.h"

#include "report.h"

#include <optional>
#include <rules/amount.h>
#include <rules/date.h>
#include <store/ruletext.h>

namespace print {
namespace {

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

QString amountFigures(const store::Dataset& data, const QString& field)
{
    return QString::fromStdString(rules::AmountFigures(store::ruleText(fieldText(data, field))));
}

QString printedDate(const store::Dataset& data, const QString& field)
{
    return QString::fromStdString(rules::PrintedDate(fieldDate(data, field)));
}

// Blanks count as empty: "  " gives "0", and " 5 " gives "5".
QString zeroIfEmpty(const store::Dataset& data, const QString& field)
{
    const QString text = fieldText(data, field).trimmed();
    return text.isEmpty() ? QStringLiteral("0") : text;
}

constexpr FillFunction kFillFunctions[] = {
    {"AmountFigures", false, amountFigures}, // the amount in figures as the forms print it
    {"PrintedDate", true, printedDate},      // a date as the forms print it
    {"ZeroIfEmpty", false, zeroIfEmpty},     // a code that the bank reads as 0 when none
};

} // namespace

// The name must match in case too. An empty name finds nothing, which lets callers pass an element
// without a rule.
const FillFunction* fillFunction(const QString& name)
{
    for (const auto& f : kFillFunctions)
        if (name == QLatin1String(f.name))
            return &f;
    return nullptr;
}

// A rule whose name is not in the table leaves the label's caption as it was.
void fillLabels(Report& report, const store::Dataset& data)
{
    for (const auto& band : report.def().bands)
        for (const auto& e : band.elements)
            if (e.rule.isSet())
                if (const FillFunction* f = fillFunction(e.rule.function))
                    report.setCaption(e.name, f->fill(data, e.rule.field));
}

} // namespace print
