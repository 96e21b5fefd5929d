#pragma once
// TReadThread: one reading session. Opens the link, dials a modem, identifies the
// meter, reads its memories into the timer image and the archive image, saves the
// statistics file and hands the result to its host, then closes the link.
// Create it, set the properties and the host, then start() it (or call Execute()
// in the calling thread). The host is called synchronously (see ReadHost.h).
#include <QByteArray>
#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvo {

class Tmod07;
class ReadHost;

// How a session ended; the hand-over and the CLI's exit code depend on it.
enum class ReadOutcome {
    Running,
    Success,          // everything asked for was read
    Stopped,          // the user's Stop command
    LinkFailed,       // read error and the reconnection budget spent
    OpenFailed,       // port, connection or dialling failed
    NotIdentified,    // no known meter answered
};

class TReadThread : public QThread
{
    Q_OBJECT
public:
    static constexpr int RtcSize = 8192;
    static constexpr int StatSize = 1048576;

    explicit TReadThread(bool CreateSuspended = true, QObject *parent = nullptr);
    ~TReadThread() override;

    void setHost(ReadHost *host) { m_host = host; }
    // The stop flag this session and its link poll (StopRequested unless replaced).
    void setStopFlag(std::atomic<bool> *flag);

    // The session body; run() calls it. May be called directly for a
    // session in the current thread.
    void Execute();

    // ---- properties (setter rules as the read parameters need them)
    uint16_t DevType() const { return FDevType; }
    void setDevType(uint16_t v) { FDevType = v; }
    uint8_t DevAddr() const { return FDevAddr; }
    void setDevAddr(uint8_t v) { FDevAddr = v; }
    bool LongArchive() const { return FLongArchive; }
    bool RHour() const { return FRHour; }
    void setRHour(bool v) { FRHour = v; }
    bool RDay() const { return FRDay; }
    void setRDay(bool v) { FRDay = v; }
    bool RMonth() const { return FRMonth; }
    void setRMonth(bool v) { FRMonth = v; }
    bool ReadCurr() const { return FReadCurr; }
    void setReadCurr(bool v) { FReadCurr = v; }
    bool ReadAll() const { return FReadAll; }
    void setReadAll(bool v) { FReadAll = v; }
    bool ReadLast() const { return FReadLast; }
    void setReadLast(bool v) { FReadLast = v; }
    bool ReadInterval() const { return FReadInterval; }
    void setReadInterval(bool v) { FReadInterval = v; }
    uint32_t LastCounter() const { return FLastCounter; }
    void setLastCounter(uint32_t v) { FLastCounter = v; }
    uint32_t LastCounterD() const { return FLastCounterD; }
    void setLastCounterD(uint32_t v) { FLastCounterD = v; }
    uint8_t ConnectMode() const { return FConnectMode; }
    void setConnectMode(uint8_t v) { FConnectMode = v > 2 ? 0 : v; }
    uint8_t SerialComPort() const { return FSerialComPort; }
    void setSerialComPort(uint8_t v) { if (v != 0) FSerialComPort = v; }
    uint32_t SerialBaudRate() const { return FSerialBaudRate; }
    void setSerialBaudRate(uint32_t v) { if (v != 0) FSerialBaudRate = v; }
    QString WinsockIP() const { return FWinsockIP; }
    void setWinsockIP(const QString &v) { if (v.contains(QLatin1Char('.'))) FWinsockIP = v; }
    uint16_t WinsockPort() const { return FWinsockPort; }
    void setWinsockPort(uint16_t v) { FWinsockPort = v; }
    QString ModemInit() const { return FModemInit; }
    void setModemInit(const QString &v) { FModemInit = v; }
    bool ModemPulse() const { return FModemPulse; }
    void setModemPulse(bool v) { FModemPulse = v; }
    uint32_t ModemWait() const { return FModemWait; }
    void setModemWait(uint32_t v) { FModemWait = v; }
    QString PhoneNo() const { return FPhoneNo; }
    void setPhoneNo(const QString &v) { FPhoneNo = v; }
    uint8_t RetryCount() const { return FRetryCount; }
    void setRetryCount(uint8_t v) { FRetryCount = v; }
    uint32_t BegDate() const { return FBegDate; }
    void setBegDate(uint32_t v) { FBegDate = v; }
    uint32_t EndDate() const { return FEndDate; }
    void setEndDate(uint32_t v) { FEndDate = v; }
    bool Verbose() const { return FVerbose; }
    void setVerbose(bool v) { FVerbose = v; }
    // The current readings window of a quiet session (GUI thread only).
    QObject *TekForm() const { return FTekForm.data(); }
    void setTekForm(QObject *v) { FTekForm = v; }
    uint32_t PacketSize() const { return FPacketSize; }
    void setPacketSize(uint32_t v);

    // Serial port device path; empty → the ComPort rule of the serial layer.
    QString SerialDevice() const { return FSerialDevice; }
    void setSerialDevice(const QString &v) { FSerialDevice = v; }

    // Save the statistics file even when AutoSave is off (the console tool).
    bool ForceSave() const { return FForceSave; }
    void setForceSave(bool v) { FForceSave = v; }
    // Save to this file instead of the data folder's name (implies saving).
    QString OutFile() const { return FOutFile; }
    void setOutFile(const QString &v) { FOutFile = v; }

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

protected:
    void run() override;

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

    bool Identify();
    bool ModelCodes386();
    bool ReadTimerMemory();
    bool ReadArchive();
    bool readPage(uint32_t addr, uint32_t pageSize, uint32_t piece,
                  const std::function<void(uint32_t k)> &beforePiece,
                  const std::function<void(uint32_t k)> &afterPiece);
    bool readFlash(uint32_t addr, uint8_t *dst, uint32_t len);
    void SaveAndFinish();
    void FinishCurrent();

    std::unique_ptr<Tmod07> mod07;
    uint16_t FDevType = 386;
    uint8_t FDevAddr = 0;
    bool FLongArchive = false;
    bool FRHour = false, FRDay = false, FRMonth = false;
    bool FReadCurr = false;
    bool FReadAll = false, FReadLast = false, FReadInterval = false;
    uint32_t FLastCounter = 0, FLastCounterD = 0;
    uint8_t FConnectMode = 0;
    uint8_t FSerialComPort = 1;
    uint32_t FSerialBaudRate = 9600;
    QString FWinsockIP;
    uint16_t FWinsockPort = 10001;
    QString FModemInit;
    bool FModemPulse = false;
    uint32_t FModemWait = 60;
    QString FPhoneNo;
    uint8_t FRetryCount = 3;
    uint32_t FBegDate = 0, FEndDate = 0xA0000000u;
    bool FVerbose = false;
    QPointer<QObject> FTekForm;
    uint32_t FPacketSize = 64;
    QString FSerialDevice;
    bool FForceSave = false;
    QString FOutFile;
    QString LogMsg;
    QString FCapt;
    QByteArray tmpRTCBuff;
    QByteArray tmpStatBuff;

    ReadOutcome FOutcome = ReadOutcome::Running;
    QString FSavedFile;
    uint8_t FModelCode = 0, FModCode = 0;
    bool FAdapter = false;
    ReadHost *m_host = nullptr;
    std::atomic<bool> *m_stop = nullptr;
    QElapsedTimer m_started;
};

} // namespace kelvo
