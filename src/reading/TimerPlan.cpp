/*
 * Builds the timer-memory phase as an ordered list of steps for family 386, family 382, or any
 * other type, which falls to the last branch (the 102 plan), and spreads the passport bytes of a
 * 382 RAM block. timerPlan only plans: the session executes the steps in order, showing each
 * step's statuses before it and its progress after it. ApplyCopies382 reads the block a Ram step
 * has just stored, so each Copies382 step follows its Ram step.
 */
#include "reading/TimerPlan.h"

#include <cstring>

namespace kelvo {

static QString timerStatus(uint32_t addr)
{
    return QStringLiteral("Чтение памяти таймера: %1 байт").arg(addr);
}

// Timer memory [from, to) in pieces of `ps` bytes, stored `shift` bytes higher;
// progress counts pieces from address 0.
static void timerPieces(TimerPlan &p, uint32_t from, uint32_t to, uint32_t ps, int shift)
{
    // Only whole pieces are planned. With ps 64 over [1792, 2048) the starts are 1792, 1856, 1920
    // and 1984, and a tail shorter than ps is not read. Progress counts from address 0, so the
    // piece at 1792 shows 29.
    for (uint32_t a = from; a + ps <= to; a += ps) {
        TimerStep s;
        s.op = TimerStep::Rtc2k;
        s.addr = uint16_t(a);
        s.len = uint16_t(ps);
        // With shift 256, timer bytes 1792..2047 land at image offsets 2048..2303.
        s.imageAt = int(a) + shift;
        s.statuses << timerStatus(a);
        s.progress = int(a / ps) + 1;
        p.steps << s;
    }
}

static TimerStep step(TimerStep::Op op, uint16_t addr, uint16_t len, int at,
                      QStringList statuses = {})
{
    TimerStep s;
    s.op = op;
    s.addr = addr;
    s.len = len;
    s.imageAt = at;
    s.statuses = std::move(statuses);
    return s;
}

TimerPlan timerPlan(const TimerPlanInput &in)
{
    TimerPlan p;
    const uint32_t ps = in.packetSize;
    if (in.devType == 386) {
        // At ps 64 this is 32, the progress of the last piece (1984 / 64 + 1). When model is 3 or
        // more, the upper range is skipped and progress stops at 28.
        p.progressMax = int(2048 / ps);
        timerPieces(p, 0, 1792, ps, 0);
        if (in.model < 3)
            timerPieces(p, 1792, 2048, ps, 256);
        if (in.readAll) {
            // The event archive is read in fixed 64-byte pieces whatever the packet size: 8 pieces
            // cover 3328..3839 and 64 pieces cover 4096..8191. Each status counts bytes from the
            // start of its own block.
            for (uint32_t j = 0; j < 8; ++j)
                p.steps << step(TimerStep::Rtc2k, uint16_t(3328 + j * 64), 64, int(3328 + j * 64),
                                {QStringLiteral("Чтение архива событий: %1 байт").arg(j * 64)});
            for (uint32_t j = 0; j < 64; ++j)
                p.steps << step(TimerStep::Rtc2k, uint16_t(4096 + j * 64), 64, int(4096 + j * 64),
                                {QStringLiteral("Чтение архива событий: %1 байт").arg(j * 64)});
        }
        p.steps << step(TimerStep::Marks386, 0, 0, 1776);
        // With an adapter the plan ends after Marks386. Without one, the version text (if asked
        // for) and 8 clock bytes follow.
        if (!in.adapter) {
            if (in.verOutput)
                p.steps << step(TimerStep::SoftVer, 0, 16, 352);
            p.steps << step(TimerStep::Rtc128, 32, 8, 1824);
        }
        return p;
    }
    if (in.devType == 382) {
        p.progressMax = 32;
        p.disableUI = true;
        timerPieces(p, 0, 1792, ps, 0);
        if (!in.adapter) {
            if (in.verOutput)
                p.steps << step(TimerStep::SoftVer, 0, 16, 2016);
            p.steps << step(TimerStep::Rtc128, 16, 16, 1520, {QStringLiteral("Чтение памяти T128")});
            for (int j = 0; j < 4; ++j) {
                QStringList st;
                if (j == 0)
                    st << QStringLiteral("Чтение оперативной памяти");
                st << QStringLiteral("Чтение оперативной памяти: %1 байт").arg(j * 128);
                // Block j is read from 8704 + 146·j, a stride of 146, but stored at 2048 + 128·j.
                // The Copies382 step with the same j then copies from that stored block.
                p.steps << step(TimerStep::Ram, uint16_t(8704 + 146 * j), 128, 2048 + 128 * j, st);
                p.steps << step(TimerStep::Copies382, uint16_t(j), 0, 0);
            }
        }
        return p;
    }
    // 102
    p.progressMax = int(512 / ps) - 1;
    p.disableUI = true;
    timerPieces(p, 0, 512, ps, 0);
    p.steps << step(TimerStep::Rtc128, 0, 8, 512);
    p.steps << step(TimerStep::Ram, 184, 24, 520);
    return p;
}

void ApplyCopies382(char *rtc, int j)
{
    const char *blk = rtc + 2048 + 128 * j;
    std::memcpy(rtc + 1792 + 16 * j, blk + 0, 16);
    std::memcpy(rtc + 1856 + 16 * j, blk + 16, 16);
    std::memcpy(rtc + 1920 + 16 * j, blk + 80, 16);
    std::memcpy(rtc + 1984 + 16 * j, blk + 64, 16);
    rtc[704 + 2 * j] = blk[114];
    rtc[705 + 2 * j] = blk[115];
    rtc[700 + j] = blk[112];
}

} // namespace kelvo
