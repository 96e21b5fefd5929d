/*
 * Wraps another ReadHost so that one read's log lines are held and later written or dropped as a
 * batch, while every other host call is passed on to the inner host. AddLogEvent stamps each line
 * with the time it arrived and appends it under the mutex. endRead then takes the whole batch at
 * once. Each forwarding method does nothing when there is no inner host, except SaveRulesNow,
 * which falls back to the base class answer.
 */
#include "current/QuietLogHost.h"

#include "base/MessageLog.h"

namespace kelvo::current {

void QuietLogHost::endRead(bool keep)
{
    // Swapping under the lock empties the held list even when the lines are dropped, so the next
    // read starts with none. The callback then runs without the mutex held, and a formatted entry
    // that spans several lines is passed one line at a time.
    QList<std::pair<QDateTime, QString>> lines;
    {
        QMutexLocker lock(&m_mutex);
        lines.swap(m_held);
    }
    if (!keep || !m_rawLog)
        return;
    for (const auto &[when, text] : lines)
        for (const QString &line : MessageLog::FormatLine(when, text).split(QLatin1Char('\n')))
            m_rawLog(line);
}

void QuietLogHost::AddLogEvent(const QString &text)
{
    QMutexLocker lock(&m_mutex);
    m_held.append({QDateTime::currentDateTime(), text});
}

void QuietLogHost::ShowPacketStats(uint32_t sent, uint32_t received, uint32_t errors)
{
    if (m_inner)
        m_inner->ShowPacketStats(sent, received, errors);
}

void QuietLogHost::ShowErrorBox(const QString &text)
{
    if (m_inner)
        m_inner->ShowErrorBox(text);
}

void QuietLogHost::ShowStatusText(const QString &text)
{
    if (m_inner)
        m_inner->ShowStatusText(text);
}

void QuietLogHost::UpdateProgressMax(ReadSession &session, int max)
{
    if (m_inner)
        m_inner->UpdateProgressMax(session, max);
}

void QuietLogHost::UpdateProgressPos(ReadSession &session, int pos)
{
    if (m_inner)
        m_inner->UpdateProgressPos(session, pos);
}

void QuietLogHost::DisableUI(ReadSession &session)
{
    if (m_inner)
        m_inner->DisableUI(session);
}

void QuietLogHost::EnableUI(ReadSession &session)
{
    if (m_inner)
        m_inner->EnableUI(session);
}

void QuietLogHost::HandOverStatistics(ReadSession &session)
{
    if (m_inner)
        m_inner->HandOverStatistics(session);
}

void QuietLogHost::HandOverCurrent(ReadSession &session)
{
    if (m_inner)
        m_inner->HandOverCurrent(session);
}

void QuietLogHost::ReleaseTekForm(ReadSession &session)
{
    if (m_inner)
        m_inner->ReleaseTekForm(session);
}

SaveRules QuietLogHost::SaveRulesNow(ReadSession &session)
{
    return m_inner ? m_inner->SaveRulesNow(session) : ReadHost::SaveRulesNow(session);
}

} // namespace kelvo::current
