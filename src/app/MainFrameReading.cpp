// Reading commands of TMainFrm and the operations its reading session calls.
#include "app/MainFrame.h"

#include "base/Settings.h"
#include "app/GuiReadHost.h"
#include "app/LogChild.h"
#include "app/TekPlaceholder.h"
#include "widgets/StatWindow.h"
#include "app/SelectStat.h"
#include "link/Umod07.h"
#include "reading/UReadThread.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QThread>
#include <new>

namespace kelvo::ui {

namespace {
const char *const kSessionCommands[] = {"actReadStat", "actAdapter", "actReadCurr", "actRead24",
                                        "actRead31",   "actConn",    "actOpen",     "actSave",
                                        "actPortTest", "actComPorts", "actReportParams",
                                        "actSysNames"};
}

void TMainFrm::DisableControls()
{
    m_hintsOn = false;
    m_progress->setValue(0);
    m_progress->show();
    for (const char *n : kSessionCommands)
        m_actions[QLatin1String(n)]->setEnabled(false);
    m_addr->setEnabled(false);
    m_actions[QStringLiteral("actStop")]->setEnabled(true);
}

void TMainFrm::EnableControls()
{
    m_hintsOn = true;
    m_progress->setValue(0);
    m_progress->hide();
    for (const char *n : kSessionCommands)
        m_actions[QLatin1String(n)]->setEnabled(true);
    m_addr->setEnabled(true);
    m_actions[QStringLiteral("actStop")]->setEnabled(false);
}

void TMainFrm::setSessionStatus(const QString &text)
{
    m_panel[0]->setText(text);
}

void TMainFrm::setProgressMax(int max)
{
    m_progress->setMaximum(qMax(0, max));
}

void TMainFrm::setProgressPos(int pos)
{
    m_progress->setValue(qBound(m_progress->minimum(), pos, m_progress->maximum()));
}

void TMainFrm::childProgressStart(int maximum)
{
    m_progress->setMaximum(qMax(0, maximum));
    m_progress->setValue(0);
    m_progress->show();
}

void TMainFrm::childProgressStep()
{
    m_progress->setValue(qMin(m_progress->value() + 1, m_progress->maximum()));
}

void TMainFrm::childProgressEnd()
{
    m_progress->setValue(0);
    // A running reading session keeps its bar.
    if (!sessionRunning())
        m_progress->hide();
}

void TMainFrm::childStatus(const QString &text)
{
    m_panel[0]->setText(text);
}

void TMainFrm::showPacketStats(quint32 sent, quint32 received, quint32 errors)
{
    setWindowTitle(QStringLiteral("KelvoStat - Packets Sent %1 Received %2 Errors %3")
                       .arg(sent)
                       .arg(received)
                       .arg(errors));
}

void TMainFrm::showErrorBox(const QString &text)
{
    if (m_closing) {
        // The program is ending: the log keeps the message, no box holds it up.
        return;
    }
    QMessageBox::critical(this, QStringLiteral("Ошибка"), text);
}

StatWindow *TMainFrm::PopupChild(int devType, const QString &caption)
{
    StatWindow *sw = newStatWindow();
    if (!sw) {
        showErrorBox(QStringLiteral("Невозможно создать окно просмотра статистики"));
        return nullptr;
    }
    QWidget *w = sw->widget();
    w->setWindowTitle(caption.isEmpty() ? QStringLiteral("Статистика %1").arg(++m_statCounter)
                                        : caption);
    sw->loadImages(tmpRTCBuff, tmpStatBuff, devType, true);
    addChild(w);
    updateChildCommands();
    return sw;
}

QWidget *TMainFrm::PopupTek(int devType)
{
    QWidget *w = new TekPlaceholder(devType, tmpRTCBuff, m_addr->value());
    addChild(w);
    return w;
}

bool TMainFrm::sessionRunning() const
{
    return m_session && m_session->isRunning();
}

kelvo::TReadThread *TMainFrm::session() const
{
    return m_session.data();
}

kelvo::TReadThread *TMainFrm::newSession()
{
    kelvo::TReadThread *t = nullptr;
    try {
        t = new kelvo::TReadThread(true);
    } catch (const std::exception &) {
        t = nullptr;
    }
    if (!t) {
        const QString text = QStringLiteral("Ошибка: Невозможно создать поток чтения статистики");
        if (m_log)
            m_log->addRawLine(text);
        QMessageBox::critical(this, QStringLiteral("Ошибка"), text);
        return nullptr;
    }
    const Settings &s = settings();
    t->setHost(m_host);
    t->setVerbose(false);   // not quiet: status texts and error boxes
    t->setDevAddr(uint8_t(m_addr->value()));
    t->setConnectMode(s.ConnectMode);
    t->setSerialComPort(s.ComPort);
    t->setSerialBaudRate(uint32_t(effectiveBaudRate(s)));
    t->setPhoneNo(s.PhoneNo);
    t->setModemInit(s.InitString);
    t->setModemPulse(!s.Tone);
    t->setWinsockIP(s.SockIP);
    t->setWinsockPort(s.SockPort);
    t->setRetryCount(uint8_t(qBound(1, s.Reconnects, 255)));
    t->setPacketSize(uint32_t(s.PacketSize));
    return t;
}

void TMainFrm::startSession(kelvo::TReadThread *t, bool high)
{
    kelvo::StopRequested = false;
    m_session = t;
    connect(t, &QThread::finished, this, &TMainFrm::sessionEnded, Qt::QueuedConnection);
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start(high ? QThread::HighPriority : QThread::NormalPriority);
}

void TMainFrm::sessionEnded()
{
    // The session re-enables the commands itself; make sure they never stay
    // locked when it ended before it could.
    if (!m_actions[QStringLiteral("actReadStat")]->isEnabled() || m_progress->isVisible())
        EnableControls();
    emit sessionFinished();
}

void TMainFrm::finishSessionForExit()
{
    if (!sessionRunning())
        return;
    kelvo::StopRequested = true;
    // Keep serving the session's calls until it has seen the stop.
    QDeadlineTimer deadline(15000);
    while (sessionRunning() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void TMainFrm::ReadStatClick()
{
    if (sessionRunning())
        return;
    TSelectStatForm dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    const SelectStatResults &r = selectStatResults();
    kelvo::TReadThread *t = newSession();
    if (!t)
        return;
    t->setReadAll(r.ReadAll);
    t->setReadInterval(r.ReadInterval);
    t->setReadLast(r.ReadLast);
    t->setRHour(r.Hourly);
    t->setRDay(r.Daily);
    t->setRMonth(r.Monthly);
    t->setBegDate(r.BegDate);
    t->setEndDate(r.EndDate);
    if (r.Hours != 0)
        t->setLastCounter(uint32_t(r.Hours) + 1);
    if (r.Days != 0)
        t->setLastCounterD(uint32_t(r.Days) + 1);
    t->setReadCurr(false);
    startSession(t, true);
}

void TMainFrm::ReadLastClick(int hours, int days)
{
    if (sessionRunning())
        return;
    kelvo::TReadThread *t = newSession();
    if (!t)
        return;
    const uint32_t last = hours > 0 ? uint32_t(hours) + 1 : 0;
    const uint32_t lastD = days > 0 ? uint32_t(days) + 1 : 0;
    t->setReadAll(false);
    t->setReadInterval(false);
    t->setReadLast(true);
    t->setLastCounter(last);
    t->setLastCounterD(lastD);
    t->setRHour(last != 0);
    t->setRDay(lastD != 0);
    t->setRMonth(false);
    t->setReadCurr(false);
    startSession(t, true);
}

void TMainFrm::ReadCurrClick()
{
    if (sessionRunning())
        return;
    kelvo::TReadThread *t = newSession();
    if (!t)
        return;
    t->setReadCurr(true);
    startSession(t, false);
}

void TMainFrm::StopClick()
{
    kelvo::StopRequested = true;
}

} // namespace kelvo::ui
