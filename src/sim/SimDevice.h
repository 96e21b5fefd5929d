#pragma once
// What a transport serves: bytes in, scheduled bytes out.
#include <QByteArray>
#include <QList>

namespace kelvo::sim {

struct OutChunk
{
    QByteArray bytes;
    qint64 delayNs = 0; // before the first byte
    qint64 gapNs = 0;   // added after every byte
    bool drop = false;  // close the connection once the bytes are out
};

class SimDevice
{
public:
    virtual ~SimDevice() = default;
    // A new connection (TCP) begins: forget half-received input.
    virtual void reset() {}
    virtual void received(const QByteArray &in, qint64 nowNs, QList<OutChunk> &out) = 0;
    // Monotonic time at which tick() wants to run; -1: none.
    virtual qint64 deadline() const { return -1; }
    virtual void tick(qint64 nowNs, QList<OutChunk> &out) { Q_UNUSED(nowNs); Q_UNUSED(out); }
};

} // namespace kelvo::sim
