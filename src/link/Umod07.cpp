// Tmod07, port half: opening and closing the transport, byte-wise receive
// with deadlines, raw bytes and the modem command channel.
#include "link/Umod07.h"

#include "base/Settings.h"
#include "link/SerialTransport.h"
#include "link/TcpTransport.h"

#include <arpa/inet.h>
#include <chrono>
#include <thread>

namespace kelvo {

std::atomic<bool> StopRequested{false};
std::atomic<bool> WinsockReady{true};

namespace {
using Clock = std::chrono::steady_clock;
constexpr int kSliceMs = 20;         // longest wait before the stop flag is looked at again
constexpr int kConnectMs = 15000;    // an unreachable endpoint gives up after this
constexpr int kModemReadMs = 254 * 5 + 20;
constexpr int kWriteSlackMs = 1000;  // beyond the wire time a write may wait for room

int msLeft(Clock::time_point end)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
}
} // namespace

Tmod07::Tmod07() { Init(); }

Tmod07::~Tmod07() { ClosePort(); }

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

void Tmod07::SetSockIP(const QString &Value)
{
    if (Value.contains(QLatin1Char('.')))
        FIP = Value;
}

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
    ClosePort();
    FOpenDetail.clear();
    auto t = SerialTransport::open(device, br, &FOpenDetail);
    if (!t) {
        FLastError = ErrPortInit;
        FPortOpen = false;
        return false;
    }
    FTransport = std::move(t);
    FDevice = device;
    FPortBaudRate = br;
    FPortIndex = index;
    FPortOpen = true;
    return true;
}

bool Tmod07::openTcp()
{
    ClosePort();
    FOpenDetail.clear();
    FPortOpen = false;
    if (FIP.isEmpty()) {
        FLastError = ErrIPFormat;
        return false;
    }
    if (!WinsockReady.load()) {
        FLastError = ErrWinsock;
        return false;
    }
    const QByteArray text = FIP.toLatin1();
    const in_addr_t addr = inet_addr(text.constData());
    if (addr == INADDR_NONE) {
        FLastError = ErrIPFormat;
        return false;
    }
    TcpTransport::Fail fail = TcpTransport::Fail::None;
    auto t = TcpTransport::connect(addr, FPort, kConnectMs, FStop, &fail);
    if (!t) {
        FLastError = fail == TcpTransport::Fail::Socket ? ErrSocket : ErrConnect;
        return false;
    }
    FTransport = std::move(t);
    FDevice = QStringLiteral("%1:%2").arg(FIP).arg(FPort);
    FPortOpen = true;
    return true;
}

void Tmod07::AttachTransport(std::unique_ptr<LinkTransport> t)
{
    ClosePort();
    if (!t)
        return;
    FSocket = t->isSocket();
    FTransport = std::move(t);
    FPortOpen = true;
}

void Tmod07::ClosePort()
{
    FTransport.reset();
    rxHead = rxTail = 0;
    rxGone = false;
    FPortOpen = false;
}

void Tmod07::ClearPort()
{
    if (!FPortOpen || !FTransport)
        return;
    FTransport->purge();
    rxHead = rxTail = 0;
}

bool Tmod07::sleepInterruptible(uint32_t ms)
{
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (stopRequested())
            return false;
        const int left = msLeft(end);
        if (left <= 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, kSliceMs)));
    }
}

// One byte within T: the line is watched in slices of at most 20 ms, and the
// deadline is (T div 20 + 1) slices from now, as many polls as the meter's
// timing was made for. Bytes already there cost no wait.
Tmod07::Rx Tmod07::receiveByte(uint8_t &b, uint32_t T)
{
    if (stopRequested())
        return Rx::Stopped;
    if (rxHead < rxTail) {
        b = rxq[size_t(rxHead++)];
        return Rx::Byte;
    }
    if (!FTransport)
        return FSocket ? Rx::NoSocket : Rx::Timeout;
    const auto end = Clock::now() + std::chrono::milliseconds((uint64_t(T) / 20 + 1) * 20);
    for (;;) {
        if (rxGone)
            return Rx::Timeout; // the line is gone: nothing more will come
        const int left = msLeft(end);
        if (left <= 0)
            return Rx::Timeout;
        const int n = FTransport->read(rxq.data(), int(rxq.size()), std::min(left, kSliceMs));
        if (n < 0) {
            rxGone = true;
        } else if (n > 0) {
            rxHead = 1;
            rxTail = n;
            b = rxq[0];
            return Rx::Byte;
        }
        if (stopRequested())
            return Rx::Stopped;
    }
}

void Tmod07::ReceiveBytes(uint8_t *out, uint8_t BytesCount)
{
    FLastError = ErrOk;
    for (int i = 0; i < BytesCount; ++i) {
        uint8_t b = 0;
        switch (receiveByte(b, i == 0 ? FTimeout_PktReceive_ms : FTimeout_ByteReceive_ms)) {
        case Rx::Byte:
            out[i] = b;
            break;
        case Rx::Stopped:
            FLastError = ErrOk;
            return;
        case Rx::NoSocket:
            FLastError = ErrSocket;
            return;
        case Rx::Timeout:
            FLastError = ErrTimeout;
            return;
        }
    }
}

void Tmod07::SendBytes(const uint8_t *data, uint8_t BytesCount)
{
    FLastError = ErrOk;
    if (!FTransport) {
        FLastError = FSocket ? ErrSocket : ErrSend;
        return;
    }
    int wait = kWriteSlackMs;
    if (!FSocket && FPortBaudRate > 0)
        wait += int(uint64_t(BytesCount) * 10000 / FPortBaudRate);
    const int n = FTransport->write(data, BytesCount, wait);
    if (n != BytesCount)
        FLastError = ErrSend;
}

void Tmod07::ModemSendCommand(const QString &cmd, uint8_t append)
{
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
    FTransport->purge();
    rxHead = rxTail = 0;
    int wait = kWriteSlackMs;
    if (FPortBaudRate > 0)
        wait += int(uint64_t(bytes.size()) * 10000 / FPortBaudRate);
    const int n = FTransport->write(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                    int(bytes.size()), wait);
    FLastError = n == bytes.size() ? ErrOk : ErrTimeout;
}

QString Tmod07::ModemRead()
{
    if (FSocket || !FTransport)
        return QString();
    QByteArray got;
    // Whatever was read ahead belongs to the modem's answer.
    while (rxHead < rxTail && got.size() < 254)
        got += char(rxq[size_t(rxHead++)]);
    const auto end = Clock::now() + std::chrono::milliseconds(kModemReadMs);
    uint8_t chunk[254];
    while (got.size() < 254 && !rxGone && !stopRequested()) {
        const int left = msLeft(end);
        if (left <= 0)
            break;
        const int n = FTransport->read(chunk, int(254 - got.size()), std::min(left, kSliceMs));
        if (n < 0)
            rxGone = true;
        else if (n > 0)
            got.append(reinterpret_cast<const char *>(chunk), n);
    }
    FTransport->purge();
    rxHead = rxTail = 0;
    return QString::fromLatin1(got);
}

} // namespace kelvo
