// Decoding one record of one system: values, intervals, units and fault flags.
#include "archive/StatChild.h"
#include "support/TestImages.h"

#include <functional>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvotest;

namespace {

// A short 386 image: system 1 "Подача" on flow channel 1, temperatures 1 and 8,
// pressures 1 and 7; hourly records 0..2 of 15.06.19, 01..03 h, written in
// physical order 2, 0, 1 so that the sort has to move them.
struct Image386
{
    // Both buffers are full size and zero-filled, so any byte a test does not write reads as zero.
    QByteArray stat = QByteArray(StatBuffSize, '\0');
    QByteArray rtc = QByteArray(RTCBuffSize, '\0');

    Image386()
    {
        put8(rtc, 0, 1);
        put8(rtc, 1, 0);
        put8(rtc, 7, 0x01);
        put8(rtc, 13, 0x81);
        put8(rtc, 19, 0x41);
        put8(rtc, 1776, 2);
        putF(rtc, 64, 55.5f);  // programmed temperature channel 8
        putF(rtc, 140, 0.6f);  // programmed pressure channel 7
        put32(rtc, 1272, 0x200000); // short archive: daily write pointer at the area start
    }
    // Writes one hourly record at physical position `pos`. The three counters read back as Energy
    // = heat + heatFrac, Mass = 10·heat + 0.5 and Vol = 20·heat + 0.25. `total` and `tnar` are
    // seconds and 184 holds 360 s, so 3600 s decodes as 1.0 h and Tmin as 0.1 h.
    void record(int pos, int hour, uint32_t heat, float heatFrac, uint32_t total, uint32_t tnar)
    {
        stamp386(stat, pos, 15, 6, 19, hour);
        counter386(stat, pos, 124, 100, heat, heatFrac);
        counter386(stat, pos, 76, 52, heat * 10, 0.5f);
        counter386(stat, pos, 28, 4, heat * 20, 0.25f);
        putF(stat, pos * 384 + 286, 70.25f);
        putF(stat, pos * 384 + 314, 0.45f);
        put32(stat, pos * 384 + 156, total);
        put32(stat, pos * 384 + 160, tnar);
        put32(stat, pos * 384 + 184, 360);
        // Sealing comes last because the check covers every byte written above. Tests that patch a
        // record afterwards reseal it.
        seal(stat, 386, pos);
    }
    // Loads the image, sorts it, then reads device info, the order every test follows before
    // decoding. DecodeRecord then takes positions in the sorted index, not physical positions.
    StatChild child(const ArchiveOptions &o = {})
    {
        StatChild c;
        c.Options = o;
        c.setImage(stat, rtc, 386);
        c.ISortStatData();
        EXPECT_TRUE(c.GetDevInfo());
        return c;
    }
};

} // namespace

TEST(RecordDecode386, FirstRecordAndIntervals)
{
    ArchiveOptions mwh;
    mwh.QUnits = 1; // MWh: factor 1
    Image386 im;
    // The physical positions 1, 2, 0 carry hours 1, 2, 3, so after sorting, index 0 is physical
    // record 1, at offset 384.
    im.record(1, 1, 10, 0.5f, 3600, 3600);
    im.record(2, 2, 12, 0.25f, 7200, 7200);
    im.record(0, 3, 13, 0.0f, 3600, 9000); // total time went backwards
    StatChild c = im.child(mwh);
    ASSERT_EQ(c.Records()[0].Ofs, 384u);

    // The oldest record's predecessor is gone: counters, but no interval values.
    const TRecData r = c.DecodeRecord(RecHour, 0, 1);
    EXPECT_FALSE(r.HasPrevious);
    // 10 + 0.5 from the integer and fraction parts of the heat counter; mass is 10·10 + 0.5 and
    // volume 20·10 + 0.25.
    EXPECT_EQ(r.Energy[1], 10.5);
    EXPECT_EQ(r.dEnergy[1], 0.0);
    EXPECT_EQ(r.Tnar, 1.0);
    EXPECT_EQ(r.dTnar, 0.0);
    EXPECT_EQ(r.dTall, 0.0);
    EXPECT_EQ(r.Mass[1], 100.5);
    EXPECT_EQ(r.dMass[1], 0.0);
    EXPECT_EQ(r.Vol[1], 200.25);
    EXPECT_EQ(r.Temp[1], 70.25);
    // The expected values go through `double(float)` because 0.6f and 0.45f are not exact in
    // binary.
    EXPECT_EQ(r.Temp[2], double(55.5f));
    EXPECT_EQ(r.Press[1], double(0.45f));
    EXPECT_EQ(r.Press[2], double(0.6f));
    EXPECT_EQ(r.Tmin, 0.1);

    TRecData rec = c.DecodeRecord(RecHour, 1, 1);
    EXPECT_TRUE(rec.HasPrevious);
    // The interval is the difference of two counters, 12.25 − 10.5 = 1.75. Both records store 360
    // s for the field at 184, so dTmin is 0.
    EXPECT_EQ(rec.dEnergy[1], 12.25 - 10.5);
    EXPECT_EQ(rec.dMass[1], 120.5 - 100.5);
    // (7200 − 3600) / 3600 = 1.0 h of total time.
    EXPECT_EQ(rec.dTall, 1.0);
    EXPECT_EQ(rec.dTmin, 0.0);

    rec = c.DecodeRecord(RecHour, 2, 1);
    // Tall is this record's own 3600 s. The interval clamps to 0 instead of going negative.
    EXPECT_EQ(rec.Tall, 1.0);
    EXPECT_EQ(rec.dTall, 0.0); // 7200 s before, 3600 s now
    // Operating time still grew, 9000 − 7200 = 1800 s, which is 0.5 h.
    EXPECT_EQ(rec.dTnar, 1800.0 / 3600.0);
}

// `code` is written at byte 280 of the record and `model` at rtc 1776. QUnits 2 scales by 3.6f and
// QUnits 0 by 0.859845f. Code 3 divides by 100 for model 2 but not for model 4 unless ForceZpt is
// set. Code 6 divides by 100000.
TEST(RecordDecode386, EnergyUnitsAndDividers)
{
    struct Case
    {
        uint8_t qunits, model, code;
        bool forceZpt;
        double expected;
    } cases[] = {
        {2, 2, 0, false, 1.0 * double(3.6f)}, {0, 2, 0, false, double(0.859845f)},
        {1, 2, 3, false, 0.01},               {1, 4, 3, false, 1.0},
        {1, 4, 3, true, 0.01},                {1, 2, 6, false, 1.0 / 100000},
    };
    for (const Case &k : cases) {
        ArchiveOptions o;
        o.QUnits = k.qunits;
        o.ForceZpt = k.forceZpt;
        Image386 im;
        // This overwrites the model byte that the constructor set to 2.
        put8(im.rtc, 1776, k.model);
        im.record(0, 1, 1, 0.0f, 3600, 3600);
        // The code byte is patched after `record()` sealed the record, so it must be sealed again.
        put8(im.stat, 280, k.code);
        seal(im.stat, 386, 0);
        StatChild c = im.child(o);
        TRecData rec = c.DecodeRecord(RecHour, 0, 1);
        // DOUBLE_EQ allows for the rounding of the float factors.
        EXPECT_DOUBLE_EQ(rec.Energy[1], k.expected) << int(k.qunits) << " " << int(k.model) << " " << int(k.code);
    }
}

TEST(RecordDecode386, DividerComesFromTheCurrentRecord)
{
    ArchiveOptions mwh;
    mwh.QUnits = 1;
    Image386 im;
    im.record(0, 1, 1000, 0.0f, 3600, 3600);
    im.record(1, 2, 2000, 0.0f, 7200, 7200);
    // Only record 1 carries the code, so record 0 stays undivided in the image.
    put8(im.stat, 384 + 280, 4); // mass code 4: /100 in the current record only
    seal(im.stat, 386, 1);
    StatChild c = im.child(mwh);
    TRecData rec = c.DecodeRecord(RecHour, 1, 1);
    EXPECT_DOUBLE_EQ(rec.Mass[1], 20000.5 / 100);
    // The predecessor is divided by the current record's divider too: 200.005 − 100.005, not
    // 200.005 − 10000.5.
    EXPECT_DOUBLE_EQ(rec.dMass[1], 20000.5 / 100 - 10000.5 / 100);
    EXPECT_DOUBLE_EQ(rec.Energy[1], 2000.0 / 1000); // energy code 4: /1000
    EXPECT_DOUBLE_EQ(rec.dEnergy[1], 2000.0 / 1000 - 1000.0 / 1000);
}

// `flags` goes to byte 362 of the later record, and Err is a string of 0/1 positions. The time
// check raises position 8 when the interval is too short for the ring: 1 h passes for an hourly
// record and 0 h fails, 24 h passes for a daily record and 20 h fails.
TEST(RecordDecode386, FaultFlagsAndTimeCheck)
{
    struct Case
    {
        uint8_t flags;
        uint32_t hours; // interval operating time
        int recType;
        const char *err;
        const char *errG1, *errG2, *errT1, *errT3, *errP1, *errQ1;
    } cases[] = {
        {0x00, 1, RecHour, "000000000000", "", "", "", "", "", ""},
        {0x05, 1, RecHour, "101000000011", "&#60;&#62;", "", "", "", "", ""},
        {0x0A, 1, RecHour, "010100000011", "", "&#60;&#62;", "", "", "", ""},
        {0x10, 1, RecHour, "000010000100", "", "", "T", "", "", ""},
        {0x30, 1, RecHour, "000011001100", "", "", "E", "E", "", ""},
        {0x40, 1, RecHour, "000000101000", "", "", "", "", "E", ""},
        {0x80, 1, RecHour, "000000011000", "", "", "", "", "", "#"},
        {0x00, 0, RecHour, "000000001000", "", "", "", "", "", ""},
        {0x00, 24, RecDay, "000000000000", "", "", "", "", "", ""},
        {0x00, 20, RecDay, "000000001000", "", "", "", "", "", ""},
    };
    for (const Case &k : cases) {
        Image386 im;
        // 864 is where the daily ring of the short 386 archive starts.
        const int base = k.recType == RecHour ? 0 : 864;
        // A predecessor with zero times makes the interval exactly `k.hours` hours.
        im.record(base, 1, 1, 0.0f, 0, 0);
        im.record(base + 1, 2, 1, 0.0f, k.hours * 3600, k.hours * 3600);
        put8(im.stat, (base + 1) * 384 + 362, k.flags);
        if (k.recType == RecDay) {
            // The later daily record is restamped one day later so it sorts after its predecessor;
            // a daily key ignores the hour.
            stamp386(im.stat, base + 1, 16, 6, 19);
        }
        seal(im.stat, 386, base + 1);
        StatChild c = im.child();
        // Both records are valid and sort to the front of their ring, so sorted position base+1 is
        // the later one.
        const TRecData r = c.DecodeRecord(k.recType, uint32_t(base + 1), 1);
        EXPECT_EQ(r.Err, QLatin1String(k.err)) << int(k.flags) << " " << k.hours;
        EXPECT_EQ(r.ErrG[1], QLatin1String(k.errG1));
        EXPECT_EQ(r.ErrG[2], QLatin1String(k.errG2));
        EXPECT_EQ(r.ErrT[1], QLatin1String(k.errT1));
        EXPECT_EQ(r.ErrT[3], QLatin1String(k.errT3));
        EXPECT_EQ(r.ErrP[1], QLatin1String(k.errP1));
        EXPECT_EQ(r.ErrQ[1], QLatin1String(k.errQ1));
    }
}

// Model 4 with byte 0x3E at rtc 1777 gives a system 2 whose flow channel is 7, as the assert
// checks. Its volume comes from the counter pair at 346/338, and door sensor bytes come from
// 368/369.
TEST(RecordDecode386, VolumeMeterOfKelvo2)
{
    Image386 im;
    put8(im.rtc, 1776, 4);
    put8(im.rtc, 1777, 0x3E);
    im.record(0, 1, 1, 0.0f, 3600, 3600);
    im.record(1, 2, 1, 0.0f, 5400, 5400);
    counter386(im.stat, 0, 346, 338, 100, 0.5f);
    counter386(im.stat, 1, 346, 338, 103, 0.75f);
    // The second pair, 350/342, feeds system 3. It is set only in record 1, so the predecessor
    // reads zero.
    counter386(im.stat, 1, 350, 342, 7, 0.0f);
    put8(im.stat, 368, 16);
    put8(im.stat, 384 + 368, 1);
    put8(im.stat, 384 + 369, 17);
    // Both records were patched after `record()`, so both are resealed.
    seal(im.stat, 386, 0);
    seal(im.stat, 386, 1);
    StatChild c = im.child();
    ASSERT_EQ(c.DevInfo().Systems[2].G[1], 7);
    TRecData rec = c.DecodeRecord(RecHour, 1, 2);
    EXPECT_EQ(rec.Vol[1], 103.75);
    // 103.75 − 100.5. The interval is (5400 − 3600) / 3600 = 0.5 h, below the hourly threshold, so
    // position 8 is raised.
    EXPECT_EQ(rec.dVol[1], 3.25);
    EXPECT_EQ(rec.Tall, 1.5);
    EXPECT_EQ(rec.dTnar, 0.5);
    EXPECT_EQ(rec.Err, QStringLiteral("000000001000000")); // 0.5 h < 0.999
    EXPECT_EQ(rec.Shkap[0], 1);
    EXPECT_EQ(rec.Shkap[1], 17);
    rec = c.DecodeRecord(RecHour, 1, 3);
    EXPECT_EQ(rec.Vol[1], 7.0);
    EXPECT_EQ(rec.dVol[1], 7.0); // predecessor's channel 8 was zero

    // Options are read at decode time, so changing them after loading affects the next decode.
    c.Options.Shkap = false;
    rec = c.DecodeRecord(RecHour, 1, 2);
    EXPECT_EQ(rec.Shkap[0], 0);
}

TEST(RecordDecode386, AbsentSystemAndIndexOutsideLeaveTheRecordClear)
{
    Image386 im;
    im.record(0, 1, 5, 0.0f, 3600, 3600);
    put8(im.stat, 368, 16);
    seal(im.stat, 386, 0);
    StatChild c = im.child();
    TRecData rec = c.DecodeRecord(RecHour, 0, 1);
    // This confirms system 1 decodes to a nonzero value, so the zeros below do come from the
    // absent system.
    ASSERT_NE(rec.Energy[1], 0.0);
    rec = c.DecodeRecord(RecHour, 0, 2);
    EXPECT_EQ(rec.Energy[1], 0.0);
    EXPECT_EQ(rec.Tall, 0.0); // nothing of the previous decode is left
    EXPECT_EQ(rec.Err, QString());
    EXPECT_EQ(rec.Shkap[0], 16); // door sensors come with every 386 record
    // These indices lie past the end of the index. The second one would also overflow any offset
    // arithmetic on a 32-bit value.
    for (uint32_t index : {4096u, 0xFFFFFFFFu}) {
        rec = c.DecodeRecord(RecHour, index, 1);
        EXPECT_EQ(rec.Energy[1], 0.0);
    }
    // System numbers 0 and 200 fall outside the configured systems, yet the record still carries
    // the door byte.
    rec = c.DecodeRecord(RecHour, 0, 0);
    rec = c.DecodeRecord(RecHour, 0, 200);
    EXPECT_EQ(rec.Shkap[0], 16);
}

// Three systems of kind 6 sit on flow channels 1, 2 and 3, and their heat counters are at 124/100,
// 128/104 and 132/108.
TEST(RecordDecode386, SourceHeatSums)
{
    ArchiveOptions mwh;
    mwh.QUnits = 1;
    Image386 im;
    put8(im.rtc, 0, 3);
    for (int i = 1; i <= 3; ++i) {
        put8(im.rtc, i, 6);
        put8(im.rtc, 6 + i, uint8_t(1 << (i - 1)));
    }
    // The record is written with zero heat, then the three counters are set separately and the
    // record is resealed.
    im.record(0, 1, 0, 0.0f, 3600, 3600);
    counter386(im.stat, 0, 124, 100, 10, 0.0f);
    counter386(im.stat, 0, 128, 104, 3, 0.0f);
    counter386(im.stat, 0, 132, 108, 1, 0.0f);
    seal(im.stat, 386, 0);
    StatChild plain = im.child(mwh);
    TRecData rec = plain.DecodeRecord(RecHour, 0, 1);
    // Without the merge, system 1 reports only its own channel.
    EXPECT_EQ(rec.Energy[1], 10.0);

    ArchiveOptions merged = mwh;
    merged.DevInfo.Magistral3_386 = true;
    StatChild c = im.child(merged);
    ASSERT_TRUE(c.fMagistral());
    rec = c.DecodeRecord(RecHour, 0, 1);
    // Merged, slots 2..4 hold the three channel values and slot 1 holds their combination.
    EXPECT_EQ(rec.Energy[2], 10.0);
    EXPECT_EQ(rec.Energy[3], 3.0);
    EXPECT_EQ(rec.Energy[4], 1.0);
    EXPECT_EQ(rec.Energy[1], 12.0); // 10 + 3 - 1 for three mains
}

// Kind 9 with no flow channels must report no heat, even though record 1 holds 7 in the channel 1
// counter. Kind 12 with mask 0x03 reports channel 1 but nothing in its empty third slot.
TEST(RecordDecode386, SlotWithoutFlowChannelHasNoHeat)
{
    ArchiveOptions mwh;
    mwh.QUnits = 1;
    // Bytes 96..99 and 120..123 belong to other registers: channel 0 must not read them.
    const auto fillOtherRegisters = [](Image386 &im, int pos, uint32_t v) {
        put32(im.stat, pos * 384 + 120, v);
        putF(im.stat, pos * 384 + 96, 0.5f);
        seal(im.stat, 386, pos);
    };
    struct Case
    {
        const char *what;
        uint8_t kind, gmask;
    } cases[] = {
        {"temperature system", 9, 0x00},
        {"source whose third slot has no channel", 12, 0x03},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Image386 im;
        put8(im.rtc, 1, k.kind);
        put8(im.rtc, 7, k.gmask);
        im.record(0, 1, 0, 0.0f, 3600, 3600);
        im.record(1, 2, 0, 0.0f, 7200, 7200);
        // The counter is written before `fillOtherRegisters`, whose reseal then covers it.
        counter386(im.stat, 1, 124, 100, 7, 0.0f);   // channel 1: 7 MWh
        fillOtherRegisters(im, 0, 900000000);
        fillOtherRegisters(im, 1, 900000100);
        StatChild c = im.child(mwh);
        for (uint32_t index : {0u, 1u}) {
            TRecData rec = c.DecodeRecord(RecHour, index, 1);
            // Index 0 is the oldest record, and its own counter was never set, so only index 1
            // shows 7.
            const double channel1 = (k.gmask & 1) && index == 1 ? 7.0 : 0.0;
            EXPECT_EQ(rec.Energy[1], channel1) << index;
            EXPECT_EQ(rec.dEnergy[1], index == 0 ? 0.0 : channel1) << index;
            EXPECT_EQ(rec.Energy[4], 0.0) << index;
        }
    }
}

namespace {

// A 382 image with system 1 of the given kind on flow channels 1..3.
StatChild child382(uint8_t kind, const std::function<void(QByteArray &, QByteArray &)> &fill,
                   const ArchiveOptions &o = {})
{
    // A 382 image with two systems. System 1 has the given kind, and its flow slots at 1536+5..7
    // point at channels 0..2.
    QByteArray stat(StatBuffSize, '\0'), rtc(RTCBuffSize, '\0');
    put8(rtc, 0, 2);
    put8(rtc, 1536, kind);
    for (int k = 1; k <= 3; ++k)
        put8(rtc, 1536 + 4 + k, uint8_t(k - 1));
    put8(rtc, 1600, 6);
    put8(rtc, 1600 + 5, 2);
    fill(stat, rtc);
    StatChild c;
    c.Options = o;
    c.setImage(stat, rtc, 382);
    c.ISortStatData();
    EXPECT_TRUE(c.GetDevInfo());
    return c;
}

} // namespace

// Energy is the integer at 88 plus the fraction at 40: 2.5, multiplied by 4.1868f for QUnits 2.
// Mass is 40 + 0.25. Temperatures are 16-bit hundredths and pressures are byte hundredths; 63
// becomes 0.6 because of the rounding flag. The 7200 s at 108 is Tnar, 2.0 h.
TEST(RecordDecode382, ValuesPressureRoundingAndUnits)
{
    ArchiveOptions gj;
    gj.QUnits = 2;
    StatChild c = child382(3, [](QByteArray &stat, QByteArray &rtc) {
        stamp382(stat, 0, 15, 6, 19, 1);
        put32(stat, 88, 2);
        putF(stat, 40, 0.5f);
        put32(stat, 72, 40); // mass channel 1
        putF(stat, 24, 0.25f);
        // The negative value is stored as its 16-bit two's complement and read back signed.
        put16(stat, 200, uint16_t(-1250)); // -12.5 °C
        put16(stat, 202, 4567);
        put8(stat, 224, 57);
        put8(stat, 225, 63);
        put8(rtc, 1536 + 16 + 2, 1); // second pressure rounded down to tens
        put32(stat, 108, 7200);
        seal(stat, 382, 0);
    }, gj);
    const TRecData r = c.DecodeRecord(RecHour, 0, 1);
    EXPECT_EQ(r.Energy[1], 2.5 * double(4.1868f));
    EXPECT_EQ(r.Mass[1], 40.25);
    EXPECT_EQ(r.Temp[1], -12.5);
    EXPECT_EQ(r.Temp[2], 45.67);
    EXPECT_EQ(r.Press[1], 0.57);
    EXPECT_EQ(r.Press[2], 0.6);
    EXPECT_EQ(r.Tnar, 2.0);
    EXPECT_EQ(r.Err, QStringLiteral("000000000000"));
}

// With Combine382, system 1 becomes kind 13. The flag bytes of system 2 at 189 feed Err and
// ErrG[3], the bytes at 194/195 hold the heat word, and f1 still sets the first positions, as the
// last case shows.
TEST(RecordDecode382, MergedSystemTakesFlagsOfSystem2)
{
    ArchiveOptions combined;
    combined.DevInfo.Combine382 = true;
    struct Case
    {
        uint8_t f1, f2, b194, b195;
        uint16_t w;
        const char *err;
        const char *errG3;
    } cases[] = {
        {0, 0, 0, 0, 0, "000000000000", ""},
        {0, 0x01, 0, 0, 0, "000010000001", "&#60;"},
        {0, 0x08, 0, 0, 0, "000001000010", "&#62;"},
        {0, 0x09, 0, 0, 0, "000011000011", "&#60;&#62;"},
        {0, 0, 0x01, 0, 0, "000000001000", ""},     // 0x0100 in the heat word
        {0, 0, 0x02, 0, 0, "000000000000", ""},     // 0x0200 is not a heat fault
        {0, 0, 0, 0x80, 0, "000000001000", ""},
        {0x40, 0, 0, 0, 0x8000, "000000001100", ""},
        {0x0B, 0, 0, 0, 0, "111000000011", ""},
    };
    for (const Case &k : cases) {
        StatChild c = child382(8, [&](QByteArray &stat, QByteArray &rtc) {
            stamp382(stat, 0, 15, 6, 19, 1);
            put32(stat, 108, 3600);
            put8(stat, 188, k.f1);
            put8(stat, 189, k.f2);
            put16(stat, 192, k.w);
            put8(stat, 194, k.b194);
            put8(stat, 195, k.b195);
            put16(stat, 204, 1000);
            put16(stat, 208, 2000);
            seal(stat, 382, 0);
        }, combined);
        ASSERT_EQ(c.DevInfo().Systems[1].Kind, 13);
        TRecData rec = c.DecodeRecord(RecHour, 0, 1);
        EXPECT_EQ(rec.Err, QLatin1String(k.err)) << int(k.f1) << "/" << int(k.f2) << "/" << k.w;
        EXPECT_EQ(rec.ErrG[3], QLatin1String(k.errG3));
        // 2000 hundredths at 208 gives 20.0 in every case, whatever the flags.
        EXPECT_EQ(rec.Temp[3], 20.0); // second temperature of system 2
    }
}

// The family-102 record keeps the heat integer at 20 with fraction at 24 (3.5), mass at 12 and
// Tnar at 32 (3600 s = 1.0 h). Tmin is at 48 (1800 s = 0.5 h), temperature at 54 (6543 → 65.43)
// and pressure at 58 (42 → 0.42). The family has no total-time value here, so Tall stays 0.
TEST(RecordDecode102, FlagsAndTimes)
{
    QByteArray stat(StatBuffSize, '\0'), rtc(RTCBuffSize, '\0');
    putText(rtc, 0, "0000042", 7);
    put8(rtc, 65, 4);
    stamp102(stat, 0, 15, 6, 19, 1);
    put32(stat, 20, 3);
    putF(stat, 24, 0.5f);
    put32(stat, 12, 9);
    put32(stat, 32, 3600);
    put32(stat, 48, 1800);
    put8(stat, 52, 0x07);
    put8(stat, 53, 1);
    put16(stat, 54, 6543);
    put8(stat, 58, 42);
    seal(stat, 102, 0);
    StatChild c;
    c.setImage(stat, rtc, 102);
    c.ISortStatData();
    ASSERT_TRUE(c.GetDevInfo());
    // The device number is parsed from the seven text digits at the start of rtc.
    EXPECT_EQ(c.DevInfo().DevNumber, 42u);
    const TRecData r = c.DecodeRecord(RecHour, 0, 1);
    EXPECT_EQ(r.Energy[1], 3.5);
    EXPECT_EQ(r.Mass[1], 9.0);
    EXPECT_EQ(r.Temp[1], 65.43);
    EXPECT_EQ(r.Press[1], 0.42);
    EXPECT_EQ(r.Tnar, 1.0);
    EXPECT_EQ(r.Tmin, 0.5);
    EXPECT_EQ(r.Tall, 0.0);
    EXPECT_EQ(r.Err, QStringLiteral("101000001111"));
    EXPECT_EQ(r.ErrG[1], QStringLiteral("&#60;&#62;"));
    EXPECT_EQ(r.ErrT[2], QStringLiteral("T"));
    EXPECT_EQ(r.ErrQ[1], QStringLiteral("#"));
}

// The oldest record of every ring of every family: its predecessor was
// overwritten, so none of its interval values may be a figure, and the time
// check (which reads them) leaves the flags alone. The next record has them.
TEST(RecordDecode, OldestRecordOfEveryRingHasNoIntervalValues)
{
    // `first` is the ring's first sorted position. Zero selects the hourly ring and anything else
    // the daily ring. `sys` defaults to 1.
    struct Case
    {
        const char *what;
        std::function<StatChild()> make;
        uint32_t first;
        const char *err; // of the oldest record
        uint8_t sys = 1;
    } cases[] = {
        {"386 hourly", [] {
             Image386 im;
             // The large counters make the "counters stay" check pass for the oldest record.
             im.record(0, 1, 5000, 0.5f, 900000, 800000);
             im.record(1, 2, 5001, 0.5f, 903600, 803600);
             return im.child();
         }, 0, "000000000000"},
        {"386 daily", [] {
             Image386 im;
             im.record(864, 0, 5000, 0.5f, 900000, 800000);
             // The second daily record is restamped to 16.06 so it sorts after the first, then
             // resealed.
             im.record(865, 0, 5100, 0.5f, 986400, 886400);
             stamp386(im.stat, 865, 16, 6, 19);
             seal(im.stat, 386, 865);
             return im.child();
         }, 864, "000000000000"},
        {"386 volume meter", [] {
             Image386 im;
             put8(im.rtc, 1776, 4);
             put8(im.rtc, 1777, 0x3E);
             im.record(0, 1, 1, 0.0f, 900000, 900000);
             im.record(1, 2, 1, 0.0f, 903600, 903600);
             counter386(im.stat, 0, 346, 338, 70000, 0.5f);
             counter386(im.stat, 1, 346, 338, 70003, 0.5f);
             seal(im.stat, 386, 0);
             seal(im.stat, 386, 1);
             return im.child();
         }, 0, "000000000000000", 2},
        {"382 daily", [] {
             // 1536 is the daily region start used for this 382 image. Two consecutive days are
             // written there, with growing counters and times.
             return child382(3, [](QByteArray &stat, QByteArray &) {
                 for (int i = 0; i < 2; ++i) {
                     const int p = 1536 + i;
                     stamp382(stat, p, 15 + i, 6, 19);
                     put32(stat, p * 256 + 88, uint32_t(9000 + 100 * i));
                     put32(stat, p * 256 + 72, uint32_t(130000 + 2000 * i));
                     put32(stat, p * 256 + 108, uint32_t(28000000 + 86400 * i));
                     seal(stat, 382, p);
                 }
             });
         }, 1536, "000000000000"},
        {"ФЛК-382-1 hourly", [] {
             QByteArray stat(StatBuffSize, '\0'), rtc(RTCBuffSize, '\0');
             putText(rtc, 0, "0000042", 7);
             put8(rtc, 65, 4);
             for (int p = 0; p < 2; ++p) {
                 stamp102(stat, p, 15, 6, 19, p + 1);
                 put32(stat, p * 64 + 20, uint32_t(7000 + p));
                 put32(stat, p * 64 + 12, uint32_t(90000 + 10 * p));
                 put32(stat, p * 64 + 32, uint32_t(5000000 + 3600 * p));
                 seal(stat, 102, p);
             }
             StatChild c;
             c.setImage(stat, rtc, 102);
             c.ISortStatData();
             EXPECT_TRUE(c.GetDevInfo());
             return c;
         }, 0, "000000000000"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        StatChild c = k.make();
        // For each family, the decode is of the oldest record in its ring.
        const TRecData r = c.DecodeRecord(k.first == 0 ? RecHour : RecDay, k.first, k.sys);
        EXPECT_FALSE(r.HasPrevious);
        EXPECT_TRUE(r.Tnar > 1 || r.Vol[1] > 1 || r.Energy[1] > 1); // the counters stay
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(r.dEnergy[size_t(i)], 0.0);
            EXPECT_EQ(r.dMass[size_t(i)], 0.0);
            EXPECT_EQ(r.dVol[size_t(i)], 0.0);
        }
        // All six interval times of the oldest record must be zero.
        for (double d : {r.dTall, r.dTnar, r.dTmin, r.dTmax, r.dTdt, r.dTtn})
            EXPECT_EQ(d, 0.0);
        EXPECT_EQ(r.Err, QLatin1String(k.err));

        // The second record has a stored predecessor, so its intervals are positive.
        TRecData rec = c.DecodeRecord(k.first == 0 ? RecHour : RecDay, k.first + 1, k.sys);
        EXPECT_TRUE(rec.HasPrevious);
        EXPECT_GT(rec.dTnar, 0.0);
        EXPECT_GT(rec.dEnergy[1] + rec.dVol[1], 0.0);
    }
}

TEST(RecordDecode, TheRingIsAnArgumentNotState)
{
    // The oldest daily record sits past the hourly ring's start: decoded as
    // hourly it would find a predecessor. Each call names its ring, so no
    // earlier call changes the next one.
    Image386 im;
    im.record(864, 0, 5000, 0.5f, 900000, 800000);
    im.record(865, 0, 5100, 0.5f, 986400, 886400);
    stamp386(im.stat, 865, 16, 6, 19);
    seal(im.stat, 386, 865);
    // DecodeRecord works on a const object, so one decode cannot change another.
    const StatChild c = im.child();
    const TRecData day = c.DecodeRecord(RecDay, 864, 1);
    EXPECT_FALSE(day.HasPrevious);
    EXPECT_TRUE(c.DecodeRecord(RecHour, 864, 1).HasPrevious);
    const TRecData again = c.DecodeRecord(RecDay, 864, 1);
    EXPECT_FALSE(again.HasPrevious);
    // Decoding again gives the same counters, intervals and flags.
    EXPECT_EQ(again.Energy, day.Energy);
    EXPECT_EQ(again.dEnergy, day.dEnergy);
    EXPECT_EQ(again.Err, day.Err);
}
