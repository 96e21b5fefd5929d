#pragma once
// The timer-memory phase of a session as a list of steps per family: which
// memory is read at which address into which timer image offset, with the
// status texts and progress positions shown on the way.
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>

namespace kelvo {

struct TimerStep
{
    enum Op {
        Rtc2k,       // timer memory
        Rtc128,      // clock memory
        Ram,         // working memory
        SoftVer,     // version text (not guarded), zero `len` bytes at imageAt first
        Marks386,    // write model/modification codes, decide the long archive
        Copies382,   // spread RAM block `addr` (0..3) over the passport bytes
    };
    Op op = Rtc2k;
    uint16_t addr = 0;
    uint16_t len = 0;        // 1..256
    int imageAt = 0;
    QStringList statuses;    // shown (SetStatus) before the step
    int progress = -1;       // shown after the step; -1 = none
};

struct TimerPlan
{
    int progressMax = 0;
    bool disableUI = false;  // 382 and 102 disable the controls again here
    QVector<TimerStep> steps;
};

struct TimerPlanInput
{
    uint16_t devType = 386;
    uint32_t packetSize = 64;  // 8..256
    uint8_t model = 0;         // family 386
    bool readAll = false;      // statistics session reading all pages
    bool adapter = false;
    bool verOutput = false;
};

TimerPlan timerPlan(const TimerPlanInput &in);

// Family 382: copy the passport bytes of RAM block j (already at 2048 + 128·j).
void ApplyCopies382(char *rtc, int j);

} // namespace kelvo
