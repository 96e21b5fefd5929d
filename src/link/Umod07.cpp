// Tmod07, port half: opening and closing the transport, byte-wise receive
// with deadlines, raw bytes and the modem command channel.
#include "link/Umod07.h"

#include "base/ComPorts.h"
#include "link/FrameTrace.h"
#include "link/SerialTransport.h"
#include "link/TcpTransport.h"

#include <arpa/inet.h>
#include <chrono>
#include <thread>

namespace kelvo {

// openTcp reads this before every connect and fails with ErrWinsock while it is false; serial
// opens ignore it.
std::atomic<bool> WinsockReady{true};

namespace {
constexpr int kConnectMs = 15000;    // an unreachable endpoint gives up after this
// ModemRead's whole deadline: 254 * 5 + 20 = 1290 ms to collect the modem's answer, which is
// capped at 254 bytes.
constexpr int kModemReadMs = 254 * 5 + 20;
} // namespace

Tmod07::Tmod07() { Init(); }

Tmod07::~Tmod07()
{
    FTrace = nullptr; // the trace may already be gone
    ClosePort();
}

// Closes the transport first, so re-initialising an open link also drops owed requests; the
// timeouts, the extra delay, the stop flag, the trace and the byte count are not reset here.
void Tmod07::Init()
{
    ClosePort();
    FPortOpen = false;
    FSocket = false;
    FGPRSMode = false;
    FStatsEnabled = false;
    FLastError = 0;
    FPortBaudRate = 0;
    FPortIndex = 0;
    FIP.clear();
    FPort = 10001;
    ClearStats();
}

void Tmod07::ClearStats()
{
    FPacketsSend = 0;
    FPacketsReceived = 0;
    FPacketErrors = 0;
}

// Only the dot is checked here; openTcp parses the text with inet_addr and answers ErrIPFormat
// when that fails. A value without a dot leaves the previous address in place.
void Tmod07::SetSockIP(const QString &Value)
{
    if (Value.contains(QLatin1Char('.')))
        FIP = Value;
}

// With UseSocket set, ComPort and br are not used at all; FPortIndex and FPortBaudRate keep their
// old values.
bool Tmod07::OpenPort(uint8_t ComPort, uint32_t br)
{
    if (FSocket)
        return openTcp();
    // COM0 names no device; the others map through section Ports or /dev/ttyS<n-1>.
    return openSerial(ComPort == 0 ? QString() : comPortDevice(ComPort), ComPort, br);
}

bool Tmod07::OpenPort(const QString &device, uint32_t br)
{
    if (FSocket)
        return openTcp();
    return openSerial(device, 0, br);
}

bool Tmod07::openSerial(const QString &device, uint8_t index, uint32_t br)
{
    // Closing first means a failed reopen leaves the link closed, not on the old port.
    ClosePort();
    FOpenDetail.clear();
    auto t = SerialTransport::open(device, br, &FOpenDetail);
    if (!t) {
        FLastError = ErrPortInit;
        FPortOpen = false;
        // ErrPortInit is at least 100, so traceCode appends FOpenDetail from SerialTransport to
        // the logged text.
        traceCode();
        return false;
    }
    FTransport = std::move(t);
    FRx.attach(FTransport.get());
    FDevice = device;
    FPortBaudRate = br;
    FPortIndex = index;
    FPortOpen = true;
    if (FTrace)
        FTrace->note(QStringLiteral("порт %1 открыт, %2 бит/с").arg(device).arg(br));
    return true;
}

bool Tmod07::openTcp()
{
    ClosePort();
    FOpenDetail.clear();
    FPortOpen = false;
    // The checks run in order: empty address, then the networking flag, then the parse. The first
    // one that fails sets the code and nothing is connected.
    if (FIP.isEmpty()) {
        FLastError = ErrIPFormat;
        traceCode();
        return false;
    }
    if (!WinsockReady.load()) {
        FLastError = ErrWinsock;
        traceCode();
        return false;
    }
    const QByteArray text = FIP.toLatin1();
    const in_addr_t addr = inet_addr(text.constData());
    if (addr == INADDR_NONE) {
        FLastError = ErrIPFormat;
        traceCode();
        return false;
    }
    TcpTransport::Fail fail = TcpTransport::Fail::None;
    int sysErr = 0;
    // FStop lets a Stop request end the 15 s connect early. Any Fail but Socket, a stop included,
    // becomes ErrConnect; a stop gives sysErr 0, so connectFailureText adds no detail.
    auto t = TcpTransport::connect(addr, FPort, kConnectMs, FStop, &fail, &sysErr);
    if (!t) {
        FLastError = fail == TcpTransport::Fail::Socket ? ErrSocket : ErrConnect;
        FOpenDetail = connectFailureText(sysErr);
        traceCode();
        return false;
    }
    FTransport = std::move(t);
    FRx.attach(FTransport.get());
    FDevice = QStringLiteral("%1:%2").arg(FIP).arg(FPort);
    FPortOpen = true;
    if (FTrace)
        FTrace->note(QStringLiteral("соединение с %1 установлено").arg(FDevice));
    return true;
}

// The link kind comes from the transport, so wireMs, SendPacket and the modem calls follow it. A
// null transport leaves the link closed. FPortBaudRate is left as it was.
void Tmod07::AttachTransport(std::unique_ptr<LinkTransport> t)
{
    ClosePort();
    if (!t)
        return;
    FSocket = t->isSocket();
    FTransport = std::move(t);
    FRx.attach(FTransport.get());
    FPortOpen = true;
}

void Tmod07::traceCode()
{
    if (FTrace && FLastError != ErrOk) {
        QString text = ErrorText(FLastError);
        // The detail is added only for codes from 100 up (open failures), so a stale open detail
        // never decorates a time-out or checksum code.
        if (!FOpenDetail.isEmpty() && FLastError >= ErrPortInit)
            text += QStringLiteral(" (") + FOpenDetail + QLatin1Char(')');
        FTrace->code(FLastError, text);
    }
}

void Tmod07::ClosePort()
{
    if (FTrace && FTransport)
        FTrace->note(QStringLiteral("порт закрыт"));
    FTransport.reset();
    // The reader is detached so it keeps no pointer to the transport just destroyed.
    FRx.attach(nullptr);
    // Replies owed on the closed line can no longer arrive.
    forgetOwed();
    FPortOpen = false;
}

void Tmod07::forgetOwed()
{
    FOwed.clear();
    FLineDirty = false;
}

// Sleeps in slices of at most ByteReader::SliceMs and checks the stop flag before each one, so
// Stop ends a pause within one slice. With ms 0 it returns true at once unless a stop is already
// pending.
bool Tmod07::sleepInterruptible(uint32_t ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (stopRequested())
            return false;
        const int left = ByteReader::msLeft(end);
        if (left <= 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, ByteReader::SliceMs)));
    }
}

// One byte within T: the line is watched in slices of at most 20 ms, and the
// deadline is (T div 20 + 1) slices from now, as many polls as the meter's
// timing was made for. Bytes already there cost no wait.
Tmod07::Rx Tmod07::receiveByte(uint8_t &b, uint32_t T)
{
    return receiveByteBy(b, T, Clock::time_point::max());
}

// The same, never waiting past cap (the deadline of the whole reply).
Tmod07::Rx Tmod07::receiveByteBy(uint8_t &b, uint32_t T, Clock::time_point cap)
{
    if (stopRequested())
        return Rx::Stopped;
    // Bytes already read ahead are still delivered after the transport is gone. Without any, TCP
    // reports NoSocket (ErrSocket) and serial a plain time-out.
    if (!FTransport && !FRx.buffered())
        return FSocket ? Rx::NoSocket : Rx::Timeout;
    // Example: T 100 gives (5 + 1) * 20 = 120 ms, T 35 gives 40 ms and T 0 gives 20 ms, never past
    // cap. The 64-bit product keeps a huge T from wrapping.
    const auto end = std::min(cap, Clock::now() + std::chrono::milliseconds((uint64_t(T) / 20 + 1) * 20));
    switch (FRx.next(b, end, *FStop)) {
    case ByteReader::Rx::Byte: return Rx::Byte;
    case ByteReader::Rx::Stopped: return Rx::Stopped;
    case ByteReader::Rx::Timeout: break;
    }
    return Rx::Timeout;
}

int Tmod07::rxCode(Rx r)
{
    switch (r) {
    case Rx::Byte:
    // A stop leaves code 0; callers test stopRequested() themselves.
    case Rx::Stopped: return ErrOk;
    case Rx::NoSocket: return ErrSocket;
    case Rx::Timeout: break;
    }
    return ErrTimeout;
}

uint32_t Tmod07::wireMs(int bytes) const
{
    // A TCP peer is usually a converter to a serial line: count 9600 bit/s.
    const uint32_t baud = (!FSocket && FPortBaudRate > 0) ? FPortBaudRate : 9600;
    // Ten bit times per byte in ms: 263 bytes at 9600 give 2630000 / 9600 = 273 ms.
    return uint32_t(uint64_t(bytes) * 10000 / baud);
}

void Tmod07::ReceiveBytes(uint8_t *out, uint8_t BytesCount)
{
    FLastError = ErrOk;
    // The first byte may wait the packet time-out and each later one the byte time-out. The loop
    // ends at the first byte that does not come, leaving earlier bytes in out and later ones
    // untouched; a stop ends it with code 0. A count of 0 reads nothing.
    for (int i = 0; i < BytesCount; ++i) {
        uint8_t b = 0;
        const Rx r = receiveByte(b, i == 0 ? FTimeout_PktReceive_ms : FTimeout_ByteReceive_ms);
        FLastError = rxCode(r);
        if (r != Rx::Byte)
            return;
        out[i] = b;
    }
}

int Tmod07::put(const uint8_t *data, int n, int waitMs)
{
    // The caller must have checked FTransport. Only positive results are counted, so a failed
    // write never lowers FBytesOut.
    const int written = FTransport->write(data, n, waitMs);
    if (written > 0)
        FBytesOut += uint64_t(written);
    return written;
}

void Tmod07::SendBytes(const uint8_t *data, uint8_t BytesCount)
{
    FLastError = ErrOk;
    if (!FTransport) {
        FLastError = FSocket ? ErrSocket : ErrSend;
        return;
    }
    // The wait is the wire time plus 1000 ms: 100 bytes at 9600 bit/s give 104 + 1000 = 1104 ms.
    // Raw sends neither purge the line nor touch owed requests.
    const int n = put(data, BytesCount, int(wireMs(BytesCount)) + WriteSlackMs);
    if (n != BytesCount)
        FLastError = ErrSend;
}

void Tmod07::ModemSendCommand(const QString &cmd, uint8_t append)
{
    // On TCP nothing happens, and FLastError keeps its previous value.
    if (FSocket)
        return;
    QByteArray bytes = cmd.toLatin1();
    if (append == 1)
        bytes += '\r';
    else if (append == 2)
        bytes += "\r\n";
    if (!FTransport) {
        FLastError = ErrTimeout;
        return;
    }
    // Pending input and owed requests are dropped so the modem's answer cannot be mixed with meter
    // bytes or settle an owed request.
    FTransport->purge();
    FRx.clear();
    forgetOwed();
    const int n = put(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                    int(bytes.size()), int(wireMs(int(bytes.size()))) + WriteSlackMs);
    // Failures here are reported as ErrTimeout, not ErrSend.
    FLastError = n == bytes.size() ? ErrOk : ErrTimeout;
    if (FTrace)
        FTrace->note(QStringLiteral("модем <= %1").arg(QString::fromLatin1(bytes).trimmed()));
    traceCode();
}

// Returns empty on TCP or when closed, and never sets FLastError. Reading ends at 254 bytes, at
// the 1290 ms deadline, when the reader reports the transport gone, or on Stop. The purge
// afterwards drops anything beyond those 254 bytes.
QString Tmod07::ModemRead()
{
    if (FSocket || !FTransport)
        return QString();
    QByteArray got;
    // Whatever was read ahead belongs to the modem's answer.
    for (uint8_t b = 0; got.size() < 254 && FRx.takeBuffered(b);)
        got += char(b);
    const auto end = Clock::now() + std::chrono::milliseconds(kModemReadMs);
    uint8_t chunk[254];
    while (got.size() < 254 && !FRx.gone() && !stopRequested()) {
        const int left = ByteReader::msLeft(end);
        if (left <= 0)
            break;
        const int n = FRx.readRaw(chunk, int(254 - got.size()), std::min(left, ByteReader::SliceMs));
        if (n > 0)
            got.append(reinterpret_cast<const char *>(chunk), n);
    }
    FTransport->purge();
    FRx.clear();
    forgetOwed();
    if (FTrace)
        FTrace->note(QStringLiteral("модем => %1").arg(QString::fromLatin1(got).simplified()));
    return QString::fromLatin1(got);
}

} // namespace kelvo
