#pragma once
// kelvostat-sim farm: many simulated meters in one process, each on its own
// TCP port (as GPRS modems are), served by one poll loop.
#include <QStringList>

namespace kelvo::sim {

// args after "farm"; returns the exit code. Messages go to stderr.
int runFarm(const QStringList &args);
QString farmUsageText();

} // namespace kelvo::sim
