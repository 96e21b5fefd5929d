#pragma once
// Ctrl+C (and for a read also kill and a closed terminal) is the Stop command
// of the running command: while a StopSignals lives, those signals set its
// flag, which the command hands to its session or link. The flag starts
// cleared; the previous handlers come back when the object goes.
#include <atomic>
#include <csignal>
#include <initializer_list>
#include <vector>

namespace kelvo::cli {

class StopSignals
{
public:
    explicit StopSignals(std::initializer_list<int> which = {SIGINT});
    ~StopSignals();
    StopSignals(const StopSignals &) = delete;
    StopSignals &operator=(const StopSignals &) = delete;

    std::atomic<bool> *flag() const;
    bool stopped() const { return flag()->load(); }

private:
    std::vector<std::pair<int, void (*)(int)>> m_previous;
};

} // namespace kelvo::cli
