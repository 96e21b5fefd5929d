#pragma once
// Upper limits of the counts and time-outs a session takes from the
// settings: a mistyped DevIDRetryCount=100000 must not keep a read going for
// hours. The lower limits stay where the settings load puts them.
#include <QStringList>

namespace kelvo {

struct SessionCounts
{
    int devIdTries;   // DevIDRetryCount (never below 2)
    int packetRetry;  // PacketRetry of the link's section
    int packetConst;  // PacketConst, ms
    int byteConst;    // ByteConst, ms
};

// Brings each count into its range; returns one log line per corrected value.
QStringList LimitSessionCounts(SessionCounts &c);

} // namespace kelvo
