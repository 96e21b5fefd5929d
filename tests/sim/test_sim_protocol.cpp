// The meter's answers, checked byte by byte against the frame layouts and the
// examples of the protocol description.
#include "SimFixtures.h"
#include "sim/FrameParser.h"
#include "sim/MeterProtocol.h"

#include <QList>
#include <gtest/gtest.h>

using namespace kelvo::sim;
using simtest::hex;
using simtest::request;

namespace {

// Builds the model from the patterned image of the given device type and puts it on the given bus
// address. It uses EXPECT rather than ASSERT because gtest's fatal assertions only work in
// functions that return void. A failed build still returns the model, and the test then fails on
// its contents.
MeterModel modelOf(int devType, int busAddr = 1)
{
    MeterModel m;
    ModelOverrides ov;
    QString err;
    EXPECT_TRUE(buildModel(simtest::patternedImage(devType), ov, m, &err)) << err.toStdString();
    m.busAddr = busAddr;
    return m;
}

// Feeds raw bytes and collects the replies, as the wire would carry them.
QList<QByteArray> answer(MeterModel &m, const QByteArray &bytes)
{
    // Each call gets a fresh protocol and parser, but the model is taken by reference. Memory
    // written during one call is therefore what the next call reads, and the write test relies on
    // this.
    MeterProtocol proto(m);
    FrameParser parser;
    parser.feed(bytes);
    QList<QByteArray> replies;
    FrameParser::Frame f;
    while (parser.next(f)) {
        const Exchange x = proto.handle(f.raw, f.checksumOk);
        // Exchanges the meter stays silent on are dropped, so an ignored frame shows up as an
        // empty list rather than as an empty reply.
        if (x.answered)
            replies << x.reply;
    }
    return replies;
}

void expectWellFormed(const QByteArray &r, quint8 addr)
{
    ASSERT_GE(r.size(), 8);
    EXPECT_EQ(quint8(r[0]), 0xAA);
    EXPECT_EQ(quint8(r[1]), addr);
    EXPECT_EQ(quint8(r[2]), quint8(~addr));
    // The length byte at index 5 counts the payload, with 0 standing for 256.
    const int n = quint8(r[5]) == 0 ? 256 : quint8(r[5]);
    // The size is six header bytes, the payload and the checksum: a 64-byte payload gives 71
    // bytes, and a length byte of 0 gives 263.
    ASSERT_EQ(r.size(), n + 7);
    // The last byte must equal simtest::sum8inv over every byte before it, header included.
    EXPECT_EQ(quint8(r.back()), simtest::sum8inv(r.left(r.size() - 1)));
}

} // namespace

TEST(SimProtocol, IdentityRequestOfTheExample)
{
    MeterModel m = modelOf(386, 1);
    // Pins the request builder to the example frame first, so a failing reply check cannot come
    // from a wrong request.
    ASSERT_EQ(request(1, 0, 0, {}), hex("55 01 FE 00 00 00 AB"));
    const auto r = answer(m, hex("55 01 FE 00 00 00 AB"));
    ASSERT_EQ(r.size(), 1);
    expectWellFormed(r[0], 1);
    // Bytes 3 and 4 echo the request's group and code, here both zero, and the payload is the type
    // name with no terminator.
    EXPECT_EQ(r[0].mid(3, 2), hex("00 00"));
    EXPECT_EQ(r[0].mid(6, r[0].size() - 7), QByteArray("FLK-386"));
}

TEST(SimProtocol, TimerReadOfTheExample)
{
    MeterModel m = modelOf(386, 5);
    ASSERT_EQ(request(5, 0x0F, 0x01, hex("01 00 40")), hex("55 05 FA 0F 01 03 01 00 40 57"));
    const auto r = answer(m, hex("55 05 FA 0F 01 03 01 00 40 57"));
    ASSERT_EQ(r.size(), 1);
    expectWellFormed(r[0], 5);
    // The data 01 00 40 reads high byte first as address 0x100 = 256 and count 0x40 = 64. The
    // reply echoes group and code and puts the count in the length byte.
    EXPECT_EQ(r[0].mid(3, 3), hex("0F 01 40"));
    EXPECT_EQ(r[0].mid(6, 64), m.timer.mid(256, 64));
}

TEST(SimProtocol, Reply256BytesCarriesLengthZero)
{
    MeterModel m = modelOf(386);
    // Count byte 00 at address 0x700 asks for 256 bytes, which the single length byte can only
    // carry as 0.
    const auto r = answer(m, request(1, 0x0F, 0x01, hex("07 00 00")));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].size(), 263);
    EXPECT_EQ(quint8(r[0][5]), 0);
    expectWellFormed(r[0], 1);
    EXPECT_EQ(r[0].mid(6, 256), m.timer.mid(0x700, 256));
}

TEST(SimProtocol, ReadsOfEachMemory)
{
    struct Case { const char *what; int devType; quint8 group, code; QByteArray data; int len; };
    MeterModel m386 = modelOf(386), m102 = modelOf(102);
    // Marks the bytes at the read addresses with known values, so the payload check sees those
    // exact bytes.
    m386.clock[0x20] = char(0x5A);
    m386.ram[0x2200] = char(0x77);
    // The two flash cases ask for the same 64 bytes at 0x12345. In the first the count comes
    // before the three address bytes; in the second it comes after them.
    const Case cases[] = {
        {"clock", 386, 0x0F, 0x02, hex("20 08"), 8},
        {"ram", 386, 0x0C, 0x01, hex("22 00 80"), 128},
        {"flash first layout", 386, 0x0F, 0x03, hex("40 00 01 23 45"), 64},
        {"flash second layout", 102, 0x0F, 0x03, hex("00 01 23 45 40"), 64},
    };
    for (const Case &c : cases) {
        // Each device type keeps its own model, since the flash request layout differs between
        // them.
        MeterModel &m = c.devType == 386 ? m386 : m102;
        const auto r = answer(m, request(1, c.group, c.code, c.data));
        ASSERT_EQ(r.size(), 1) << c.what;
        expectWellFormed(r[0], 1);
        EXPECT_EQ(quint8(r[0][3]), c.group) << c.what;
        EXPECT_EQ(quint8(r[0][4]), c.code) << c.what;
        QByteArray want;
        if (c.group == 0x0F && c.code == 0x02)
            want = m.clock.mid(0x20, 8);
        else if (c.group == 0x0C)
            want = m.ram.mid(0x2200, 128);
        else
            want = m.flash.mid(0x12345, 64);
        EXPECT_EQ(r[0].mid(6, c.len), want) << c.what;
    }
    // Reading the clock must leave the poked byte as it was.
    EXPECT_EQ(quint8(m386.clock[0x20]), 0x5A);
}

TEST(SimProtocol, GprsRepliesCarryTheAddressInsteadOfTheEcho)
{
    // b34 holds the expected bytes 3 and 4 of the reply.
    struct Case { quint8 group, code; QByteArray data; QByteArray b34; };
    // Where the data carries a multi-byte address, bytes 3 and 4 hold its two low bytes: 01 00, 22
    // 10, and 23 45 out of 01 23 45. The request with no data and the clock read with its one-byte
    // address still echo group and code.
    const Case cases[] = {
        {0x8F, 0x01, hex("01 00 40"), hex("01 00")},
        {0x8C, 0x01, hex("22 10 10"), hex("22 10")},
        {0x8F, 0x03, hex("40 00 01 23 45"), hex("23 45")},
        {0x80, 0x00, {}, hex("80 00")},
        {0x8F, 0x02, hex("00 04"), hex("8F 02")},
    };
    MeterModel m = modelOf(386);
    for (const Case &c : cases) {
        const auto r = answer(m, request(1, c.group, c.code, c.data));
        ASSERT_EQ(r.size(), 1);
        expectWellFormed(r[0], 1);
        EXPECT_EQ(r[0].mid(3, 2), c.b34) << int(c.group) << "/" << int(c.code);
    }
    // the GPRS check also wants the count in the length byte
    EXPECT_EQ(quint8(answer(m, request(1, 0x8F, 0x01, hex("01 00 40")))[0][5]), 0x40);
}

TEST(SimProtocol, WritesChangeTheMemoryAndComeBack)
{
    MeterModel m = modelOf(386);
    // the clock setting of Sunday 5 January 2025, 14:07:09
    const QByteArray clockBytes = hex("09 00 07 00 14 00 01 05 01 25");
    // Clock write 0x82 at address 00 with ten bytes. The reply echoes the written bytes with
    // length 0x0A, and a ten-byte read from 00 then returns the same bytes.
    auto r = answer(m, request(1, 0x0F, 0x82, hex("00") + clockBytes));
    ASSERT_EQ(r.size(), 1);
    expectWellFormed(r[0], 1);
    EXPECT_EQ(r[0].mid(3, 3), hex("0F 82 0A"));
    EXPECT_EQ(r[0].mid(6, 10), clockBytes);
    r = answer(m, request(1, 0x0F, 0x02, hex("00 0A")));
    EXPECT_EQ(r[0].mid(6, 10), clockBytes);

    // A four-byte timer write at 0x1FF0 must change the model's timer itself. This is checked both
    // directly and by reading it back over the protocol.
    r = answer(m, request(1, 0x0F, 0x81, hex("1F F0 DE AD BE EF")));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].mid(6, 4), hex("DE AD BE EF"));
    EXPECT_EQ(m.timer.mid(0x1FF0, 4), hex("DE AD BE EF"));
    r = answer(m, request(1, 0x0F, 0x01, hex("1F F0 04")));
    EXPECT_EQ(r[0].mid(6, 4), hex("DE AD BE EF"));
}

TEST(SimProtocol, SilentToOtherAddressesAndBrokenFrames)
{
    MeterModel m = modelOf(386, 7);
    QByteArray badSum = request(7, 0, 0, {});
    // Flipping the low bit of the checksum breaks only the checksum.
    badSum[6] = char(badSum[6] ^ 1);
    QByteArray badCompl = request(7, 0, 0, {});
    // Zeroes the address complement and recomputes the checksum, so only the complement check can
    // reject this frame.
    badCompl[2] = char(0x00);
    badCompl[6] = char(simtest::sum8inv(badCompl.left(6)));
    EXPECT_TRUE(answer(m, request(1, 0, 0, {})).isEmpty());
    EXPECT_TRUE(answer(m, badSum).isEmpty());
    EXPECT_TRUE(answer(m, badCompl).isEmpty());
    // A timer read with two data bytes instead of the three for address and count.
    EXPECT_TRUE(answer(m, request(7, 0x0F, 0x01, hex("00 00"))).isEmpty()) << "wrong data length";
    EXPECT_TRUE(answer(m, request(7, 0x33, 0x44, {})).isEmpty()) << "unknown command";
    // With anyAddr set, the meter on address 7 answers a request to address 1, and its reply
    // carries the request's address.
    m.anyAddr = true;
    const auto r = answer(m, request(1, 0, 0, {}));
    ASSERT_EQ(r.size(), 1);
    expectWellFormed(r[0], 1);
}

TEST(SimProtocol, GarbageAndHalfFramesDoNotStopIt)
{
    MeterModel m = modelOf(386);
    const QByteArray good = hex("55 01 FE 00 00 00 AB");
    QByteArray badSum = good;
    badSum[6] = 0x00;
    // Each stream must still yield its good frames. The parser has to skip noise, drop a half
    // frame whose length would swallow the next frame, and go on after a bad checksum.
    const struct { const char *what; QByteArray stream; int replies; } cases[] = {
        {"noise before", hex("00 FF 55 12 AA 13") + good, 1},
        {"half frame with a long length before", hex("55 01 FE 0F 01 F0 00 01") + good, 1},
        {"half frame of another address before", hex("55 02 FD 00") + good, 1},
        {"bad checksum then good", badSum + good, 1},
        {"two frames at once", good + good, 2},
    };
    for (const auto &c : cases)
        EXPECT_EQ(answer(m, c.stream).size(), c.replies) << c.what;

    // a frame split over several reads
    MeterProtocol proto(m);
    FrameParser parser;
    FrameParser::Frame f;
    // Three bytes are not yet a frame. The parser must keep them until the rest arrives and then
    // yield the whole frame.
    parser.feed(good.left(3));
    EXPECT_FALSE(parser.next(f));
    parser.feed(good.mid(3));
    ASSERT_TRUE(parser.next(f));
    EXPECT_TRUE(f.checksumOk);
    EXPECT_EQ(f.raw, good);
}

TEST(SimProtocol, ArchiveSearchFindsTheNewestRecordNotAfterTheTime)
{
    MeterModel m = modelOf(386);
    // Filled with 0xFF so only the three written pages hold these stamps.
    m.flash.fill(char(0xFF));
    // hourly pages 10, 11, 12 stamped 08, 09, 10 o'clock on 14.03.25 (hour, day, month, year)
    const char *stamps[] = {"08 14 03 25", "09 14 03 25", "10 14 03 25"};
    for (int i = 0; i < 3; ++i)
        m.flash.replace((10 + i) * 384 + 373, 4, hex(stamps[i]));
    const auto search = [&](const char *devTimeHighToLow) {
        const QByteArray t = hex(devTimeHighToLow);
        // The first data byte, 01 here and 02 in the daily test, selects the ring. The four time
        // bytes follow it.
        QByteArray data = hex("01");
        for (int i = 3; i >= 0; --i)
            data.append(t[i]); // sent low byte first
        const auto r = answer(m, request(1, 0x0D, 0x11, data));
        EXPECT_EQ(r.size(), 1);
        // The page number comes back high byte first in payload bytes 6 and 7.
        return r.isEmpty() ? -1 : (quint8(r[0][6]) << 8) | quint8(r[0][7]);
    };
    // 09 h matches page 11 exactly. 23 h is after all three stamps and gets the newest, page 12.
    // 00 h on the 13th is before all of them and gets 0xFFFF.
    EXPECT_EQ(search("25 03 14 09"), 11);
    EXPECT_EQ(search("25 03 14 23"), 12);
    EXPECT_EQ(search("25 03 13 00"), 0xFFFF);
}

TEST(SimProtocol, ArchiveSearchInTheLongDailyRing)
{
    // no size mark, but a daily write pointer in the long layout's daily region
    MeterModel m = modelOf(386);
    m.flash.fill(char(0xFF));
    m.timer.replace(1272, 4, hex("00 2A 2A 00")); // 0x200000 + 1750 * 384
    m.flash.replace((1728 + 5) * 384 + 373, 4, hex("00 02 01 25"));
    // This page's date is later, yet still not after the searched time, so finding it would show
    // the short layout had been searched instead.
    m.flash.replace((864 + 7) * 384 + 373, 4, hex("00 03 01 25")); // a short-layout daily slot
    // daily ring, up to 00 h 03.01.25: DevTime 25 01 03 00 from high to low, sent low byte first
    const QByteArray data = hex("02 00 03 01 25");
    const auto r = answer(m, request(1, 0x0D, 0x11, data));
    ASSERT_EQ(r.size(), 1);
    // 2 January is the newest not after 3 January in the long daily ring, which begins at page 1728;
    // page 871 belongs to the hourly ring there
    EXPECT_EQ((quint8(r[0][6]) << 8) | quint8(r[0][7]), 5);
}
