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
    void AddLogEvent(const QString &text) override;
    void ShowErrorBox(const QString &text) override { m_error = text; }
    // The incremental read falls back to a full read by its request.
    bool AskFullRead(ReadSession &, const QString &) override { return true; }

    // The error box text, else the last log line.
    QString lastError() const { return m_error.isEmpty() ? m_log.value(m_log.size() - 1) : m_error; }
    const QStringList &log() const { return m_log; }

private:
    QStringList m_log;
    QString m_error;
};

} // namespace kelvo
