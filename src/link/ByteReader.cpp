/*
 * ByteReader serves bytes from a window m_head..m_tail of one buffer, which a single transport
 * read fills. next refills it with reads of at most SliceMs, so the stop flag and the deadline are
 * rechecked between reads. readRaw adds each read to total and records a gone line on -1.
 */
#include "link/ByteReader.h"

#include <algorithm>

namespace kelvo {

void ByteReader::attach(LinkTransport *t)
{
    m_t = t;
    m_head = m_tail = 0;
    m_gone = false;
}

bool ByteReader::takeBuffered(uint8_t &b)
{
    if (m_head >= m_tail)
        return false;
    b = m_buf[size_t(m_head++)];
    return true;
}

int ByteReader::msLeft(Clock::time_point end)
{
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
}

ByteReader::Rx ByteReader::next(uint8_t &b, Clock::time_point end, const std::atomic<bool> &stop)
{
    if (takeBuffered(b))
        return Rx::Byte;
    for (;;) {
        if (stop.load(std::memory_order_relaxed))
            return Rx::Stopped;
        if (m_gone || !m_t)
            return Rx::Timeout; // the line is gone: nothing more will come
        const int left = msLeft(end);
        if (left <= 0)
            return Rx::Timeout;
        // A read of 0 loops again. A read of -1 has set m_gone, so the next pass returns Timeout.
        const int n = readRaw(m_buf.data(), int(m_buf.size()), std::min(left, SliceMs));
        if (n > 0) {
            // Byte 0 is handed out now, so the window starts at index 1.
            m_head = 1;
            m_tail = n;
            b = m_buf[0];
            return Rx::Byte;
        }
    }
}

int ByteReader::readRaw(uint8_t *dst, int max, int waitMs)
{
    if (!m_t || m_gone)
        return -1;
    const int n = m_t->read(dst, max, waitMs);
    if (n < 0)
        m_gone = true;
    else
        m_total += uint64_t(n);
    return n;
}

} // namespace kelvo
