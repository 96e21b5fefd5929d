/*
 * Answers the simulated adapter's read requests. received buffers incoming bytes and cuts out
 * 6-byte frames starting 0xAA 0xFF. answer checks each frame and builds a reply from the model's
 * EEPROM or flash block. faulted alters the reply according to the fault plan, and log writes one
 * JSON line per request when a log was opened. m_requests counts every framed request, while
 * m_answered counts only those that got a reply; the fault plan is consulted with the latter.
 */
#include "sim/AdapterDevice.h"

#include "sim/RequestLog.h"

#include "adapter/UniUnv.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace kelvo::sim {

namespace {
constexpr int kRequest = 6;
} // namespace

AdapterDevice::AdapterDevice(AdapterModel model, FaultPlan faults)
    : m_model(std::move(model)), m_faults(std::move(faults))
{
}

bool AdapterDevice::openLog(const QString &path, QString *error)
{
    m_log = openRequestLog(path, error);
    return m_log != nullptr;
}

QByteArray AdapterDevice::answer(const QByteArray &r) const
{
    // A request is answered only if all six bytes sum to 0xFF modulo 256 and its command is known;
    // otherwise no reply is built.
    if (r.size() != kRequest)
        return {};
    unsigned sum = 0;
    for (char c : r)
        sum += uint8_t(c);
    if ((sum & 0xFF) != 0xFF)
        return {};
    // Bytes 3 and 4 form a big-endian address, so 0x01 0x20 gives 288.
    const int addr = (uint8_t(r[3]) << 8) | uint8_t(r[4]);
    QByteArray data;
    if (uint8_t(r[2]) == UniUnv::CmdEeprom)
        data = m_model.eepromBlock(addr);
    else if (uint8_t(r[2]) == UniUnv::CmdFlash)
        data = m_model.flashBlock(addr);
    else
        return {};
    unsigned dataSum = 0;
    for (char c : data)
        dataSum += uint8_t(c);
    // The trailing byte is the complement of the data sum's low byte, so a sum of 0x134 gives
    // 0xCB.
    return char(UniUnv::ReplyStart) + data + char(~dataSum & 0xFF);
}

OutChunk AdapterDevice::faulted(const QByteArray &reply, QStringList &applied)
{
    OutChunk c;
    c.bytes = reply;
    bool noise = false, silence = false, cut = false;
    // The pre-increment makes the first answered request number 1.
    for (const FaultRule &r : m_faults.rulesFor(++m_answered)) {
        applied << FaultPlan::faultNames().at(int(r.kind));
        switch (r.kind) {
        case FaultKind::Noise: noise = true; break;
        case FaultKind::Silence: silence = true; break;
        case FaultKind::Truncate: cut = true; break;
        case FaultKind::Drop: c.drop = true; break;
        // Delays add up, while gaps take the largest value among the rules.
        case FaultKind::Delay: c.delayNs += qint64(r.ms) * 1000000; break;
        case FaultKind::Gap: c.gapNs = qMax(c.gapNs, qint64(r.ms) * 1000000); break;
        case FaultKind::WrongEcho: c.bytes[0] = char(UniUnv::ReplyStart ^ 0x01); break;
        case FaultKind::BadChecksum: c.bytes[c.bytes.size() - 1] = char(c.bytes.back() ^ 0x5A); break;
        case FaultKind::BadComplement: break; // the adapter's frames have no address complement
        }
    }
    // Byte edits come first, then clearing, then halving, then the noise prefix. So noise with
    // silence sends only noise, and a 10-byte reply that is cut keeps 5 bytes.
    if (silence || c.drop)
        c.bytes.clear();
    if (cut)
        c.bytes.truncate(c.bytes.size() / 2);
    if (noise)
        c.bytes.prepend(FaultPlan::noiseBytes());
    return c;
}

void AdapterDevice::received(const QByteArray &in, qint64, QList<OutChunk> &out)
{
    m_in += in;
    for (;;) {
        // Bytes before the next 0xAA are discarded; with no 0xAA at all, the whole buffer goes.
        const int start = m_in.indexOf(char(0xAA));
        if (start < 0) {
            m_in.clear();
            return;
        }
        m_in.remove(0, start);
        if (m_in.size() < kRequest)
            return;
        // A start byte not followed by 0xFF is dropped by one byte and the scan resumes at the
        // next 0xAA.
        if (uint8_t(m_in[1]) != 0xFF) {
            m_in.remove(0, 1);
            continue;
        }
        const QByteArray request = m_in.left(kRequest);
        m_in.remove(0, kRequest);
        ++m_requests;
        const QByteArray reply = answer(request);
        QStringList applied;
        if (reply.isEmpty()) {
            log(request, false, applied);
            continue;
        }
        const OutChunk c = faulted(reply, applied);
        log(request, true, applied);
        // A dropped reply is still appended, with no bytes and drop set, while a silenced reply
        // without noise sends nothing.
        if (!c.bytes.isEmpty() || c.drop)
            out.append(c);
    }
}

void AdapterDevice::log(const QByteArray &r, bool answered, const QStringList &applied)
{
    if (!m_log)
        return;
    QJsonObject o;
    o.insert(QStringLiteral("n"), double(m_requests));
    o.insert(QStringLiteral("command"), QString(QChar(uint8_t(r[2]))));
    o.insert(QStringLiteral("address"), (uint8_t(r[3]) << 8) | uint8_t(r[4]));
    o.insert(QStringLiteral("answered"), answered);
    o.insert(QStringLiteral("fault"), applied.isEmpty() ? QStringLiteral("none") : applied.join(QLatin1Char('+')));
    // Each line is flushed right away, so the log is complete up to the last handled request.
    m_log->write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    m_log->flush();
}

} // namespace kelvo::sim
