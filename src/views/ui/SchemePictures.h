#pragma once
// The scheme pictures of the setup table, drawn by the program itself: one
// style for all (supply red, return blue, flow meters as rings with their
// letter, t and P marks), 100 × 75 logical pixels, painted for the screen's
// pixel ratio so they stay sharp.
#include <QPixmap>

class QPainter;

namespace kelvo::ui {

constexpr int SchemeWidth = 100;
constexpr int SchemeHeight = 75;

// Paints picture `number` (SchemePictureNumbers; any other number gives the
// unknown scheme, 100) into the rectangle 0,0 .. 100,75 of the painter.
void paintScheme(QPainter &p, int number);
QPixmap schemePixmap(int number, qreal devicePixelRatio);

} // namespace kelvo::ui
