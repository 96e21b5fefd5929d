#pragma once
// Lime for a port or test that works, red for one that does not.
#include <QColor>
#include <QPalette>
#include <QWidget>

namespace kelvo::ui {

inline void setStateColor(QWidget *w, bool ok)
{
    QPalette p = w->palette();
    const QColor c = ok ? QColor(0, 255, 0) : QColor(255, 0, 0);
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setAutoFillBackground(true);
    w->setPalette(p);
}

} // namespace kelvo::ui
