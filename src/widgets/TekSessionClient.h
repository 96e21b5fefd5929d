#pragma once
// What a current readings window offers the reading session's host when it runs
// quiet sessions of its own. The host calls these in the GUI thread while the
// session's thread waits.
#include <QByteArray>

namespace kelvo::ui {

// A current readings window that runs quiet sessions of its own (Verbose set,
// TekForm the window) implements this; the host then drives its progress and
// hands it the new timer image.
class TekSessionClient
{
public:
    virtual ~TekSessionClient() = default;
    virtual void sessionProgressMax(int max) = 0;
    virtual void sessionProgressPos(int pos) = 0;
    virtual void sessionDisableUI() = 0;
    virtual void sessionEnableUI() = 0;
    // New timer image of a quiet session: refresh and re-arm the timer.
    virtual void sessionTakeCurrent(int devType, const QByteArray &rtc) = 0;
    // Quiet session ended without a result.
    virtual void sessionRelease() = 0;
};

} // namespace kelvo::ui
