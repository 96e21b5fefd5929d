// Passport decoding of the three families and its options.
#include "archive/DevInfo.h"
#include "archive/StatChild.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvotest;

namespace {

// Zero-filled timer image of RTCBuffSize bytes, the starting point for every image built below.
QByteArray rtc0() { return QByteArray(RTCBuffSize, '\0'); }

// A 386 timer image with n systems of the given kinds and masks.
struct Sys386
{
    uint8_t kind, gmask, tmask, pmask;
};
// Builds a 386 image. System i (1-based) gets its kind at byte i, flow mask at 6+i, temperature
// mask at 12+i and pressure mask at 18+i, and byte 0 receives the number of systems given. Six
// systems fill bytes 1..24 without overlap.
QByteArray rtc386(std::initializer_list<Sys386> systems)
{
    QByteArray r = rtc0();
    int i = 0;
    for (const Sys386 &s : systems) {
        ++i;
        put8(r, i, s.kind);
        put8(r, 6 + i, s.gmask);
        put8(r, 12 + i, s.tmask);
        put8(r, 18 + i, s.pmask);
    }
    put8(r, 0, uint8_t(i));
    return r;
}

// Lets tests omit the options argument. r is non-const because decoding may write into the image,
// as AuxiliarySystemAndCombine382 checks.
DevInfoResult decode(QByteArray &r, int devType, DevInfoOptions o = {})
{
    return DecodeDevInfo(r, devType, o);
}

} // namespace

// Mask bit k means channel k+1. Flow mask 0x1F names channels 1..5, but only four slots exist;
// temperature mask 0x05 gives channels 1 and 3; pressure mask 0x82 gives 2 and 8. The device
// number is read at 338 and the version text at 352.
TEST(DevInfo386, ChannelsFromMasksAndLimits)
{
    QByteArray r = rtc386({{3, 0x1F, 0x05, 0x82}}); // five flow bits
    put32(r, 338, 12345678);
    putText(r, 352, "v1.23\0", 6);
    // A channel is pulsed only when its bit is set both in mask A at 25 and in mask B at 30. Here
    // only channel 2, held in slot 2, has both.
    put8(r, 25, 0x03); // mask A: channels 1, 2
    put8(r, 30, 0x02); // mask B: channel 2
    // Limit sources are indexed by channel number c, here c = 2. The float at 304+4c times the
    // byte at 1213+c times 0.0005 gives Gmin, the same float times the byte at 331+c times 0.01
    // gives Gmax, and the 16-bit value at 748+2c is the diameter.
    putF(r, 304 + 4 * 2, 12.5f);
    put8(r, 1213 + 2, 7);
    put8(r, 331 + 2, 3);
    put16(r, 748 + 4, 50);
    // MinDeltaT is read as a float at 68.
    putF(r, 68, 2.5f);
    const DevInfoResult d = decode(r, 386);
    EXPECT_EQ(d.info.DevNumber, 12345678u);
    EXPECT_EQ(d.info.SoftVer, QStringLiteral("v1.23"));
    const TSystemInfo &s = d.info.Systems[1];
    ASSERT_TRUE(s.Present);
    EXPECT_EQ(s.Kind, 3);
    EXPECT_EQ(s.G, (std::array<uint8_t, 5>{0, 1, 2, 3, 4})); // the fifth channel is ignored
    EXPECT_EQ(s.T, (std::array<uint8_t, 5>{0, 1, 3, 0, 0}));
    EXPECT_EQ(s.P, (std::array<uint8_t, 5>{0, 2, 8, 0, 0}));
    EXPECT_EQ(s.Pulse, (std::array<bool, 5>{false, false, true, false, false}));
    // Limits in single precision: 12.5 * 7 * 0.0005 and 12.5 * 3 * 0.01.
    EXPECT_EQ(s.Gmin[2], 12.5f * 7.0f * 0.0005f);
    EXPECT_EQ(s.Gmax[2], 12.5f * 3.0f * 0.01f);
    EXPECT_EQ(s.Du[2], 50);
    EXPECT_EQ(s.Gmin[1], 0.0f);
    EXPECT_EQ(s.Gmin[4], 0.0f); // slot 4 gets no limits
    EXPECT_EQ(s.MinDeltaT, 2.5f);
    EXPECT_FALSE(d.info.Systems[2].Present);
}

// Without Old386, mask B bit 0x80 matches no flow channel, so nothing is pulsed. With Old386, any
// set bit in mask B makes every channel in mask A pulsed.
TEST(DevInfo386, Old386PulseNeedsOnlyAnyMaskBBit)
{
    QByteArray r = rtc386({{0, 0x03, 0, 0}});
    put8(r, 25, 0x03);
    put8(r, 30, 0x80);
    EXPECT_EQ(decode(r, 386).info.Systems[1].Pulse, (std::array<bool, 5>{}));
    DevInfoOptions o;
    o.Old386 = true;
    EXPECT_EQ(decode(r, 386, o).info.Systems[1].Pulse, (std::array<bool, 5>{false, true, true, false, false}));
}

// System counts 0, 7 and 255 each give no present system and a TaSystemNo of 0. This holds even
// with bytes 1776 and 1777 set as in the Kelvo2 test, where those bytes add systems.
TEST(DevInfo386, SystemCountOutOfRangeGivesNoSystems)
{
    for (int n : {0, 7, 255}) {
        QByteArray r = rtc386({{0, 1, 1, 1}});
        put8(r, 0, uint8_t(n));
        put8(r, 1776, 4);
        put8(r, 1777, 0x3E);
        const DevInfoResult d = decode(r, 386);
        for (int i = 1; i <= 8; ++i)
            EXPECT_FALSE(d.info.Systems[i].Present) << n;
        EXPECT_EQ(d.info.TaSystemNo, 0);
    }
}

TEST(DevInfo386, AuxiliarySystemAndCombine382)
{
    // System 1 has flow channel 1; system 2 has channels 3 and 4, from mask 0x0C.
    QByteArray r = rtc386({{2, 0x01, 0, 0}, {5, 0x0C, 0, 0}});
    // Without the option and without a link nothing is added.
    EXPECT_EQ(decode(r, 386).info.Systems[1].AuxSystem, 0);

    // With Combine382, the decoder links system 1 to system 2 by writing 2 at 1159+1. System 1
    // then gains system 2's lowest flow channel, 3, in its next free slot.
    DevInfoOptions o;
    o.Combine382 = true;
    const DevInfoResult d = decode(r, 386, o);
    EXPECT_EQ(uint8_t(r[1159 + 1]), 2); // the link is written into the image
    EXPECT_EQ(d.info.Systems[1].AuxSystem, 2);
    EXPECT_EQ(d.info.Systems[1].G, (std::array<uint8_t, 5>{0, 1, 3, 0, 0})); // lowest channel of system 2
    EXPECT_EQ(d.info.Systems[2].AuxSystem, 0); // a flow meter never takes one

    // A link already in the image works without the option; a full slot set takes nothing.
    QByteArray full = rtc386({{0, 0x0F, 0, 0}, {1, 0x10, 0, 0}});
    // Here the links are already present in the image. System 1 fills all four slots from mask
    // 0x0F, so its link adds no channel; system 2, with channel 5, gains channel 1, the lowest
    // channel of its linked system 1.
    put8(full, 1159 + 1, 2);
    put8(full, 1159 + 2, 1);
    const DevInfoResult f = decode(full, 386);
    EXPECT_EQ(f.info.Systems[1].AuxSystem, 2);
    EXPECT_EQ(f.info.Systems[1].G, (std::array<uint8_t, 5>{0, 1, 2, 3, 4}));
    EXPECT_EQ(f.info.Systems[2].G, (std::array<uint8_t, 5>{0, 5, 1, 0, 0}));
}

TEST(DevInfo386, Kelvo2ExtraSystemsAndOneSystem)
{
    QByteArray r = rtc386({{0, 1, 1, 0}, {1, 2, 2, 0}, {9, 0, 4, 0}});
    put8(r, 1776, 4);
    put8(r, 1777, 0x3E);
    put8(r, 30, 0x40); // pulse bit of channel 7 only
    put16(r, 762, 32);
    put16(r, 764, 40);
    putF(r, 240, 7.5f);
    putF(r, 244, 9.25f);
    const DevInfoResult d = decode(r, 386);
    for (int e : {4, 5}) {
        const TSystemInfo &s = d.info.Systems[e];
        ASSERT_TRUE(s.Present);
        EXPECT_EQ(s.Kind, 13);
        EXPECT_EQ(s.Sensor, e - 3);
        EXPECT_EQ(s.G[1], e + 3);
        EXPECT_EQ(s.Pulse[1], e == 4);
        EXPECT_EQ(s.Du[1], e == 4 ? 32 : 40);
        EXPECT_EQ(s.Gmax[1], e == 4 ? 7.5f : 9.25f);
        EXPECT_EQ(s.Gmin[1], 0.0f);
    }
    EXPECT_EQ(d.info.TaSystemNo, 3);

    DevInfoOptions o;
    o.OneSystem = true;
    const DevInfoResult one = decode(r, 386, o);
    EXPECT_TRUE(one.info.Systems[1].Present);
    for (int i = 2; i <= 8; ++i)
        EXPECT_FALSE(one.info.Systems[i].Present) << i;
    EXPECT_EQ(one.info.TaSystemNo, 0);
}

// System 1 is a kind-2 system with one flow. With Combine386 it becomes kind 12 and takes system
// 2's flow channel 3 into slot 3, together with that channel's pulse flag, diameter (748+6) and
// Gmax. It also takes the second temperature channel and the second pressure channel of system 2.
TEST(DevInfo386, Combine386MergesSupplyIntoSource)
{
    QByteArray r = rtc386({{2, 0x01, 0x03, 0x03}, {0, 0x04, 0x0C, 0x30}});
    put8(r, 25, 0x04);
    put8(r, 30, 0x04);
    putF(r, 304 + 12, 10.0f);
    put8(r, 331 + 3, 10);
    put16(r, 748 + 6, 80);
    DevInfoOptions o;
    o.Combine386 = true;
    const DevInfoResult d = decode(r, 386, o);
    const TSystemInfo &s1 = d.info.Systems[1];
    EXPECT_EQ(s1.Kind, 12);
    EXPECT_EQ(s1.G[3], 3);
    EXPECT_TRUE(s1.Pulse[3]);
    EXPECT_EQ(s1.Du[3], 80);
    EXPECT_EQ(s1.Gmax[3], 10.0f * 10.0f * 0.01f);
    EXPECT_EQ(s1.T[3], 4); // second temperature of system 2
    EXPECT_EQ(s1.P[3], 6);
    EXPECT_EQ(s1.Sources[3], 2);
    // System 2 stays present after the merge.
    EXPECT_TRUE(d.info.Systems[2].Present);

    // A lone supply system is not turned into a source.
    QByteArray lone = rtc386({{2, 0x01, 0x03, 0}});
    EXPECT_EQ(decode(lone, 386, o).info.Systems[1].Kind, 2);
}

// Magistral3_386 merges only when three systems are of kind 6. With just two of them nothing
// changes and fMagistral stays false.
TEST(DevInfo386, ThreeMainsMergeOnlyWithThree)
{
    DevInfoOptions o;
    o.Magistral3_386 = true;
    QByteArray two = rtc386({{6, 1, 1, 1}, {0, 2, 2, 2}, {6, 4, 4, 4}});
    const DevInfoResult d2 = decode(two, 386, o);
    EXPECT_FALSE(d2.fMagistral);
    EXPECT_EQ(d2.info.Systems[1].Kind, 6);

    // Systems 2, 3 and 5 are the first three of kind 6, and each owns a single channel equal to
    // its own number. They merge into system 2 as kind 12, with each slot taking its source
    // system's number and channel. System 6, a fourth kind-6 system, is left as it was, and
    // TaSystemNo is 4, the kind-9 system.
    QByteArray three = rtc386({{0, 1, 1, 1}, {6, 2, 2, 2}, {6, 4, 4, 4}, {9, 0, 8, 0}, {6, 16, 16, 16}, {6, 32, 32, 32}});
    const DevInfoResult d3 = decode(three, 386, o);
    EXPECT_TRUE(d3.fMagistral);
    const TSystemInfo &m = d3.info.Systems[2];
    EXPECT_EQ(m.Kind, 12);
    EXPECT_EQ(m.Sources, (std::array<uint8_t, 5>{0, 2, 3, 5, 0}));
    EXPECT_EQ(m.G, (std::array<uint8_t, 5>{0, 2, 3, 5, 0}));
    EXPECT_EQ(m.T, (std::array<uint8_t, 5>{0, 2, 3, 5, 0}));
    EXPECT_EQ(m.P, (std::array<uint8_t, 5>{0, 2, 3, 5, 0}));
    EXPECT_TRUE(d3.info.Systems[3].Present);
    EXPECT_EQ(d3.info.Systems[6].Kind, 6);
    EXPECT_EQ(d3.info.TaSystemNo, 4);
}

// Systems 2 and 5 are both kind 9, and TaSystemNo must be 5, the higher one.
TEST(DevInfo386, TaSystemIsTheHighestOfKind9)
{
    QByteArray r = rtc386({{0, 1, 1, 0}, {9, 0, 2, 0}, {0, 4, 4, 0}, {0, 8, 8, 0}, {9, 0, 16, 0}});
    EXPECT_EQ(decode(r, 386).info.TaSystemNo, 5);
}

// For the 386 family, system n = 2 takes its apartment from the 16-bit value at 974+2n and its
// name from the 8 bytes at 920+8n. The caption appears only once byte 990 is set, and the name
// ends before the 0x01 byte. The 382 family gives no caption.
TEST(DevInfo386, ApartmentCaption)
{
    QByteArray r = rtc0();
    put16(r, 974 + 4, 117);
    putText(r, 920 + 16, "Ivanov\x01x", 8);
    EXPECT_EQ(ApartmentCaption(r, 386, 2), QString()); // byte 990 clear
    put8(r, 990, 1);
    EXPECT_EQ(ApartmentCaption(r, 386, 2), QStringLiteral(" Система 2 - Кв.117 - Ivanov"));
    EXPECT_EQ(ApartmentCaption(r, 382, 2), QString());
}

// 382 systems are 64-byte records starting at 1536, with the kind at +0. Flow channel bytes sit at
// +5, temperature at +13 and pressure at +21, all stored zero-based, and MinDeltaT is a byte at
// +40. Only as many flow channels as the kind allows are read.
TEST(DevInfo382, SystemsChannelsAndDiameters)
{
    QByteArray r = rtc0();
    put8(r, 0, 2);
    put32(r, 124, 2024);
    putText(r, 2016, "3.1\0", 4);
    // System 1: kind 10 ("Открытая система"): 2 flows, 3 temperatures.
    put8(r, 1536, 10);
    put8(r, 1536 + 5, 0);
    put8(r, 1536 + 6, 2);
    put8(r, 1536 + 7, 9); // beyond the flow count: ignored
    for (int k = 1; k <= 3; ++k) {
        put8(r, 1536 + 12 + k, uint8_t(k - 1));
        put8(r, 1536 + 20 + k, uint8_t(k + 2));
    }
    put8(r, 1536 + 40, 3);
    // System 2: kind 1, temperature channel 6 → outdoor air.
    put8(r, 1600, 1);
    put8(r, 1600 + 5, 1);
    put8(r, 1600 + 13, 5);
    // Diameters: codes for channels 1, 2; mm for 3.
    put8(r, 196, 4);
    put8(r, 197, 9);
    put16(r, 200, 65);
    putF(r, 204, 20.0f);
    put8(r, 220, 50);
    put8(r, 224, 4);

    const DevInfoResult d = decode(r, 382);
    EXPECT_EQ(d.info.DevNumber, 2024u);
    EXPECT_EQ(d.info.SoftVer, QStringLiteral("3.1"));
    const TSystemInfo &s = d.info.Systems[1];
    EXPECT_EQ(s.Kind, 10);
    EXPECT_EQ(s.G, (std::array<uint8_t, 5>{0, 1, 3, 0, 0}));
    EXPECT_EQ(s.T, (std::array<uint8_t, 5>{0, 1, 2, 3, 0}));
    EXPECT_EQ(s.P, (std::array<uint8_t, 5>{0, 4, 5, 6, 0}));
    EXPECT_EQ(s.Du[1], 50);
    EXPECT_EQ(s.Du[2], 65);
    EXPECT_EQ(s.Gmax[1], 20.0f * 50.0f * 0.01f);
    EXPECT_EQ(s.Gmin[1], 20.0f * 4.0f * 0.0005f);
    EXPECT_EQ(s.MinDeltaT, 3.0f);
    EXPECT_EQ(Du_382(r, 2), 0); // code 9: no diameter
    EXPECT_EQ(d.info.TaSystemNo, 2);
}

// Channel byte 0xFF means no channel, so the slot stays 0. Any other byte is stored plus one and
// wraps: 0xFE becomes 255 and 3 becomes 4. Slot 1 has no channel, so it gets no Gmax.
TEST(DevInfo382, ChannelByteFFIsNoChannel)
{
    QByteArray r = rtc0();
    put8(r, 0, 1);
    put8(r, 1536, 12); // 3 flows
    put8(r, 1536 + 5, 0xFF);
    put8(r, 1536 + 6, 0xFE);
    put8(r, 1536 + 7, 3);
    const TSystemInfo s = decode(r, 382).info.Systems[1];
    EXPECT_EQ(s.G, (std::array<uint8_t, 5>{0, 0, 255, 4, 0}));
    EXPECT_EQ(s.Gmax[1], 0.0f);
}

// With Combine382, system 2 (flow channel 3, temperatures 4 and 5) is folded into system 1. System
// 1 becomes kind 13, with flow 3 and system 2's second temperature, 5, in slot 3, and system 2 is
// no longer present. Without the option, system 1 keeps kind 8.
TEST(DevInfo382, Combine382AndCountOutOfRange)
{
    QByteArray r = rtc0();
    put8(r, 0, 2);
    put8(r, 1536, 8); // "Р-Подача": 2 flows, 2 temperatures
    put8(r, 1536 + 5, 0);
    put8(r, 1536 + 6, 1);
    put8(r, 1600, 6); // "Подпитка НСО"
    put8(r, 1600 + 5, 2);
    put8(r, 1600 + 13, 3);
    put8(r, 1600 + 14, 4);
    DevInfoOptions o;
    o.Combine382 = true;
    const DevInfoResult d = decode(r, 382, o);
    EXPECT_EQ(d.info.Systems[1].Kind, 13);
    EXPECT_EQ(d.info.Systems[1].G[3], 3);
    EXPECT_EQ(d.info.Systems[1].T[3], 5);
    EXPECT_FALSE(d.info.Systems[2].Present);
    EXPECT_EQ(decode(r, 382).info.Systems[1].Kind, 8);

    // A system count of 5 gives no present system for the 382 family.
    put8(r, 0, 5);
    const DevInfoResult none = decode(r, 382);
    for (int i = 1; i <= 8; ++i)
        EXPECT_FALSE(none.info.Systems[i].Present);
}

// The 102 family has one system, a device number written as seven text bytes at 0, and no software
// version. Byte 65 set to 4 gives kind 3, and the temperature channels come from bytes 51 and 52.
// With byte 10 set to 2 the diameter is 32, and the limits use 30.0 times bytes 36 and 37.
TEST(DevInfo102, OneSystemAndDeviceNumber)
{
    QByteArray r = rtc0();
    putText(r, 0, " 123456", 7);
    put8(r, 10, 2);
    put8(r, 36, 10);
    put8(r, 37, 100);
    put8(r, 51, 1);
    put8(r, 52, 2);
    put8(r, 61, 4);
    put8(r, 65, 4); // kind 3: 1 flow, 2 temperatures
    const DevInfoResult d = decode(r, 102);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.info.DevNumber, 123456u);
    EXPECT_EQ(d.info.SoftVer, QString());
    const TSystemInfo &s = d.info.Systems[1];
    EXPECT_EQ(s.Kind, 3);
    EXPECT_EQ(s.G[1], 1);
    EXPECT_EQ(s.T, (std::array<uint8_t, 5>{0, 1, 2, 0, 0}));
    EXPECT_EQ(s.P, s.T);
    EXPECT_EQ(s.Du[1], 32);
    EXPECT_EQ(s.Gmin[1], 30.0f * 10.0f * 0.0005f);
    EXPECT_EQ(s.Gmax[1], 30.0f * 100.0f * 0.01f);
    EXPECT_EQ(s.MinDeltaT, 4.0f);
    EXPECT_FALSE(d.info.Systems[2].Present);
}

TEST(DevInfo102, NumberThatIsNotDecimalIsAClearError)
{
    // Letters, only blanks, only NULs, a sign and an inner blank are each rejected. The result is
    // not ok, the error starts with the device-number text, and no system is marked present.
    for (const char *text : {"12A4567", "       ", "\0\0\0\0\0\0\0", "-123456", "12 3456"}) {
        QByteArray r = rtc0();
        putText(r, 0, text, 7);
        put8(r, 65, 1);
        const DevInfoResult d = decode(r, 102);
        EXPECT_FALSE(d.ok) << text;
        EXPECT_TRUE(d.error.startsWith(QStringLiteral("Номер прибора ФЛК-382-1"))) << d.error.toStdString();
        EXPECT_FALSE(d.info.Systems[1].Present);
    }
}

// For 386, ReadDevNumber reads a big-endian 32-bit value at 338; bytes 05 F5 E1 00 give 100000000.
// For 382 it reads the same format at 124, and for 102 seven text bytes at 0. Surrounding blanks,
// tabs, line ends and trailing NULs are allowed, but a sign, no digits at all, or device type 0
// fails.
TEST(DevInfo, OneDeviceNumberReaderForEveryFamily)
{
    struct Case
    {
        int devType;
        int at;
        QByteArray bytes;
        bool ok;
        uint32_t number;
    } cases[] = {
        {386, 338, QByteArray("\x05\xF5\xE1\x00", 4), true, 100000000u},
        {382, 124, QByteArray("\x00\x00\x04\xD2", 4), true, 1234u},
        {102, 0, QByteArray(" 123456", 7), true, 123456u},
        {102, 0, QByteArray("1234\0\0\0", 7), true, 1234u}, // NULs count as blanks
        {102, 0, QByteArray("\t99\r\n  ", 7), true, 99u},
        {102, 0, QByteArray("+123456", 7), false, 0u},
        {102, 0, QByteArray("       ", 7), false, 0u},
        {0, 338, QByteArray("\x00\x00\x00\x01", 4), false, 0u},
    };
    for (const Case &c : cases) {
        QByteArray r = rtc0();
        // Each case writes its bytes into a zeroed image at its own offset. The number is compared
        // only when the read succeeds.
        r.replace(c.at, c.bytes.size(), c.bytes);
        uint32_t n = 0;
        EXPECT_EQ(ReadDevNumber(r, c.devType, n), c.ok) << c.devType << " " << c.bytes.toHex().constData();
        if (c.ok) {
            EXPECT_EQ(n, c.number) << c.devType;
        }
    }
}

// SoftVerText returns the version unchanged when it is printable. It returns "—" when the version
// is empty or contains any non-printable character.
TEST(DevInfo, SoftwareVersionIsShownOnlyWhenPrintable)
{
    EXPECT_EQ(SoftVerText(QStringLiteral("FLK386 3.05")), QStringLiteral("FLK386 3.05"));
    EXPECT_EQ(SoftVerText(QString()), QStringLiteral("—"));
    // RAM bytes in the version region of a ФЛК-382
    EXPECT_EQ(SoftVerText(QString::fromLatin1("@,x\xEB")), QStringLiteral("—"));
    EXPECT_EQ(SoftVerText(QString::fromLatin1("v1\x01")), QStringLiteral("—"));
}

// GetDevInfo reads c.Options on every call. Toggling OneSystem between calls therefore changes
// which systems are present without reloading the image.
TEST(DevInfo, OptionsAreReadWhenDecoding)
{
    StatChild c;
    QByteArray r = rtc386({{0, 1, 1, 0}, {1, 2, 2, 0}});
    c.setImage(QByteArray(), r, 386);
    c.Options.DevInfo.OneSystem = true;
    ASSERT_TRUE(c.GetDevInfo());
    EXPECT_FALSE(c.DevInfo().Systems[2].Present);
    c.Options.DevInfo.OneSystem = false;
    ASSERT_TRUE(c.GetDevInfo());
    EXPECT_TRUE(c.DevInfo().Systems[2].Present);
}
