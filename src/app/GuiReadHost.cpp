/*
 * Carries out each ReadHost callback by wrapping its work in a lambda and passing it to inGui, so
 * the work runs in this object's thread while a session thread calling from elsewhere waits. The
 * work goes either to the main frame or to the session's Tek form, reached through client(). The
 * frame is held in a QPointer and checked inside every lambda, so callbacks that arrive after the
 * window is destroyed do nothing. Answers such as AskFullRead's are written into locals captured
 * by reference and returned once inGui comes back.
 */
#include "app/GuiReadHost.h"

#include "app/MainFrame.h"
#include "options/FromSettings.h"
#include "reading/UReadThread.h"

#include <QMetaObject>
#include <QThread>

namespace kelvo::ui {

// No parent is set; thread() is therefore the thread that created the object, and inGui treats
// that thread as the GUI thread.
GuiReadHost::GuiReadHost(TMainFrm *frame)
    : QObject(nullptr)
    , m_frame(frame)
{
}

template <class F> void GuiReadHost::inGui(F &&f)
{
    // Already in that thread the call runs directly, because a BlockingQueuedConnection to the
    // calling thread itself would deadlock.
    if (QThread::currentThread() == thread()) {
        f();
        return;
    }
    // The session waits here until the GUI thread has run the call.
    QMetaObject::invokeMethod(this, std::forward<F>(f), Qt::BlockingQueuedConnection);
}

TekSessionClient *GuiReadHost::client(kelvo::ReadSession &session)
{
    // Null when the session has no Tek form or the form is not a TekSessionClient; every caller
    // checks for that.
    return dynamic_cast<TekSessionClient *>(session.TekForm());
}

void GuiReadHost::ShowPacketStats(uint32_t sent, uint32_t received, uint32_t errors)
{
    // Values are copied here; the other lambdas capture by reference, which holds only because the
    // caller stays blocked until the lambda has run.
    inGui([=, this] {
        if (m_frame)
            m_frame->showPacketStats(sent, received, errors);
    });
}

void GuiReadHost::AddLogEvent(const QString &text)
{
    inGui([&, this] {
        if (m_frame)
            m_frame->AddEvent(text);
    });
}

void GuiReadHost::ShowErrorBox(const QString &text)
{
    inGui([&, this] {
        if (m_frame)
            m_frame->showErrorBox(text);
    });
}

void GuiReadHost::ShowStatusText(const QString &text)
{
    inGui([&, this] {
        if (m_frame)
            m_frame->setSessionStatus(text);
    });
}

void GuiReadHost::UpdateProgressMax(kelvo::ReadSession &session, int max)
{
    inGui([&, this] {
        // A verbose session shows its progress in its own window; any other session uses the main
        // frame's progress bar.
        if (session.Verbose()) {
            if (TekSessionClient *c = client(session))
                c->sessionProgressMax(max);
        } else if (m_frame) {
            m_frame->setProgressMax(max);
        }
    });
}

void GuiReadHost::UpdateProgressPos(kelvo::ReadSession &session, int pos)
{
    inGui([&, this] {
        if (session.Verbose()) {
            if (TekSessionClient *c = client(session))
                c->sessionProgressPos(pos);
        } else if (m_frame) {
            m_frame->setProgressPos(pos);
        }
    });
}

void GuiReadHost::DisableUI(kelvo::ReadSession &session)
{
    inGui([&, this] {
        if (m_frame)
            m_frame->DisableControls();
        // The Tek form is locked too, but only for a verbose reading of current values.
        if (session.ReadCurr() && session.Verbose())
            if (TekSessionClient *c = client(session))
                c->sessionDisableUI();
    });
}

void GuiReadHost::EnableUI(kelvo::ReadSession &session)
{
    inGui([&, this] {
        if (m_frame)
            m_frame->EnableControls();
        if (session.ReadCurr() && session.Verbose())
            if (TekSessionClient *c = client(session))
                c->sessionEnableUI();
    });
}

void GuiReadHost::HandOverStatistics(kelvo::ReadSession &session)
{
    inGui([&, this] {
        if (!m_frame)
            return;
        m_frame->PopupChild(session.DevType(), session.RTCImage(), session.StatImage(), session.Capt());
    });
}

void GuiReadHost::HandOverCurrent(kelvo::ReadSession &session)
{
    inGui([&, this] {
        // A quiet session belongs to its window: when that is gone, the
        // result goes with it.
        if (session.Verbose()) {
            if (TekSessionClient *c = client(session))
                c->sessionTakeCurrent(session.DevType(), session.RTCImage());
            return;
        }
        if (!m_frame)
            return;
        m_frame->PopupTek(session.DevType(), session.RTCImage());
    });
}

void GuiReadHost::ReleaseTekForm(kelvo::ReadSession &session)
{
    inGui([&, this] {
        if (TekSessionClient *c = client(session))
            c->sessionRelease();
    });
}

bool GuiReadHost::AskFullRead(kelvo::ReadSession &, const QString &reason)
{
    bool yes = false;
    // Stays false when the frame is gone, so a missing window never starts a full read.
    inGui([&, this] { yes = m_frame && m_frame->askFullRead(reason); });
    return yes;
}

// The menu items stay enabled during a read: the file goes where they say now.
kelvo::SaveRules GuiReadHost::SaveRulesNow(kelvo::ReadSession &)
{
    kelvo::SaveRules rules;
    // The settings are read in the GUI thread, the thread in which the dialogs change them.
    inGui([&] { rules = kelvo::saveRulesFromSettings(); });
    return rules;
}

} // namespace kelvo::ui
