#pragma once
// Bytes of a transport handed out one at a time. What one read brings is kept
// for the next calls; a wait for a byte looks at the stop flag at least every
// 20 ms, so a Stop command ends any wait at once. Used by the meter link and
// by the adapter link.
#include "link/LinkTransport.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

namespace kelvo {

class ByteReader
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int SliceMs = 20; // longest wait before the stop flag is looked at again
    enum class Rx { Byte, Timeout, Stopped };

    // Reads from t from now on (null: none); forgets what was read ahead.
    void attach(LinkTransport *t);
    // Drops the bytes read ahead (after a purge of the line).
    void clear() { m_head = m_tail = 0; }
    bool buffered() const { return m_head < m_tail; }
    // One byte read ahead, if any.
    bool takeBuffered(uint8_t &b);

    // The next byte, waiting until end at the latest.
    Rx next(uint8_t &b, Clock::time_point end, const std::atomic<bool> &stop);
    // A raw read past the buffer (up to max bytes within waitMs); notes a gone line.
    int readRaw(uint8_t *dst, int max, int waitMs);

    // The peer closed the connection or the device went away.
    bool gone() const { return m_gone; }
    void markGone() { m_gone = true; }

    // Bytes taken from the transport since this reader was made.
    uint64_t total() const { return m_total; }

    // Milliseconds from now until end (negative once it has passed).
    static int msLeft(Clock::time_point end);

private:
    LinkTransport *m_t = nullptr;
    std::array<uint8_t, 4096> m_buf{};
    int m_head = 0, m_tail = 0;
    bool m_gone = false;
    uint64_t m_total = 0;
};

} // namespace kelvo
