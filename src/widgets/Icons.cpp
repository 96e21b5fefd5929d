/*
 * Paints the 24×24 toolbar icons with `QPainter`, choosing a drawing by name, plus a translucent
 * background picture of a meter on a pipe. `toolIcon` keeps each icon in a static hash, so a name
 * is painted only on its first request; an unknown name gives, and caches, a fully transparent
 * icon. The small helpers draw shared parts (a page, a meter, an arrow, a badge) in the same
 * 24-pixel coordinates, so a branch can combine them, for example a meter with a badge.
 */
#include "widgets/Icons.h"

#include <QHash>
#include <cmath>
#include <QPainter>
#include <QPainterPath>

namespace kelvo::ui {

namespace {

const QColor kInk(40, 50, 70);
const QColor kBlue(40, 100, 190);
const QColor kGreen(30, 140, 60);
const QColor kRed(200, 40, 40);
const QColor kPaper(250, 250, 245);

// A page outline with its top right corner folded: the path cuts that corner diagonally, and the
// two extra lines draw the fold.
void drawPage(QPainter &p, const QColor &fill = kPaper)
{
    QPainterPath page;
    page.moveTo(5, 2);
    page.lineTo(15, 2);
    page.lineTo(20, 7);
    page.lineTo(20, 22);
    page.lineTo(5, 22);
    page.closeSubpath();
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(fill);
    p.drawPath(page);
    p.drawLine(QPointF(15, 2), QPointF(15, 7));
    p.drawLine(QPointF(15, 7), QPointF(20, 7));
}

// The meter body with a display in the given colour and three round buttons at x = 6.5, 10 and
// 13.5.
void drawMeter(QPainter &p, const QColor &screen)
{
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(QColor(220, 225, 235));
    p.drawRoundedRect(QRectF(3, 3, 14, 18), 2, 2);
    p.setBrush(screen);
    p.drawRect(QRectF(5, 5, 10, 6));
    p.setBrush(kInk);
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(6.5 + i * 3.5, 16), 1, 1);
}

// An upward arrow in the lower right, with its tip at (17, 9) and its shaft from y = 14 down to
// 21, drawn over whatever is already there.
void drawArrow(QPainter &p, const QColor &c)
{
    QPainterPath a;
    a.moveTo(17, 9);
    a.lineTo(22, 14);
    a.lineTo(19.5, 14);
    a.lineTo(19.5, 21);
    a.lineTo(14.5, 21);
    a.lineTo(14.5, 14);
    a.lineTo(12, 14);
    a.closeSubpath();
    p.setPen(QPen(kInk, 0.8));
    p.setBrush(c);
    p.drawPath(a.translated(0, 0));
}

// A bold 8-pixel white label on a rounded box at the lower right (11, 13, 13×10), so that two
// digits fit over a meter drawing.
void drawBadge(QPainter &p, const QString &text, const QColor &c)
{
    QFont f = p.font();
    f.setPixelSize(8);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(QRectF(11, 13, 13, 10), 2, 2);
    p.setPen(Qt::white);
    p.drawText(QRectF(11, 13, 13, 10), Qt::AlignCenter, text);
}

QPixmap paint(const QString &name)
{
    QPixmap pm(24, 24);
    // The pixmap starts transparent, so a name with no branch below gives an empty icon instead of
    // random pixels.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("new")) {
        drawPage(p);
        p.setPen(QPen(kGreen, 2));
        p.drawLine(QPointF(12.5, 11), QPointF(12.5, 19));
        p.drawLine(QPointF(8.5, 15), QPointF(16.5, 15));
    } else if (name == QLatin1String("open")) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(230, 190, 90));
        p.drawRect(QRectF(2, 6, 18, 14));
        p.setBrush(QColor(250, 215, 120));
        QPolygonF flap{QPointF(5, 10), QPointF(23, 10), QPointF(20, 20), QPointF(2, 20)};
        p.drawPolygon(flap);
    } else if (name == QLatin1String("save") || name == QLatin1String("logsave")) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 2, 2);
        p.setBrush(kPaper);
        p.drawRect(QRectF(7, 3, 10, 7));
        p.setBrush(QColor(200, 205, 215));
        p.drawRect(QRectF(6, 13, 12, 8));
        if (name == QLatin1String("logsave")) {
            p.setPen(QPen(kInk, 1));
            p.drawLine(QPointF(8, 15.5), QPointF(16, 15.5));
            p.drawLine(QPointF(8, 18), QPointF(16, 18));
        }
    } else if (name == QLatin1String("conn")) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(210, 215, 225));
        p.drawRect(QRectF(2, 8, 8, 8));
        p.drawRect(QRectF(14, 8, 8, 8));
        p.setPen(QPen(kBlue, 2));
        p.drawLine(QPointF(10, 12), QPointF(14, 12));
        p.setPen(QPen(kInk, 1.5));
        p.drawLine(QPointF(4, 19), QPointF(20, 19));
        p.drawLine(QPointF(6, 18), QPointF(6, 21));
        p.drawLine(QPointF(17, 18), QPointF(17, 21));
    } else if (name == QLatin1String("adapter")) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(QColor(120, 130, 150));
        p.drawRoundedRect(QRectF(2, 5, 14, 14), 2, 2);
        p.setBrush(kGreen);
        p.drawEllipse(QPointF(6, 9), 1.5, 1.5);
        p.setPen(QPen(kPaper, 1));
        p.drawLine(QPointF(5, 14), QPointF(13, 14));
        drawArrow(p, kGreen);
    } else if (name == QLatin1String("read")) {
        // The reading icons share the green-screen meter and differ only in the arrow or badge;
        // the current-values icon uses a yellow screen and a red clock face.
        drawMeter(p, QColor(150, 220, 150));
        drawArrow(p, kBlue);
    } else if (name == QLatin1String("read24")) {
        drawMeter(p, QColor(150, 220, 150));
        drawBadge(p, QStringLiteral("24"), kBlue);
    } else if (name == QLatin1String("read31")) {
        drawMeter(p, QColor(150, 220, 150));
        drawBadge(p, QStringLiteral("31"), kGreen);
    } else if (name == QLatin1String("readsince")) {
        drawMeter(p, QColor(150, 220, 150));
        drawBadge(p, QStringLiteral("+"), kBlue);
    } else if (name == QLatin1String("readcurr")) {
        drawMeter(p, QColor(250, 230, 140));
        p.setPen(QPen(kRed, 1.8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(18, 17), 5, 5);
        p.drawLine(QPointF(18, 17), QPointF(18, 13.5));
        p.drawLine(QPointF(18, 17), QPointF(20.5, 17));
    } else if (name == QLatin1String("stop")) {
        p.setPen(QPen(QColor(120, 20, 20), 1.2));
        p.setBrush(kRed);
        QPolygonF oct;
        for (int i = 0; i < 8; ++i) {
            // Starting at 22.5° and stepping 45° puts the corners off the axes, so the octagon has
            // flat top, bottom and side edges, with a radius of 9.5 around (12, 12).
            const double a = (22.5 + 45.0 * i) * 3.14159265 / 180.0;
            oct << QPointF(12 + 9.5 * std::cos(a), 12 + 9.5 * std::sin(a));
        }
        p.drawPolygon(oct);
        p.setPen(QPen(Qt::white, 2.5));
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
    } else if (name == QLatin1String("tek")) {
        p.setPen(QPen(kInk, 1.2));
        p.setBrush(kPaper);
        p.drawEllipse(QPointF(12, 13), 9, 9);
        p.setPen(QPen(kRed, 2));
        p.drawLine(QPointF(12, 13), QPointF(17, 8));
        p.setPen(QPen(kInk, 1));
        for (int i = 0; i < 5; ++i) {
            // Five ticks from 180° to 360°. With y pointing down, these angles lie on the upper
            // half of the dial, from left through top to right.
            const double a = (180 + 45.0 * i) * 3.14159265 / 180.0;
            p.drawLine(QPointF(12 + 7 * std::cos(a), 13 + 7 * std::sin(a)),
                       QPointF(12 + 8.5 * std::cos(a), 13 + 8.5 * std::sin(a)));
        }
    } else if (name == QLatin1String("setup")) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(kPaper);
        p.drawRect(QRectF(2.5, 3.5, 19, 17));
        p.setBrush(kBlue);
        p.drawRect(QRectF(2.5, 3.5, 19, 4));
        // Grid lines at y = 11, 14 and 17 under a blue header band, and one column divider at x =
        // 10.
        for (int y = 11; y <= 17; y += 3)
            p.drawLine(QPointF(3, y), QPointF(21, y));
        p.drawLine(QPointF(10, 7.5), QPointF(10, 20.5));
    } else if (name == QLatin1String("excel")) {
        drawPage(p, QColor(225, 245, 225));
        p.setPen(QPen(kGreen, 1));
        // Table lines at y = 10, 13, 16 and 19 on a green page, with a dark green cross in the
        // lower left.
        for (int y = 10; y <= 19; y += 3)
            p.drawLine(QPointF(7, y), QPointF(18, y));
        p.drawLine(QPointF(11, 9), QPointF(11, 20));
        p.setPen(QPen(kGreen.darker(), 2.2));
        p.drawLine(QPointF(1, 13), QPointF(8, 22));
        p.drawLine(QPointF(8, 13), QPointF(1, 22));
    } else if (name == QLatin1String("logclear")) {
        drawPage(p);
        p.setPen(QPen(kRed, 2.2));
        p.drawLine(QPointF(8, 10), QPointF(17, 19));
        p.drawLine(QPointF(17, 10), QPointF(8, 19));
    }
    return pm;
}

} // namespace

QIcon toolIcon(const QString &name)
{
    // The hash is static, so it lives for the whole process and every later request for a name
    // returns the same icon.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(name);
    if (it == cache.end())
        it = cache.insert(name, QIcon(paint(name)));
    return *it;
}

QPixmap backgroundPicture()
{
    // A faint drawing of a heat meter on a pipe, drawn once.
    QPixmap pm(260, 180);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // White lines and fills with low alpha, so the picture shows only faintly over the background
    // it is drawn on.
    const QColor line(255, 255, 255, 90);
    const QColor fill(255, 255, 255, 35);
    p.setPen(QPen(line, 3));
    p.setBrush(fill);
    p.drawRect(QRectF(10, 120, 240, 28));                 // pipe
    p.drawRoundedRect(QRectF(80, 20, 100, 90), 10, 10);   // meter body
    p.drawRect(QRectF(95, 35, 70, 26));                    // display
    p.drawLine(QPointF(130, 110), QPointF(130, 120));
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.setPen(line);
    p.drawText(QRectF(95, 35, 70, 26), Qt::AlignCenter, QStringLiteral("Q"));
    p.drawText(QRectF(0, 152, 260, 26), Qt::AlignCenter, QStringLiteral("KelvoStat"));
    return pm;
}

} // namespace kelvo::ui
