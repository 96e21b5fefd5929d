#pragma once
// The reading session's host for the console: log lines on stderr as the
// message log writes them, a progress bar on stderr when it is a terminal,
// and the session's result kept for the command to save or print.
#include "reading/ReadHost.h"
#include "reading/ReadSession.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTextStream>

namespace kelvo::cli {

class ConsoleHost : public kelvo::ReadHost
{
public:
    ConsoleHost(QTextStream &err, bool progressBar);
    ~ConsoleHost() override;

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

    // What the session handed over.
    bool statisticsHandedOver() const { return m_stats; }
    bool currentHandedOver() const { return m_current; }
    const QByteArray &rtc() const { return m_rtc; }
    const QByteArray &stat() const { return m_stat; }
    uint16_t devType() const { return m_devType; }

    // Ends the progress line (before the command prints its result).
    void finish();

private:
    void drawBar();
    void clearBar();

    QMetaObject::Connection m_conn;
    QTextStream &m_err;
    bool m_bar;
    bool m_barShown = false;
    QElapsedTimer m_drawn;
    int m_max = 0, m_pos = 0;
    QString m_status;
    bool m_stats = false, m_current = false;
    QByteArray m_rtc, m_stat;
    uint16_t m_devType = 0;
};

} // namespace kelvo::cli
