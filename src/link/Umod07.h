#pragma once
// Tmod07: the device link. One instance serves one reading session (or the
// packet console) and is used from the thread that owns it. Every operation
// leaves a result code in LastError() (0 = success); nothing throws.
#include "base/TimingSet.h"
#include "link/ByteReader.h"

#include <QDateTime>
#include <QString>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>

namespace kelvo {

class LinkTransport;
class FrameTrace;

// True once networking is available. On this platform it always is, so it
// starts true; start-up code or tests may clear it.
extern std::atomic<bool> WinsockReady;

class Tmod07
{
public:
    static constexpr int BufSize = 32768;       // bufin, bufout
    static constexpr int MaxRequestData = 248;  // L of a request
    static constexpr int MaxReplyFrame = 263;   // 256 data bytes + 7
    static constexpr int WriteSlackMs = 1000;   // beyond the wire time a write may wait for room

    // Result codes (texts: LastErrorStr()).
    enum : int {
        ErrOk = 0,
        ErrSend = 1,        // "Ошибка посылки пакета"
        ErrTimeout = 2,     // "Тайм-аут"
        ErrSize = 3,        // "Неверный размер пакета"; also a request over 248 data
                            // bytes or an out buffer too small, refused unsent
        ErrChecksum = 4,    // "Неверная контрольная сумма пакета"
        ErrAddress = 5,     // "Неверный адрес"; also a reply that answers another
                            // command on every attempt
        ErrAborted = 10,    // "Прервано пользователем" (never set by the link)
        ErrPortInit = 100,  // "Ошибка инициализации порта"
        ErrSocket = 101,    // "Ошибка INVALID_SOCKET операции чтения/записи"
        ErrWinsock = 102,   // "Ошибка инициализации WinSock"
        ErrConnect = 105,   // "Ошибка соединения WinSock"
        ErrIPFormat = 111,  // "Неверный формат IP-адреса"
    };

    Tmod07();
    ~Tmod07();
    Tmod07(const Tmod07 &) = delete;
    Tmod07 &operator=(const Tmod07 &) = delete;

    void Init();        // defaults; the constructor calls it
    void ClearStats();  // the three packet counters to 0

    // ---- transport
    // Serial (UseSocket false): COM n → key COM<n> of section Ports, else /dev/ttyS<n-1>.
    // TCP (UseSocket true): connects to SockIP:SockPort, the arguments are ignored.
    bool OpenPort(uint8_t ComPort, uint32_t br);
    // Serial by device path (/dev/ttyUSB0, /dev/pts/3, ...); with UseSocket true
    // it opens TCP like the other overload.
    bool OpenPort(const QString &device, uint32_t br);
    void ClosePort();
    bool PortOpen() const { return FPortOpen; }
    uint8_t PortIndex() const { return FPortIndex; }
    uint32_t PortBaudRate() const { return FPortBaudRate; }
    QString PortDevice() const { return FDevice; }
    // Why the last open failed, for the log (the code stays in LastError()).
    QString OpenErrorDetail() const { return FOpenDetail; }

    // Raw bytes without framing (count ≤ 255, byte-wide as the original).
    void SendBytes(const uint8_t *buf, uint8_t BytesCount);
    void ReceiveBytes(uint8_t *buf, uint8_t BytesCount);

    // Modem command channel (serial only; nothing on TCP).
    // append: 1 adds CR, 2 adds CR LF, anything else nothing.
    void ModemSendCommand(const QString &cmd, uint8_t append);
    QString ModemRead();

    // ---- properties
    uint32_t Timeout_ByteReceive_ms() const { return FTimeout_ByteReceive_ms; }
    void SetTimeout_ByteReceive_ms(uint32_t v) { FTimeout_ByteReceive_ms = v; }
    uint32_t Timeout_PktReceive_ms() const { return FTimeout_PktReceive_ms; }
    void SetTimeout_PktReceive_ms(uint32_t v) { FTimeout_PktReceive_ms = v; }
    uint32_t Timeout_RepeatCount() const { return FTimeout_RepeatCount; }
    void SetTimeout_RepeatCount(uint32_t v) { FTimeout_RepeatCount = v; }
    uint32_t AdditionalDelay() const { return FAdditionalDelay; }
    void SetAdditionalDelay(uint32_t v) { FAdditionalDelay = v; }
    int LastError() const { return FLastError; }
    QString LastErrorStr() const { return GetLastErrorStr(); }
    QString GetLastErrorStr() const;
    static QString ErrorText(int code); // the same text for any code
    bool StatsEnabled() const { return FStatsEnabled; }
    void SetStatsEnabled(bool v) { FStatsEnabled = v; }
    uint32_t PacketsSend() const { return FPacketsSend; }
    uint32_t PacketsReceived() const { return FPacketsReceived; }
    uint32_t PacketErrors() const { return FPacketErrors; }
    // Bytes written to and read from the line since the link was made
    // (modem commands included), counted whether or not StatsEnabled.
    uint64_t BytesOnWire() const { return FBytesOut + FRx.total(); }
    QString SockIP() const { return FIP; }
    void SetSockIP(const QString &Value); // kept only when it contains a "."
    uint16_t SockPort() const { return FPort; }
    void SetSockPort(uint16_t v) { FPort = v; }
    bool UseSocket() const { return FSocket; }
    void SetUseSocket(bool v) { FSocket = v; }
    bool GPRSMode() const { return FGPRSMode; }
    void SetGPRSMode(bool v) { FGPRSMode = v; }

    // Frames, retries and result codes go to t as they happen (none when null;
    // the caller keeps t alive while the link uses it).
    void SetTrace(FrameTrace *t) { FTrace = t; }
    FrameTrace *Trace() const { return FTrace; }

    // The stop request of the session using the link, polled before every
    // received byte and inside every wait (at least every 20 ms); null: the
    // link's own flag, never set.
    void SetStopFlag(std::atomic<bool> *flag) { FStop = flag ? flag : &FOwnStop; }

    // ---- packet exchange
    // Raw exchange of the packet console: cmd holds start byte, address,
    // complement, group, code, L and data (len bytes, L ≤ 248); the checksum is
    // recomputed. One send and one reception, no echo check. The reply frame is
    // copied to buf (at most buf.size() bytes); returns the number of reply bytes
    // received (0 when nothing came).
    int SendAny(const uint8_t *cmd, uint8_t len, std::span<uint8_t> buf);

    // ---- device memory commands (copy to the caller only when LastError() is 0).
    // An out buffer must hold the requested count (256 for Len 0); a smaller one
    // is refused with code 3 before anything is sent. A read whose reply carries
    // fewer data bytes than asked ends with code 3 and copies nothing. Writes
    // copy the reply data back into buf, at most buf.size() bytes, and refuse
    // requests over 248 data bytes with code 3.
    QString GetDevID(uint8_t BusAddr);
    QString GetSoftVer(uint8_t BusAddr);
    void Read_Rtc128(uint8_t BusAddr, uint8_t Addr_b, std::span<uint8_t> buf, uint8_t Len);
    void Write_Rtc128(uint8_t BusAddr, uint8_t Addr_b, std::span<uint8_t> buf, uint8_t Len);
    void Read_Rtc2k(uint8_t BusAddr, uint16_t Addr, std::span<uint8_t> buf, uint8_t Len);
    void Write_Rtc2k(uint8_t BusAddr, uint16_t Addr, std::span<uint8_t> buf, uint8_t Len);
    void Read_RAM(uint8_t BusAddr, uint16_t Addr, std::span<uint8_t> buf, uint8_t Len);
    void Read_DataFlash(uint8_t BusAddr, uint32_t Addr, std::span<uint8_t> buf, uint8_t Len);
    // Copies as many data bytes as the reply carries (at most buf.size());
    // returns that count (0 on failure).
    int Read_DataFlash3821(uint8_t BusAddr, uint32_t Addr, std::span<uint8_t> buf, uint8_t Len);
    uint16_t SearchRec(uint8_t BusAddr, uint8_t ArcType, uint32_t DevTime); // 0xFFFE on failure
    void SetDateTime(uint8_t BusAddr);                          // PC local time
    void SetDateTime(uint8_t BusAddr, const QDateTime &local);  // a given local time

    // Checksum of a frame's first n bytes: the inverted 8-bit sum.
    static uint8_t Checksum(const uint8_t *p, int n);

    // Last frames (read only, for the console and diagnostics).
    const uint8_t *bufIn() const { return bufin.data(); }
    const uint8_t *bufOut() const { return bufout.data(); }
    int ReplyLength() const { return FReplyLen; } // bytes of the last reply received

    // Opens over a transport made by the caller (an in-process peer, tests).
    void AttachTransport(std::unique_ptr<LinkTransport> t);

private:
    using Clock = std::chrono::steady_clock;
    enum class Rx { Byte, Timeout, Stopped, NoSocket };
    static int rxCode(Rx r); // the result code a receive ends with
    Rx receiveByte(uint8_t &b, uint32_t T);
    void writeRtc(uint8_t BusAddr, uint8_t code, const uint8_t *addr, int addrLen,
                  std::span<uint8_t> data, uint8_t Len);
    Rx receiveByteBy(uint8_t &b, uint32_t T, Clock::time_point cap);
    bool stopRequested() const { return FStop->load(std::memory_order_relaxed); }
    int put(const uint8_t *data, int n, int waitMs); // a transport write, counted
    bool sleepInterruptible(uint32_t ms); // false when a stop request ended it
    bool openSerial(const QString &device, uint8_t index, uint32_t br);
    bool openTcp();

    // What a reply to the request in bufout must echo; -1 = not compared.
    struct Echo
    {
        int bus = -1, b3 = -1, b4 = -1, len = -1;
        bool matches(const uint8_t *frame) const;
    };
    // A request sent on this line whose reply has not been taken yet. Meters
    // answer in order, so a late reply belongs to the oldest of these.
    struct Owed
    {
        QByteArray request;  // the frame sent
        Echo echo;
        QByteArray reply;    // known once a retry of the same request was answered
    };

    void Transact(uint8_t BusAddr);
    void SendPacket(uint8_t Count);
    void ReceivePacket();
    void receiveFrame();
    void traceStop();
    bool lateReply();    // the frame in bufin answers an older request
    void settleWaiting();
    void forgetOwed();
    void putRequest(uint8_t group, uint8_t code, const uint8_t *data, int n);
    void readCommand(uint8_t BusAddr, std::span<uint8_t> buf, uint8_t Len, bool gprsCheck,
                     uint8_t addrHi, uint8_t addrLo);
    void writeCommand(uint8_t BusAddr, std::span<uint8_t> buf);
    QString textCommand(uint8_t BusAddr, uint8_t code);
    int replyDataLength() const { return bufin[5] ? bufin[5] : 256; }
    uint32_t wireMs(int bytes) const;
    void traceCode(); // FLastError and its text, when not 0

    FrameTrace *FTrace = nullptr;
    QByteArray FNoise; // bytes before the start byte, for the trace

    std::unique_ptr<LinkTransport> FTransport;
    std::atomic<bool> FOwnStop{false};
    std::atomic<bool> *FStop = &FOwnStop;
    QString FDevice;
    QString FOpenDetail;
    ByteReader FRx; // bytes read ahead from the transport
    bool FGPRSMode = false;
    bool FPortOpen = false;
    bool FSocket = false;
    int FLastError = 0;
    uint8_t FPortIndex = 0;
    uint32_t FPortBaudRate = 0;
    uint32_t FAdditionalDelay = 0;
    QString FIP;
    uint16_t FPort = 10001;
    bool FStatsEnabled = false;
    uint32_t FPacketsSend = 0;
    uint32_t FPacketsReceived = 0;
    uint32_t FPacketErrors = 0;
    uint64_t FBytesOut = 0;
    uint32_t FTimeout_ByteReceive_ms = uint32_t(TimingSet{}.ByteConst);
    uint32_t FTimeout_PktReceive_ms = uint32_t(TimingSet{}.PacketConst);
    uint32_t FTimeout_RepeatCount = uint32_t(TimingSet{}.PacketRetry);
    int FReplyLen = 0;
    uint32_t FSentWireMs = 0; // serial: time the last frame needs on the wire
    Echo FExpect;             // set by the command before Transact
    std::deque<Owed> FOwed;
    bool FLineDirty = false;  // a broken frame may still be arriving
    std::array<uint8_t, BufSize> bufin{};
    std::array<uint8_t, BufSize> bufout{};
    std::array<uint8_t, 256> buf{};
};

} // namespace kelvo
