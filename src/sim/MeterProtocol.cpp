/*
 * Answers request frames from the model's memories. handle decodes the header, checks the checksum
 * and bus address, and dispatches on the group/code pair to memory reads, writes or the archive
 * search. It wraps the result with buildReply. A declined request leaves answered false with a
 * reason. Writes change the referenced MeterModel, so later reads of the same model see them.
 */
#include "sim/MeterProtocol.h"

#include "sim/FrameParser.h"

namespace kelvo::sim {

namespace {

// A count byte of 0 asks for 256 bytes.
int countOf(quint8 b) { return b == 0 ? 256 : b; }

struct Ring
{
    int first, count; // in pages
};

// Where each ring lies and where its time stamp sits in a record.
bool ringOf(const MeterModel &m, int arcType, Ring &ring, int &stampOfs)
{
    // Long archive: the size mark, or a daily write pointer beyond the short layout.
    const auto be32 = [&](int i) {
        return (quint32(quint8(m.timer.at(i))) << 24) | (quint32(quint8(m.timer.at(i + 1))) << 16)
            | (quint32(quint8(m.timer.at(i + 2))) << 8) | quint32(quint8(m.timer.at(i + 3)));
    };
    const quint32 daily = be32(1272);
    // Only family 386 can be long: timer bytes 360/361 hold the size mark, or the big-endian
    // pointer at 1272 lies in the 0x200000 region at page 1728 or later. For example, 0x2A2000 is
    // (0x2A2000 - 0x200000) / 384 = 1728 pages in, so the archive is long.
    const bool longArc = m.devType == 386
        && ((quint8(m.timer.at(360)) == 0x1F && quint8(m.timer.at(361)) == 0x25)
            || (daily >= 0x200000u && daily < 0x300000u && (daily - 0x200000u) / 384 >= 1728));
    if (m.devType == 386) {
        stampOfs = 373;
        // A long archive doubles every ring's first page and count, so ring 1 becomes pages
        // 0..1727.
        const int k = longArc ? 2 : 1;
        const Ring rings[3] = {{0, 864 * k}, {864 * k, 368 * k}, {1232 * k, 128 * k}};
        // Archive types outside 1..3 have no ring.
        if (arcType < 1 || arcType > 3)
            return false;
        ring = rings[arcType - 1];
        return true;
    }
    stampOfs = m.devType == 382 ? 4 : 0;
    // Families 382 and 102 share the ring positions in pages; only the stamp offset and the page
    // size differ.
    const Ring rings[3] = {{0, 1536}, {1536, 384}, {1920, 120}};
    if (arcType < 1 || arcType > 3)
        return false;
    ring = rings[arcType - 1];
    return true;
}

} // namespace

QByteArray buildReply(quint8 busAddr, quint8 b3, quint8 b4, const QByteArray &data)
{
    QByteArray f;
    // Seven framing bytes surround the data: start byte, address, its complement, two command
    // bytes, length, and a checksum over everything before it.
    f.reserve(data.size() + 7);
    f.append(char(0xAA));
    f.append(char(busAddr));
    // For example, bus 1 gives 0xFE here.
    f.append(char(quint8(~busAddr)));
    f.append(char(b3));
    f.append(char(b4));
    f.append(char(quint8(data.size() & 0xFF))); // 256 data bytes: length byte 0
    f.append(data);
    f.append(char(frameChecksum(f.constData(), int(f.size()))));
    return f;
}

QByteArray MeterProtocol::readTimer(int addr, int len) const
{
    QByteArray d(len, char(0xFF)); // nothing answers above the timer memory
    for (int i = 0; i < len; ++i)
        if (addr + i < m_model.timer.size())
            d[i] = m_model.timer.at(addr + i);
    return d;
}

QByteArray MeterProtocol::readFlash(qint64 addr, int len) const
{
    QByteArray d(len, char(0xFF)); // beyond the archive memory reads as erased
    for (int i = 0; i < len; ++i)
        if (addr + i < m_model.flash.size())
            d[i] = m_model.flash.at(addr + i);
    return d;
}

// The newest record of the ring whose stamp (hour, day, month, year) is not later
// than devTime (year in the top byte); 0xFFFF when there is none.
quint16 MeterProtocol::searchRecord(int arcType, quint32 devTime) const
{
    Ring ring;
    int stampOfs = 0;
    if (!ringOf(m_model, arcType, ring, stampOfs))
        return 0xFFFF;
    const int page = m_model.pageSize();
    quint32 best = 0;
    int bestIdx = -1;
    // Scans the whole ring instead of following a write pointer, so the answer does not depend on
    // where the ring wrapped.
    for (int i = 0; i < ring.count; ++i) {
        const qint64 ofs = qint64(ring.first + i) * page + stampOfs;
        // Stops at the end of Flash, and ring pages beyond it count as absent.
        if (ofs + 4 > m_model.flash.size())
            break;
        const auto b = [&](int k) { return quint32(quint8(m_model.flash.at(ofs + k))); };
        // Erased stamps (all FF) are empty slots.
        if (b(0) == 0xFF && b(1) == 0xFF && b(2) == 0xFF && b(3) == 0xFF)
            continue;
        // Stamp bytes read little-endian put the last byte on top, so bytes 05 03 02 18 give key
        // 0x18020305.
        const quint32 key = (b(3) << 24) | (b(2) << 16) | (b(1) << 8) | b(0);
        // When keys are equal, the later slot wins.
        if (key <= devTime && (bestIdx < 0 || key >= best)) {
            best = key;
            bestIdx = i;
        }
    }
    // The result is the slot index within the ring, not a Flash page.
    return bestIdx < 0 ? 0xFFFF : quint16(bestIdx);
}

Exchange MeterProtocol::handle(const QByteArray &frame, bool checksumOk)
{
    Exchange x;
    // Header bytes: 1 is the bus address, 3 the group with the GPRS flag in bit 7, 4 the code, 5
    // the data length.
    const auto u = [&](int i) { return quint8(frame.at(i)); };
    x.busAddr = u(1);
    x.gprs = (u(3) & 0x80) != 0;
    x.group = u(3) & 0x7F;
    x.code = u(4);
    const int L = u(5);
    const QByteArray data = frame.mid(6, L);
    const auto d = [&](int i) { return quint8(data.at(i)); };
    // The header is decoded before the checksum test so that rejected frames still log their
    // address and command.
    if (!checksumOk) {
        x.reason = QStringLiteral("checksum");
        return x;
    }
    // With anyAddr every bus address is answered, and the reply carries the requested address.
    if (x.busAddr != m_model.busAddr && !m_model.anyAddr) {
        x.reason = QStringLiteral("other-address");
        return x;
    }
    quint8 b3 = u(3), b4 = u(4);
    QByteArray out;
    // In GPRS mode the reply's two command bytes carry the low 16 address bits instead, so address
    // 0x1234 gives 0x12 and 0x34. Only timer, RAM and Flash reads call this.
    const auto addrEcho = [&](qint64 a) {
        if (x.gprs) {
            b3 = quint8(a >> 8);
            b4 = quint8(a);
        }
    };
    const quint16 key = quint16((x.group << 8) | x.code);
    switch (key) {
    case 0x0000:
    case 0x0001:
        // A length that does not fit the command leaves out empty, which ends as "bad-length"
        // below.
        if (L != 0)
            break;
        out = key == 0 ? m_model.ident : m_model.softVer;
        // An empty text means the meter stays silent on this command.
        if (out.isEmpty()) {
            x.reason = QStringLiteral("no-text");
            return x;
        }
        // Capped at 256 because the length byte holds 0..255, with 0 standing for 256.
        out = out.left(256);
        break;
    case 0x0F02: // clock memory read
        if (L != 2)
            break;
        x.memAddr = d(0);
        x.length = countOf(d(1));
        // Clock addresses wrap within 256 bytes: address 0xF0 with count 0x20 reads 0xF0..0xFF and
        // then 0x00..0x0F.
        for (int i = 0; i < x.length; ++i)
            out.append(m_model.clock.at((x.memAddr + i) & 0xFF));
        break;
    case 0x0F82: // clock memory write; the written bytes come back
        if (L < 2)
            break;
        x.memAddr = d(0);
        x.length = L - 1;
        for (int i = 0; i < x.length; ++i)
            m_model.clock[(x.memAddr + i) & 0xFF] = data.at(1 + i);
        out = data.mid(1);
        break;
    case 0x0F01: // timer memory read
    case 0x0C01: // RAM read
        if (L != 3)
            break;
        // Timer and RAM addresses are big-endian 16-bit values.
        x.memAddr = (d(0) << 8) | d(1);
        x.length = countOf(d(2));
        if (key == 0x0F01) {
            out = readTimer(int(x.memAddr), x.length);
        } else {
            for (int i = 0; i < x.length; ++i)
                out.append(m_model.ram.at((x.memAddr + i) & 0xFFFF));
        }
        addrEcho(x.memAddr);
        break;
    case 0x0F81: // timer memory write
        if (L < 3)
            break;
        x.memAddr = (d(0) << 8) | d(1);
        x.length = L - 2;
        // Bytes beyond the timer memory are dropped but still echoed back.
        for (int i = 0; i < x.length; ++i)
            if (x.memAddr + i < m_model.timer.size())
                m_model.timer[int(x.memAddr + i)] = data.at(2 + i);
        out = data.mid(2);
        break;
    case 0x0F03: // Flash read, in the layout this meter takes
        if (L != 5)
            break;
        // Family 102 ignores byte 0 and sends a 24-bit address with the count last. Other families
        // send the count first and a 32-bit address.
        if (m_model.shortFlashLayout()) {
            x.memAddr = (qint64(d(1)) << 16) | (d(2) << 8) | d(3);
            x.length = countOf(d(4));
        } else {
            x.length = countOf(d(0));
            x.memAddr = (qint64(d(1)) << 24) | (qint64(d(2)) << 16) | (d(3) << 8) | d(4);
        }
        out = readFlash(x.memAddr, x.length);
        addrEcho(x.memAddr);
        break;
    case 0x0D11: { // archive search
        if (L != 5)
            break;
        // Byte 0 is the archive type, and the time is little-endian, matching the stamp keys
        // searchRecord compares.
        const quint32 t = quint32(d(1)) | (quint32(d(2)) << 8) | (quint32(d(3)) << 16) | (quint32(d(4)) << 24);
        x.memAddr = t;
        x.length = d(0);
        const quint16 idx = searchRecord(d(0), t);
        // The index goes back high byte first.
        out.append(char(idx >> 8));
        out.append(char(idx & 0xFF));
        break;
    }
    default:
        x.reason = QStringLiteral("unknown-command");
        return x;
    }
    // Catches the length mismatches from the breaks above; every accepted command yields at least
    // one byte.
    if (out.isEmpty()) {
        x.reason = QStringLiteral("bad-length");
        return x;
    }
    x.answered = true;
    x.reply = buildReply(x.busAddr, b3, b4, out);
    return x;
}

} // namespace kelvo::sim
