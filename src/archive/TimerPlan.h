#pragma once
// The timer-memory phase of a reading session as a list of steps: which
// memory is read at which address into which timer image offset, with the
// status texts and progress positions shown on the way. Each family makes its
// own plan in its home (FamilyDescriptor::timerPlan); the session runs it.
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
        ModelMarks,  // write model/modification codes, decide the long archive
        SpreadRam,   // spread RAM block `addr` over the passport bytes (FamilyDescriptor::spreadRamBlock)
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
    bool disableUI = false;  // the controls are disabled again here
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

// The plan of the family in.devType (an unknown code reads as the 382-1).
TimerPlan timerPlan(const TimerPlanInput &in);

// For the families' plans: timer memory [from, to) in pieces of `ps` bytes,
// stored `shift` bytes higher, progress counting pieces from address 0; and
// one step.
void addTimerPieces(TimerPlan &p, uint32_t from, uint32_t to, uint32_t ps, int shift);
TimerStep timerStep(TimerStep::Op op, uint16_t addr, uint16_t len, int at, QStringList statuses = {});

} // namespace kelvo
