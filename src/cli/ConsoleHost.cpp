/*
 * Connects a reading session to the console. Message-log lines are printed on the error stream
 * around a single progress line that is redrawn in place. Status, packet counters and progress
 * positions update that line, and drawBar limits redraws to about ten a second. The handover calls
 * copy the session's RTC and statistics images and its device type for the command to use
 * afterwards. finish must be called before the command prints its result, so the result does not
 * land on the progress line.
 */
#include "cli/ConsoleHost.h"

#include "base/MessageLog.h"

namespace kelvo::cli {

// The connection is kept so the destructor can cut it. The lambda captures this and must not run
// after the host is gone.
ConsoleHost::ConsoleHost(QTextStream &err, bool progressBar) : m_err(err), m_bar(progressBar)
{
    // Lines are printed as the message log makes them (stamp, split lines).
    m_conn = QObject::connect(&kelvo::messageLog(), &kelvo::MessageLog::lineAdded,
                              [this](const QString &line) {
                                  // The progress line is erased before the log line and redrawn
                                  // after it, so log lines never get mixed with the bar.
                                  clearBar();
                                  m_err << line << '\n';
                                  m_err.flush();
                                  drawBar();
                              });
}

ConsoleHost::~ConsoleHost() { QObject::disconnect(m_conn); }

void ConsoleHost::ShowPacketStats(uint32_t sent, uint32_t received, uint32_t errors)
{
    // Counters go with the progress line; without a terminal they would flood the log.
    if (!m_bar)
        return;
    m_status = QStringLiteral("Packets Sent %1 Received %2 Errors %3").arg(sent).arg(received).arg(errors);
    drawBar();
}

void ConsoleHost::AddLogEvent(const QString &text)
{
    // The text reaches stderr by way of the message log's lineAdded signal, which the
    // constructor's lambda prints.
    kelvo::messageLog().AddEvent(text);
}

void ConsoleHost::ShowErrorBox(const QString &)
{
    // The same text has just gone to the log on stderr.
}

void ConsoleHost::ShowStatusText(const QString &text)
{
    m_status = text;
    drawBar();
}

void ConsoleHost::UpdateProgressMax(ReadSession &, int max)
{
    m_max = max;
    drawBar();
}

void ConsoleHost::UpdateProgressPos(ReadSession &, int pos)
{
    m_pos = pos;
    drawBar();
}

void ConsoleHost::DisableUI(ReadSession &) {}
void ConsoleHost::EnableUI(ReadSession &) {}

// The flags tell the command which handover took place. HandOverCurrent copies no statistics
// image, so m_stat keeps whatever it held before.
void ConsoleHost::HandOverStatistics(ReadSession &session)
{
    m_stats = true;
    m_rtc = session.RTCImage();
    m_stat = session.StatImage();
    m_devType = session.DevType();
}

void ConsoleHost::HandOverCurrent(ReadSession &session)
{
    m_current = true;
    m_rtc = session.RTCImage();
    m_devType = session.DevType();
}

void ConsoleHost::ReleaseTekForm(ReadSession &) {}

void ConsoleHost::drawBar()
{
    if (!m_bar)
        return;
    // A terminal needs no more than a few pictures a second.
    if (m_barShown && m_drawn.isValid() && m_drawn.elapsed() < 100)
        return;
    m_drawn.start();
    const int width = 30;
    // max is at least 1 so the division cannot be by zero, and pos is clamped to 0..max. For
    // example, max 200 and pos 50 give 50 * 30 / 200 = 7 filled cells; qint64 keeps pos * 30 from
    // overflowing.
    const int max = qMax(1, m_max);
    const int pos = qBound(0, m_pos, max);
    const int filled = int(qint64(pos) * width / max);
    QString line = QLatin1Char('[') + QString(filled, QLatin1Char('#'))
                   + QString(width - filled, QLatin1Char('.')) + QLatin1String("] ")
                   + QStringLiteral("%1/%2 ").arg(m_pos).arg(m_max) + m_status;
    if (line.size() > 110)
        line.truncate(110);
    // "\r\x1b[K" returns to the start of the line and erases it, so the new bar replaces the old
    // one.
    m_err << "\r\x1b[K" << line;
    m_err.flush();
    m_barShown = true;
}

void ConsoleHost::clearBar()
{
    if (m_bar && m_barShown) {
        m_err << "\r\x1b[K";
        m_barShown = false;
        m_drawn.invalidate();
    }
}

void ConsoleHost::finish()
{
    clearBar();
    // With m_bar off, drawBar and clearBar do nothing, so later log lines print without a bar
    // around them.
    m_bar = false;
    m_err.flush();
}

} // namespace kelvo::cli
