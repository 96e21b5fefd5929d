#pragma once
// What the main window needs from a statistics window: the images it holds and
// the commands of the "Статистика" menu that act on it. The statistics window of
// the views library implements it.
#include <QByteArray>
#include <QString>
#include <QWidget>

namespace kelvo::ui {

class StatWindow
{
public:
    virtual ~StatWindow() = default;

    virtual QWidget *widget() = 0;
    // Takes its own copies of both images (the timer image padded or cut to
    // 8192 bytes, the archive image to 1 MiB), marks itself as holding data when
    // hasData, then sorts, lists and shows system 1.
    virtual void loadImages(const QByteArray &rtc, const QByteArray &stat, int devType,
                            bool hasData) = 0;
    virtual int devType() const = 0;
    virtual bool hasData() const = 0;
    virtual QByteArray rtcImage() const = 0;
    virtual QByteArray statImage() const = 0;
    // "Экспорт в MS Excel": the window's report command.
    virtual void reportCommand() {}
};


// The statistics window of an active MDI child, or null.
inline StatWindow *asStatWindow(QWidget *w)
{
    return w ? dynamic_cast<StatWindow *>(w) : nullptr;
}

} // namespace kelvo::ui
