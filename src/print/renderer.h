#pragma once

#include "report.h"

#include <QLineF>
#include <QList>
#include <QPainter>
#include <QRectF>
#include <QStringList>
#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;

namespace print {

/// One text element as drawn, in millimetres from the paper's top-left corner.
struct DrawnText
{
    int page = 0; ///< 0-based within the run
    QString element;
    QRectF box;              ///< the box after auto-size and stretch
    QStringList lines;       ///< the lines drawn, top to bottom (empty for an empty text)
    QList<QRectF> lineBoxes; ///< where each drawn line stands
    int laidOut = 0;         ///< lines the text took before the cut at the box's bottom
    bool opaque = true;      ///< the box was painted white first
    bool framed = false;
    FontStyle font;
    Align align = Align::Left;

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

/// A line, rectangle or frame as drawn, in millimetres from the paper's corner.
struct DrawnShape
{
    enum Kind
    {
        Line,
        Rectangle
    };
    Kind kind = Line;
    int page = 0;
    QString element;
    QLineF line;    ///< lines
    QRectF rect;    ///< rectangles
    double pen = 0; ///< pen width in millimetres
    bool filled = false;
};

/// A band as placed on its page, in millimetres.
struct DrawnBand
{
    int page = 0;
    QString name;
    BandKind kind = BandKind::Detail;
    QRectF rect;
};

/// What a run drew, for tests and checks.
struct Recording
{
    int pages = 0;
    std::vector<DrawnText> texts;
    std::vector<DrawnShape> shapes;
    std::vector<DrawnBand> bands;

    void clear() { *this = Recording(); }
    /// The `occurrence`-th drawing of an element (0 = first), or nullptr.
    const DrawnText* text(const QString& element, int occurrence = 0) const;
    const DrawnShape* shape(const QString& element, int occurrence = 0) const;
    std::vector<const DrawnBand*> bandsOn(int page) const;
};

/// Where the pages of a run go.
class PageSurface
{
public:
    virtual ~PageSurface() = default;
    /// Starts the next page and returns the painter to draw it with, or nullptr to lay the page
    /// out without drawing it. The painter's origin is the paper's top-left corner.
    virtual QPainter* beginPage() = 0;
};

/// A printer, PDF writer or preview printer: the painter begins with the first page, every later
/// page is a newPage(); several runs on one surface continue its pages (copies). The device must
/// be set up first (paper, orientation, zero margins). Raises PrintError when painting cannot
/// start, with `cannotStart` as its message when one is given and `cause` beneath it.
class PagedSurface : public PageSurface
{
public:
    explicit PagedSurface(QPagedPaintDevice& device, QString cannotStart = {}, QString cause = {});
    ~PagedSurface() override;
    QPainter* beginPage() override;
    /// Ends the painter (the job is sent). Returns false when the device reports a failure.
    bool end();
    int pages() const { return pages_; }

private:
    QPagedPaintDevice& device_;
    QString cannotStart_;
    QString cause_;
    QPainter painter_;
    int pages_ = 0;
};

/// One page of a run onto an image or a widget; the other pages are laid out, not drawn. The
/// device is the paper at its own resolution.
class SinglePageSurface : public PageSurface
{
public:
    SinglePageSurface(QPaintDevice& device, int pageIndex);
    ~SinglePageSurface() override;
    QPainter* beginPage() override;

private:
    QPaintDevice& device_;
    std::unique_ptr<QPainter> painter_;
    int wanted_;
    int next_ = 0;
};

/// Lays the pages out and draws nothing (page counts, recordings).
class LayoutOnlySurface : public PageSurface
{
public:
    QPainter* beginPage() override { return nullptr; }
};

/// The one rendering path of every report onto every device.
///
/// A run moves the dataset to its first row, raises the before-print hook and prints the title
/// band (first page), the column header (top of every page) and the detail band for each row up
/// to the end, leaving the dataset on its last row. A dataset without rows prints every band once
/// with empty field texts when print-if-empty is on, and nothing (no page) when it is off.
///
/// Texts are laid out with QTextLayout in the report's units, independent of the device: they
/// wrap at word boundaries inside their box and only lines that fit whole are drawn (a box lower
/// than one line still shows its first line, clipped); a word up to 3 % wider than its box is
/// narrowed to fit, leaving up to 0.8 mm free at the box's right edge so that it keeps clear of
/// a neighbour that begins there, and a longer one is broken anywhere; auto-size
/// boxes take the width of their text; a stretching box grows to hold all of its text, moves the
/// elements below it down and makes its band taller. Lines are drawn along the middle of their
/// box with one pen unit (0.2 mm) per unit of pen width. Within a band the white backgrounds are
/// painted first, then the shapes, then the texts, so a box never hides a line it touches.
class Renderer
{
public:
    explicit Renderer(Report& report);
    ~Renderer();

    /// Every later run appends what it draws here (nullptr: nothing is recorded).
    void setRecording(Recording* recording) { recording_ = recording; }

    /// One generation. Returns the number of pages.
    int run(PageSurface& surface);

    /// Millimetres of one unit of pen width.
    static constexpr double kPenUnitMm = 0.2;

    struct Impl; // fonts and text layout, shared by the runs of one renderer

private:
    Report& report_;
    Recording* recording_ = nullptr;
    std::unique_ptr<Impl> d;
};

} // namespace print
