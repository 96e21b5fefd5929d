/*
 * Buffers incoming bytes and cuts request frames off the front. feed appends and keeps only the
 * newest 4096 bytes. next classifies position 0 with candidate, drops bytes up to the next 0x55
 * when no frame can start there, and looks past a half frame for a later complete, valid one.
 * Complete frames are returned with their checksum result.
 */
#include "sim/FrameParser.h"

namespace kelvo::sim {

namespace {
constexpr int kMaxBuffered = 4096;
}

// Example: bytes 55 01 sum to 0x56, so the checksum is 0xA9.
quint8 frameChecksum(const char *data, int len)
{
    quint8 sum = 0;
    for (int i = 0; i < len; ++i)
        sum = quint8(sum + quint8(data[i]));
    return quint8(~sum);
}

void FrameParser::feed(const QByteArray &bytes)
{
    m_buf.append(bytes);
    if (m_buf.size() > kMaxBuffered)
        m_buf.remove(0, m_buf.size() - kMaxBuffered);
}

int FrameParser::candidate(int pos) const
{
    const int avail = int(m_buf.size()) - pos;
    if (quint8(m_buf.at(pos)) != 0x55)
        return -1;
    // The address complement is checked as soon as three bytes are present.
    if (avail >= 3 && quint8(~quint8(m_buf.at(pos + 1))) != quint8(m_buf.at(pos + 2)))
        return -1;
    if (avail < 6)
        return 0;
    const int len = quint8(m_buf.at(pos + 5));
    if (len > kMaxData)
        return -1;
    // Six header bytes, len data bytes and a checksum: len 2 means 9 bytes.
    return avail >= len + 7 ? len + 7 : 0;
}

bool FrameParser::completeAndValid(int pos) const
{
    const int n = candidate(pos);
    return n > 0 && frameChecksum(m_buf.constData() + pos, n - 1) == quint8(m_buf.at(pos + n - 1));
}

bool FrameParser::next(Frame &out)
{
    while (!m_buf.isEmpty()) {
        const int n = candidate(0);
        if (n < 0) {
            // Drops everything before the next 0x55 after position 0, or the whole buffer if there
            // is none.
            const int start = m_buf.indexOf(char(0x55), 1);
            m_buf.remove(0, start < 0 ? m_buf.size() : start);
            continue;
        }
        if (n == 0) {
            // A half frame must not hold back a whole one that came after it.
            for (int p = m_buf.indexOf(char(0x55), 1); p > 0; p = m_buf.indexOf(char(0x55), p + 1)) {
                if (completeAndValid(p)) {
                    m_buf.remove(0, p);
                    break;
                }
            }
            // With no later valid frame, wait for more bytes.
            if (candidate(0) == 0)
                return false;
            continue;
        }
        out.raw = m_buf.left(n);
        // A frame with a wrong checksum is still returned, with checksumOk false.
        out.checksumOk = frameChecksum(out.raw.constData(), n - 1) == quint8(out.raw.at(n - 1));
        // A bad frame may hide the start of a good one: step over its start byte only.
        m_buf.remove(0, out.checksumOk ? n : 1);
        return true;
    }
    return false;
}

} // namespace kelvo::sim
