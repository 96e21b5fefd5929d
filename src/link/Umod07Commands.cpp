// Tmod07, device memory commands: each fills a request, runs one exchange and
// copies the reply data to the caller only when the exchange succeeded.
#include "link/Umod07.h"

#include <cstring>

namespace kelvo {

namespace {
// Two decimal digits to packed BCD: 59 gives 5 * 16 + 9 = 0x59. Only 0–99 keep that form.
uint8_t bcd(int v) { return uint8_t((v / 10) * 16 + v % 10); }
} // namespace

// Fills group, code, L and data only; the start byte, address, complement and checksum are added
// by Transact, which refuses L over 248.
void Tmod07::putRequest(uint8_t group, uint8_t code, const uint8_t *data, int n)
{
    bufout[3] = group;
    bufout[4] = code;
    bufout[5] = uint8_t(n);
    if (n > 0)
        std::memcpy(bufout.data() + 6, data, size_t(n));
}

// The request is in bufout. Copies Len bytes (256 for 0) of the reply data.
void Tmod07::readCommand(uint8_t BusAddr, std::span<uint8_t> out, uint8_t Len, bool gprsCheck,
                         uint8_t addrHi, uint8_t addrLo)
{
    // Len 0 stands for a full page of 256 bytes, matching replyDataLength for L 0.
    const size_t count = Len == 0 ? 256 : Len;
    if (out.size() < count) {
        FLastError = ErrSize;
        return;
    }
    // A late answer to another read must not pass for this one.
    if (gprsCheck || !FGPRSMode)
        FExpect.len = Len;
    if (gprsCheck && FGPRSMode) {
        FExpect.b3 = addrHi;
        FExpect.b4 = addrLo;
    }
    Transact(BusAddr);
    if (FLastError != ErrOk || stopRequested())
        return;
    // This checks the accepted reply once more against the requested length and the two address
    // bytes; a mismatch becomes ErrAddress and nothing is copied.
    if (gprsCheck && FGPRSMode && (bufin[5] != Len || bufin[3] != addrHi || bufin[4] != addrLo)) {
        FLastError = ErrAddress;
        return;
    }
    // A shorter reply would leave the frame's checksum and old bytes in the image.
    if (size_t(replyDataLength()) < count) {
        FLastError = ErrSize;
        return;
    }
    std::memcpy(out.data(), bufin.data() + 6, count);
}

void Tmod07::writeCommand(uint8_t BusAddr, std::span<uint8_t> out)
{
    Transact(BusAddr);
    if (FLastError != ErrOk || stopRequested())
        return;
    // The reply data goes back into the span that supplied the request data, cut to its size.
    const size_t n = std::min(size_t(replyDataLength()), out.size());
    if (n > 0)
        std::memcpy(out.data(), bufin.data() + 6, n);
}

QString Tmod07::textCommand(uint8_t BusAddr, uint8_t code)
{
    putRequest(0x00, code, nullptr, 0);
    Transact(BusAddr);
    if (FLastError != ErrOk || stopRequested())
        return QString();
    // The text length is the reply's L, so L 0 yields 256 characters.
    return QString::fromLatin1(reinterpret_cast<const char *>(bufin.data() + 6), replyDataLength());
}

QString Tmod07::GetDevID(uint8_t BusAddr) { return textCommand(BusAddr, 0x00); }

QString Tmod07::GetSoftVer(uint8_t BusAddr) { return textCommand(BusAddr, 0x01); }

void Tmod07::Read_Rtc128(uint8_t BusAddr, uint8_t Addr_b, std::span<uint8_t> out, uint8_t Len)
{
    const uint8_t d[] = {Addr_b, Len};
    putRequest(0x0F, 0x02, d, sizeof d);
    readCommand(BusAddr, out, Len, false, 0, 0);
}

// A write request: the memory address (addrLen bytes), then Len data bytes.
void Tmod07::writeRtc(uint8_t BusAddr, uint8_t code, const uint8_t *addr, int addrLen,
                      std::span<uint8_t> data, uint8_t Len)
{
    // Address plus data must fit 248 bytes: at most 247 data bytes for Rtc128 and 246 for Rtc2k.
    if (Len + addrLen > MaxRequestData || data.size() < Len) {
        FLastError = ErrSize;
        return;
    }
    std::memcpy(bufout.data() + 6, addr, size_t(addrLen));
    if (Len > 0)
        std::memcpy(bufout.data() + 6 + addrLen, data.data(), Len);
    // The data is already in place, so putRequest is given n 0 and copies nothing; it sets L to 0,
    // which the next line overwrites.
    putRequest(0x0F, code, nullptr, 0);
    bufout[5] = uint8_t(Len + addrLen);
    writeCommand(BusAddr, data);
}

void Tmod07::Write_Rtc128(uint8_t BusAddr, uint8_t Addr_b, std::span<uint8_t> data, uint8_t Len)
{
    writeRtc(BusAddr, 0x82, &Addr_b, 1, data, Len);
}

void Tmod07::Read_Rtc2k(uint8_t BusAddr, uint16_t Addr, std::span<uint8_t> out, uint8_t Len)
{
    const uint8_t d[] = {uint8_t(Addr >> 8), uint8_t(Addr), Len};
    putRequest(0x0F, 0x01, d, sizeof d);
    readCommand(BusAddr, out, Len, true, d[0], d[1]);
}

void Tmod07::Write_Rtc2k(uint8_t BusAddr, uint16_t Addr, std::span<uint8_t> data, uint8_t Len)
{
    const uint8_t a[] = {uint8_t(Addr >> 8), uint8_t(Addr)};
    writeRtc(BusAddr, 0x81, a, 2, data, Len);
}

void Tmod07::Read_RAM(uint8_t BusAddr, uint16_t Addr, std::span<uint8_t> out, uint8_t Len)
{
    const uint8_t d[] = {uint8_t(Addr >> 8), uint8_t(Addr), Len};
    putRequest(0x0C, 0x01, d, sizeof d);
    readCommand(BusAddr, out, Len, true, d[0], d[1]);
}

void Tmod07::Read_DataFlash(uint8_t BusAddr, uint32_t Addr, std::span<uint8_t> out, uint8_t Len)
{
    const uint8_t d[] = {Len, uint8_t(Addr >> 24), uint8_t(Addr >> 16), uint8_t(Addr >> 8), uint8_t(Addr)};
    putRequest(0x0F, 0x03, d, sizeof d);
    // Length comes first, then the address high byte first; GPRS checks use the address's low two
    // bytes.
    readCommand(BusAddr, out, Len, true, d[3], d[4]);
}

int Tmod07::Read_DataFlash3821(uint8_t BusAddr, uint32_t Addr, std::span<uint8_t> out, uint8_t Len)
{
    // No FExpect and no size check: Transact compares only bus and command, and a short reply just
    // copies fewer bytes.
    const uint8_t d[] = {0, uint8_t(Addr >> 16), uint8_t(Addr >> 8), uint8_t(Addr), Len};
    putRequest(0x0F, 0x03, d, sizeof d);
    Transact(BusAddr);
    if (FLastError != ErrOk || stopRequested())
        return 0;
    const size_t n = std::min(size_t(replyDataLength()), out.size());
    if (n > 0)
        std::memcpy(out.data(), bufin.data() + 6, n);
    return int(n);
}

uint16_t Tmod07::SearchRec(uint8_t BusAddr, uint8_t ArcType, uint32_t DevTime)
{
    // The time goes low byte first, while the answer at bytes 6 and 7 is read high byte first.
    const uint8_t d[] = {ArcType, uint8_t(DevTime), uint8_t(DevTime >> 8), uint8_t(DevTime >> 16),
                         uint8_t(DevTime >> 24)};
    putRequest(0x0D, 0x11, d, sizeof d);
    Transact(BusAddr);
    if (FLastError != ErrOk || stopRequested())
        return 0xFFFE;
    if (replyDataLength() < 2) {
        FLastError = ErrSize;
        return 0xFFFE;
    }
    return uint16_t(bufin[6] * 256 + bufin[7]);
}

void Tmod07::SetDateTime(uint8_t BusAddr) { SetDateTime(BusAddr, QDateTime::currentDateTime()); }

void Tmod07::SetDateTime(uint8_t BusAddr, const QDateTime &local)
{
    const QDate d = local.date();
    const QTime t = local.time();
    // Registers of an MC146818-style clock; zeros stand in the alarm registers.
    buf.fill(0);
    buf[0] = bcd(t.second());
    buf[2] = bcd(t.minute());
    buf[4] = bcd(t.hour());
    // Qt counts Monday 1 to Sunday 7: Monday gives 1 % 7 + 1 = 2, and Sunday gives 7 % 7 + 1 = 1.
    buf[6] = uint8_t(d.dayOfWeek() % 7 + 1); // 1 = Sunday … 7 = Saturday
    buf[7] = bcd(d.day());
    buf[8] = bcd(d.month());
    // Only the last two digits of the year are sent.
    buf[9] = bcd(d.year() % 100);
    // Writes registers 0 to 9 from address 0; the reply then overwrites the start of buf.
    Write_Rtc128(BusAddr, 0, buf, 10);
}

} // namespace kelvo
