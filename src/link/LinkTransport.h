#pragma once
// The byte pipe under Tmod07: a serial device or a TCP connection. Reads and
// writes never block longer than the wait they are given, so the link can keep
// its own deadlines and notice a stop request.
#include <cstdint>

namespace kelvo {

class LinkTransport
{
public:
    virtual ~LinkTransport() = default;

    // Reads what is there (up to max bytes), waiting at most waitMs for the
    // first one. Returns the count, 0 when nothing came, -1 when the line is
    // gone (device removed, connection closed by the peer).
    virtual int read(uint8_t *dst, int max, int waitMs) = 0;

    // Writes up to n bytes, waiting at most waitMs for room. Returns the count
    // written, -1 when the line is gone.
    virtual int write(const uint8_t *src, int n, int waitMs) = 0;

    // Discards pending input (and, where the line has one, pending output).
    virtual void purge() = 0;

    virtual bool isSocket() const = 0;
};

} // namespace kelvo
