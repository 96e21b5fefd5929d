/*
 * limitSetting clamps one value and words the correction. limitTimings applies it to the three
 * timings of a TimingSet. applyLinkConfig limits a copy of the timings, leaving c as given, then
 * passes every field to the link's setters.
 */
#include "link/LinkConfig.h"

#include "link/Umod07.h"

#include <algorithm>

namespace kelvo {

QString limitSetting(const char *key, int &value, int lo, int hi)
{
    // For example, PacketConst=1000000 with bounds 0..60000 gives v=60000 and a line ending
    // "используется 60000".
    const int v = std::clamp(value, lo, hi);
    QString line;
    if (v != value)
        line = QStringLiteral("Значение %1=%2 вне допустимых пределов (%3..%4), используется %5")
                   .arg(QLatin1String(key))
                   .arg(value)
                   .arg(lo)
                   .arg(hi)
                   .arg(v);
    value = v;
    return line;
}

QStringList limitTimings(TimingSet &t)
{
    // Each row holds the key, a pointer into t, and the bounds; adding a row adds a checked
    // timing.
    const struct { const char *key; int *value; int lo, hi; } limits[] = {
        {"PacketRetry", &t.PacketRetry, 0, 50},
        {"PacketConst", &t.PacketConst, 0, 60000},
        {"ByteConst", &t.ByteConst, 0, 10000},
    };
    QStringList lines;
    for (const auto &l : limits)
        if (const QString line = limitSetting(l.key, *l.value, l.lo, l.hi); !line.isEmpty())
            lines << line;
    return lines;
}

QStringList applyLinkConfig(Tmod07 &link, const LinkConfig &c)
{
    TimingSet t = c.timing;
    // The notes are returned rather than logged, so the caller decides where they go.
    const QStringList notes = limitTimings(t);
    link.SetUseSocket(c.tcp);
    link.SetSockIP(c.ip);
    link.SetSockPort(c.port);
    link.SetGPRSMode(c.gprs);
    link.SetTimeout_ByteReceive_ms(uint32_t(t.ByteConst));
    link.SetTimeout_PktReceive_ms(uint32_t(t.PacketConst));
    link.SetTimeout_RepeatCount(uint32_t(t.PacketRetry));
    link.SetAdditionalDelay(c.additionalDelay);
    link.SetStopFlag(c.stop);
    return notes;
}

} // namespace kelvo
