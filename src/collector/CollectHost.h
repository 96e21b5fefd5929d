#pragma once
// The reading session's host inside the collector: keeps the session's log
// lines and its last error text, shows nothing. Called on the worker thread
// that runs the session, and only there.
#include "reading/ReadHost.h"

#include <QStringList>

namespace kelvo {

class CollectHost : public ReadHost
{
public:
    void ShowPacketStats(uint32_t, uint32_t, uint32_t) override {}
    void AddLogEvent(const QString &text) override;
    void ShowErrorBox(const QString &text) override { m_error = text; }
    void ShowStatusText(const QString &) override {}
    void UpdateProgressMax(TReadThread &, int) override {}
    void UpdateProgressPos(TReadThread &, int) override {}
    void DisableUI(TReadThread &) override {}
    void EnableUI(TReadThread &) override {}
    void HandOverStatistics(TReadThread &) override {}
    void HandOverCurrent(TReadThread &) override {}
    void ReleaseTekForm(TReadThread &) override {}
    // The incremental read falls back to a full read by its request.
    bool AskFullRead(TReadThread &, const QString &) override { return true; }

    // The error box text, else the last log line.
    QString lastError() const { return m_error.isEmpty() ? m_log.value(m_log.size() - 1) : m_error; }
    const QStringList &log() const { return m_log; }

private:
    QStringList m_log;
    QString m_error;
};

} // namespace kelvo
