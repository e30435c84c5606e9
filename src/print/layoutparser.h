#pragma once

#include "reportdef.h"

#include <QString>
#include <stdexcept>

namespace print {

/// A form layout that cannot be read. what() is UTF-8 and names the layout and line.
class LayoutError : public std::runtime_error
{
public:
    explicit LayoutError(const QString& message);
};

/// Reads a form layout: tab-separated lines, "key:" lines for the report settings and the bands,
/// then each band's header row and element rows with the columns Element, Kind, Content, Left,
/// Top, Width, Height, Font (pt), Align, Notes. `origin` names the layout in error messages.
/// Needs Qt Core only. Raises LayoutError.
ReportDef parseLayout(const QString& text, const QString& origin);

/// Reads a layout file (a path or a resource such as ":/forms/paymentorder.tsv").
ReportDef loadLayout(const QString& path);

/// Tenths of a millimetre from a length written in millimetres with at most one decimal
/// ("-0.3" gives -3); false when the text is not such a length.
bool parseTenths(const QString& text, Tenths& out);

} // namespace print
