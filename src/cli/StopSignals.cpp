#include "cli/StopSignals.h"

namespace kelvo::cli {

namespace {
// A signal handler can reach nothing but a static; one command runs at a time.
std::atomic<bool> signalStop{false};

void onStopSignal(int) { signalStop.store(true); }
} // namespace

StopSignals::StopSignals(std::initializer_list<int> which)
{
    signalStop.store(false);
    for (int s : which)
        m_previous.emplace_back(s, std::signal(s, onStopSignal));
}

StopSignals::~StopSignals()
{
    for (const auto &[s, previous] : m_previous)
        std::signal(s, previous);
}

std::atomic<bool> *StopSignals::flag() const { return &signalStop; }

} // namespace kelvo::cli
