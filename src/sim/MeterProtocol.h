#pragma once
// The meter's side of the packet protocol: one request frame in, one reply frame
// (or deliberate silence) out, reads and writes going to the model's memories.
#include "sim/MeterModel.h"

#include <QString>

namespace kelvo::sim {

struct Exchange
{
    bool answered = false;
    QByteArray reply;   // whole reply frame
    quint8 busAddr = 0;
    quint8 group = 0;   // without the GPRS bit
    quint8 code = 0;
    bool gprs = false;
    qint64 memAddr = -1; // memory address of a read or write
    int length = -1;     // byte count asked for or written
    QString reason;      // why there is no reply
};

QByteArray buildReply(quint8 busAddr, quint8 b3, quint8 b4, const QByteArray &data);

class MeterProtocol
{
public:
    explicit MeterProtocol(MeterModel &model) : m_model(model) {}

    // frame: a whole request frame as cut by FrameParser.
    Exchange handle(const QByteArray &frame, bool checksumOk);

private:
    QByteArray readTimer(int addr, int len) const;
    QByteArray readFlash(qint64 addr, int len) const;
    quint16 searchRecord(int arcType, quint32 devTime) const;

    MeterModel &m_model;
};

} // namespace kelvo::sim
