/*
 * Draws and lays out the about box. The constructor places a picture between two ruled lines, sets
 * three text lines over it and adds an OK button, all at fixed pixel positions. picture() paints
 * its pixmap in code from back to front: sky, glow, ruled lines, two slips, then the coin. The two
 * drawing helpers save and restore the painter, so their pens, brushes and transforms do not leak
 * into the next step.
 */
#include "tab.h"

#include <QFrame>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QSysInfo>
#include <utility>

namespace app {

namespace {

// The origin is moved to the centre of r before the rotation, so the slip turns about its own
// middle and everything after is measured from there. The shadow is drawn in the turned
// coordinates as well.
void drawSlip(QPainter& p, const QRectF& r, qreal angle, qreal opacity)
{
    p.save();
    p.setOpacity(opacity);
    p.translate(r.center());
    p.rotate(angle);
    const QRectF box(-r.width() / 2, -r.height() / 2, r.width(), r.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawRoundedRect(box.translated(3, 4), 3, 3);
    QLinearGradient paper(box.topLeft(), box.bottomRight());
    paper.setColorAt(0, QColor(255, 255, 251));
    paper.setColorAt(1, QColor(228, 233, 240));
    p.setBrush(paper);
    p.drawRoundedRect(box, 3, 3);

    // The lines and boxes of a bank form.
    const QColor line(150, 162, 182);
    p.setPen(QPen(line, 1));
    p.setBrush(Qt::NoBrush);
    const qreal x0 = box.left() + 8, x1 = box.right() - 8;
    p.drawRect(QRectF(x1 - 28, box.top() + 7, 28, 9));
    p.setPen(QPen(QColor(60, 74, 100), 2));
    p.drawLine(QPointF(x0, box.top() + 11), QPointF(x0 + 52, box.top() + 11));
    p.setPen(QPen(line, 1));
    // Rows lie 26, 39, 52, 65 and 78 below the top edge. Odd ones stop 36 short of the right
    // margin, so the row at 39 ends 6 before the small box that is drawn next.
    for (int i = 0; i < 5; ++i) {
        const qreal y = box.top() + 26 + i * 13;
        p.drawLine(QPointF(x0, y), QPointF(i % 2 ? x1 - 36 : x1, y));
    }
    p.drawRect(QRectF(x1 - 30, box.top() + 38, 30, 22));
    p.drawLine(QPointF(x0, box.bottom() - 10), QPointF(x0 + 34, box.bottom() - 10));
    p.drawLine(QPointF(x1 - 34, box.bottom() - 10), QPointF(x1, box.bottom() - 10));
    p.restore();
}

void drawRubleCoin(QPainter& p, const QPointF& c, qreal radius)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    p.drawEllipse(c + QPointF(3, 4), radius, radius);
    // The highlight is off centre, up and to the left. For radius 30 it lies 10.5 left and 12 up,
    // and the gradient reaches 45 from there.
    QRadialGradient gold(c - QPointF(radius * 0.35, radius * 0.4), radius * 1.5);
    gold.setColorAt(0, QColor(255, 232, 150));
    gold.setColorAt(0.55, QColor(226, 170, 44));
    gold.setColorAt(1, QColor(150, 98, 12));
    p.setBrush(gold);
    p.drawEllipse(c, radius, radius);
    p.setPen(QPen(QColor(255, 240, 190, 160), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, radius * 0.84, radius * 0.84);

    // The ruble sign.
    const qreal h = radius * 1.05, w = radius * 0.8;
    const qreal x = c.x() - w * 0.3, top = c.y() - h / 2, bottom = c.y() + h / 2;
    const qreal bowl = h * 0.5;
    QPainterPath sign;
    sign.moveTo(x, bottom);
    sign.lineTo(x, top);
    sign.lineTo(x + w * 0.3, top);
    // The ellipse's top point is x + 0.05w + 0.25w = x + 0.3w, just where the line before ended,
    // so no extra stroke joins them. From 90 degrees a span of -180 runs clockwise down the right
    // side and ends at top + bowl.
    sign.arcTo(QRectF(x + w * 0.05, top, w * 0.5, bowl), 90, -180);
    sign.lineTo(x - w * 0.22, top + bowl);
    p.setPen(QPen(QColor(110, 66, 0), radius * 0.13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(sign);
    const qreal cross = top + bowl + h * 0.18;
    p.drawLine(QPointF(x - w * 0.22, cross), QPointF(x + w * 0.38, cross));
    p.restore();
}

} // namespace

QString Tab::platformName()
{
    // The kernel names the family the way its users know it; elsewhere the system's own name.
    static const std::pair<const char*, const char*> kFamilies[] = {
        {"linux", "Linux"},   {"freebsd", "FreeBSD"}, {"netbsd", "NetBSD"},
        {"openbsd", "OpenBSD"}, {"darwin", "macOS"},  {"winnt", "Windows"},
    };
    // Compared exactly with the lower-case names in the table; a kernel not listed there falls
    // through to prettyProductName().
    const QString kernel = QSysInfo::kernelType();
    for (const auto& [type, name] : kFamilies)
        if (kernel == QLatin1String(type))
            return QString::fromLatin1(name);
    return QSysInfo::prettyProductName();
}

QPixmap Tab::picture()
{
    QPixmap pm(450, 150);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 450, 150);
    sky.setColorAt(0, QColor(16, 44, 92));
    sky.setColorAt(0.6, QColor(30, 84, 150));
    sky.setColorAt(1, QColor(24, 118, 140));
    // A new pixmap has undefined contents, so this opaque fill must cover all of it before the
    // translucent layers.
    p.fillRect(pm.rect(), sky);

    // Soft light from the upper left and a few ruled lines, as on a ledger.
    QRadialGradient glow(QPointF(90, 20), 220);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(pm.rect(), glow);
    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    for (int y = 12; y < 150; y += 14)
        p.drawLine(0, y, 450, y);

    // The fainter slip goes first and lies beneath; the coin goes last, over the lower right
    // corner of the front slip.
    drawSlip(p, QRectF(26, 22, 120, 112), -9, 0.55);
    drawSlip(p, QRectF(60, 16, 120, 112), 4, 1.0);
    drawRubleCoin(p, QPointF(178, 104), 30);
    return pm;
}

// These flags leave a title bar without the usual buttons, so the box is left by OK or Esc.
Tab::Tab(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ab"));
    setWindowTitle(QStringLiteral("О программе"));
    // The layout follows from these numbers: 4 + 450 + 4 is the width, and the picture ends at 7 +
    // 150 = 157, just above the second line at 158. A new picture size means new positions here.
    setFixedSize(458, 219);

    auto* top = new QFrame(this);
    top->setFrameShape(QFrame::HLine);
    top->setFrameShadow(QFrame::Sunken);
    top->setGeometry(4, 2, 450, 4);

    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setPixmap(picture());
    image->setGeometry(4, 7, 450, 150);

    auto* bottom = new QFrame(this);
    bottom->setFrameShape(QFrame::HLine);
    bottom->setFrameShadow(QFrame::Sunken);
    bottom->setGeometry(4, 158, 450, 4);

    // Three bold lines over the picture, right-aligned as their trailing blanks suggest.
    const QString lines[3] = {QStringLiteral("Квиталь"), QStringLiteral("версия 3.1  "),
                              QStringLiteral("для %1  ").arg(platformName())};
    QFont bold = font();
    bold.setPointSize(10);
    bold.setBold(true);
    for (int i = 0; i < 3; ++i) {
        // Made after the image, so it is stacked above it.
        auto* label = new QLabel(lines[i], this);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        label->setFont(bold);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, i == 0 ? QColor(255, 226, 140) : Qt::white);
        label->setPalette(pal);
        label->setAttribute(Qt::WA_TranslucentBackground);
        // Starts at 214, right of the coin, whose edge reaches 4 + 178 + 30 = 212. The rows begin
        // at 26, 50 and 74.
        label->setGeometry(214, 26 + i * 24, 226, 22);
    }

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("Button1"));
    ok->setDefault(true);
    ok->setGeometry(458 - 8 - 75, 219 - 8 - 25, 75, 25);
    connect(ok, &QPushButton::clicked, this, &Tab::Button1Click);
}

void Tab::Button1Click()
{
    // Ends the exec() that N15Click() is waiting in.
    accept();
}

} // namespace app
