/*
 * Generates a report page by page. Renderer::run walks the dataset and passes the detail band to
 * Run for each row; Run measures the band, starts a page when it would not fit, and places its
 * elements. Impl lays out the texts and caches fonts. The surface supplies a painter for a page,
 * or none, and then the same layout goes on without drawing. Positions are kept in hundredths of a
 * millimetre, with bands stacked by y_, and are turned into millimetres for the Recording.
 */
#include "renderer.h"

#include "printerror.h"

#include <QFont>
#include <QHash>
#include <QPagedPaintDevice>
#include <QPaintDevice>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace print {

// --- Recording -------------------------------------------------------------------------------

const DrawnText* Recording::text(const QString& element, int occurrence) const
{
    // The count drops only on a name match, as && stops before it otherwise. With occurrence 1 and
    // the elements A, B, A, the first A lowers it to 0, B is skipped and the second A is returned.
    for (const auto& t : texts)
        if (t.element == element && occurrence-- == 0)
            return &t;
    return nullptr;
}

const DrawnShape* Recording::shape(const QString& element, int occurrence) const
{
    for (const auto& s : shapes)
        if (s.element == element && occurrence-- == 0)
            return &s;
    return nullptr;
}

std::vector<const DrawnBand*> Recording::bandsOn(int page) const
{
    std::vector<const DrawnBand*> out;
    for (const auto& b : bands)
        if (b.page == page)
            out.push_back(&b);
    return out;
}

// --- Surfaces ----------------------------------------------------------------------------------

PagedSurface::PagedSurface(QPagedPaintDevice& device, QString cannotStart, QString cause)
    : device_(device), cannotStart_(std::move(cannotStart)), cause_(std::move(cause))
{
}

PagedSurface::~PagedSurface()
{
    // Still active when end() was not called, for example after an exception during a run.
    if (painter_.isActive())
        painter_.end();
}

QPainter* PagedSurface::beginPage()
{
    // pages_ outlives a run, so a second run on this surface takes the newPage() branch and
    // continues the job. It rises only after success, so a failed begin() is tried again by the
    // next call.
    if (pages_ == 0) {
        if (!painter_.begin(&device_))
            throwPrintError(!cannotStart_.isEmpty()
                                ? cannotStart_
                                : QStringLiteral("Печать не началась: принтер недоступен или не "
                                                 "задан файл для печати в PDF. Выберите принтер "
                                                 "или печать в файл и повторите."),
                            cause_);
    } else if (!device_.newPage()) {
        throw PrintError(QStringLiteral("Принтер не принял новую страницу; печать прервана."));
    }
    ++pages_;
    return &painter_;
}

bool PagedSurface::end()
{
    return painter_.isActive() ? painter_.end() : true;
}

SinglePageSurface::SinglePageSurface(QPaintDevice& device, int pageIndex)
    : device_(device), wanted_(pageIndex)
{
}

SinglePageSurface::~SinglePageSurface() = default;

QPainter* SinglePageSurface::beginPage()
{
    // With pageIndex 1 the first call returns nullptr, the second begins the painter and the third
    // ends it. If the wanted page is the last one, the painter ends when the surface is destroyed.
    const int index = next_++;
    if (index == wanted_) {
        painter_ = std::make_unique<QPainter>();
        if (!painter_->begin(&device_))
            throw PrintError(QStringLiteral("Страницу отчета не удалось нарисовать."));
        return painter_.get();
    }
    if (painter_ && painter_->isActive())
        painter_->end();
    return nullptr;
}

// --- Renderer ----------------------------------------------------------------------------------

namespace {

// Painter units: hundredths of a millimetre, so that fonts get exact enough pixel sizes.
constexpr double kUnitsPerInch = 2540.0;
constexpr double kUnitsPerTenth = 10.0;
constexpr double kTolerance = 1.0;    // 0.01 mm
constexpr double kCondense = 0.97;    // a word may be narrowed to 97 % to fit its box
constexpr double kNarrowedGap = 80.0; // 0.8 mm a narrowed word keeps free at its box's right edge

constexpr char16_t kWordJoiner = 0x2060; // no line break on either side, drawn as nothing
constexpr char16_t kEllipsis = 0x2026;

/// A word such as "118-Э" or "12-3" is not broken after its hyphen: the part after it, a single
/// letter or a group of up to three digits, would stand alone on the next line.
QString keepShortTailsOn(const QString& text)
{
    if (!text.contains(QLatin1Char('-')))
        return text;
    QString out;
    out.reserve(text.size() + 4);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text.at(i);
        // A hyphen at the start, or after a space or sign, gets no joiner, so "-5" stays as it is.
        if (text.at(i) != QLatin1Char('-') || i == 0 || !text.at(i - 1).isLetterOrNumber())
            continue;
        qsizetype end = i + 1;
        while (end < text.size() && text.at(end).isLetterOrNumber())
            ++end;
        const QStringView tail = QStringView(text).mid(i + 1, end - i - 1);
        const bool digits = std::all_of(tail.begin(), tail.end(), [](QChar c) { return c.isDigit(); });
        // "118-Э" has a one-letter tail and "12-345" a three-digit one, so both get a joiner after
        // the hyphen; "2024-2025" and a two-letter tail do not. The empty check matters because
        // all_of is true for an empty tail.
        if ((tail.size() == 1 && tail.front().isLetter()) ||
            (digits && !tail.isEmpty() && tail.size() <= 3))
            out += QChar(kWordJoiner);
    }
    return out;
}

double units(Tenths t)
{
    return t * kUnitsPerTenth;
}

double mm(double u)
{
    return u / 100.0;
}

QRectF mmRect(const QRectF& r)
{
    return {mm(r.x()), mm(r.y()), mm(r.width()), mm(r.height())};
}

struct Line
{
    // `paragraph` indexes Item::paragraphs and `index` is the line's number in that layout. x and
    // y count from the box's corner; x stays 0 until alignment sets it.
    int paragraph;
    int index;
    double x, y, width, height;
};

// One element of a band, measured for the row being printed.
struct Item
{
    const Element* e = nullptr;
    double x = 0, y = 0, w = 0, h = 0; // box in units, from the band's corner
    QString text;
    std::vector<std::unique_ptr<QTextLayout>> paragraphs;
    std::vector<Line> lines;
    int drawn = 0; // lines that fit whole (the first one always drawn, clipped)
};

struct MeasuredBand
{
    const Band* band = nullptr;
    double height = 0;
    std::vector<Item> items;
};

QString fontKey(const FontStyle& f, int stretch)
{
    return QStringLiteral("%1|%2|%3|%4%5%6")
        .arg(f.family)
        .arg(f.pointSize)
        .arg(stretch)
        .arg(int(f.bold))
        .arg(int(f.italic))
        .arg(int(f.underline));
}

} // namespace

struct Renderer::Impl
{
    QHash<QString, QFont> fonts;

    const QFont& font(const FontStyle& style, int stretch = 100)
    {
        // The returned reference points into the hash, and a later insertion may move the entry,
        // so callers finish with it before asking for another font.
        const QString key = fontKey(style, stretch);
        auto it = fonts.find(key);
        if (it == fonts.end()) {
            QFont f(style.family);
            // One font pixel is one painter unit: 10 pt gives 10 * 2540 / 72 = 352.8, rounded to
            // 353 units or 3.53 mm, whatever the device's resolution.
            f.setPixelSize(qRound(style.pointSize * kUnitsPerInch / 72.0));
            f.setBold(style.bold);
            f.setItalic(style.italic);
            f.setUnderline(style.underline);
            f.setHintingPreference(QFont::PreferNoHinting);
            if (stretch != 100)
                f.setStretch(stretch);
            it = fonts.insert(key, f);
        }
        return *it;
    }

    // Lays the paragraphs of `text` out into it.lines; returns the widest line.
    double lay(Item& it, const QString& text, QTextOption::WrapMode mode, int stretch = 100)
    {
        // layout() may call this up to three times for one text, so the lines of the earlier try
        // are dropped first.
        it.lines.clear();
        it.paragraphs.clear();
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(mode);
        // Without this flag trailing spaces would be missing from the natural width that an
        // auto-size box takes.
        if (mode == QTextOption::NoWrap)
            option.setFlags(QTextOption::IncludeTrailingSpaces);
        const QFont& f = font(it.e->font, stretch);
        double y = 0, widest = 0;
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        for (int p = 0; p < paragraphs.size(); ++p) {
            auto layout = std::make_unique<QTextLayout>(paragraphs[p], f);
            layout->setTextOption(option);
            layout->beginLayout();
            for (;;) {
                QTextLine line = layout->createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(mode == QTextOption::NoWrap ? 1e7 : it.w);
                // The line stays at its layout's origin; its real place is kept in Line and given
                // to draw(), so setting it here too would shift it twice.
                line.setPosition(QPointF(0, 0));
                const double w = line.naturalTextWidth();
                it.lines.push_back({p, line.lineNumber(), 0, y, w, line.height()});
                y += line.height();
                widest = std::max(widest, w);
            }
            layout->endLayout();
            it.paragraphs.push_back(std::move(layout));
        }
        return widest;
    }

    void layout(Item& it)
    {
        const Element& e = *it.e;
        it.w = units(e.width);
        it.h = units(e.height);
        QString text = it.text;
        // "\r\n" goes first, otherwise it would turn into two breaks with an empty line between
        // them.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (text.isEmpty())
            return;
        text = keepShortTailsOn(text);

        const bool wrap = !e.autoSize;
        // Words stay whole. A word a little wider than its box (a 20-digit account in a 39 mm
        // box) is narrowed to fit; only a much longer one is broken anywhere.
        double widest = lay(it, text, wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
        if (wrap && widest > it.w + kTolerance) {
            // With a 3900-unit box a 4000-unit word passes, since 4000 * 0.97 = 3880; a 4100-unit
            // one gives 3977 and goes on to be broken.
            if (widest * kCondense <= it.w) {
                // Narrowed further where it can be, so that the word does not run into the text
                // of a box that begins right at this box's edge (the account beside the bank in
                // the recipients list).
                const double target = std::max(it.w - kNarrowedGap, widest * kCondense);
                // In an 8000-unit box a word of 8010 aims at max(7920, 7769.7) = 7920, or 98.9 %,
                // and gets 98. Where the 97 % limit decides, rounding could leave 96.9999, and the
                // small addend keeps floor() from giving 96.
                const int stretch = int(std::floor(100.0 * target / widest + 1e-6));
                widest = lay(it, text, QTextOption::WordWrap, stretch);
            }
            // Also catches a narrowed word whose font did not shrink as far as asked; it is laid
            // out again at the normal stretch.
            if (widest > it.w + kTolerance)
                widest = lay(it, text, QTextOption::WrapAtWordBoundaryOrAnywhere);
        }
        if (e.autoSize)
            it.w = widest;
        if (e.stretch && !it.lines.empty())
            it.h = std::max(it.h, it.lines.back().y + it.lines.back().height);
        it.drawn = 0;
        // Bottoms grow from line to line, so the count stops at the first line that does not fit.
        // In a 1000-unit box with 400-unit lines the bottoms 400 and 800 fit and 1200 does not:
        // drawn is 2.
        while (it.drawn < int(it.lines.size()) &&
               it.lines[it.drawn].y + it.lines[it.drawn].height <= it.h + kTolerance)
            ++it.drawn;
        if (it.drawn == 0)
            it.drawn = 1;
        const int lineStretch = stretch(it);
        if (text.contains(QChar(kWordJoiner)))
            dropJoiners(it, lineStretch);
        if (it.drawn < int(it.lines.size()))
            markCut(it, lineStretch);
        // Alignment comes last, because dropping joiners and adding the ellipsis both change line
        // widths.
        for (auto& l : it.lines) {
            if (e.align == Align::Centre)
                l.x = (it.w - l.width) / 2;
            else if (e.align == Align::Right)
                l.x = it.w - l.width;
        }
    }

    // The stretch the item's lines were laid out with.
    int stretch(const Item& it) const
    {
        if (it.paragraphs.empty())
            return 100;
        // Qt reports 0 for a font whose stretch was not set. The first layout is one made by
        // lay(), since relay() only appends.
        const int s = it.paragraphs.front()->font().stretch();
        return s > 0 ? s : 100;
    }

    static QString lineText(const Item& it, const Line& l)
    {
        const QTextLine tl = it.paragraphs[l.paragraph]->lineAt(l.index);
        return it.paragraphs[l.paragraph]->text().mid(tl.textStart(), tl.textLength());
    }

    // `l` is drawn as `text` from now on, in a layout of its own; returns the text's width.
    double relay(Item& it, Line& l, const QString& text, int stretch)
    {
        QTextOption option;
        option.setUseDesignMetrics(true);
        option.setWrapMode(QTextOption::NoWrap);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        auto layout = std::make_unique<QTextLayout>(text, font(it.e->font, stretch));
        layout->setTextOption(option);
        layout->beginLayout();
        QTextLine line = layout->createLine();
        line.setLineWidth(1e7);
        line.setPosition(QPointF(0, 0));
        layout->endLayout();
        // The old layout is kept: other lines may still refer to it, and removing it would shift
        // their paragraph indexes. y and height stay as they were, so the lines below do not move.
        l.paragraph = int(it.paragraphs.size());
        l.index = 0;
        l.width = line.naturalTextWidth();
        it.paragraphs.push_back(std::move(layout));
        return l.width;
    }

    // The joiners only kept the lines from breaking; the lines are drawn (and read from the
    // page) without them.
    void dropJoiners(Item& it, int stretch)
    {
        for (Line& l : it.lines) {
            const QString text = lineText(it, l);
            if (text.contains(QChar(kWordJoiner)))
                relay(it, l, QString(text).remove(QChar(kWordJoiner)), stretch);
        }
    }

    // The text goes on below the box: its last whole line ends in an ellipsis, the line cut
    // back where the ellipsis would not fit.
    void markCut(Item& it, int stretch)
    {
        Line& last = it.lines[it.drawn - 1];
        QString text = lineText(it, last);
        // Each round strips trailing spaces, tries the text with the ellipsis and, if it is too
        // wide, takes one character off. "total sum" is tried as "total su…", and once "sum" is
        // gone the space goes too, leaving "total…". With the text used up the ellipsis stands
        // alone, even in a box too narrow for it, so the loop ends.
        for (;;) {
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
            if (relay(it, last, text + QChar(kEllipsis), stretch) <= it.w + kTolerance ||
                text.isEmpty())
                return;
            text.chop(1);
        }
    }
};

Renderer::Renderer(Report& report) : report_(report), d(std::make_unique<Impl>()) {}

Renderer::~Renderer() = default;

namespace {

class Run
{
public:
    Run(Report& report, Renderer::Impl& impl, PageSurface& surface, Recording* recording,
        bool haveRow)
        : report_(report), impl_(impl), surface_(surface), rec_(recording), haveRow_(haveRow)
    {
    }

    int pages() const { return page_ + 1; }

    void startPage()
    {
        painter_ = surface_.beginPage();
        ++page_;
        // Runs that share a recording each number their pages from 0, so this is the longest run's
        // count, not a sum.
        if (rec_)
            rec_->pages = std::max(rec_->pages, page_ + 1);
        if (painter_) {
            QPaintDevice* dev = painter_->device();
            // A surface may return the same painter for the next page, so the scale is reset first
            // or it would multiply. At 600 dpi the factor is 600 / 2540, and 2540 units cover 600
            // pixels, one inch.
            painter_->resetTransform();
            painter_->scale(dev->logicalDpiX() / kUnitsPerInch, dev->logicalDpiY() / kUnitsPerInch);
            painter_->setRenderHint(QPainter::Antialiasing);
            painter_->setRenderHint(QPainter::TextAntialiasing);
        }
        y_ = units(report_.settings().top);
        detailsOnPage_ = 0;
        const ReportDef& def = report_.def();
        if (page_ == 0)
            if (const Band* title = def.band(BandKind::Title))
                place(measure(*title));
        if (const Band* header = def.band(BandKind::ColumnHeader))
            place(measure(*header));
    }

    void detail(const Band& band)
    {
        // Measured first, because the break depends on the stretched height. The result holds no
        // page position, so it stays valid when startPage() moves y_.
        MeasuredBand m = measure(band);
        const auto& s = report_.settings();
        const double bottom = units(s.paperHeight() - s.bottom);
        // The first detail on a page is placed without a check, so a row taller than the page runs
        // past the bottom instead of leaving a page with no detail. With the bottom at 28700, a
        // 600-unit band at 28000 ends at 28600 and stays; the next would end at 29200 and opens a
        // new page.
        if (page_ < 0 ||
            (detailsOnPage_ > 0 && (band.forceNewPage || y_ + m.height > bottom + kTolerance)))
            startPage();
        place(m);
        ++detailsOnPage_;
    }

private:
    QString textOf(const Element& e) const
    {
        if (e.kind != ElementKind::DataText)
            return e.text;
        // haveRow_ is false when there is no dataset or it has no row, so the dataset is not
        // touched then.
        return haveRow_ ? report_.dataset()->text(e.field) : QString();
    }

    MeasuredBand measure(const Band& band)
    {
        MeasuredBand m;
        m.band = &band;
        m.items.resize(band.elements.size());
        for (size_t i = 0; i < band.elements.size(); ++i) {
            Item& it = m.items[i];
            it.e = &band.elements[i];
            it.x = units(it.e->left);
            it.y = units(it.e->top);
            it.w = units(it.e->width);
            it.h = units(it.e->height);
            if (it.e->isText()) {
                it.text = textOf(*it.e);
                impl_.layout(it);
            }
        }
        m.height = units(band.height);
        shiftBelowStretched(m);
        return m;
    }

    // A stretched box moves everything that starts below its original bottom edge down by its
    // growth (plus the shift of the box itself), and the band grows by the same amount.
    static void shiftBelowStretched(MeasuredBand& m)
    {
        std::vector<Item*> stretched;
        for (auto& it : m.items)
            if (it.e->stretch && it.h > units(it.e->height) + kTolerance)
                stretched.push_back(&it);
        if (stretched.empty())
            return;
        // From the top down, so that the growth of an upper box is already in `steps` when a box
        // below it asks for its own shift.
        std::sort(stretched.begin(), stretched.end(),
                  [](const Item* a, const Item* b) { return a->e->top < b->e->top; });
        struct Step
        {
            double bottom, shift;
        };
        std::vector<Step> steps;
        // The largest shift counts, not the sum: boxes side by side grow together, and for stacked
        // ones the lower step already contains the upper one.
        auto shiftAt = [&](double y) {
            double s = 0;
            for (const auto& st : steps)
                if (st.bottom <= y + kTolerance)
                    s = std::max(s, st.shift);
            return s;
        };
        for (Item* it : stretched) {
            const double own = shiftAt(it->y);
            // Bottoms are the original ones; shifts include the box's own. A box at 0 growing from
            // 500 to 900 gives {500, 400}; one at 500 growing from 500 to 700 has own 400 and
            // gives {1000, 600}. An element at 1000 then moves by 600.
            steps.push_back({it->y + units(it->e->height), own + it->h - units(it->e->height)});
        }
        double lowest = 0;
        for (auto& it : m.items) {
            it.y += shiftAt(it.y);
            if (it.e->stretch)
                lowest = std::max(lowest, it.y + it.h);
        }
        // In that example a 1000-unit band becomes 1600. `lowest` covers a stretched box whose
        // original bottom lay below the band's, which shiftAt() does not count.
        m.height = std::max(m.height + shiftAt(m.height), lowest);
    }

    void place(const MeasuredBand& m)
    {
        const double ox = units(report_.settings().left);
        const double oy = y_;
        if (rec_)
            rec_->bands.push_back({page_, m.band->name, m.band->kind,
                                   mmRect(QRectF(ox, oy, units(m.band->width), m.height))});
        QPainter* p = painter_;

        // White boxes first, then lines and rectangles, then the texts and their frames.
        if (p)
            for (const auto& it : m.items)
                if (it.e->isText() && !it.e->transparent)
                    p->fillRect(QRectF(ox + it.x, oy + it.y, it.w, it.h), Qt::white);
        for (const auto& it : m.items)
            if (!it.e->isText())
                shape(it, ox, oy);
        for (const auto& it : m.items)
            if (it.e->isText())
                text(it, ox, oy);
        y_ += m.height;
    }

    void shape(const Item& it, double ox, double oy)
    {
        const Element& e = *it.e;
        // Pen width 2 gives 2 * 0.2 * 100 = 40 units, 0.4 mm.
        const double pen = e.penWidth * Renderer::kPenUnitMm * 100.0;
        const QRectF box(ox + it.x, oy + it.y, it.w, it.h);
        DrawnShape ds;
        ds.page = page_;
        ds.element = e.name;
        ds.pen = mm(pen);
        if (e.kind == ElementKind::Rectangle) {
            ds.kind = DrawnShape::Rectangle;
            ds.rect = mmRect(box);
            ds.filled = e.fill;
        } else {
            ds.kind = DrawnShape::Line;
            ds.line = e.kind == ElementKind::HLine
                          ? QLineF(box.left(), box.center().y(), box.right(), box.center().y())
                          : QLineF(box.center().x(), box.top(), box.center().x(), box.bottom());
        }
        if (QPainter* p = painter_) {
            QPen qpen(Qt::black, pen, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            p->setPen(qpen);
            if (e.kind == ElementKind::Rectangle) {
                p->setBrush(e.fill ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
                p->drawRect(box);
            } else {
                p->drawLine(ds.line);
            }
        }
        // Converted only now, as drawLine() above needs the line in units.
        if (ds.kind == DrawnShape::Line)
            ds.line =
                QLineF(mm(ds.line.x1()), mm(ds.line.y1()), mm(ds.line.x2()), mm(ds.line.y2()));
        if (rec_)
            rec_->shapes.push_back(std::move(ds));
    }

    void text(const Item& it, double ox, double oy)
    {
        const Element& e = *it.e;
        const QRectF box(ox + it.x, oy + it.y, it.w, it.h);
        DrawnText dt;
        dt.page = page_;
        dt.element = e.name;
        dt.box = mmRect(box);
        dt.laidOut = int(it.lines.size());
        dt.opaque = !e.transparent;
        dt.framed = e.frame;
        dt.font = e.font;
        dt.align = e.align;
        QPainter* p = painter_;
        if (p)
            p->setPen(Qt::black);
        const int count = std::min<int>(it.drawn, int(it.lines.size()));
        for (int i = 0; i < count; ++i) {
            const Line& l = it.lines[i];
            const QPointF at(box.left() + l.x, box.top() + l.y);
            if (p) {
                // layout() counts whole lines or forces the first one, so a line that is not whole
                // here is that single one. The clip sits between save() and restore(), so it does
                // not reach the next element.
                const bool whole = l.y + l.height <= it.h + kTolerance;
                if (!whole) {
                    p->save();
                    p->setClipRect(box, Qt::IntersectClip);
                }
                it.paragraphs[l.paragraph]->lineAt(l.index).draw(p, at);
                if (!whole)
                    p->restore();
            }
            const QTextLine tl = it.paragraphs[l.paragraph]->lineAt(l.index);
            dt.lines << it.paragraphs[l.paragraph]->text().mid(tl.textStart(), tl.textLength());
            dt.lineBoxes << mmRect(QRectF(at, QSizeF(l.width, l.height)));
        }
        if (e.frame && p) {
            p->setPen(QPen(Qt::black, Renderer::kPenUnitMm * 100.0));
            p->setBrush(Qt::NoBrush);
            p->drawRect(box);
        }
        if (rec_)
            rec_->texts.push_back(std::move(dt));
    }

    Report& report_;
    Renderer::Impl& impl_;
    PageSurface& surface_;
    Recording* rec_;
    bool haveRow_;
    QPainter* painter_ = nullptr;
    // -1 until the first page: detail() tests it to open that page, and pages() adds 1.
    int page_ = -1;
    double y_ = 0;
    int detailsOnPage_ = 0;
};

} // namespace

int Renderer::run(PageSurface& surface)
{
    store::Dataset* ds = report_.dataset();
    if (ds)
        ds->first();
    // The hook runs after the move to the first row. Rows and settings are read after it, so what
    // it changes there still takes effect.
    report_.raiseBeforePrint();
    const bool rows = ds && !ds->eof();
    const Band* detail = report_.def().band(BandKind::Detail);
    // Returns before the surface is asked for a page, so PagedSurface does not begin its painter.
    if (!rows && !report_.settings().printIfEmpty)
        return 0;

    Run run(report_, *d, surface, recording_, rows);
    if (!detail) {
        run.startPage();
        return run.pages();
    }
    if (!rows) {
        run.detail(*detail);
        return run.pages();
    }
    // detail() reads the current row, so next() must come after it. `rows` has already shown that
    // ds is not null.
    while (!ds->eof()) {
        run.detail(*detail);
        ds->next();
    }
    return run.pages();
}

} // namespace print
