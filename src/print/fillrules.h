#pragma once
// The rules by which the program fills a form's labels from the current row ("AmountFigures of
// S", "PrintedDate of Data"). A layout names them; the table here says what each one does, so a
// new layout needs no code of its own.

#include "reportdef.h"

#include <QString>
#include <store/dataset.h>

namespace print {

class Report;

/// One fill rule: its name in the layouts, whether it reads the field as a date (otherwise as
/// text), and the caption it makes of the field of the current row (also when there is no row).
struct FillFunction
{
    const char* name;
    bool readsDate;
    QString (*fill)(const store::Dataset& data, const QString& field);
};

/// The rule called `name`, or nullptr.
const FillFunction* fillFunction(const QString& name);

/// Sets the caption of every label of the report that has a fill rule, from the current row of
/// `data`.
void fillLabels(Report& report, const store::Dataset& data);

} // namespace print
