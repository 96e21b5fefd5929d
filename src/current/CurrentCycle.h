#pragma once
// The cyclic reading of a current readings window, without widgets: idle,
// waiting (timer armed) or reading. Each timer event disarms the timer and
// starts one quiet session; the timer is armed again when that session has
// ended and only while cyclic reading is on, so the next read starts one
// interval after the last one ended. A timer event while another session uses
// the link waits one more interval: two sessions never share a link.
// GUI thread only (the timer and the session's finished signal run there).
#include "current/CurrentSession.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace kelvo::current {

class CurrentCycle : public QObject
{
    Q_OBJECT
public:
    enum class State { Idle, Waiting, Reading };

    explicit CurrentCycle(QObject *parent = nullptr);
    ~CurrentCycle() override;

    // CycleInterval seconds clamped to 5..3600, in milliseconds.
    static int intervalFromSetting(int seconds);
    void setInterval(int ms) { m_timer.setInterval(ms); }
    int interval() const { return m_timer.interval(); }

    // Makes a configured session (host, TekForm, link); null when it cannot.
    std::function<CurrentSession *()> makeSession;
    // True while any other reading session uses the link.
    std::function<bool()> linkBusy;
    // A line for the message log as it stands (a session that could not be made).
    std::function<void(const QString &)> logRaw;

    // The toggle: on arms the timer (unless a read runs), off disarms it; a
    // read in progress goes on either way.
    void setCyclic(bool on);
    bool cyclic() const { return m_cyclic; }
    // Starts one read now; false when none could be made or one runs.
    bool readNow();
    // Stops this cycle's read, if any.
    void stopRead();
    // The window goes away: stop the read and let its session end alone.
    void detach();

    State state() const;
    CurrentSession *session() const { return m_session.data(); }
    bool timerActive() const { return m_timer.isActive(); }

signals:
    void stateChanged(kelvo::current::CurrentCycle::State state);
    // A read of this cycle ended; the session is deleted later.
    void readEnded(kelvo::ReadOutcome outcome);

private:
    void onTimer();
    void onFinished();

    QTimer m_timer;
    bool m_cyclic = false;
    QPointer<CurrentSession> m_session;
};

} // namespace kelvo::current
