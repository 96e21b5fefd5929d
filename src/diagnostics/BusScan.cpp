/*
 * Asks each address of the plan for its identity over a link that is already open, and reports the
 * addresses that answer through the callbacks. runBusScan sets the link's attempts and reply wait,
 * then hands the link the stop flag so a wait can be cut short. It removes the flag again on every
 * way out of the loop. scanFamilyText then turns a hit into the family words shown for it.
 */
#include "diagnostics/BusScan.h"

#include "archive/Family.h"
#include "link/Umod07.h"
#include "reading/Identify.h"

namespace kelvo::diag {

QString scanFamilyText(const ScanHit &h)
{
    // The adapter test runs before the family lookup, so an identity text it accepts is named as
    // the adapter whatever DevType holds.
    if (IsAdapterId(h.DevID.toUpper()))
        return QStringLiteral("адаптер УНВ-07КС");
    if (const FamilyDescriptor *f = FamilyOf(h.DevType))
        return QString::fromUtf16(f->name);
    return QStringLiteral("неизвестный прибор");
}

QList<int> scanPlan(int from, int to)
{
    QList<int> plan;
    // Example: from -5, to 200 gives 0..127, 128 addresses; from greater than to gives an empty
    // plan, and the scan then ends Done without a request.
    for (int a = std::max(0, from); a <= std::min(127, to); ++a)
        plan << a;
    return plan;
}

ScanEnd runBusScan(Tmod07 &link, const ScanOptions &o, std::atomic<bool> &stop, const ScanCallbacks &cb)
{
    const QList<int> plan = scanPlan(o.from, o.to);
    // Fewer than 1 try becomes 1; a negative wait becomes 0.
    link.SetTimeout_RepeatCount(uint32_t(std::max(1, o.tries)));
    link.SetTimeout_PktReceive_ms(uint32_t(std::max(0, o.timeoutMs)));
    link.SetStopFlag(&stop);
    ScanEnd end = ScanEnd::Done;
    for (int i = 0; i < plan.size(); ++i) {
        if (stop.load()) {
            end = ScanEnd::Stopped;
            break;
        }
        const int a = plan[i];
        const QString id = link.GetDevID(uint8_t(a));
        // Only a socket error ends the scan; no reply or a bad reply just leaves that address out
        // and the loop goes on.
        if (link.LastError() == Tmod07::ErrSocket) {
            end = ScanEnd::LinkLost;
            break;
        }
        // A stop ends the wait with code 0 and no reply: that address is unknown.
        if (stop.load()) {
            end = ScanEnd::Stopped;
            break;
        }
        const uint8_t *in = link.bufIn();
        // Example: address 5 counts only when reply byte 1 is 0x05 and byte 2 is 0xFA.
        if (link.LastError() == Tmod07::ErrOk && in[1] == a && in[2] == uint8_t(~a)) {
            ScanHit h;
            h.BusAddr = a;
            h.DevID = id;
            h.DevType = ClassifyDevId(id.toUpper(), false);
            if (cb.found)
                cb.found(h);
        }
        // Called for every visited address, answering or not, so the last call has done equal to
        // total.
        if (cb.progress)
            cb.progress(a, i + 1, int(plan.size()));
    }
    link.SetStopFlag(nullptr);
    return end;
}

} // namespace kelvo::diag
