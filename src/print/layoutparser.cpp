/*
 * Turns the tab-separated text of a form layout into a ReportDef in one pass, stopping at the
 * first fault with a LayoutError. Parser::run sends each line by its first cell to the directive,
 * header or element handler, and all of them write into the one definition under construction.
 * Rows depend on what came before: a band line opens a band, its header row unlocks it, and
 * element rows then go into the band opened last. The font directive likewise works only on rows
 * read after it. The lookups on ReportDef serve the parser's own check for repeated names too.
 */
#include "layoutparser.h"

#include "fillrules.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace print {

LayoutError::LayoutError(const QString& message) : std::runtime_error(message.toStdString()) {}

const Element* ReportDef::find(const QString& name) const
{
    // Bands are searched in layout order and the comparison minds case. The pointer leads into
    // this ReportDef, so it must not outlive it.
    for (const auto& b : bands)
        for (const auto& e : b.elements)
            if (e.name == name)
                return &e;
    return nullptr;
}

Element* ReportDef::find(const QString& name)
{
    // Casting const away is sound here because this overload runs only on a ReportDef that is not
    // const.
    return const_cast<Element*>(std::as_const(*this).find(name));
}

const Band* ReportDef::band(BandKind kind) const
{
    // The first band of the kind wins. The parser accepts several bands of one kind, and the later
    // ones are reached only through `bands`.
    for (const auto& b : bands)
        if (b.kind == kind)
            return &b;
    return nullptr;
}

bool parseTenths(const QString& text, Tenths& out)
{
    // One to five digits, then at most one decimal after a point: "1.25", ".5", "+3" and "1,5" are
    // refused. The digit limit keeps the result within 999999, so the multiplication below cannot
    // overflow.
    static const QRegularExpression re(QStringLiteral("^(-?)(\\d{1,5})(?:\\.(\\d))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    int v = m.captured(2).toInt() * 10 + (m.captured(3).isEmpty() ? 0 : m.captured(3).toInt());
    // The sign is applied to the finished number: "-1.2" gives 1 * 10 + 2 = 12, then -12. Putting
    // it on the whole part alone would give -10 + 2 = -8. `out` is left untouched when the text
    // does not match.
    out = m.captured(1).isEmpty() ? v : -v;
    return true;
}

namespace {

// The order here is the cell numbering that element() relies on, so a moved column must be moved
// there as well. The first name also marks a header row, which means no element can be called
// "Element".
const QStringList kHeader{"Element", "Kind",   "Content",   "Left",  "Top",
                          "Width",   "Height", "Font (pt)", "Align", "Notes"};

// Good for one text only, since run() moves the finished definition out of the object.
class Parser
{
public:
    explicit Parser(QString origin) : origin_(std::move(origin)) {}

    ReportDef run(const QString& text)
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            // Counted from 1 and set before blank lines and comments are skipped, so that fail()
            // names the line as an editor shows it.
            line_ = i + 1;
            QString l = lines[i];
            // With CRLF line ends the last cell would otherwise keep the "\r" and match none of
            // the expected words.
            if (l.endsWith(QLatin1Char('\r')))
                l.chop(1);
            // A comment needs its # in the very first column; after a space the line is read as an
            // element.
            if (l.trimmed().isEmpty() || l.startsWith(QLatin1Char('#')))
                continue;
            // Empty cells are kept, so each value stays in its column. split() yields at least one
            // cell, which makes cells[0] valid. The colon test comes first, so an element name
            // cannot end in a colon.
            QStringList cells = l.split(QLatin1Char('\t'));
            if (cells[0].endsWith(QLatin1Char(':')))
                directive(cells);
            else if (cells[0] == kHeader[0])
                header(cells);
            else
                element(cells);
        }
        // Checked after the loop, so the message carries the number of the last line.
        if (def_.bands.empty())
            fail(QStringLiteral("в макете нет ни одной полосы"));
        // A member is not moved implicitly on return; without std::move the whole definition would
        // be copied.
        return std::move(def_);
    }

private:
    // Being noreturn, it lets the callers go on after a failed check as if the value were good,
    // with no return of their own.
    [[noreturn]] void fail(const QString& what) const
    {
        throw LayoutError(
            QStringLiteral("Макет формы %1, строка %2: %3.").arg(origin_).arg(line_).arg(what));
    }

    // Cells missing at the end of a row read as empty, so a row may stop before its optional
    // columns. It cannot stop before Height, because length() refuses an empty text.
    QString cell(const QStringList& c, int i) const { return i < c.size() ? c[i] : QString(); }

    Tenths length(const QString& text) const
    {
        Tenths t = 0;
        if (!parseTenths(text, t))
            fail(QStringLiteral("«%1» не длина в миллиметрах").arg(text));
        return t;
    }

    void directive(const QStringList& c)
    {
        // run() calls this only when the first cell ends in a colon, so there is always a
        // character to chop.
        const QString key = c[0].chopped(1);
        auto& p = def_.page;
        if (key == u"form") {
            def_.formClass = cell(c, 1);
            def_.name = cell(c, 2);
        } else if (key == u"caption") {
            def_.caption = cell(c, 1);
        } else if (key == u"dataset") {
            def_.dataset = cell(c, 1);
        } else if (key == u"before-print") {
            def_.beforePrint = cell(c, 1);
        } else if (key == u"paper") {
            // pageLayout() in output.cpp always sets A4, so another size accepted here would not
            // reach the device.
            if (cell(c, 1) != u"A4")
                fail(QStringLiteral("известна только бумага A4"));
            const QString o = cell(c, 2);
            if (o != u"portrait" && o != u"landscape")
                fail(QStringLiteral("ориентация «%1» неизвестна").arg(o));
            p.landscape = o == u"landscape";
        } else if (key == u"margins") {
            // Each cell holds a side and a length, in any order: "left 12.5" sets p.left to 125.
            // Sides not named keep their value. An empty cell is an error, as it does not split
            // into two words.
            for (int i = 1; i < c.size(); ++i) {
                const QStringList kv = c[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (kv.size() != 2)
                    fail(QStringLiteral("поле «%1» не понято").arg(c[i]));
                const Tenths v = length(kv[1]);
                if (kv[0] == u"top")
                    p.top = v;
                else if (kv[0] == u"bottom")
                    p.bottom = v;
                else if (kv[0] == u"left")
                    p.left = v;
                else if (kv[0] == u"right")
                    p.right = v;
                else
                    fail(QStringLiteral("поле «%1» неизвестно").arg(kv[0]));
            }
        } else if (key == u"print-if-empty") {
            p.printIfEmpty = onOff(cell(c, 1));
        } else if (key == u"tray") {
            const QString t = cell(c, 1);
            if (t != u"first" && t != u"auto")
                fail(QStringLiteral("лоток «%1» неизвестен").arg(t));
            // preparePrinter() turns this flag into the upper tray, and its absence into automatic
            // choice.
            p.firstTray = t == u"first";
        } else if (key == u"font") {
            // font() copies this default into each element as its row is read, so elements above
            // this line keep the earlier one.
            def_.defaultFont.family = cell(c, 1);
            bool ok = false;
            def_.defaultFont.pointSize = cell(c, 2).toInt(&ok);
            if (!ok || def_.defaultFont.pointSize <= 0)
                fail(QStringLiteral("размер шрифта «%1» не понят").arg(cell(c, 2)));
        } else if (key == u"band") {
            band(c);
        } else {
            fail(QStringLiteral("ключ «%1» неизвестен").arg(key));
        }
    }

    bool onOff(const QString& v) const
    {
        // Only the two exact words count; a missing cell fails as well instead of meaning off.
        if (v == u"on")
            return true;
        if (v != u"off")
            fail(QStringLiteral("ожидалось on или off, а не «%1»").arg(v));
        return false;
    }

    void band(const QStringList& c)
    {
        Band b;
        b.name = cell(c, 1);
        const QString kind = cell(c, 2);
        if (kind == u"title")
            b.kind = BandKind::Title;
        else if (kind == u"column header")
            b.kind = BandKind::ColumnHeader;
        else if (kind == u"detail")
            b.kind = BandKind::Detail;
        else
            fail(QStringLiteral("вид полосы «%1» неизвестен").arg(kind));
        b.width = length(cell(c, 3));
        b.height = length(cell(c, 4));
        const QString opt = cell(c, 5);
        if (opt == u"new page")
            b.forceNewPage = true;
        else if (!opt.isEmpty())
            fail(QStringLiteral("свойство полосы «%1» неизвестно").arg(opt));
        // The new band becomes the last one, which is where element() puts its rows.
        def_.bands.push_back(std::move(b));
        // Each band needs its own header row; without this reset the elements of a second band
        // would be accepted under the header of the first.
        headerSeen_ = false;
    }

    void header(const QStringList& c)
    {
        if (def_.bands.empty())
            fail(QStringLiteral("заголовок столбцов до первой полосы"));
        // Names must match exactly and in order, because element() addresses cells by number and
        // would otherwise read, say, a width as a height.
        for (int i = 0; i < kHeader.size(); ++i)
            if (cell(c, i) != kHeader[i])
                fail(QStringLiteral("ожидался столбец «%1»").arg(kHeader[i]));
        headerSeen_ = true;
    }

    void element(const QStringList& c)
    {
        if (def_.bands.empty() || !headerSeen_)
            fail(QStringLiteral("элемент до заголовка столбцов полосы"));
        if (c.size() > kHeader.size())
            fail(QStringLiteral("лишние столбцы"));
        Element e;
        e.name = c[0];
        if (e.name.isEmpty())
            fail(QStringLiteral("у элемента нет имени"));
        // Names are unique across all bands, not just within one, since find() could never reach a
        // second element of the same name.
        if (def_.find(e.name))
            fail(QStringLiteral("элемент %1 уже есть").arg(e.name));
        // The cells are kept as written, and the helpers below read from this copy, so it has to
        // be filled before they run.
        e.source = {cell(c, 1), cell(c, 2), cell(c, 7), cell(c, 8), cell(c, 9)};
        // Has to precede content(), which decides by e.kind what the Content cell may hold.
        kind(e);
        e.left = length(cell(c, 3));
        e.top = length(cell(c, 4));
        e.width = length(cell(c, 5));
        e.height = length(cell(c, 6));
        // Left and top may be negative; a size may be zero but not less.
        if (e.width < 0 || e.height < 0)
            fail(QStringLiteral("отрицательный размер"));
        content(e);
        font(e);
        align(e);
        notes(e);
        // Reached only when every check has passed, so no half-read element enters the band.
        def_.bands.back().elements.push_back(std::move(e));
    }

    void kind(Element& e) const
    {
        const QString& k = e.source.kind;
        if (k == u"label")
            e.kind = ElementKind::Label;
        else if (k == u"data text")
            e.kind = ElementKind::DataText;
        else if (k == u"memo")
            e.kind = ElementKind::Memo;
        else if (k == u"horizontal line")
            e.kind = ElementKind::HLine;
        else if (k == u"vertical line")
            e.kind = ElementKind::VLine;
        else if (k == u"rectangle")
            e.kind = ElementKind::Rectangle;
        else
            fail(QStringLiteral("вид элемента «%1» неизвестен").arg(k));
    }

    static bool isQuoted(const QString& s)
    {
        // A lone quote mark both starts and ends with a quote; the size test stops it from passing
        // as an empty text.
        return s.size() >= 2 && s.startsWith(QLatin1Char('"')) && s.endsWith(QLatin1Char('"'));
    }

    void content(Element& e) const
    {
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        static const QRegularExpression rule(
            QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*) of ([A-Za-z_][A-Za-z0-9_]*)$"));
        const QString& s = e.source.content;
        switch (e.kind) {
        case ElementKind::Label:
        case ElementKind::Memo:
            if (isQuoted(s)) {
                // Drops the outer quotes and turns each written backslash and n into a line break.
                // Quotes inside the text stay as they are.
                e.text =
                    s.mid(1, s.size() - 2).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
            } else if (const auto m = rule.match(s); m.hasMatch() && e.kind == ElementKind::Label) {
                // Looking the function up now reports an unknown rule with its layout line instead
                // of leaving it to be found at print time.
                if (!fillFunction(m.captured(1)))
                    fail(QStringLiteral("у %1 неизвестное правило %2").arg(e.name, m.captured(1)));
                e.rule = {m.captured(1), m.captured(2)};
            } else {
                fail(QStringLiteral("у %1 ожидался текст в кавычках").arg(e.name));
            }
            break;
        case ElementKind::DataText:
            // Only the form of the name is checked; whether the dataset has such a field is not
            // known here.
            if (!ident.match(s).hasMatch())
                fail(QStringLiteral("у %1 ожидалось имя поля").arg(e.name));
            e.field = s;
            break;
        default:
            if (!s.isEmpty())
                fail(QStringLiteral("у фигуры %1 не бывает текста").arg(e.name));
        }
    }

    void font(Element& e) const
    {
        // Starting from the default means "10 bold" changes size and weight but keeps the family.
        e.font = def_.defaultFont;
        const QStringList words = e.source.font.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Returns before the isText() test, so a shape with an empty font cell is accepted.
        if (words.isEmpty())
            return;
        if (!e.isText())
            fail(QStringLiteral("у фигуры %1 не бывает шрифта").arg(e.name));
        bool ok = false;
        // The size must be the first word: "bold" alone fails here as not being a number.
        e.font.pointSize = words[0].toInt(&ok);
        if (!ok || e.font.pointSize <= 0)
            fail(QStringLiteral("размер шрифта «%1» не понят").arg(words[0]));
        for (int i = 1; i < words.size(); ++i) {
            if (words[i] == u"bold")
                e.font.bold = true;
            else if (words[i] == u"italic")
                e.font.italic = true;
            else if (words[i] == u"underlined")
                e.font.underline = true;
            else
                fail(QStringLiteral("начертание «%1» неизвестно").arg(words[i]));
        }
    }

    void align(Element& e) const
    {
        const QString& a = e.source.align;
        if (a.isEmpty() || a == u"left")
            e.align = Align::Left;
        else if (a == u"centre")
            e.align = Align::Centre;
        else if (a == u"right")
            e.align = Align::Right;
        else
            fail(QStringLiteral("выравнивание «%1» неизвестно").arg(a));
    }

    void notes(Element& e) const
    {
        static const QRegularExpression pen(QStringLiteral("^pen width (\\d+)$"));
        const QStringList notes = e.source.notes.split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (QString n : notes) {
            n = n.trimmed();
            // The notes for texts and for shapes are kept apart: "no fill" on a label, or
            // "auto-size" on a rectangle, falls through to the error.
            const bool text = e.isText();
            if (text && n == u"auto-size")
                e.autoSize = true;
            else if (text && n == u"transparent")
                e.transparent = true;
            else if (text && n == u"stretches")
                e.stretch = true;
            else if (text && n == u"frame all sides")
                e.frame = true;
            else if (!text && n == u"no fill")
                e.fill = false;
            else if (const auto m = pen.match(n); !text && m.hasMatch())
                e.penWidth = m.captured(1).toInt();
            else
                fail(QStringLiteral("примечание «%1» у %2 не понято").arg(n, e.name));
        }
    }

    QString origin_;
    int line_ = 0;
    bool headerSeen_ = false;
    ReportDef def_;
};

} // namespace

ReportDef parseLayout(const QString& text, const QString& origin)
{
    return Parser(origin).run(text);
}

ReportDef loadLayout(const QString& path)
{
    // Opened without text translation, so CRLF line ends reach run(), which strips them.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw LayoutError(
            QStringLiteral("Макет формы %1 не читается: %2.").arg(path, f.errorString()));
    return parseLayout(QString::fromUtf8(f.readAll()), path);
}

} // namespace print
