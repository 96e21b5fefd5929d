// How a ФЛК-382-1 is read: its timer memory, and the archive a record at a
// time with its own flash command.
#include "archive/TimerPlan.h"
#include "archive/family102/Family102.h"

namespace kelvo {

TimerPlan f102::timerPlan(const TimerPlanInput &in)
{
    TimerPlan p;
    const uint32_t ps = in.packetSize;
    p.progressMax = int(512 / ps) - 1;
    p.disableUI = true;
    addTimerPieces(p, 0, 512, ps, 0);
    p.steps << timerStep(TimerStep::Rtc128, 0, 8, 512);
    p.steps << timerStep(TimerStep::Ram, 184, 24, 520);
    return p;
}

uint32_t f102::archivePiece(uint32_t packetSize)
{
    return qMin(packetSize, uint32_t(Family102.recordSize()));
}

} // namespace kelvo
