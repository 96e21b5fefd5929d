#pragma once
// UniUnv: the link to the УНВ-07КС data-collection adapter. Two commands, each
// a 6-byte request answered by 0x55, 256 data bytes and one byte nobody
// examines. One thread uses an instance at a time; every command leaves its
// result in Status() and nothing throws. A stop request ends any wait at once
// (status 1; the caller looks at the flag).
#include "link/ByteReader.h"
#include "link/FrameTrace.h"
#include "link/LinkTransport.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace kelvo {

class UniUnv
{
public:
    static constexpr int BlockSize = 256;
    static constexpr uint8_t CmdEeprom = 0x45; // "E": byte address of the EEPROM
    static constexpr uint8_t CmdFlash = 0x46;  // "F": number of a 256-byte Flash block
    static constexpr uint8_t ReplyStart = 0x55;
    // A byte is given up after 20 polls of about 2 ms each.
    static constexpr int ByteWaitMs = 20 * 2;

    enum : uint8_t {
        StatusOk = 0,
        StatusNoAnswer = 1,   // port not open, write failed, no answer or a cut reply
        StatusBadEeprom = 2,  // the EEPROM command answered with another first byte
        StatusBadFlash = 3,   // the same for the Flash command
    };

    using Request = std::array<uint8_t, 6>;
    // AA FF cmd hi lo check, the 8-bit sum of all six being 0xFF.
    static Request MakeRequest(uint8_t cmd, uint16_t addr);

    UniUnv() = default;
    ~UniUnv() { AdapterClosePort(); }
    UniUnv(const UniUnv &) = delete;
    UniUnv &operator=(const UniUnv &) = delete;

    // COM n through key COM<n> of section Ports (else /dev/ttyS<n-1>).
    bool AdapterOpenPort(uint8_t port, uint32_t baudRate);
    // Any serial device path.
    bool AdapterOpenDevice(const QString &device, uint32_t baudRate);
    // An adapter behind an Ethernet serial converter (dotted IPv4 address).
    bool AdapterOpenTcp(const QString &ip, uint16_t port, int connectMs);
    // Over a transport made by the caller (tests).
    void AttachTransport(std::unique_ptr<LinkTransport> t);
    void AdapterClosePort();
    bool PortOpen() const { return bool(m_port); }
    // Why the last open failed (system reason), for messages and logs.
    QString OpenErrorDetail() const { return m_openDetail; }

    void AdapterReadEeprom(uint16_t addr, uint8_t *block);
    void AdapterReadFlashBlock(uint16_t block, uint8_t *data);
    uint8_t Status() const { return m_status; }

    // The first reply byte may wait this long (a TCP converter adds its own
    // latency); never less than ByteWaitMs.
    void SetFirstByteWaitMs(int ms) { m_firstWaitMs = ms; }
    // The stop request of the transfer using the link (null: the link's own
    // flag, never set).
    void SetStopFlag(std::atomic<bool> *flag) { m_stop = flag ? flag : &m_ownStop; }
    // Requests, replies and statuses go to t (none when null; the caller keeps
    // t alive while the link uses it).
    void SetTrace(FrameTrace *t) { m_trace = t; }
    bool StopRequestedNow() const { return stopped(); }

    // Reads and drops whatever comes until the line has been quiet for quietMs
    // (the tail of a reply a retry must not mistake for its own).
    void DrainQuiet(int quietMs);
    // The peer closed the connection or the device went away.
    bool LineGone() const { return m_rx.gone(); }

private:
    void command(uint8_t cmd, uint16_t addr, uint8_t *out);
    void runCommand(uint8_t cmd, uint16_t addr, uint8_t *out, QByteArray *got);
    bool readByte(uint8_t &b, int waitMs);
    bool stopped() const { return m_stop->load(std::memory_order_relaxed); }

    std::unique_ptr<LinkTransport> m_port;
    FrameTrace *m_trace = nullptr;
    std::atomic<bool> m_ownStop{false};
    std::atomic<bool> *m_stop = &m_ownStop;
    QString m_openDetail;
    ByteReader m_rx;
    uint8_t m_status = StatusNoAnswer;
    int m_firstWaitMs = ByteWaitMs;
};

} // namespace kelvo
