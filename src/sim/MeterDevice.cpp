/*
 * Turns bytes from the line into meter replies: bytes go into the frame parser, each whole frame
 * goes to the protocol, answered exchanges pass through the fault plan, and what remains is queued
 * as timed output chunks. Once openLog has succeeded, every frame gets one JSON line in the
 * request log, whether it was answered or not.
 */
#include "sim/MeterDevice.h"

#include "sim/RequestLog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kelvo::sim {

MeterDevice::MeterDevice(MeterModel &model, FaultPlan faults)
    : m_proto(model), m_faults(std::move(faults))
{
}

bool MeterDevice::openLog(const QString &path, QString *error)
{
    // A failed open leaves m_log null, and log() then writes nothing.
    m_log = openRequestLog(path, error);
    return m_log != nullptr;
}

void MeterDevice::received(const QByteArray &in, qint64, QList<OutChunk> &out)
{
    m_parser.feed(in);
    FrameParser::Frame frame;
    while (m_parser.next(frame)) {
        // Counts every frame, answered or not. m_answered below counts only replies, and that
        // 1-based count is what the fault plan receives.
        ++m_frames;
        const Exchange x = m_proto.handle(frame.raw, frame.checksumOk);
        if (!x.answered) {
            log(x, nullptr);
            continue;
        }
        const FaultedReply f = m_faults.apply(++m_answered, x.reply);
        log(x, &f);
        // A fault that empties the reply without marking it dropped means silence, so no chunk is
        // queued.
        if (f.bytes.isEmpty() && !f.drop)
            continue;
        OutChunk c;
        c.bytes = f.bytes;
        // Milliseconds become nanoseconds, so a 250 ms delay becomes 250,000,000 ns.
        c.delayNs = qint64(f.delayMs) * 1000000;
        c.gapNs = qint64(f.gapMs) * 1000000;
        c.drop = f.drop;
        out.append(c);
    }
}

void MeterDevice::log(const Exchange &x, const FaultedReply *f)
{
    if (!m_log)
        return;
    QJsonObject o;
    o.insert(QStringLiteral("n"), double(m_frames));
    o.insert(QStringLiteral("bus"), int(x.busAddr));
    // Each part is two uppercase hex digits, so group 0x0F with code 1 logs as "0F/01".
    o.insert(QStringLiteral("command"), QStringLiteral("%1/%2")
                                            .arg(x.group, 2, 16, QLatin1Char('0'))
                                            .arg(x.code, 2, 16, QLatin1Char('0'))
                                            .toUpper());
    o.insert(QStringLiteral("gprs"), x.gprs);
    // Commands without an address or length leave them at -1, and they are logged as null.
    o.insert(QStringLiteral("address"), x.memAddr < 0 ? QJsonValue() : QJsonValue(double(x.memAddr)));
    o.insert(QStringLiteral("length"), x.length < 0 ? QJsonValue() : QJsonValue(x.length));
    o.insert(QStringLiteral("answered"), x.answered);
    if (!x.reason.isEmpty())
        o.insert(QStringLiteral("reason"), x.reason);
    o.insert(QStringLiteral("fault"), f && !f->applied.isEmpty() ? f->applied.join(QLatin1Char('+'))
                                                                  : QStringLiteral("none"));
    m_log->write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    // Each line is flushed at once, so the log holds every request up to the last one.
    m_log->flush();
}

} // namespace kelvo::sim
