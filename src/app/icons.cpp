/*
 * Paints the application's icons with QPainter instead of loading image files. A table maps each
 * name to a drawing function working in 32×32 units; a lookup runs that function once per pixel
 * size and gathers the pixmaps in one QIcon. The desktop theme's icon is preferred where a theme
 * name is given and found, with the table as fallback. The program's own icon goes a separate way,
 * through a QImage and a 64×64 box, but shares the ruble helper. Since pixmaps are made, the
 * functions returning icons need the application object to exist first.
 */
#include "icons.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <functional>
#include <map>

namespace app {

namespace {

// Every drawing works in a 32×32 box and is scaled to the size asked for.
using Draw = std::function<void(QPainter&)>;

// The palette is shared: several drawings use these colours directly or derive lighter and darker
// shades from them, so changing one value alters several pictures.
const QColor kInk(52, 58, 70);
const QColor kPaper(252, 252, 248);
const QColor kBlue(40, 98, 176);
const QColor kGreen(46, 140, 82);
const QColor kRed(196, 52, 44);
const QColor kGold(214, 160, 38);

// The default sheet covers x 7 to 25 and y 3 to 28. The pen and brush stay changed on return, so a
// caller sets its own before drawing on.
void sheet(QPainter& p, QRectF r = {7, 3, 18, 25})
{
    QPainterPath path;
    const qreal fold = 6;
    // The outline cuts the top right corner: with the default sheet it runs from (19, 3) slantwise
    // to (25, 9).
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(kInk, 1.4));
    p.setBrush(kPaper);
    p.drawPath(path);
    // These two strokes close the cut corner into a folded flap; they meet at (19, 9) on the
    // default sheet.
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
    p.setPen(QPen(QColor(150, 156, 168), 1.2));
    // The text lines start below the fold and stop short of the bottom edge: the default sheet
    // gets them at y 13, 17 and 21, as 25 is no longer below 28 - 3.
    for (qreal y = r.top() + 10; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

void badge(QPainter& p, const QColor& color, const QPointF& centre, qreal radius = 6.5)
{
    // The white rim sets the badge off from the sheet it overlaps.
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(color);
    p.drawEllipse(centre, radius, radius);
}

void plus(QPainter& p, const QPointF& c)
{
    // The badge must come first: its disc would cover the cross, and it replaces the pen.
    badge(p, kGreen, c);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - 3.5, c.y()), QPointF(c.x() + 3.5, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - 3.5), QPointF(c.x(), c.y() + 3.5));
}

void magnifier(QPainter& p, const QPointF& c, qreal r)
{
    // The handle is drawn before the glass, so that the disc hides its inner end. It starts at 0.7
    // r on both axes, about 0.99 r from the centre, which is just at the rim.
    p.setPen(QPen(kInk, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(r * 0.7, r * 0.7), c + QPointF(r * 1.7, r * 1.7));
    p.setPen(QPen(kInk, 2));
    QRadialGradient glass(c, r);
    glass.setColorAt(0, QColor(230, 242, 255));
    glass.setColorAt(1, QColor(170, 204, 240));
    p.setBrush(glass);
    p.drawEllipse(c, r, r);
}

// A sheet with a badge holding an arrow: up and out, or down and in.
void arrowBadge(QPainter& p, const QColor& color, bool up)
{
    sheet(p, {4, 3, 18, 25});
    const QPointF c(23, 22);
    badge(p, color, c, 7);
    // The sign mirrors one arrow about the badge's centre. For up, d is -1: the shaft runs from y
    // 26 to the tip at 18, and the wings start at 21.
    const qreal d = up ? -1 : 1;
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(c.x(), c.y() - 4 * d), QPointF(c.x(), c.y() + 4 * d));
    p.drawLine(QPointF(c.x() - 3, c.y() + 1 * d), QPointF(c.x(), c.y() + 4 * d));
    p.drawLine(QPointF(c.x() + 3, c.y() + 1 * d), QPointF(c.x(), c.y() + 4 * d));
}

void ruble(QPainter& p, const QRectF& box, const QColor& color, qreal width)
{
    // The ruble sign: a stem with a bowl, crossed below the bowl.
    const qreal w = box.width(), h = box.height();
    // All measures are fractions of the box, so the sign fits any size. For the box (12, 12, 12,
    // 14) the stem stands at x 15.84 and runs from y 13.4 to 24.88.
    const qreal x = box.left() + w * 0.32, top = box.top() + h * 0.1,
                bottom = box.bottom() - h * 0.08;
    const qreal bowl = h * 0.46;
    QPainterPath path;
    path.moveTo(x, bottom);
    path.lineTo(x, top);
    path.lineTo(x + w * 0.22, top);
    // The arc starts at the top of its rectangle (90 degrees) and turns clockwise by 180 to the
    // bottom, which leaves the path at the height where the next line runs back left across the
    // stem.
    path.arcTo(QRectF(x + w * 0.02, top, w * 0.42, bowl), 90, -180);
    path.lineTo(x - w * 0.16, top + bowl);
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // The second bar lies 0.17 of the height below the bowl; in the box above, the bowl ends at y
    // 19.84 and the bar is at 22.22.
    const qreal cross = top + bowl + h * 0.17;
    p.drawLine(QPointF(x - w * 0.16, cross), QPointF(x + w * 0.3, cross));
}

const std::map<QString, Draw>& drawings()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The keys are the names callers pass to drawnIcon, matched exactly; renaming one
    // leaves its callers with an empty icon.
    static const std::map<QString, Draw> all = {
        {"new",
         [](QPainter& p) {
             sheet(p);
             plus(p, {23, 23});
         }},
        {"duplicate",
         [](QPainter& p) {
             // The order puts the second sheet in front: it covers the first where they overlap,
             // from x 12 to 20 and y 8 to 24.
             sheet(p, {4, 2, 16, 22});
             sheet(p, {12, 8, 16, 22});
         }},
        {"edit",
         [](QPainter& p) {
             sheet(p);
             // The pencil is drawn upright along the y axis and turned by 45 degrees, so that its
             // point at (0, 20) lands near (7.9, 26.1), at the lower left. Restoring the painter
             // ends the turned coordinates.
             p.save();
             p.translate(22, 12);
             p.rotate(45);
             p.setPen(QPen(kInk, 1.2));
             p.setBrush(kGold);
             p.drawRect(QRectF(-2.5, 0, 5, 15));
             p.setBrush(QColor(238, 150, 150));
             p.drawRect(QRectF(-2.5, -3, 5, 3));
             QPainterPath tip;
             tip.moveTo(-2.5, 15);
             tip.lineTo(2.5, 15);
             tip.lineTo(0, 20);
             tip.closeSubpath();
             p.setBrush(QColor(240, 214, 170));
             p.drawPath(tip);
             p.restore();
         }},
        {"save",
         [](QPainter& p) {
             p.setPen(QPen(kInk, 1.4));
             // Gradient points are in the units of the box, not relative to the shape, so they
             // must follow the square's top and bottom if it moves.
             QLinearGradient g(0, 4, 0, 28);
             g.setColorAt(0, kBlue.lighter(130));
             g.setColorAt(1, kBlue.darker(120));
             p.setBrush(g);
             p.drawRoundedRect(QRectF(4, 4, 24, 24), 2.5, 2.5);
             p.setBrush(kPaper);
             p.drawRect(QRectF(9, 4, 14, 9));
             p.setBrush(QColor(200, 206, 216));
             p.drawRect(QRectF(8, 18, 16, 10));
             p.setBrush(kInk);
             p.drawRect(QRectF(18, 6, 3, 5));
         }},
        {"undo",
         [](QPainter& p) {
             QPainterPath arc;
             arc.moveTo(9, 13);
             arc.cubicTo(14, 6, 28, 8, 26, 20);
             arc.cubicTo(25, 25, 20, 27, 15, 26);
             p.setPen(QPen(kBlue, 3.4, Qt::SolidLine, Qt::RoundCap));
             p.setBrush(Qt::NoBrush);
             p.drawPath(arc);
             // The head is filled after the arc and covers its starting end at (9, 13).
             QPainterPath head;
             head.moveTo(3, 9);
             head.lineTo(13, 7);
             head.lineTo(9, 17);
             head.closeSubpath();
             p.setPen(Qt::NoPen);
             p.setBrush(kBlue);
             p.drawPath(head);
         }},
        {"delete",
         [](QPainter& p) {
             sheet(p);
             badge(p, kRed, {23, 23});
             p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(20.5, 20.5), QPointF(25.5, 25.5));
             p.drawLine(QPointF(25.5, 20.5), QPointF(20.5, 25.5));
         }},
        {"spreadsheet",
         [](QPainter& p) {
             p.setPen(QPen(kInk, 1.4));
             p.setBrush(kPaper);
             p.drawRect(QRectF(4, 5, 24, 22));
             // The inset of 0.7 is half the outline's width of 1.4, which keeps the green header
             // from painting over the border.
             p.fillRect(QRectF(4.7, 5.7, 22.6, 5), kGreen);
             p.setPen(QPen(QColor(150, 156, 168), 1));
             // Column lines fall at x 10, 16 and 22, starting just under the header; the row lines
             // below fall at y 15, 19 and 23.
             for (int i = 1; i < 4; ++i)
                 p.drawLine(QPointF(4 + i * 6, 11), QPointF(4 + i * 6, 27));
             for (int j = 0; j < 3; ++j)
                 p.drawLine(QPointF(4, 15 + j * 4), QPointF(28, 15 + j * 4));
         }},
        {"upload", [](QPainter& p) { arrowBadge(p, kBlue, true); }},
        {"load", [](QPainter& p) { arrowBadge(p, kGreen, false); }},
        {"preview",
         [](QPainter& p) {
             sheet(p, {4, 2, 18, 25});
             magnifier(p, {19, 18}, 6);
         }},
        {"print",
         [](QPainter& p) {
             p.setPen(QPen(kInk, 1.4));
             p.setBrush(kPaper);
             p.drawRect(QRectF(9, 3, 14, 10));
             QLinearGradient g(0, 11, 0, 24);
             g.setColorAt(0, QColor(196, 200, 210));
             g.setColorAt(1, QColor(136, 142, 156));
             p.setBrush(g);
             // The body goes over the lower end of the top sheet, and the printed page over the
             // body, so both papers seem to pass through the printer.
             p.drawRoundedRect(QRectF(3, 11, 26, 12), 2.5, 2.5);
             p.setBrush(kPaper);
             p.drawRect(QRectF(9, 19, 14, 10));
             p.setPen(QPen(QColor(150, 156, 168), 1));
             p.drawLine(QPointF(11, 23), QPointF(21, 23));
             p.drawLine(QPointF(11, 26), QPointF(19, 26));
             p.setPen(Qt::NoPen);
             p.setBrush(kGreen);
             p.drawEllipse(QPointF(25, 15), 1.3, 1.3);
         }},
        {"document",
         [](QPainter& p) {
             sheet(p, {5, 2, 20, 27});
             ruble(p, QRectF(12, 12, 12, 14), kBlue, 2);
         }},
        {"firm",
         [](QPainter& p) {
             QLinearGradient g(0, 4, 0, 29);
             g.setColorAt(0, QColor(236, 226, 204));
             g.setColorAt(1, QColor(200, 184, 150));
             p.setPen(QPen(kInk, 1.4));
             p.setBrush(g);
             p.drawRect(QRectF(6, 8, 20, 21));
             QPainterPath roof;
             roof.moveTo(4, 9);
             roof.lineTo(16, 3);
             roof.lineTo(28, 9);
             roof.closeSubpath();
             p.setBrush(kRed.darker(110));
             p.drawPath(roof);
             p.setBrush(kBlue.lighter(150));
             p.setPen(QPen(kInk, 1));
             for (int r = 0; r < 2; ++r)
                 for (int c = 0; c < 3; ++c)
                     p.drawRect(QRectF(8.5 + c * 5.5, 11 + r * 6, 3.5, 3.5));
             p.setBrush(kInk);
             p.drawRect(QRectF(14, 23, 4, 6));
         }},
        {"catalogs",
         [](QPainter& p) {
             const QColor colors[3] = {kBlue, kGreen, kRed};
             for (int i = 0; i < 3; ++i) {
                 p.setPen(QPen(kInk, 1.2));
                 p.setBrush(colors[i]);
                 // The middle book starts 2 lower and is 2 shorter, so all three end at y 27, on
                 // the shelf line: 5 + 22 and 7 + 20.
                 p.drawRect(QRectF(5 + i * 8, 5 + (i == 1 ? 2 : 0), 7, 22 - (i == 1 ? 2 : 0)));
                 p.setPen(QPen(QColor(255, 255, 255, 180), 1));
                 p.drawLine(QPointF(6.5 + i * 8, 10), QPointF(10.5 + i * 8, 10));
             }
             p.setPen(QPen(kInk, 1.6));
             p.drawLine(QPointF(3, 28), QPointF(29, 28));
         }},
        {"find",
         [](QPainter& p) {
             magnifier(p, {13, 13}, 8.5);
         }},
        {"help",
         [](QPainter& p) {
             // The gradient's centre lies up and left of the disc's centre (16, 16), which gives
             // the ball its highlight.
             QRadialGradient g(QPointF(12, 10), 18);
             g.setColorAt(0, kBlue.lighter(150));
             g.setColorAt(1, kBlue.darker(110));
             p.setPen(QPen(kBlue.darker(140), 1.2));
             p.setBrush(g);
             p.drawEllipse(QPointF(16, 16), 13, 13);
             QFont f(QStringLiteral("Liberation Serif"));
             f.setBold(true);
             // The painter's scale applies to the font too, so 20 is in units of the box and the
             // question mark grows with the icon.
             f.setPixelSize(20);
             p.setFont(f);
             p.setPen(Qt::white);
             p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
         }},
    };
    return all;
}

QPixmap render(const Draw& draw, int side)
{
    QPixmap pm(side, side);
    // A new pixmap's contents are undefined, so it is cleared before anything is painted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // This maps the 32-unit box onto the pixmap, pen widths included: at 48 pixels the factor is
    // 1.5 and a pen of 1.4 becomes 2.1 pixels wide.
    p.scale(side / 32.0, side / 32.0);
    draw(p);
    return pm;
}

} // namespace

QIcon drawnIcon(const QString& name)
{
    const auto& all = drawings();
    const auto it = all.find(name);
    // An unknown name gives a null icon rather than an error.
    if (it == all.end())
        return {};
    QIcon icon;
    // Each size is painted from the shapes rather than scaled from one bitmap, which keeps edges
    // sharp. The result is not cached here: every call paints all the sizes again.
    for (int side : {16, 20, 24, 32, 48})
        icon.addPixmap(render(it->second, side));
    return icon;
}

QIcon actionIcon(const QString& themeName, const QString& fallback)
{
    if (!themeName.isEmpty() && QIcon::hasThemeIcon(themeName))
        return QIcon::fromTheme(themeName);
    return drawnIcon(fallback);
}

QImage programIconImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing box here is 64 units wide, not 32, so side 128 doubles every measure.
    p.scale(side / 64.0, side / 64.0);
    // A rounded tile in deep blue, a slip of paper on it, and the ruble sign in gold.
    QLinearGradient tile(0, 0, 64, 64);
    tile.setColorAt(0, QColor(38, 92, 168));
    tile.setColorAt(1, QColor(18, 46, 96));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
    p.save();
    // From here to the restore the origin is the middle of the slip, tilted by 8 degrees
    // anticlockwise; the lines and the ruble sign tilt with it.
    p.translate(32, 33);
    p.rotate(-8);
    QLinearGradient paper(0, -22, 0, 22);
    paper.setColorAt(0, QColor(255, 255, 252));
    paper.setColorAt(1, QColor(226, 230, 236));
    p.setBrush(paper);
    p.drawRoundedRect(QRectF(-19, -23, 38, 46), 3, 3);
    p.setPen(QPen(QColor(150, 160, 178), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(-13, -15), QPointF(7, -15));
    p.drawLine(QPointF(-13, 14), QPointF(13, 14));
    p.drawLine(QPointF(-13, 18), QPointF(5, 18));
    // The stem spans about y -8.7 to 10.2, so even with the thick pen the sign stays between the
    // printed lines at -15 and 14.
    ruble(p, QRectF(-9, -11, 20, 23), QColor(196, 136, 22), 4.2);
    p.restore();
    return image;
}

QIcon programIcon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(QPixmap::fromImage(programIconImage(side)));
    return icon;
}

} // namespace app
