/*
 * Draws small schematic pictures of metering schemes in a SchemeWidth by SchemeHeight logical
 * area: pipes, flow arrows, meters, temperature and pressure marks, radiators, a heat source, taps
 * and a heat exchanger. paintScheme picks a picture by number and builds it from the helpers above
 * it. Most of these share one layout: the supply pipe runs along y = Top and the return along y =
 * Bottom, with colours showing what each pipe carries. Numbers without a case get a grey question
 * mark. schemePixmap renders one picture into a pixmap sized for a device pixel ratio.
 */
#include "views/ui/SchemePictures.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace kelvo::ui {

namespace {

const QColor Supply(0xC8, 0x1E, 0x1E);
const QColor Return(0x1E, 0x4B, 0xC8);
const QColor Cold(0x3C, 0x96, 0xDC);   // make-up and cold water
const QColor Plain(0x40, 0x40, 0x40);  // a lone pipe of unknown temperature
const QColor Ink(0x20, 0x20, 0x20);

constexpr qreal PipeWidth = 2.4;
constexpr qreal Top = 20;    // supply pipe
constexpr qreal Bottom = 55; // return pipe

void pipe(QPainter &p, QPointF a, QPointF b, const QColor &c, qreal width = PipeWidth)
{
    // Round caps and joins let segments that meet at a corner close without a gap.
    p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(a, b);
}

// A flow direction mark on a pipe: dx, dy give the direction.
void arrow(QPainter &p, QPointF at, qreal dx, qreal dy, const QColor &c)
{
    // d runs 4 px along the flow and n 3 px across it. For at (12,20) with dx 1 and dy 0, the tip
    // is (16,20) and the base corners are (8,23) and (8,17).
    const QPointF d(dx * 4, dy * 4), n(-dy * 3, dx * 3);
    QPolygonF tri{at + d, at - d + n, at - d - n};
    // There is no pen, so the triangle is drawn in its fill colour only.
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(tri);
}

// A flow meter on a pipe: a ring with its letter; the main meter of a
// two-meter scheme is tinted with its pipe's colour.
void meter(QPainter &p, QPointF c, const QString &letter, const QColor &tint = Qt::white)
{
    p.setPen(QPen(Ink, 1.2));
    p.setBrush(tint);
    p.drawEllipse(c, 6.5, 6.5);
    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    // The letter is white on a tinted ring and dark on a white one, so it stays readable.
    p.setPen(tint == Qt::white ? Ink : Qt::white);
    // A 13 px square centred on c holds the letter in the middle of the 6.5 px ring.
    p.drawText(QRectF(c.x() - 6.5, c.y() - 6.5, 13, 13), Qt::AlignCenter, letter);
}

void markText(QPainter &p, QPointF at, const QString &text)
{
    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(false);
    f.setItalic(true);
    p.setFont(f);
    p.setPen(Ink);
    // A 12 by 10 box centred on at holds the letter.
    p.drawText(QRectF(at.x() - 6, at.y() - 5, 12, 10), Qt::AlignCenter, text);
}

// Temperature mark: a thermometer pocket on the pipe and "t" beside it.
void tMark(QPainter &p, QPointF on, bool above)
{
    // s is -1 to draw upward, above the pipe, and 1 to draw downward.
    const qreal s = above ? -1 : 1;
    p.setPen(QPen(Ink, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(on, on + QPointF(0, s * 7));
    p.setBrush(Ink);
    p.setPen(Qt::NoPen);
    // The bulb sits 8 px off the pipe, and its letter 5 px to the side of it.
    p.drawEllipse(on + QPointF(0, s * 8), 1.8, 1.8);
    markText(p, on + QPointF(5, s * 8), QStringLiteral("t"));
}

// Pressure mark: a gauge on a short stem and "P" beside it.
void pMark(QPainter &p, QPointF on, bool above)
{
    const qreal s = above ? -1 : 1;
    p.setPen(QPen(Ink, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(on, on + QPointF(0, s * 5));
    p.setBrush(Qt::white);
    p.drawEllipse(on + QPointF(0, s * 8), 3, 3);
    // A short needle from the gauge's centre toward its upper right.
    p.drawLine(on + QPointF(0, s * 8), on + QPointF(2, s * 8 - 2));
    markText(p, on + QPointF(7, s * 8), QStringLiteral("P"));
}

// A radiator between the supply and return pipes.
void consumer(QPainter &p, qreal x)
{
    // The body leaves 8 px of pipe at each end. With Top 20 and Bottom 55, it spans y 28 to 47, is
    // 14 px wide, and its pipes meet it at x+7.
    const QRectF r(x, Top + 8, 14, Bottom - Top - 16);
    pipe(p, QPointF(x + 7, Top), QPointF(x + 7, r.top()), Supply);
    pipe(p, QPointF(x + 7, r.bottom()), QPointF(x + 7, Bottom), Return);
    p.setPen(QPen(Ink, 1.2));
    p.setBrush(QColor(0xF0, 0xF0, 0xF0));
    p.drawRect(r);
    for (int k = 1; k < 4; ++k)
        p.drawLine(QPointF(r.left() + k * 3.5, r.top() + 2), QPointF(r.left() + k * 3.5, r.bottom() - 2));
}

// A heat source (boiler house) on the left.
void source(QPainter &p)
{
    // The box covers x 3 to 19 and y 12 to 63, so a loop starting at x 19 leaves from its right
    // side.
    const QRectF r(3, Top - 8, 16, Bottom - Top + 16);
    p.setPen(QPen(Ink, 1.2));
    p.setBrush(QColor(0xFF, 0xEE, 0xD8));
    p.drawRect(r);
    QPainterPath flame;
    // The flame starts 6 px above the box bottom. Two curves rise 16 px and come back to the base,
    // closing the shape.
    const QPointF b(r.center().x(), r.bottom() - 6);
    flame.moveTo(b);
    flame.cubicTo(b + QPointF(-6, -6), b + QPointF(-1, -10), b + QPointF(0, -16));
    flame.cubicTo(b + QPointF(2, -10), b + QPointF(6, -6), b);
    p.setBrush(QColor(0xE8, 0x80, 0x20));
    p.setPen(Qt::NoPen);
    p.drawPath(flame);
}

// A water tap at the end of a pipe coming from the left, with a drop.
void tap(QPainter &p, QPointF at, const QColor &c)
{
    p.setPen(QPen(Ink, 1.2));
    p.setBrush(Qt::white);
    // Listed in this order, the four corners form two triangles meeting at at, drawn as a valve.
    QPolygonF bow{at + QPointF(-4, -3), at + QPointF(4, 3), at + QPointF(4, -3), at + QPointF(-4, 3)};
    p.drawPolygon(bow);
    p.drawLine(at, at + QPointF(0, -5));
    p.drawLine(at + QPointF(-2, -5), at + QPointF(2, -5));
    // The spout goes 4 px right and then 4 px down, and the drop sits below it at y+8.
    pipe(p, at + QPointF(4, 0), at + QPointF(8, 0), c);
    pipe(p, at + QPointF(8, 0), at + QPointF(8, 4), c);
    p.setPen(Qt::NoPen);
    p.setBrush(Cold);
    p.drawEllipse(at + QPointF(8, 8), 1.6, 2.2);
}

// The two pipes of a heating loop from the left edge to x, with arrows.
void loop(QPainter &p, qreal from, qreal to)
{
    // Only one arrow per pipe, 8 px in from the left end: supply flowing right and return flowing
    // left.
    pipe(p, QPointF(from, Top), QPointF(to, Top), Supply);
    pipe(p, QPointF(from, Bottom), QPointF(to, Bottom), Return);
    arrow(p, QPointF(from + 8, Top), 1, 0, Supply);
    arrow(p, QPointF(from + 8, Bottom), -1, 0, Return);
}

// A single pipe across the picture with its meter.
void singlePipe(QPainter &p, const QString &letter, const QColor &c)
{
    // One pipe at mid height with its meter at x 48 and an arrow near the right end.
    const qreal y = 40;
    pipe(p, QPointF(6, y), QPointF(94, y), c);
    arrow(p, QPointF(84, y), 1, 0, c);
    meter(p, QPointF(48, y), letter);
}

void heating(QPainter &p, bool meterSupply, bool meterReturn, int main)
{
    // main chooses which meter gets its pipe's colour: 1 the supply, 2 the return, and any other
    // value neither.
    loop(p, 4, 80);
    consumer(p, 76);
    if (meterSupply)
        meter(p, QPointF(36, Top), QStringLiteral("G"), main == 1 ? Supply : QColor(Qt::white));
    if (meterReturn)
        meter(p, QPointF(36, Bottom), QStringLiteral("G"), main == 2 ? Return : QColor(Qt::white));
    tMark(p, QPointF(58, Top), true);
    tMark(p, QPointF(58, Bottom), false);
}

void unknown(QPainter &p)
{
    // A dashed grey frame with a large "?" in the middle stands for a number that has no picture.
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(12, 10, 76, 55));
    QFont f = p.font();
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x90, 0x90, 0x90));
    p.drawText(QRectF(0, 0, SchemeWidth, SchemeHeight), Qt::AlignCenter, QStringLiteral("?"));
}

} // namespace

void paintScheme(QPainter &p, int number)
{
    // save() and restore() leave the caller's pen, brush, font and render hints as they were.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(QRectF(0, 0, SchemeWidth, SchemeHeight), Qt::white);
    p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1));
    p.setBrush(Qt::NoBrush);
    // The 0.5 offset puts the 1 px border on pixel centres so it draws sharp.
    p.drawRect(QRectF(0.5, 0.5, SchemeWidth - 1, SchemeHeight - 1));

    switch (number) {
    case 0: heating(p, true, false, 0); break;   // Подача
    case 1: heating(p, false, true, 0); break;   // Обратка
    case 2:                                      // Р-Подача
        heating(p, true, true, 1);
        pMark(p, QPointF(16, Top), true);
        break;
    case 3:                                      // Р-Обратка
        heating(p, true, true, 2);
        pMark(p, QPointF(16, Bottom), false);
        break;
    case 4:                                      // Открытая система
        heating(p, true, true, 0);
        // A draw-off drops from the supply at x 66 to a tap just below.
        pipe(p, QPointF(66, Top), QPointF(66, 36), Supply);
        tap(p, QPointF(62, 40), Supply);
        break;
    case 5: singlePipe(p, QStringLiteral("G"), Plain); break;   // Расходомер
    case 6:                                                     // Магистраль
        singlePipe(p, QStringLiteral("G"), Supply);
        tMark(p, QPointF(70, 40), true);
        pMark(p, QPointF(24, 40), true);
        break;
    case 7: {                                                   // ГВС с циркуляцией
        pipe(p, QPointF(4, Top), QPointF(78, Top), Supply);
        pipe(p, QPointF(78, Top), QPointF(78, Bottom), Supply);
        pipe(p, QPointF(78, Bottom), QPointF(4, Bottom), Return);
        arrow(p, QPointF(12, Top), 1, 0, Supply);
        arrow(p, QPointF(12, Bottom), -1, 0, Return);
        tap(p, QPointF(82, 32), Supply);
        tap(p, QPointF(82, 46), Supply);
        meter(p, QPointF(34, Top), QStringLiteral("G"));
        meter(p, QPointF(34, Bottom), QStringLiteral("G"));
        tMark(p, QPointF(56, Top), true);
        tMark(p, QPointF(56, Bottom), false);
        break;
    }
    case 8:                                                     // Тупиковая ГВС
        pipe(p, QPointF(4, 38), QPointF(78, 38), Supply);
        arrow(p, QPointF(12, 38), 1, 0, Supply);
        tap(p, QPointF(82, 38), Supply);
        meter(p, QPointF(34, 38), QStringLiteral("G"));
        tMark(p, QPointF(56, 38), true);
        break;
    case 9: singlePipe(p, QStringLiteral("V"), Plain); break;   // Расходомер V
    case 10:                                                    // Подпитка НСО
        heating(p, false, false, 0);
        // The make-up line climbs from y 73 to the return pipe, and its arrow points up.
        pipe(p, QPointF(46, 73), QPointF(46, Bottom), Cold);
        arrow(p, QPointF(46, 71), 0, -1, Cold);
        meter(p, QPointF(46, 65), QStringLiteral("G"));
        break;
    case 11:                                                    // Подпитка источника
        source(p);
        loop(p, 19, 96);
        // These pictures add a second arrow on each pipe near the right end, because loop() marks
        // only the left end.
        arrow(p, QPointF(90, Top), 1, 0, Supply);
        arrow(p, QPointF(90, Bottom), -1, 0, Return);
        pipe(p, QPointF(40, 73), QPointF(40, Bottom), Cold);
        arrow(p, QPointF(40, 71), 0, -1, Cold);
        meter(p, QPointF(40, 65), QStringLiteral("G"));
        break;
    case 12:                                                    // Источник
        source(p);
        loop(p, 19, 96);
        arrow(p, QPointF(90, Top), 1, 0, Supply);
        arrow(p, QPointF(90, Bottom), -1, 0, Return);
        meter(p, QPointF(42, Top), QStringLiteral("G"));
        meter(p, QPointF(42, Bottom), QStringLiteral("G"));
        tMark(p, QPointF(62, Top), true);
        tMark(p, QPointF(62, Bottom), false);
        pMark(p, QPointF(78, Top), true);
        pMark(p, QPointF(78, Bottom), false);
        break;
    case 13: singlePipe(p, QStringLiteral("M"), Plain); break;  // Расходомер M
    case 18: {                                                  // НСО: heat exchanger
        pipe(p, QPointF(4, Top), QPointF(40, Top), Supply);
        pipe(p, QPointF(40, Bottom), QPointF(4, Bottom), Return);
        arrow(p, QPointF(10, Top), 1, 0, Supply);
        arrow(p, QPointF(10, Bottom), -1, 0, Return);
        meter(p, QPointF(24, Top), QStringLiteral("G"));
        // The exchanger box spans both pipes with 6 px to spare. Its seven zigzag points alternate
        // x 43 and 51 and run from y 18 to 57 in steps of 6.5.
        const QRectF hx(40, Top - 6, 14, Bottom - Top + 12);
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(QColor(0xF4, 0xF4, 0xF4));
        p.drawRect(hx);
        QPolygonF zig;
        for (int k = 0; k <= 6; ++k)
            zig << QPointF(hx.left() + (k % 2 ? 11 : 3), hx.top() + 4 + k * (hx.height() - 8) / 6);
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(zig);
        pipe(p, QPointF(54, Top), QPointF(82, Top), Supply);
        pipe(p, QPointF(82, Bottom), QPointF(54, Bottom), Return);
        consumer(p, 80);
        tMark(p, QPointF(66, Top), true);
        tMark(p, QPointF(66, Bottom), false);
        break;
    }
    case 19: {                                                  // Температура: outdoor air
        // The tube spans y 12 to 56, with red fill from y 30 to 54 and a 6 px bulb at its foot.
        // Five ticks run from y 18 to 46, 7 px apart.
        const QPointF bulb(50, 56);
        p.setPen(QPen(Ink, 1.2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(46, 12, 8, 44), 4, 4);
        p.setBrush(Supply);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(48.5, 30, 3, 24));
        p.setPen(QPen(Ink, 1.2));
        p.drawEllipse(bulb, 6, 6);
        for (int k = 0; k < 5; ++k)
            p.drawLine(QPointF(55, 18 + k * 7), QPointF(59, 18 + k * 7));
        markText(p, QPointF(68, 40), QStringLiteral("t"));
        break;
    }
    default: unknown(p); break;
    }
    p.restore();
}

QPixmap schemePixmap(int number, qreal devicePixelRatio)
{
    // A zero or negative ratio is treated as 1.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // The pixmap has device-pixel size while painting stays in logical units: a ratio of 2 doubles
    // both pixel dimensions.
    QPixmap pm(qRound(SchemeWidth * dpr), qRound(SchemeHeight * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::white);
    QPainter p(&pm);
    paintScheme(p, number);
    return pm;
}

} // namespace kelvo::ui
