/*
 * Passes the device-ID try count through limitSetting with the bounds 2 and 100 and the three link
 * timings through limitTimings, copies the results back into c, and collects one log line per
 * corrected value.
 */
#include "reading/SessionLimits.h"

#include "link/LinkConfig.h"

namespace kelvo {

QStringList LimitSessionCounts(SessionCounts &c)
{
    QStringList lines;
    if (const QString line = limitSetting("DevIDRetryCount", c.devIdTries, 2, 100); !line.isEmpty())
        lines << line;
    TimingSet t{c.byteConst, c.packetConst, c.packetRetry};
    lines << limitTimings(t);
    c.byteConst = t.ByteConst;
    c.packetConst = t.PacketConst;
    c.packetRetry = t.PacketRetry;
    return lines;
}

} // namespace kelvo
