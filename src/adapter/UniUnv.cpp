/*
 * Drives the adapter over a serial or TCP transport. The open methods build a transport, and
 * AttachTransport makes it current and points the ByteReader at it. Each read goes through
 * command, which wraps runCommand with tracing. runCommand purges, writes one checksummed request,
 * then reads the start byte, BlockSize data bytes and a trailing byte, and leaves the outcome in
 * m_status. The flag m_stop points to and the reader's gone state cut an exchange short, and
 * DrainQuiet discards stale bytes between retries.
 */
#include "adapter/UniUnv.h"

#include "base/ComPorts.h"
#include "link/SerialTransport.h"
#include "link/TcpTransport.h"

#include <arpa/inet.h>
#include <chrono>

namespace kelvo {

namespace {
using Clock = ByteReader::Clock;
// Time limit handed to the transport for writing one 6-byte request.
constexpr int kWriteMs = 1000;
} // namespace

UniUnv::Request UniUnv::MakeRequest(uint8_t cmd, uint16_t addr)
{
    // Worked example: cmd 0x45 and addr 0x0100 give AA FF 45 01 00. These five bytes sum to 0x1EF,
    // so the check byte is 0xFF - 0xEF = 0x10, and all six then sum to 0x1FF, low byte 0xFF.
    Request r{0xAA, 0xFF, cmd, uint8_t(addr >> 8), uint8_t(addr & 0xFF), 0};
    unsigned sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += r[size_t(i)];
    r[5] = uint8_t(0xFF - (sum & 0xFF));
    return r;
}

bool UniUnv::AdapterOpenPort(uint8_t port, uint32_t baudRate)
{
    // Port 0 maps to an empty device string; any other number is looked up through comPortDevice.
    return AdapterOpenDevice(port == 0 ? QString() : comPortDevice(port), baudRate);
}

bool UniUnv::AdapterOpenDevice(const QString &device, uint32_t baudRate)
{
    // The previous transport is dropped first, so a failed open leaves the link closed rather than
    // still on the old port.
    AdapterClosePort();
    m_openDetail.clear();
    auto t = SerialTransport::open(device, baudRate, &m_openDetail);
    if (!t) {
        m_status = StatusNoAnswer;
        return false;
    }
    AttachTransport(std::move(t));
    return true;
}

bool UniUnv::AdapterOpenTcp(const QString &ip, uint16_t port, int connectMs)
{
    AdapterClosePort();
    m_openDetail.clear();
    // Set before any check so every early return reports no answer; on success AttachTransport
    // replaces it with StatusOk.
    m_status = StatusNoAnswer;
    const QByteArray text = ip.toLatin1();
    in_addr a{};
    // Only a dotted IPv4 address is accepted; inet_pton leaves it in s_addr in network byte order,
    // which is what connect receives.
    if (inet_pton(AF_INET, text.constData(), &a) != 1) {
        m_openDetail = QStringLiteral("неверный IP-адрес %1").arg(ip);
        return false;
    }
    TcpTransport::Fail fail = TcpTransport::Fail::None;
    int sysErr = 0;
    auto t = TcpTransport::connect(a.s_addr, port, connectMs, m_stop, &fail, &sysErr);
    if (!t) {
        m_openDetail = QStringLiteral("нет соединения с %1:%2").arg(ip).arg(port);
        if (const QString why = connectFailureText(sysErr); !why.isEmpty())
            m_openDetail += QStringLiteral(" (%1)").arg(why);
        return false;
    }
    AttachTransport(std::move(t));
    return true;
}

void UniUnv::AttachTransport(std::unique_ptr<LinkTransport> t)
{
    // Closing first also covers callers that attach directly. A null t leaves the link closed with
    // its status unchanged.
    AdapterClosePort();
    m_port = std::move(t);
    m_rx.attach(m_port.get());
    if (m_port) {
        // Input left over from before the attach is discarded so the first command starts clean.
        m_port->purge();
        m_status = StatusOk;
    }
}

void UniUnv::AdapterClosePort()
{
    m_port.reset();
    m_rx.attach(nullptr);
}

bool UniUnv::readByte(uint8_t &b, int waitMs)
{
    return m_rx.next(b, Clock::now() + std::chrono::milliseconds(waitMs), *m_stop) == ByteReader::Rx::Byte;
}

void UniUnv::command(uint8_t cmd, uint16_t addr, uint8_t *out)
{
    if (!m_trace) {
        runCommand(cmd, addr, out, nullptr);
        return;
    }
    QByteArray got;
    runCommand(cmd, addr, out, &got);
    const auto *p = reinterpret_cast<const uint8_t *>(got.constData());
    // A complete exchange is traced as a whole reply and anything else as a partial one; a failed
    // status is then followed by its text.
    if (m_status == StatusOk)
        m_trace->received(p, int(got.size()));
    else
        m_trace->receivedPart(p, int(got.size()));
    // Indexed by m_status & 3, one text for each of the four statuses 0..3.
    static const char *const texts[] = {"успешно", "нет ответа или ответ не целиком",
                                        "на команду EEPROM пришел другой ответ",
                                        "на команду Flash пришел другой ответ"};
    if (m_status != StatusOk)
        m_trace->code(m_status, QString::fromUtf8(texts[m_status & 3]));
}

// got, when given, collects the reply bytes as they come, for the trace.
void UniUnv::runCommand(uint8_t cmd, uint16_t addr, uint8_t *out, QByteArray *got)
{
    // Every early return below leaves StatusNoAnswer; only a wrong first byte or a complete reply
    // changes it.
    m_status = StatusNoAnswer;
    if (!m_port || m_rx.gone() || stopped())
        return;
    // One purge, then the request in one write: purging before every byte, as
    // a COM port driver allows, would drop the unsent bytes here.
    m_port->purge();
    m_rx.clear();
    const Request r = MakeRequest(cmd, addr);
    const int w = m_port->write(r.data(), int(r.size()), kWriteMs);
    if (m_trace)
        m_trace->sent(r.data(), int(r.size()));
    // A short write fails the command. A negative result also marks the line gone, so the runner
    // reopens before its next try.
    if (w != int(r.size())) {
        if (w < 0)
            m_rx.markGone();
        return;
    }
    uint8_t b = 0;
    // With the serial default m_firstWaitMs of 0, the max makes the first byte still get
    // ByteWaitMs, 40 ms; a larger TCP setting extends only this first wait.
    if (!readByte(b, std::max(m_firstWaitMs, ByteWaitMs)))
        return;
    if (got)
        got->append(char(b));
    if (b != ReplyStart) {
        // The wrong-answer status names the command that was sent, so the caller can tell an
        // EEPROM mismatch from a Flash one.
        m_status = cmd == CmdEeprom ? StatusBadEeprom : StatusBadFlash;
        return;
    }
    for (int i = 0; i < BlockSize; ++i) {
        if (!readByte(b, ByteWaitMs))
            return; // the bytes so far stay in the caller's buffer
        out[i] = b;
        if (got)
            got->append(char(b));
    }
    // The trailing byte: neither its value nor its arrival matters.
    if (readByte(b, ByteWaitMs) && got)
        got->append(char(b));
    m_status = StatusOk;
}

void UniUnv::AdapterReadEeprom(uint16_t addr, uint8_t *block)
{
    command(CmdEeprom, addr, block);
}

void UniUnv::AdapterReadFlashBlock(uint16_t block, uint8_t *data)
{
    command(CmdFlash, block, data);
}

void UniUnv::DrainQuiet(int quietMs)
{
    // Clears the reader, then reads in slices of at most SliceMs. Each chunk that arrives pushes
    // the deadline quietMs further, so it returns only after quietMs with no data, or early when
    // the port is closed or gone or a stop is requested.
    m_rx.clear();
    uint8_t scratch[512];
    auto quietUntil = Clock::now() + std::chrono::milliseconds(quietMs);
    while (m_port && !m_rx.gone() && !stopped()) {
        const int left = ByteReader::msLeft(quietUntil);
        if (left <= 0)
            return;
        const int n = m_rx.readRaw(scratch, int(sizeof scratch), std::min(left, ByteReader::SliceMs));
        if (n > 0)
            quietUntil = Clock::now() + std::chrono::milliseconds(quietMs);
    }
}

} // namespace kelvo
