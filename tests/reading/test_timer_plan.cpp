// Timer-memory phase: requests, image offsets, statuses and the 382 copies.
#include "archive/Family.h"
#include "archive/TimerPlan.h"

#include <gtest/gtest.h>

using namespace kelvo;

// Counts the plan's steps with the given operation; each comparison adds 1 on a match and 0
// otherwise.
static int countOp(const TimerPlan &p, TimerStep::Op op)
{
    int n = 0;
    for (const TimerStep &s : p.steps)
        n += s.op == op;
    return n;
}

// With 64-byte packets and model 0, the 386 plan is expected to report progress out of 32, to read
// 28 timer blocks plus 4 more, and to end with a clock-memory read.
TEST(TimerPlan, Family386Pieces)
{
    TimerPlanInput in;
    in.devType = 386;
    in.packetSize = 64;
    in.model = 0;
    TimerPlan p = timerPlan(in);
    EXPECT_EQ(p.progressMax, 32);
    EXPECT_EQ(countOp(p, TimerStep::Rtc2k), 28 + 4);
    // The part above 1791 goes 256 bytes higher in the image, numbers continue.
    const TimerStep &hi = p.steps[28];
    // Step 28 is the first past 28 blocks of 64 bytes (28 × 64 = 1792), and its progress of 29
    // shows that progress numbers start at 1.
    EXPECT_EQ(hi.addr, 1792);
    EXPECT_EQ(hi.imageAt, 2048);
    EXPECT_EQ(hi.progress, 29);
    EXPECT_EQ(hi.statuses, QStringList{QStringLiteral("Чтение памяти таймера: 1792 байт")});
    // Clock memory 32..39 → 1824 when no adapter; no version without VerOutput.
    EXPECT_EQ(p.steps.last().op, TimerStep::Rtc128);
    EXPECT_EQ(p.steps.last().imageAt, 1824);
    EXPECT_EQ(countOp(p, TimerStep::SoftVer), 0);

    // Model 3 is expected to drop the four blocks above 1791, leaving 28.
    in.model = 3;
    EXPECT_EQ(countOp(timerPlan(in), TimerStep::Rtc2k), 28);

    // With 256-byte packets, 7 blocks cover the same 1792 bytes (7 × 256), and the second step's
    // status names 256, so a status gives its step's start in bytes.
    in.packetSize = 256;
    p = timerPlan(in);
    EXPECT_EQ(countOp(p, TimerStep::Rtc2k), 7);
    EXPECT_EQ(p.steps[1].statuses.first(), QStringLiteral("Чтение памяти таймера: 256 байт"));
}

// With 128-byte packets, model 5, readAll and verOutput, the plan is expected to hold 14 timer
// blocks (14 × 128 = 1792), 8 more, 64 event-archive steps of 64 bytes, and one version read.
TEST(TimerPlan, Family386EventArchiveAndAdapter)
{
    TimerPlanInput in;
    in.devType = 386;
    in.packetSize = 128;
    in.model = 5;
    in.readAll = true;
    in.verOutput = true;
    TimerPlan p = timerPlan(in);
    EXPECT_EQ(countOp(p, TimerStep::Rtc2k), 14 + 8 + 64);
    const TimerStep &ev0 = p.steps[14];
    EXPECT_EQ(ev0.addr, 3328);
    EXPECT_EQ(ev0.len, 64);
    EXPECT_EQ(ev0.statuses.first(), QStringLiteral("Чтение архива событий: 0 байт"));
    // The event steps do not run on evenly from the first one: 3328 + 9 × 64 would be 3904, but
    // the tenth step reads 4160, at the same offset in the image, and its status counts only 64
    // bytes.
    const TimerStep &ev9 = p.steps[14 + 9];
    EXPECT_EQ(ev9.addr, 4096 + 64);
    EXPECT_EQ(ev9.imageAt, 4096 + 64);
    EXPECT_EQ(ev9.statuses.first(), QStringLiteral("Чтение архива событий: 64 байт"));
    EXPECT_EQ(countOp(p, TimerStep::SoftVer), 1);

    // With an adapter, no version or clock-memory read is expected, and the plan ends with a
    // ModelMarks step.
    in.adapter = true;
    p = timerPlan(in);
    EXPECT_EQ(countOp(p, TimerStep::SoftVer), 0);
    EXPECT_EQ(countOp(p, TimerStep::Rtc128), 0);
    EXPECT_EQ(p.steps.last().op, TimerStep::ModelMarks);
}

// The 382 plan is expected to turn off the UI, read 28 timer blocks and 4 RAM blocks, and hold 4
// SpreadRam steps, with progress out of 32.
TEST(TimerPlan, Family382AndFamily102)
{
    TimerPlanInput in;
    in.devType = 382;
    in.packetSize = 64;
    in.verOutput = true;
    TimerPlan p = timerPlan(in);
    EXPECT_EQ(p.progressMax, 32);
    EXPECT_TRUE(p.disableUI);
    EXPECT_EQ(countOp(p, TimerStep::Rtc2k), 28);
    EXPECT_EQ(countOp(p, TimerStep::Ram), 4);
    EXPECT_EQ(countOp(p, TimerStep::SpreadRam), 4);
    // Version before the RAM blocks, which overwrite it.
    int ver = -1, firstRam = -1;
    for (int i = 0; i < p.steps.size(); ++i) {
        if (p.steps[i].op == TimerStep::SoftVer) ver = i;
        if (p.steps[i].op == TimerStep::Ram && firstRam < 0) firstRam = i;
    }
    EXPECT_LT(ver, firstRam);
    EXPECT_EQ(p.steps[firstRam].statuses,
              (QStringList{QStringLiteral("Чтение оперативной памяти"),
                           QStringLiteral("Чтение оперативной памяти: 0 байт")}));
    EXPECT_EQ(p.steps[firstRam + 2].addr, 8704 + 146);

    // For the 102 family with 64-byte packets: 8 timer blocks with progress out of 7, then a
    // clock-memory read at image 512 (8 × 64), then a 24-byte RAM read from address 184 into image
    // 520, 8 bytes after the clock read.
    in.devType = 102;
    in.packetSize = 64;
    p = timerPlan(in);
    EXPECT_EQ(p.progressMax, 7);
    EXPECT_EQ(countOp(p, TimerStep::Rtc2k), 8);
    EXPECT_EQ(p.steps[8].op, TimerStep::Rtc128);
    EXPECT_EQ(p.steps[8].imageAt, 512);
    EXPECT_EQ(p.steps[9].op, TimerStep::Ram);
    EXPECT_EQ(p.steps[9].addr, 184);
    EXPECT_EQ(p.steps[9].len, 24);
    EXPECT_EQ(p.steps[9].imageAt, 520);
}

// Fills the four 128-byte RAM blocks at image 2048 with byte j × 128 + i, so every copied byte
// shows its source block and offset, then spreads each block and checks where the bytes landed.
TEST(TimerPlan, Copies382)
{
    QByteArray rtc(8192, '\0');
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 128; ++i)
            rtc[2048 + 128 * j + i] = char(j * 128 + i);
    // The version text at 2016 is replaced by block 2 bytes 64..79.
    for (int i = 0; i < 16; ++i)
        rtc[2016 + i] = 'v';
    for (int j = 0; j < 4; ++j)
        FamilyOf(382)->spreadRamBlock(rtc.data(), j);
    auto at = [&](int i) { return uint8_t(rtc[i]); };
    EXPECT_EQ(at(1792 + 16 + 5), 128 + 5);
    // 3 × 128 + 17 = 401 does not fit a byte, so both sides are cut to uint8_t, giving 145; 1920
    // getting 80 is block 0 byte 80, and 703 getting 3 × 128 + 112 is block 3 byte 112.
    EXPECT_EQ(at(1856 + 48 + 1), uint8_t(3 * 128 + 17));
    EXPECT_EQ(at(1920 + 0), 80);
    EXPECT_EQ(at(2016), uint8_t(2 * 128 + 64));
    EXPECT_EQ(at(2031), uint8_t(2 * 128 + 79));
    EXPECT_EQ(at(700 + 3), uint8_t(3 * 128 + 112));
    EXPECT_EQ(at(704 + 2), uint8_t(128 + 114));
    EXPECT_EQ(at(705 + 2), uint8_t(128 + 115));
}
