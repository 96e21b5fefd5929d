#pragma once
// How a Tmod07 is set up before it opens: the TCP endpoint and its framing,
// the time-outs and attempts, the pause after every sent frame and the stop
// flag of the session that uses it. Filled from the settings in options/
// (linkConfigFromSettings) and applied by applyLinkConfig, the one place
// that brings the values into their ranges.
#include "base/TimingSet.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>

namespace kelvo {

class Tmod07;

struct LinkConfig
{
    bool tcp = false;              // TCP instead of a serial line (or a modem on one)
    QString ip;                    // TCP: dotted IPv4 text
    uint16_t port = 10001;         // TCP port
    bool gprs = false;             // GPRS framing
    TimingSet timing;              // of the link kind: ByteConst, PacketConst, PacketRetry
    uint32_t additionalDelay = 0;  // ms after every sent frame
    // The stop request of the session using the link (null: the link's own flag).
    std::atomic<bool> *stop = nullptr;
};

// value brought into [lo, hi]; the log line saying so when it was outside
// ("Значение KEY=V вне допустимых пределов ..."), else empty.
QString limitSetting(const char *key, int &value, int lo, int hi);

// Upper limits of the timings: a mistyped PacketConst=1000000 must not keep a
// link waiting for minutes. Brings each value into its range; one log line
// per corrected value.
QStringList limitTimings(TimingSet &t);

// Sets up link for c (the timings limited first); does not open it. Returns
// the log lines of limitTimings.
QStringList applyLinkConfig(Tmod07 &link, const LinkConfig &c);

} // namespace kelvo
