#pragma once
// ReadSession: one reading session, run by Execute() in whatever thread calls
// it. Opens the link, dials a modem, identifies the meter, reads its memories
// into the timer image and the archive image, saves the statistics file and
// hands the result to its host, then closes the link. Create it, give it its
// request and host, then call Execute() (the desktop program runs it in a
// thread of its own, TReadThread). The host is called synchronously (see ReadHost.h).
#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "reading/ReadRequest.h"

namespace kelvo {

class Tmod07;
class ReadHost;

// How a session ended; the hand-over and the CLI's exit code depend on it.
enum class ReadOutcome {
    Running,
    Success,          // everything asked for was read
    SaveFailed,       // read, but the file is not where it belongs (or nowhere)
    Stopped,          // the user's Stop command
    LinkFailed,       // read error and the reconnection budget spent
    OpenFailed,       // port, connection or dialling failed
    NotIdentified,    // no known meter answered
    Refused,          // an incremental read could not use its file and no full read was wanted
};

class ReadSession
{
public:
    static constexpr int RtcSize = 8192;
    static constexpr int StatSize = 1048576;

    ReadSession();
    virtual ~ReadSession();
    ReadSession(const ReadSession &) = delete;
    ReadSession &operator=(const ReadSession &) = delete;

    void setHost(ReadHost *host) { m_host = host; }
    // The stop flag this session and its link poll (null: the session's own).
    void setStopFlag(std::atomic<bool> *flag);
    // The Stop command: the session ends at its next poll and keeps what it read.
    // Any thread; a session not yet running clears it when it starts.
    void requestStop() { m_stop->store(true); }

    // The session body, in the calling thread.
    void Execute();

    // The session's parameters; given once, before the session starts.
    // Values the old property setters dropped keep their meaning: a COM port
    // or baud rate of 0 names no port or speed, so the defaults (COM1, 9600)
    // stay; a TCP address without a "." is refused at the open (code 111);
    // the packet size is rounded up (RoundPacketSize) so that a page is read
    // in whole pieces.
    void setRequest(const ReadRequest &r);
    const ReadRequest &Request() const { return R; }

    uint16_t DevType() const { return FDevType; }
    uint8_t DevAddr() const { return R.devAddr; }
    bool LongArchive() const { return FLongArchive; }
    bool ReadCurr() const { return R.readCurr; }
    bool Verbose() const { return R.verbose; }
    ConnectMode connectMode() const { return R.connectMode; }
    // What is left of the reconnection budget.
    uint8_t RetryCount() const { return R.retryCount; }
    uint32_t PacketSize() const { return R.packetSize; }
    // The current readings window of a quiet session (GUI thread only; the
    // window clears it when it closes during the session).
    QObject *TekForm() const { return FTekForm.data(); }
    void setTekForm(QObject *v) { FTekForm = v; }

    // ---- results, valid in host calls and after the session
    const QByteArray &RTCImage() const { return tmpRTCBuff; }
    const QByteArray &StatImage() const { return tmpStatBuff; }
    QString Capt() const { return FCapt; }
    ReadOutcome Outcome() const { return FOutcome; }
    QString SavedFile() const { return FSavedFile; }   // empty when nothing was saved
    uint8_t ModelCode() const { return FModelCode; }
    uint8_t ModCode() const { return FModCode; }
    bool AdapterFlag() const { return FAdapter; }
    // Values handed to the host for the progress calls.
    int PBPos = 0, PBMin = 0, PBMax = 0;

    // The link, for tests and for setting transport details before start.
    Tmod07 &link() { return *mod07; }

private:
    enum class Phase { Ident, Timer, Archive };

    // host calls
    void LogEvent(const QString &text);
    void LogError(const QString &text);
    void SetStatus(const QString &text);
    void SetProgressRange(int min, int max);
    void SetProgress(int pos);
    void ShowPacketStats();
    void DisableUI();
    void EnableUI();
    void HandOverStatistics();
    void HandOverCurrent();
    void ReleaseTekForm();
    SaveRules saveRules();

    bool stopRequested() const { return m_stop->load(); }
    bool openPort();
    // Runs cmd as a guarded read; false when the session has ended.
    bool Guarded(const std::function<void()> &cmd, Phase phase);
    bool Reconnect(const QString &errorText);
    void UserStop(bool HandOver);
    bool ModemConnect(int attempts);
    void ModemHangUp();
    bool waitSteps(int steps); // 100 ms steps; false on a stop request
    void abortDialling();
    QString Elapsed() const;
    QString addressText() const;
    QString openFailureText() const;

    bool Identify();
    bool ModelCodes386();
    bool ReadTimerMemory();
    bool ReadArchive();
    enum class SinceResult { Done, Ended, FullRead };
    SinceResult ReadSince();
    SinceResult sinceFallBack(const QString &reason);
    bool readPage(uint32_t addr, uint32_t pageSize, uint32_t piece,
                  const std::function<void(uint32_t k)> &beforePiece,
                  const std::function<void(uint32_t k)> &afterPiece);
    bool readFlash(uint32_t addr, uint8_t *dst, uint32_t len);
    void SaveAndFinish();
    void FinishCurrent();

    std::unique_ptr<Tmod07> mod07;
    ReadRequest R;
    uint16_t FDevType = 386;
    bool FLongArchive = false;
    QPointer<QObject> FTekForm;
    QString LogMsg;
    QString FCapt;
    QByteArray tmpRTCBuff;
    QByteArray tmpStatBuff;

    ReadOutcome FOutcome = ReadOutcome::Running;
    QString FSavedFile;
    uint8_t FModelCode = 0, FModCode = 0;
    bool FAdapter = false;
    ReadHost *m_host = nullptr;
    int m_devIdTries = 2;
    std::atomic<bool> m_ownStop{false};
    std::atomic<bool> *m_stop = &m_ownStop;
    QElapsedTimer m_started;
};

} // namespace kelvo
