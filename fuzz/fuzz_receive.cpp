// Reply reception fed from a byte buffer: whatever the line delivers, the
// link must end in a result code without reading or writing out of bounds.
#include "link/LinkTransport.h"
#include "link/Umod07.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// A line that hands out the fuzz input in the chunk sizes it dictates and is
// gone once it is used up (so no deadline has to run out).
class BufferLine final : public kelvo::LinkTransport
{
public:
    BufferLine(const uint8_t *p, size_t n) : m_p(p), m_n(n) {}
    int read(uint8_t *dst, int max, int) override
    {
        if (m_pos >= m_n)
            return -1;
        const size_t chunk = std::min<size_t>({size_t(max), m_n - m_pos, size_t(m_p[m_pos] % 64 + 1)});
        std::memcpy(dst, m_p + m_pos, chunk);
        m_pos += chunk;
        return int(chunk);
    }
    int write(const uint8_t *, int n, int) override { return n; }
    void purge() override {}
    bool isSocket() const override { return true; } // TCP: a send does not drop pending input

private:
    const uint8_t *m_p;
    size_t m_n;
    size_t m_pos = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t mode = data[0];
    const uint8_t len = data[1];
    data += 2;
    size -= 2;

    static kelvo::Tmod07 link; // 64 KiB of buffers: made once
    link.ClearStats();
    link.SetTimeout_PktReceive_ms(0);
    link.SetTimeout_ByteReceive_ms(0);
    link.SetTimeout_RepeatCount(1);
    link.SetGPRSMode(mode & 0x80);
    link.AttachTransport(std::make_unique<BufferLine>(data, size));

    uint8_t out[256];
    switch ((mode >> 2) % 6) {
    case 0: link.Read_Rtc2k(1, 0x0100, {out, sizeof out}, len); break;
    case 1: link.Read_DataFlash(1, 0x12345, {out, sizeof out}, len); break;
    case 2: link.Read_DataFlash3821(1, 0x12345, {out, sizeof out}, len); break;
    case 3: link.GetDevID(1); break;
    case 4: link.SearchRec(1, 1, 0x25010100); break;
    default: {
        const uint8_t frame[] = {0x55, 0x01, 0xFE, 0x00, 0x00, 0x00, 0x00};
        uint8_t reply[300];
        link.SendAny(frame, sizeof frame, {reply, sizeof reply});
        break;
    }
    }
    link.ClosePort();
    return 0;
}
