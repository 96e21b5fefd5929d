#pragma once
// A УНВ-07КС adapter on the wire: finds 6-byte requests (AA FF cmd hi lo check)
// in the byte stream, answers 0x55, 256 bytes and a trailing byte, applies the
// faults and writes the request log. Requests with a wrong check byte are
// not answered.
#include "sim/AdapterModel.h"
#include "sim/Faults.h"
#include "sim/SimDevice.h"

#include <QFile>
#include <memory>

namespace kelvo::sim {

class AdapterDevice : public SimDevice
{
public:
    AdapterDevice(AdapterModel model, FaultPlan faults);

    bool openLog(const QString &path, QString *error);
    void reset() override { m_in.clear(); }
    void received(const QByteArray &in, qint64 nowNs, QList<OutChunk> &out) override;

    // The reply to one request (no faults); empty when it is not answered.
    QByteArray answer(const QByteArray &request) const;

private:
    OutChunk faulted(const QByteArray &reply, QStringList &applied);
    void log(const QByteArray &request, bool answered, const QStringList &applied);

    AdapterModel m_model;
    FaultPlan m_faults;
    QByteArray m_in;
    qint64 m_answered = 0;
    qint64 m_requests = 0;
    std::unique_ptr<QFile> m_log;
};

} // namespace kelvo::sim
