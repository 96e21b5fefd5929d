/*
 * Gives the families' timer plans their shared step builders, and hands a plan request to the
 * family of in.devType, or to the 382-1 family when that code is unknown.
 */
#include "archive/TimerPlan.h"

#include "archive/Families.h"
#include "archive/Family.h"

namespace kelvo {

namespace {

QString timerStatus(uint32_t addr)
{
    return QStringLiteral("Чтение памяти таймера: %1 байт").arg(addr);
}

} // namespace

void addTimerPieces(TimerPlan &p, uint32_t from, uint32_t to, uint32_t ps, int shift)
{
    // Only whole pieces are read and a shorter tail is left out; 0..512 with ps 64 gives eight
    // steps with progress 1 to 8.
    for (uint32_t a = from; a + ps <= to; a += ps) {
        TimerStep s;
        s.op = TimerStep::Rtc2k;
        s.addr = uint16_t(a);
        s.len = uint16_t(ps);
        s.imageAt = int(a) + shift;
        s.statuses << timerStatus(a);
        s.progress = int(a / ps) + 1;
        p.steps << s;
    }
}

TimerStep timerStep(TimerStep::Op op, uint16_t addr, uint16_t len, int at, QStringList statuses)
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
    const FamilyDescriptor *f = FamilyOf(in.devType);
    return (f ? f : FamilyOf(DevType102))->timerPlan(in);
}

} // namespace kelvo
