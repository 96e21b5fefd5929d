#pragma once
// Windows of other subsystems that the main window opens. Their libraries build
// on this one, so the program's main() fills these in; an empty hook means the
// window is not part of this build and the command says so instead of failing.
#include <QByteArray>
#include <functional>

class QWidget;

namespace kelvo {
class ReadHost;
}

namespace kelvo::ui {

class StatWindow;

// What a current readings window needs from the main window to read again:
// the session host, and whether another session holds the link now.
struct TekContext
{
    kelvo::ReadHost *host = nullptr;
    std::function<bool()> linkBusy;
};

struct GuiHooks
{
    // A new, empty statistics window (an MDI child's widget implementing
    // StatWindow). Empty hook: a plain placeholder window.
    std::function<StatWindow *()> newStatWindow;
    // A new current readings window for an image read from a meter
    // (PopupTek): type code, timer image, bus address.
    std::function<QWidget *(int devType, const QByteArray &rtc, int devAddr, const TekContext &ctx)>
        newTekWindow;
    // Windows opened on the active statistics window.
    std::function<QWidget *(StatWindow &)> tekFromStat;     // cyclic and abort buttons hidden
    std::function<QWidget *(StatWindow &)> setupTable;
    std::function<QWidget *(StatWindow &)> eventArchive;
    // Modal windows; parent is the main window.
    std::function<void(QWidget *parent)> reportParams;
    std::function<void(QWidget *parent)> systemNames;
    std::function<void(QWidget *parent)> portTest;
    std::function<void(QWidget *parent)> comPorts;
    std::function<void(QWidget *parent)> adapter;
    std::function<void(QWidget *parent)> packetConsole;
};

GuiHooks &guiHooks();

} // namespace kelvo::ui
