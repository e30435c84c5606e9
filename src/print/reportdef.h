#pragma once
// The report layer's description of a report: plain structs, Qt Core only. Lengths are integers in
// tenths of a millimetre; element positions are measured from the top-left corner of their band.

#include <QString>
#include <vector>

namespace print {

/// A length in tenths of a millimetre.
using Tenths = int;

enum class ElementKind
{
    Label,    ///< a fixed caption that the program may replace
    DataText, ///< the display text of one field of the current row
    Memo,     ///< fixed lines
    HLine,    ///< a horizontal line along the middle of its box
    VLine,    ///< a vertical line along the middle of its box
    Rectangle ///< the outline of its box
};

enum class Align
{
    Left,
    Centre,
    Right
};

struct FontStyle
{
    QString family = QStringLiteral("Arial");
    int pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;

    friend bool operator==(const FontStyle&, const FontStyle&) = default;
};

/// The rule by which the program fills a label from a field, e.g. AmountFigures of S.
struct FillRule
{
    QString function; ///< "AmountFigures", "PrintedDate"; empty when the label is fixed
    QString field;

    bool isSet() const { return !function.isEmpty(); }
};

/// The cells of an element's layout row as they were written.
struct ElementSource
{
    QString kind, content, font, align, notes;
};

struct Element
{
    QString name;
    ElementKind kind = ElementKind::Label;
    QString text;  ///< caption of a label or memo; lines of a memo separated by '\n'
    QString field; ///< field of a data text
    FillRule rule; ///< a label the program fills
    Tenths left = 0, top = 0, width = 0, height = 0;
    FontStyle font;
    Align align = Align::Left;
    bool autoSize = false;    ///< the width follows the text, growing from the left edge
    bool transparent = false; ///< otherwise the box is painted white first
    bool stretch = false;     ///< the box grows downwards to hold all of its text, and its band too
    bool frame = false;       ///< a thin black box on the element's outline
    bool fill = true;         ///< rectangles: white inside
    int penWidth = 1;         ///< shapes: pen width in pen units
    ElementSource source;

    bool isText() const
    {
        return kind == ElementKind::Label || kind == ElementKind::DataText ||
               kind == ElementKind::Memo;
    }
};

enum class BandKind
{
    Title,        ///< once, at the top of the first page
    ColumnHeader, ///< at the top of every page, below the title
    Detail        ///< once per row
};

struct Band
{
    QString name;
    BandKind kind = BandKind::Detail;
    Tenths width = 0, height = 0;
    bool forceNewPage = false; ///< every detail band after the first starts a new page
    std::vector<Element> elements;
};

/// Paper, margins and the settings a run reads.
struct PageSettings
{
    bool landscape = false; ///< A4 either way
    Tenths top = 0, bottom = 0, left = 0, right = 0;
    bool printIfEmpty = false; ///< a dataset without rows still prints every band once, empty
    bool firstTray = false;    ///< the printer's first tray; otherwise the printer chooses
    int copies = 1;
    int printerIndex = -1; ///< index into the printer list; -1 keeps the current printer

    Tenths paperWidth() const { return landscape ? 2970 : 2100; }
    Tenths paperHeight() const { return landscape ? 2100 : 2970; }
};

struct ReportDef
{
    QString formClass;   ///< the window class that owns the report, e.g. "TPpp"
    QString name;        ///< the report, e.g. "Rep1"
    QString caption;     ///< the window caption
    QString dataset;     ///< the dataset the report is bound to, e.g. "Qpp", "Firma"
    QString beforePrint; ///< name of the before-print handler, or empty
    PageSettings page;
    FontStyle defaultFont;
    std::vector<Band> bands;

    /// The element called `name` in any band, or nullptr.
    const Element* find(const QString& name) const;
    Element* find(const QString& name);
    /// The first band of a kind, or nullptr.
    const Band* band(BandKind kind) const;
};

} // namespace print
