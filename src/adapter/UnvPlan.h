#pragma once
// Adapter transfers planned as data, then run: a plan is the list of commands
// (EEPROM or Flash, address) and where each 256-byte answer goes; the runner
// opens the port once, sends each command with its tries and closes it.
#include "adapter/UnvTable.h"
#include "adapter/UniUnv.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>

namespace kelvo {

struct UnvStep
{
    uint8_t cmd = UniUnv::CmdFlash;
    uint16_t addr = 0;
    int offset = 0; // in the destination buffer
};

struct UnvPlan
{
    QVector<UnvStep> steps;
    int bytes = 0; // destination size
};

// Table refresh: EEPROM addresses 0, 256, … 1792 into the table image, then
// Flash blocks 0…255 into the descriptors (UnvTable::ImageBytes in all).
UnvPlan UnvRefreshPlan();
// The contents of one file: units × 128 blocks from its first block. The entry
// must have passed UnvEntryProblem.
UnvPlan UnvDownloadPlan(const UnvEntry &e);

// Where the adapter is reached.
struct UnvEndpoint
{
    QString device;            // serial device (COM n mapped by the caller)
    uint32_t baud = 115200;
    QString host;              // TCP when port is not 0 (dotted IPv4)
    uint16_t port = 0;
    int tries = 6;             // the PacketRetry setting + 1
    int firstByteWaitMs = 0;   // TCP: the Ethernet PacketConst setting
    int connectMs = 15000;
    // An in-process peer instead of a port (tests); called for every opening.
    std::function<std::unique_ptr<LinkTransport>()> make;
    QString text() const;      // "/dev/ttyUSB0" or "10.0.0.5:4001", for messages
};

enum class UnvOutcome { Done, OpenFailed, ReadFailed, Stopped };

struct UnvRunResult
{
    UnvOutcome outcome = UnvOutcome::Done;
    int step = -1;        // the failed step
    uint8_t cmd = 0;      // its command
    uint8_t status = 0;   // the adapter status of its last try
    QString detail;       // open failure: the system's reason
};

class UnvRunner
{
public:
    explicit UnvRunner(UniUnv &link) : m_link(link) {}
    // Runs every step into dst (resized to plan.bytes). progress(done) after
    // each step. The port is open only during the call. A stop request ends it
    // (the flag is left set for the caller).
    UnvRunResult run(const UnvEndpoint &ep, const UnvPlan &plan, QByteArray &dst,
                     const std::function<void(int done)> &progress = {});

private:
    bool open(const UnvEndpoint &ep, QString *detail);
    UniUnv &m_link;
};

} // namespace kelvo
