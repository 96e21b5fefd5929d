#pragma once
// The host of one cyclic read of a current readings window: everything goes to
// the window's host, except that the read's log lines are held until it ends.
// The window then keeps them (the first successful read, every failed one) or
// drops them (later successful reads), so an 8-hour cycle keeps a log a
// technician can read. One per session, living as long as the session (the
// session outlives a window closed during a read). AddLogEvent runs in the
// session's thread, endRead in the GUI thread after the session has finished.
#include "reading/ReadHost.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <functional>
#include <utility>

namespace kelvo::current {

class QuietLogHost : public ReadHost
{
public:
    // rawLog takes a kept line as the log shows it (with its own time stamp).
    QuietLogHost(ReadHost *inner, std::function<void(const QString &)> rawLog)
        : m_inner(inner), m_rawLog(std::move(rawLog))
    {
    }

    // Writes the held lines to the log (keep) or drops them.
    void endRead(bool keep);

    void ShowPacketStats(uint32_t sent, uint32_t received, uint32_t errors) override;
    void AddLogEvent(const QString &text) override;
    void ShowErrorBox(const QString &text) override;
    void ShowStatusText(const QString &text) override;
    void UpdateProgressMax(ReadSession &session, int max) override;
    void UpdateProgressPos(ReadSession &session, int pos) override;
    void DisableUI(ReadSession &session) override;
    void EnableUI(ReadSession &session) override;
    void HandOverStatistics(ReadSession &session) override;
    void HandOverCurrent(ReadSession &session) override;
    void ReleaseTekForm(ReadSession &session) override;
    SaveRules SaveRulesNow(ReadSession &session) override;

private:
    ReadHost *m_inner;
    std::function<void(const QString &)> m_rawLog;
    QMutex m_mutex;
    QList<std::pair<QDateTime, QString>> m_held;
};

} // namespace kelvo::current
