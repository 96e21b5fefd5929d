// How a ФЛК-382 is read: its timer memory, with the passport bytes its
// working memory holds.
#include "archive/TimerPlan.h"
#include "archive/family382/Family382.h"

#include <cstring>

namespace kelvo {

TimerPlan f382::timerPlan(const TimerPlanInput &in)
{
    TimerPlan p;
    const uint32_t ps = in.packetSize;
    p.progressMax = 32;
    p.disableUI = true;
    addTimerPieces(p, 0, 1792, ps, 0);
    if (!in.adapter) {
        if (in.verOutput)
            p.steps << timerStep(TimerStep::SoftVer, 0, 16, 2016);
        p.steps << timerStep(TimerStep::Rtc128, 16, 16, 1520, {QStringLiteral("Чтение памяти T128")});
        for (int j = 0; j < 4; ++j) {
            QStringList st;
            if (j == 0)
                st << QStringLiteral("Чтение оперативной памяти");
            st << QStringLiteral("Чтение оперативной памяти: %1 байт").arg(j * 128);
            p.steps << timerStep(TimerStep::Ram, uint16_t(8704 + 146 * j), 128, 2048 + 128 * j, st);
            p.steps << timerStep(TimerStep::SpreadRam, uint16_t(j), 0, 0);
        }
    }
    return p;
}

// The passport bytes of RAM block j (already at 2048 + 128·j) where the
// passport decoding looks for them.
void f382::spreadRamBlock(char *rtc, int j)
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
