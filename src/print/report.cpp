/*
 * Edits and reads captions in the report's own definition, and runs the before-print hook if one
 * is set.
 */
#include "report.h"

#include <stdexcept>

namespace print {

Report::Report(ReportDef def) : def_(std::move(def)) {}

void Report::setCaption(const QString& label, const QString& text)
{
    Element* e = def_.find(label);
    if (!e || e->kind != ElementKind::Label)
        throw std::invalid_argument("no label " + label.toStdString() + " in report " +
                                    def_.formClass.toStdString());
    e->text = text;
}

QString Report::caption(const QString& label) const
{
    // Unlike setCaption, this accepts an element of any kind, and an unknown name gives an empty
    // string instead of an exception.
    const Element* e = def_.find(label);
    return e ? e->text : QString();
}

void Report::raiseBeforePrint()
{
    if (beforePrint_)
        beforePrint_(*this);
}

} // namespace print
