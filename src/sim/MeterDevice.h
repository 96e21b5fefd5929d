#pragma once
// A meter on the wire: cuts frames, answers them, applies the faults and writes
// the request log.
#include "sim/Faults.h"
#include "sim/FrameParser.h"
#include "sim/MeterProtocol.h"
#include "sim/SimDevice.h"

#include <QFile>
#include <memory>

namespace kelvo::sim {

class MeterDevice : public SimDevice
{
public:
    MeterDevice(MeterModel &model, FaultPlan faults);

    // One JSON line per request frame; false with a message when the file cannot be opened.
    bool openLog(const QString &path, QString *error);

    void reset() override { m_parser.clear(); }
    void received(const QByteArray &in, qint64 nowNs, QList<OutChunk> &out) override;

    qint64 answeredCount() const { return m_answered; }

private:
    void log(const Exchange &x, const FaultedReply *f);

    MeterProtocol m_proto;
    FaultPlan m_faults;
    FrameParser m_parser;
    qint64 m_answered = 0;
    qint64 m_frames = 0;
    std::unique_ptr<QFile> m_log;
};

} // namespace kelvo::sim
