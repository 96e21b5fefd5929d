// Reading commands of TMainFrm and the operations its reading session calls.
#include "app/MainFrame.h"

#include "base/Settings.h"
#include "app/GuiReadHost.h"
#include "app/LogChild.h"
#include "app/SelectStat.h"
#include "app/SessionTrace.h"
#include "current/CurrentSession.h"
#include "current/ui/CurrForm.h"
#include "widgets/StatWindow.h"
#include "link/Umod07.h"
#include "options/FromSettings.h"
#include "reading/ReadController.h"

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
// These commands are locked while a reading session runs and unlocked when it ends. actStop is
// always set the opposite way.
const char *const kSessionCommands[] = {"actReadStat", "actReadSince", "actAdapter", "actReadCurr", "actRead24",
                                        "actRead31",   "actConn",    "actOpen",     "actSave",
                                        "actPortTest", "actComPorts", "actBusScan", "actPacketConsole", "actReportParams",
                                        "actSysNames"};
}

// Locks the session commands and the address box, turns hints off and shows the progress bar from
// zero. EnableControls undoes each of these steps.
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
    // A negative maximum is raised to 0.
    m_progress->setMaximum(qMax(0, max));
}

void TMainFrm::setProgressPos(int pos)
{
    // A position outside the bar's current range is clamped to the nearest end.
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
    // Stepping stops at the maximum, so extra steps leave the bar full.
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
    // The packet counters are shown in the main window's title.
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

StatWindow *TMainFrm::PopupChild(int devType, const QByteArray &rtc, const QByteArray &stat, const QString &caption)
{
    StatWindow *sw = newStatWindow();
    if (!sw) {
        showErrorBox(QStringLiteral("Невозможно создать окно просмотра статистики"));
        return nullptr;
    }
    QWidget *w = sw->widget();
    // Without a caption, windows are numbered from a counter that is incremented first, so the
    // first one gets 1.
    w->setWindowTitle(caption.isEmpty() ? QStringLiteral("Статистика %1").arg(++m_statCounter)
                                        : caption);
    // Both buffers are padded with zeros or cut to exactly RtcSize and StatSize bytes. The window
    // is always told that it holds data.
    sw->loadImages(rtc.leftJustified(kelvo::ReadSession::RtcSize, '\0', true),
                   stat.leftJustified(kelvo::ReadSession::StatSize, '\0', true), devType, true);
    addChild(w);
    updateChildCommands();
    return sw;
}

QWidget *TMainFrm::PopupTek(int devType, const QByteArray &rtc)
{
    TekContext ctx;
    ctx.host = m_host;
    // Lets the form ask the main window whether any session holds the link.
    ctx.linkBusy = [this] { return linkBusy(); };
    // With std::nothrow, a failed allocation gives null; nothing is added then, and null is
    // returned.
    QWidget *w = new (std::nothrow) TTekForm(devType, rtc.leftJustified(kelvo::ReadSession::RtcSize, '\0', true), m_addr->value(), ctx);
    if (w)
        addChild(w);
    return w;
}

bool TMainFrm::linkBusy() const
{
    // The link counts as busy while the main read session or any current readings session is
    // running.
    return sessionRunning() || kelvo::current::CurrentSession::anyRunning();
}

bool TMainFrm::sessionRunning() const
{
    return m_reads->busy();
}

kelvo::TReadThread *TMainFrm::session() const
{
    return m_reads->session();
}

void TMainFrm::startRead(kelvo::ReadRequest r, bool high)
{
    r.verbose = false; // not quiet: status texts and error boxes
    // The device address is taken from the address box at the moment the read starts.
    r.devAddr = uint8_t(m_addr->value());
    fillLinkFromSettings(r);
    kelvo::completeReadRequest(r);
    QString why;
    // The trace is attached before the thread starts, as attachProgramTrace requires.
    const auto prepare = [this](kelvo::TReadThread &t) { attachProgramTrace(t, m_log); };
    // Callers pass high as true for statistics reads and false for current readings.
    if (m_reads->start(r, m_host, high ? QThread::HighPriority : QThread::NormalPriority, prepare, &why))
        return;
    // When the start is refused, the reason is written to the log window (if there is one) and
    // shown in a box.
    const QString text = QStringLiteral("Ошибка: ") + why;
    if (m_log)
        m_log->addRawLine(text);
    QMessageBox::critical(this, QStringLiteral("Ошибка"), text);
}

void TMainFrm::sessionEnded()
{
    // The session re-enables the commands itself; make sure they never stay
    // locked when it ended before it could.
    if (!m_actions[QStringLiteral("actReadStat")]->isEnabled() || m_progress->isVisible())
        EnableControls();
    emit sessionFinished();
}

// Asks every session to stop, then keeps processing events in 20 ms slices with 5 ms pauses. It
// stops waiting when no session holds the link or when 15 seconds have passed, and returns even if
// a session is still running.
void TMainFrm::finishSessionForExit()
{
    if (!linkBusy())
        return;
    stopSessions();
    // Keep serving the sessions' calls until they have seen the stop.
    QDeadlineTimer deadline(15000);
    while (linkBusy() && !deadline.hasExpired()) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

void TMainFrm::ReadStatClick()
{
    if (linkBusy())
        return;
    TSelectStatForm dlg(this);
    // On OK the dialog writes its choices into the shared selectStatResults; cancelling starts
    // nothing.
    if (dlg.exec() != QDialog::Accepted)
        return;
    const SelectStatResults &sel = selectStatResults();
    kelvo::ReadRequest r;
    r.readAll = sel.ReadAll;
    r.readInterval = sel.ReadInterval;
    r.readLast = sel.ReadLast;
    r.rHour = sel.Hourly;
    r.rDay = sel.Daily;
    r.rMonth = sel.Monthly;
    r.begDate = sel.BegDate;
    r.endDate = sel.EndDate;
    // Each count is raised by one: 24 hours gives lastCounter 25. A count of 0 leaves the
    // request's own default.
    if (sel.Hours != 0)
        r.lastCounter = uint32_t(sel.Hours) + 1;
    if (sel.Days != 0)
        r.lastCounterD = uint32_t(sel.Days) + 1;
    startRead(r, true);
}

void TMainFrm::ReadLastClick(int hours, int days)
{
    if (linkBusy())
        return;
    kelvo::ReadRequest r;
    r.readLast = true;
    // A count of zero or less gives 0 and switches that archive off: hours 24 and days 0 give
    // lastCounter 25 with rHour on, and lastCounterD 0 with rDay off.
    r.lastCounter = hours > 0 ? uint32_t(hours) + 1 : 0;
    r.lastCounterD = days > 0 ? uint32_t(days) + 1 : 0;
    r.rHour = r.lastCounter != 0;
    r.rDay = r.lastCounterD != 0;
    startRead(r, true);
}

void TMainFrm::ReadCurrClick()
{
    if (linkBusy())
        return;
    kelvo::ReadRequest r;
    r.readCurr = true;
    // Current readings start at normal priority.
    startRead(r, false);
}

// Reads only what the meter has written since a file read before; the
// session asks (askFullRead) when the file cannot serve.
void TMainFrm::ReadSinceClick()
{
    if (linkBusy())
        return;
    const QString file = chooseStatFile(QStringLiteral("Дочитать новые записи к файлу"));
    // The link is checked again because a session may have started while the file dialog was open.
    if (file.isEmpty() || linkBusy())
        return;
    kelvo::ReadRequest r;
    r.readAll = r.rHour = r.rDay = r.rMonth = true;
    r.sinceFile = file;
    // With Ask, a file that cannot serve makes the session call askFullRead.
    r.sinceFallback = kelvo::SinceFallback::Ask;
    startRead(r, true);
}

bool TMainFrm::askFullRead(const QString &reason)
{
    // While the program is closing, no question is shown and the answer is always no. Otherwise,
    // No is the default button.
    if (m_closing)
        return false;
    const QString text = QStringLiteral("Дочитать новые записи нельзя: %1.\n\nПрочитать всю статистику прибора?").arg(reason);
    return QMessageBox::question(this, QStringLiteral("Дочитать новые записи"), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void TMainFrm::StopClick()
{
    stopSessions();
}

void TMainFrm::stopSessions()
{
    // The main window's read and every current readings window's read.
    m_reads->requestStop();
    // Both calls only request a stop; finishSessionForExit is what waits for the sessions to end.
    kelvo::current::CurrentSession::stopAll();
}

} // namespace kelvo::ui
