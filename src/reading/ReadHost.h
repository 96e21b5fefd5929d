#pragma once
// What a reading session needs from the program around it. The session (a worker
// thread) calls these and waits: the GUI host runs each call in the GUI thread
// (Qt::BlockingQueuedConnection) and returns when it is done, the console host
// prints. While a call runs the session is blocked, so the host may read the
// session's images and fields and may change its TekForm.
#include "reading/ReadRequest.h"

#include <QString>
#include <cstdint>

namespace kelvo {

class ReadSession;

// Every call has a default that does nothing (AskFullRead says no), so a host
// writes out only what it shows.
class ReadHost
{
public:
    virtual ~ReadHost() = default;

    // Link counters; called only when the link's StatsEnabled is set.
    // GUI: caption "KelvoStat - Packets Sent S Received R Errors E".
    virtual void ShowPacketStats(uint32_t, uint32_t, uint32_t) {}
    // One message log line (the host adds the time stamp). Never empty.
    virtual void AddLogEvent(const QString &) {}
    // Modal box, caption "Ошибка", error icon. Never called in quiet mode.
    virtual void ShowErrorBox(const QString &) {}
    // Status bar panel 0. Never called in quiet mode.
    virtual void ShowStatusText(const QString &) {}

    // Progress bar: the main window's, or in quiet mode (session.Verbose())
    // the current readings window's (session.TekForm(), may be null).
    virtual void UpdateProgressMax(ReadSession &, int) {}
    virtual void UpdateProgressPos(ReadSession &, int) {}

    // Main window controls; also the current readings window's when
    // session.ReadCurr() && session.Verbose() && session.TekForm().
    virtual void DisableUI(ReadSession &) {}
    virtual void EnableUI(ReadSession &) {}

    // Statistics result: copy session.RTCImage() (8192 bytes) and
    // session.StatImage() (1,048,576 bytes), open a statistics window for
    // session.DevType() captioned session.Capt(). session.Outcome() and
    // session.SavedFile() tell whether the read was complete and where it went.
    virtual void HandOverStatistics(ReadSession &) {}
    // Current values: quiet mode with a TekForm → that window takes the timer
    // image, refreshes, re-arms its timer; otherwise open a current readings
    // window. The session clears its TekForm afterwards.
    virtual void HandOverCurrent(ReadSession &) {}
    // Quiet session ended without a result: let its window close or re-arm.
    virtual void ReleaseTekForm(ReadSession &) {}
    // An incremental read cannot use its file (reason, Russian): read everything
    // instead? GUI: a question box; a host that cannot ask says no.
    virtual bool AskFullRead(ReadSession &, const QString &) { return false; }
    // Where the statistics file goes, asked when it is saved: the desktop
    // program's menu items may change them while the session reads.
    // Default: those of the request (session.Request().session.save).
    virtual SaveRules SaveRulesNow(ReadSession &session);
};

} // namespace kelvo
