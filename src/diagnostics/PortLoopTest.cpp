/*
 * Loopback test of one serial port. round writes Pattern byte by byte, pauses while calling the
 * caller's pump, reads back as many bytes, and compares them with Pattern. open must come first;
 * opening again closes the earlier port, and without a port send and receive report failure.
 */
#include "diagnostics/PortLoopTest.h"

#include "link/SerialTransport.h"

#include <chrono>
#include <thread>

namespace kelvo::diag {

PortLoopTest::PortLoopTest() = default;
PortLoopTest::~PortLoopTest() = default;

bool PortLoopTest::open(const QString &device, uint32_t baud, QString *why)
{
    // Closing first means a failed open leaves no port behind.
    close();
    m_port = SerialTransport::open(device, baud, why);
    m_baud = baud;
    return m_port != nullptr;
}

void PortLoopTest::close() { m_port.reset(); }

bool PortLoopTest::send()
{
    if (!m_port)
        return false;
    // Purged first, so bytes left from an earlier round are not taken as the echo.
    m_port->purge();
    // A byte may wait for room as long as its own wire time, and then some.
    const int wait = 1000 + (m_baud > 0 ? int(10000 / m_baud) : 0);
    int written = 0;
    for (uint8_t b : Pattern) {
        const int n = m_port->write(&b, 1, wait);
        // A write error stops sending; a byte not written in time is skipped, so the count falls
        // short and send fails.
        if (n < 0)
            break;
        written += n;
    }
    return written >= int(Pattern.size());
}

void PortLoopTest::pause(const std::function<void()> &pump)
{
    // The pause lasts kPauseSteps × kPauseStepMs in all, and pump runs after each step.
    for (int i = 0; i < kPauseSteps; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPauseStepMs));
        if (pump)
            pump();
    }
}

bool PortLoopTest::receive()
{
    if (!m_port)
        return false;
    std::array<uint8_t, 11> got{};
    for (size_t i = 0; i < Pattern.size(); ++i) {
        bool have = false;
        // Each byte gets up to kTriesPerByte reads with a sleep between them; a read error ends
        // the test at once.
        for (int t = 0; t < kTriesPerByte && !have; ++t) {
            const int n = m_port->read(&got[i], 1, kReadWaitMs);
            if (n < 0)
                return false;
            have = n == 1;
            if (!have)
                std::this_thread::sleep_for(std::chrono::milliseconds(kRetrySleepMs));
        }
        if (!have)
            return false;
    }
    return std::equal(Pattern.begin(), Pattern.end(), got.begin());
}

PortLoopTest::Round PortLoopTest::round(const std::function<void()> &pump)
{
    Round r;
    r.sendOk = send();
    pause(pump);
    // Receive runs even after a failed send, so both results are reported.
    r.receiveOk = receive();
    return r;
}

} // namespace kelvo::diag
