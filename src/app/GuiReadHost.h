/*
 * Adapts kelvo::ReadHost to the Qt desktop program. It derives from QObject so that inGui can
 * queue work into the object's thread, and it refers to the main window only through a QPointer
 * that Qt sets to null once the window is destroyed.
 */
#pragma once
// The reading session's host in the desktop program: every call is carried out
// in the GUI thread while the session's thread waits for it.
#include "reading/ReadHost.h"
#include "widgets/TekSessionClient.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>

namespace kelvo::ui {

class TMainFrm;

class GuiReadHost : public QObject, public kelvo::ReadHost
{
    Q_OBJECT
public:
    explicit GuiReadHost(TMainFrm *frame);

    void ShowPacketStats(uint32_t sent, uint32_t received, uint32_t errors) override;
    void AddLogEvent(const QString &text) override;
    void ShowErrorBox(const QString &text) override;
    void ShowStatusText(const QString &text) override;
    void UpdateProgressMax(kelvo::ReadSession &session, int max) override;
    void UpdateProgressPos(kelvo::ReadSession &session, int pos) override;
    void DisableUI(kelvo::ReadSession &session) override;
    void EnableUI(kelvo::ReadSession &session) override;
    void HandOverStatistics(kelvo::ReadSession &session) override;
    void HandOverCurrent(kelvo::ReadSession &session) override;
    void ReleaseTekForm(kelvo::ReadSession &session) override;
    bool AskFullRead(kelvo::ReadSession &session, const QString &reason) override;
    kelvo::SaveRules SaveRulesNow(kelvo::ReadSession &session) override;

private:
    // Runs f in this object's thread; a caller from any other thread stays blocked until f has
    // returned.
    template <class F> void inGui(F &&f);
    static TekSessionClient *client(kelvo::ReadSession &session);

    QPointer<TMainFrm> m_frame;
};

} // namespace kelvo::ui
