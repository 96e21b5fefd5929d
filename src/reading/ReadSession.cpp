// Frame of a reading session: parameters, host calls, guarded reads,
// reconnection, stop handling and the modem dialogue.
#include "reading/ReadSession.h"

#include "link/LinkConfig.h"
#include "link/Umod07.h"
#include "reading/ReadHost.h"
#include "reading/SessionLimits.h"

#include <QRegularExpression>
#include <QThread>

namespace kelvo {

// Both images are sized once, here, to RtcSize and StatSize bytes; Execute only zero-fills them,
// so RTCImage() and StatImage() have their full sizes even before a session has run.
ReadSession::ReadSession() : mod07(std::make_unique<Tmod07>())
{
    tmpRTCBuff = QByteArray(RtcSize, '\0');
    tmpStatBuff = QByteArray(StatSize, '\0');
}

ReadSession::~ReadSession() = default;

void ReadSession::setStopFlag(std::atomic<bool> *flag)
{
    // A null flag falls back to m_ownStop, so m_stop is never null and stopRequested() and
    // requestStop() dereference it without a check; the link is handed the same pointer, so
    // session and link poll one flag.
    m_stop = flag ? flag : &m_ownStop;
    mod07->SetStopFlag(m_stop);
}

void ReadSession::setRequest(const ReadRequest &r)
{
    // The previous request is kept so that a zero COM port or baud rate in the new one keeps the
    // value already held; on the first call that is the default of R.
    const ReadRequest before = R;
    R = r;
    if (R.serialComPort == 0)
        R.serialComPort = before.serialComPort;
    if (R.serialBaudRate == 0)
        R.serialBaudRate = before.serialBaudRate;
    // For example "localhost" has no '.' and is cleared, so the open fails instead of trying that
    // name.
    if (!R.winsockIP.contains(QLatin1Char('.')))
        R.winsockIP.clear();
    R.packetSize = RoundPacketSize(R.packetSize);
}

// ---- host calls

void ReadSession::LogEvent(const QString &text)
{
    // Empty text returns before LogMsg is overwritten, so LogMsg keeps the last real message.
    if (text.isEmpty())
        return;
    LogMsg = text;
    if (m_host)
        m_host->AddLogEvent(LogMsg);
}

void ReadSession::LogError(const QString &text)
{
    // The error always goes to the log; the box is shown only in a non-verbose session that has a
    // host, and never for empty text.
    LogEvent(text);
    if (!R.verbose && m_host && !text.isEmpty())
        m_host->ShowErrorBox(text);
}

void ReadSession::SetStatus(const QString &text)
{
    // Verbose sessions never touch the status text; empty text is ignored as in LogEvent.
    if (R.verbose || text.isEmpty())
        return;
    LogMsg = text;
    if (m_host)
        m_host->ShowStatusText(LogMsg);
}

void ReadSession::SetProgressRange(int min, int max)
{
    PBMin = min;
    PBMax = max;
    // PBMin is only stored; the host is told of the maximum alone and can read PBMin from the
    // session it is passed.
    if (m_host)
        m_host->UpdateProgressMax(*this, PBMax);
}

void ReadSession::SetProgress(int pos)
{
    PBPos = pos;
    if (m_host)
        m_host->UpdateProgressPos(*this, PBPos);
}

void ReadSession::ShowPacketStats()
{
    // The counters are shown only when the link has statistics enabled, which Execute sets from
    // the request's showStats.
    if (m_host && mod07->StatsEnabled())
        m_host->ShowPacketStats(mod07->PacketsSend(), mod07->PacketsReceived(),
                                mod07->PacketErrors());
}

void ReadSession::DisableUI()
{
    if (m_host)
        m_host->DisableUI(*this);
}

void ReadSession::EnableUI()
{
    if (m_host)
        m_host->EnableUI(*this);
}

void ReadSession::HandOverStatistics()
{
    if (m_host)
        m_host->HandOverStatistics(*this);
}

void ReadSession::HandOverCurrent()
{
    if (m_host)
        m_host->HandOverCurrent(*this);
    // The window pointer is dropped after the hand-over, so the session does not use that window
    // again.
    FTekForm = nullptr;
}

// The default host answer is the request's own save rules, the same value saveRules() uses when
// there is no host.
SaveRules ReadHost::SaveRulesNow(ReadSession &session) { return session.Request().session.save; }

SaveRules ReadSession::saveRules()
{
    return m_host ? m_host->SaveRulesNow(*this) : R.session.save;
}

void ReadSession::ReleaseTekForm()
{
    if (m_host)
        m_host->ReleaseTekForm(*this);
}

// "Ошибка … .\r\nДополнительная информация: " + the code's text and, when
// the system gave one, its reason (a refused connection, a missing device).
QString ReadSession::openFailureText() const
{
    // For example a TCP failure yields the WINSOCK text plus this tail; a serial one names the
    // device when one is set, otherwise "COM" and the number, e.g. COM3.
    QString more = QStringLiteral(".\r\nДополнительная информация: ") + mod07->LastErrorStr();
    if (!mod07->OpenErrorDetail().isEmpty())
        more += QStringLiteral(": ") + mod07->OpenErrorDetail();
    if (R.connectMode == ConnectMode::Tcp)
        return QStringLiteral("Ошибка WINSOCK соединения") + more;
    if (!R.serialDevice.isEmpty())
        return QStringLiteral("Ошибка открытия порта ") + R.serialDevice + more;
    return QStringLiteral("Ошибка открытия порта COM") + QString::number(R.serialComPort) + more;
}

QString ReadSession::addressText() const { return R.session.statusText; }

QString ReadSession::Elapsed() const
{
    // Whole seconds since Execute started, or 0 before that; for example 125 s gives "02:05)",
    // with both fields zero-padded to two digits.
    const qint64 s = m_started.isValid() ? m_started.elapsed() / 1000 : 0;
    return QString::asprintf("%.2lld:%.2lld", s / 60, s % 60) + QLatin1Char(')');
}

// ---- session body

bool ReadSession::openPort()
{
    // Only a non-TCP session with a device name uses the named open; TCP sessions and serial
    // sessions without a name use the numeric overload, and applyLinkConfig has already told the
    // link whether it is TCP.
    if (R.connectMode != ConnectMode::Tcp && !R.serialDevice.isEmpty())
        return mod07->OpenPort(R.serialDevice, R.serialBaudRate);
    return mod07->OpenPort(R.serialComPort, R.serialBaudRate);
}

void ReadSession::Execute()
{
    // Every per-run result is reset here, so the same object can run Execute again; the stop flag
    // is cleared too, so a stop requested before the start is discarded.
    FOutcome = ReadOutcome::Running;
    FSavedFile.clear();
    if (!mod07) {
        LogError(QStringLiteral("Ошибка создания компонента (Tmod07)"));
        FOutcome = ReadOutcome::OpenFailed;
        return;
    }
    tmpRTCBuff.fill('\0');
    tmpStatBuff.fill('\0');
    FCapt.clear();
    m_stop->store(false);
    FAdapter = false;
    FModelCode = FModCode = 0;
    FLongArchive = false;
    m_started.start();
    DisableUI();

    const TimingSet &t = R.session.timing;
    // The counts are clamped before they reach the link, and every corrected value is logged; the
    // clamped device-ID try count is kept for identification.
    SessionCounts counts{R.session.devIdTries, t.PacketRetry, t.PacketConst, t.ByteConst};
    for (const QString &line : LimitSessionCounts(counts))
        LogEvent(line);
    m_devIdTries = counts.devIdTries;
    LinkConfig link;
    link.tcp = R.connectMode == ConnectMode::Tcp;
    link.ip = R.winsockIP;
    link.port = R.winsockPort;
    link.gprs = R.session.gprs;
    link.timing = {counts.byteConst, counts.packetConst, counts.packetRetry};
    link.additionalDelay = R.session.additionalDelay;
    link.stop = m_stop;
    applyLinkConfig(*mod07, link); // the timings are in range already
    mod07->SetStatsEnabled(R.session.showStats);

    // The UI is re-enabled and the outcome set before the error is logged; the port was never
    // opened, so nothing is closed.
    if (!openPort()) {
        EnableUI();
        FOutcome = ReadOutcome::OpenFailed;
        LogError(openFailureText());
        return;
    }
    // The whole reconnection budget is offered as dialling attempts; ModemConnect logs its own
    // errors, so no error box follows here.
    if (R.connectMode == ConnectMode::Modem && !ModemConnect(R.retryCount)) {
        mod07->ClosePort();
        EnableUI();
        FTekForm = nullptr;
        FOutcome = ReadOutcome::OpenFailed;
        return;
    }
    // Each phase that fails has already ended the session itself (through Guarded, Reconnect or
    // UserStop), so Execute only returns.
    if (!Identify())
        return;
    if (!ReadTimerMemory())
        return;
    // A current-values read ends after the timer memory; otherwise the archive is read unless
    // readEvents is set, and the result is saved in either case.
    if (R.readCurr) {
        FinishCurrent();
        return;
    }
    if (!R.readEvents && !ReadArchive())
        return;
    SaveAndFinish();
}

// ---- guarded read, reconnection, stop

bool ReadSession::Guarded(const std::function<void()> &cmd, Phase phase)
{
    // The stop check comes before the error check, so a stop wins even when the command also
    // failed; after a successful reconnection the same command runs again from the start.
    for (;;) {
        cmd();
        ShowPacketStats();
        if (stopRequested()) {
            UserStop(phase == Phase::Archive);
            if (phase != Phase::Archive)
                ReleaseTekForm();
            return false;
        }
        if (mod07->LastError() == 0)
            return true;
        if (!Reconnect(QStringLiteral("Ошибка чтения из прибора.\r\nДополнительная информация: ")
                       + mod07->LastErrorStr()))
            return false;
    }
}

bool ReadSession::Reconnect(const QString &errorText)
{
    // A verbose session never reconnects. R.retryCount is one budget for the whole session and is
    // never restored: with 3 left, three reopens are possible in total. A modem reconnection dials
    // 2, 1 and then 1 time as the budget falls 3→2→1→0, and abortDialling zeroes the budget so
    // this loop ends.
    if (!R.verbose) {
        if (R.connectMode == ConnectMode::Modem) {
            ModemHangUp();
            while (R.retryCount > 0) {
                --R.retryCount;
                LogEvent(QStringLiteral("Восстановление связи (осталось попыток:%1)").arg(R.retryCount));
                // The last unit of the budget still dials once.
                if (ModemConnect(qMax<int>(1, R.retryCount)))
                    return true;
            }
            ModemHangUp();
        } else {
            while (R.retryCount > 0) {
                --R.retryCount;
                LogEvent(QStringLiteral("Восстановление связи (осталось попыток:%1)").arg(R.retryCount));
                mod07->ClosePort();
                if (openPort())
                    return true;
            }
        }
    }
    // On the way out, a current-values read releases its window, while an archive read hands over
    // the statistics gathered so far.
    FOutcome = ReadOutcome::LinkFailed;
    SetStatus(addressText());
    EnableUI();
    mod07->ClosePort();
    // A quiet read logs its error too (no box): the window's values stay old.
    LogError(errorText);
    if (!R.verbose)
        LogEvent(QStringLiteral("Опрос остановлен"));
    if (R.readCurr)
        ReleaseTekForm();
    else
        HandOverStatistics();
    return false;
}

void ReadSession::UserStop(bool HandOver)
{
    // The flag is cleared so that the next Execute or the next poll is not stopped again; the
    // modem hang-up talks through the link, so it comes before ClosePort.
    FOutcome = ReadOutcome::Stopped;
    if (!R.verbose)
        LogEvent(QStringLiteral("Текущая операция прервана по желанию пользователя"));
    m_stop->store(false);
    SetStatus(addressText());
    EnableUI();
    if (R.connectMode == ConnectMode::Modem)
        ModemHangUp();
    mod07->ClosePort();
    if (!R.verbose && HandOver)
        HandOverStatistics();
}

// ---- modem

bool ReadSession::waitSteps(int steps)
{
    // Stop is polled after every 100 ms step: 25 steps wait 2.5 s, and a stop is noticed within
    // one step.
    for (int i = 0; i < steps; ++i) {
        QThread::msleep(100);
        if (stopRequested())
            return false;
    }
    return true;
}

void ReadSession::abortDialling()
{
    LogEvent(QStringLiteral(" "));
    LogEvent(QStringLiteral("!!!Прервано пользователем"));
    LogEvent(QStringLiteral(" "));
    // Zeroing the budget keeps Reconnect from dialling again after the user stopped the dialling.
    R.retryCount = 0;
    ModemHangUp();
}

// The modem echoes the dial command; a fast answer can come in the same read,
// so only the echo line is dropped, not what follows it.
static QString withoutEcho(const QString &answer)
{
    // For example "ATDT<number>\r\nCONNECT 9600" becomes "CONNECT 9600", while the echo alone
    // becomes empty, so the caller keeps reading; an answer not starting with AT comes back
    // untrimmed.
    const QString t = answer.trimmed();
    if (!t.startsWith(QLatin1String("AT")))
        return answer;
    const qsizetype eol = t.indexOf(QRegularExpression(QStringLiteral("[\\r\\n]")));
    return eol < 0 ? QString() : t.mid(eol).trimmed();
}

bool ReadSession::ModemConnect(int attempts)
{
    if (R.connectMode != ConnectMode::Modem)
        return true;
    LogEvent(QStringLiteral("Инициализация модема..."));
    LogEvent(QStringLiteral(">>>AT"));
    // After AT the reply is read after 2.5 s and upper-cased, so a lower-case "ok" is accepted as
    // well.
    mod07->ModemSendCommand(QStringLiteral("AT"), 1);
    if (!waitSteps(25)) {
        abortDialling();
        return false;
    }
    const QString init = mod07->ModemRead().toUpper();
    if (!init.contains(QLatin1String("OK"))) {
        LogEvent(QStringLiteral("!!!ОШИБКА: Модем не отвечает."));
        return false;
    }
    LogEvent(init.trimmed());
    if (R.phoneNo.isEmpty()) {
        LogEvent(QStringLiteral("!!!ОШИБКА: Отсутствует номер телефона."));
        return false;
    }
    // With no attempts asked, the modem is only checked and nothing is dialled, yet the result is
    // true.
    if (attempts <= 0)
        return true;
    const QString cantDial = QStringLiteral("!!!ОШИБКА: Невозможно дозвониться по номеру ") + R.phoneNo;
    for (int k = 1; k <= attempts; ++k) {
        const bool last = k == attempts;
        LogEvent(QStringLiteral(" "));
        LogEvent(QStringLiteral("-=[Попытка дозвона %1 из %2]=-").arg(k).arg(attempts));
        LogEvent(QStringLiteral(" "));
        const QString cmd = (R.modemPulse ? QStringLiteral("ATDP") : QStringLiteral("ATDT")) + R.phoneNo;
        LogEvent(QStringLiteral(">>>") + cmd);
        mod07->ModemSendCommand(cmd, 1);
        QString answer;
        // Each round waits 1 s (10 steps) and reads, for at most modemWait rounds or until a
        // non-echo answer arrives.
        for (uint32_t w = 0; w < R.modemWait && answer.isEmpty(); ++w) {
            if (!waitSteps(10)) {
                abortDialling();
                return false;
            }
            answer = withoutEcho(mod07->ModemRead().toUpper());
        }
        // A silent modem is hung up; on the last attempt the session gives up, otherwise control
        // falls through to the error line, the 2 s wait and the pause below.
        if (answer.isEmpty()) {
            LogEvent(QStringLiteral("!!!ОШИБКА: Модем не отвечает."));
            ModemHangUp();
            if (last) {
                LogEvent(QStringLiteral(" "));
                LogEvent(cantDial);
                LogEvent(QStringLiteral(" "));
                return false;
            }
        } else if (answer.contains(QLatin1String("CONNECT"))) {
            LogEvent(answer.trimmed());
            return true;
        }
        // Any answer without CONNECT (for example BUSY) is logged, then after 2 s the line is hung
        // up, and a 5.2 s pause (52 steps) comes before the next attempt.
        LogEvent(QStringLiteral("!!!ОШИБКА: ") + answer.trimmed());
        if (!waitSteps(20)) {
            abortDialling();
            return false;
        }
        ModemHangUp();
        if (last) {
            LogEvent(QStringLiteral(" "));
            LogEvent(cantDial);
            LogEvent(QStringLiteral(" "));
            return false;
        }
        LogEvent(QStringLiteral(">>>Пауза 5 сек перед повтором..."));
        if (!waitSteps(52)) {
            abortDialling();
            return false;
        }
    }
    return false;
}

void ReadSession::ModemHangUp()
{
    if (R.connectMode != ConnectMode::Modem)
        return;
    // The "+++" escape is framed by 0.5 s before and 1.5 s after, then ATH0 and 0.5 s more, about
    // 2.5 s in all before the reply is logged; outside modem mode nothing is sent.
    LogEvent(QStringLiteral(">>>+++ATH0"));
    QThread::msleep(500);
    mod07->ModemSendCommand(QStringLiteral("+++"), 0);
    QThread::msleep(1500);
    mod07->ModemSendCommand(QStringLiteral("ATH0"), 1);
    QThread::msleep(500);
    LogEvent(mod07->ModemRead().trimmed());
}

} // namespace kelvo
