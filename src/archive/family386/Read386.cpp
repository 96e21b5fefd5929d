// How a ФЛК-386 is read: its timer memory, and the archive in pieces.
#include "archive/TimerPlan.h"
#include "archive/family386/Family386.h"

namespace kelvo {

// Reads timer bytes 0 to 1792 in packet-size pieces, and bytes 1792 to 2048 only for model codes
// below 3. With readAll it adds the event-archive reads, then the model marks; without an adapter
// it adds the software version (when asked for) and an Rtc128 read. progressMax is 2048 / packet
// size, for example 16 at 128.
TimerPlan f386::timerPlan(const TimerPlanInput &in)
{
    TimerPlan p;
    const uint32_t ps = in.packetSize;
    p.progressMax = int(2048 / ps);
    addTimerPieces(p, 0, 1792, ps, 0);
    if (in.model < 3)
        addTimerPieces(p, 1792, 2048, ps, 256);
    if (in.readAll) {
        // Eight 64-byte pieces from 3328 and 64 from 4096. Each is stored at its own address, and
        // the message counts bytes within its run.
        for (uint32_t j = 0; j < 8; ++j)
            p.steps << timerStep(TimerStep::Rtc2k, uint16_t(3328 + j * 64), 64, int(3328 + j * 64),
                            {QStringLiteral("Чтение архива событий: %1 байт").arg(j * 64)});
        for (uint32_t j = 0; j < 64; ++j)
            p.steps << timerStep(TimerStep::Rtc2k, uint16_t(4096 + j * 64), 64, int(4096 + j * 64),
                            {QStringLiteral("Чтение архива событий: %1 байт").arg(j * 64)});
    }
    p.steps << timerStep(TimerStep::ModelMarks, 0, 0, 1776);
    if (!in.adapter) {
        if (in.verOutput)
            p.steps << timerStep(TimerStep::SoftVer, 0, 16, 352);
        p.steps << timerStep(TimerStep::Rtc128, 32, 8, 1824);
    }
    return p;
}

// The meter answers no archive request of 256 bytes.
uint32_t f386::archivePiece(uint32_t packetSize)
{
    // A packet size of 256 becomes 128; every other size passes unchanged.
    return packetSize == 256 ? 128 : packetSize;
}

} // namespace kelvo
