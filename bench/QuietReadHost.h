#pragma once
// A reading session's host for the read benchmarks: nothing shown, the last
// log line kept, error boxes on stderr.
#include "reading/ReadHost.h"

#include <QString>
#include <cstdio>

namespace kelvo {

struct QuietHost : ReadHost
{
    void ShowPacketStats(uint32_t, uint32_t, uint32_t) override {}
    void AddLogEvent(const QString &t) override { last = t; }
    void ShowErrorBox(const QString &t) override { std::fprintf(stderr, "error: %s\n", qPrintable(t)); }
    void ShowStatusText(const QString &) override {}
    void UpdateProgressMax(TReadThread &, int) override {}
    void UpdateProgressPos(TReadThread &, int) override {}
    void DisableUI(TReadThread &) override {}
    void EnableUI(TReadThread &) override {}
    void HandOverStatistics(TReadThread &) override {}
    void HandOverCurrent(TReadThread &) override {}
    void ReleaseTekForm(TReadThread &) override {}
    QString last;
};

} // namespace kelvo
