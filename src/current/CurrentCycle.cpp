/*
 * Drives one window's read loop on the GUI thread. A single-shot timer fires onTimer, which waits
 * another interval while linkBusy reports the link taken and otherwise calls readNow. readNow
 * builds a session through makeSession, starts its thread and holds it in a guarded pointer.
 * onFinished rearms the timer only while cyclic reading is on. The state is worked out on each
 * call rather than stored: Reading while the session thread runs, Waiting while the timer is
 * armed, Idle otherwise.
 */
#include "current/CurrentCycle.h"


namespace kelvo::current {

CurrentCycle::CurrentCycle(QObject *parent)
    : QObject(parent)
{
    // Single-shot, so each interval counts from the end of a read: onFinished rearms it, not the
    // timer itself; 12 s until setInterval changes it.
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(12000);
    connect(&m_timer, &QTimer::timeout, this, &CurrentCycle::onTimer);
}

CurrentCycle::~CurrentCycle()
{
    detach();
}

int CurrentCycle::intervalFromSetting(int seconds)
{
    // Example: 2 gives 5000, 120 gives 120000, 7200 gives 3600000.
    return qBound(5, seconds, 3600) * 1000;
}

CurrentCycle::State CurrentCycle::state() const
{
    if (m_session && m_session->isRunning())
        return State::Reading;
    return m_timer.isActive() ? State::Waiting : State::Idle;
}

void CurrentCycle::setCyclic(bool on)
{
    m_cyclic = on;
    if (!on)
        m_timer.stop();
    else if (state() != State::Reading)
        m_timer.start();
    emit stateChanged(state());
}

void CurrentCycle::onTimer()
{
    m_timer.stop();
    if (linkBusy && linkBusy()) {
        if (m_cyclic)
            m_timer.start();
        emit stateChanged(state());
        return;
    }
    readNow();
}

bool CurrentCycle::readNow()
{
    if (state() == State::Reading)
        return false;
    m_timer.stop();
    CurrentSession *s = makeSession ? makeSession() : nullptr;
    if (!s) {
        if (logRaw)
            logRaw(QStringLiteral("Ошибка: Невозможно создать поток чтения статистики"));
        emit stateChanged(state());
        return false;
    }
    m_session = s;
    connect(s, &QThread::finished, this, &CurrentCycle::onFinished);
    connect(s, &QThread::finished, s, &QObject::deleteLater);
    s->start(QThread::NormalPriority);
    emit stateChanged(State::Reading);
    return true;
}

void CurrentCycle::onFinished()
{
    auto *s = qobject_cast<CurrentSession *>(sender());
    const ReadOutcome outcome = s ? s->Outcome() : ReadOutcome::OpenFailed;
    // A finished signal from a session that is no longer the current one leaves m_session
    // untouched.
    if (s == m_session)
        m_session.clear();
    if (m_cyclic)
        m_timer.start();
    emit readEnded(outcome);
    emit stateChanged(state());
}

void CurrentCycle::stopRead()
{
    if (m_session)
        m_session->requestStop();
}

void CurrentCycle::detach()
{
    m_timer.stop();
    m_cyclic = false;
    if (m_session) {
        // Disconnecting first keeps onFinished from reaching this object once it is gone; the
        // session still deletes itself through deleteLater.
        disconnect(m_session, nullptr, this, nullptr);
        m_session->requestStop();
        m_session.clear();
    }
}

} // namespace kelvo::current
