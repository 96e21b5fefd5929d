#pragma once
// Reply frames as a meter builds them, for the tests.
#include <QByteArray>
#include <cstdint>

namespace kelvotest {

inline uint8_t frameChecksum(const QByteArray &f)
{
    uint8_t s = 0;
    for (char c : f)
        s = uint8_t(s + uint8_t(c));
    return uint8_t(~s);
}

// AA addr ~addr b3 b4 N data... checksum (N = 0 for 256 data bytes, so
// empty data also means 256 to a reader).
inline QByteArray replyFrame(uint8_t addr, uint8_t b3, uint8_t b4, const QByteArray &data)
{
    QByteArray f;
    f += char(0xAA);
    f += char(addr);
    f += char(uint8_t(~addr));
    f += char(b3);
    f += char(b4);
    f += char(uint8_t(data.size() & 0xFF));
    f += data;
    f += char(frameChecksum(f));
    return f;
}

// n data bytes 0, 1, 2, ... starting at `first`.
inline QByteArray pattern(int n, uint8_t first = 0)
{
    QByteArray d(n, 0);
    for (int i = 0; i < n; ++i)
        d[i] = char(uint8_t(first + i));
    return d;
}

// The answer a well-behaved meter gives to a request frame: the request's
// group and code echoed, the data length asked for (reads) or a short ack.
inline QByteArray echoReply(const QByteArray &req, int dataLen)
{
    return replyFrame(uint8_t(req[1]), uint8_t(req[3]), uint8_t(req[4]), pattern(dataLen, 0x10));
}

inline QByteArray hexBytes(const char *hex) { return QByteArray::fromHex(hex); }

} // namespace kelvotest
