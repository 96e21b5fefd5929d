/*
 * Builds transfer plans and runs them over one UniUnv link. A plan lists the command, address and
 * destination offset of each 256-byte read. UnvRunner::run opens the endpoint and performs the
 * steps in order with retries. Before each retry it reopens a dropped line and drains stale bytes,
 * and it closes the port on every way out.
 */
#include "adapter/UnvPlan.h"

namespace kelvo {

UnvPlan UnvRefreshPlan()
{
    UnvPlan p;
    // The EEPROM steps read the table image 256 bytes at a time. The Flash steps that follow place
    // descriptor block j right after it, at FatBytes + j*256.
    for (int i = 0; i < UnvTable::FatBytes / 256; ++i)
        p.steps.append({UniUnv::CmdEeprom, uint16_t(i * 256), i * 256});
    for (int j = 0; j < UnvTable::Files; ++j)
        p.steps.append({UniUnv::CmdFlash, uint16_t(j), UnvTable::FatBytes + j * 256});
    p.bytes = UnvTable::ImageBytes;
    return p;
}

UnvPlan UnvDownloadPlan(const UnvEntry &e)
{
    UnvPlan p;
    const int count = e.units * UnvTable::UnitBlocks;
    p.steps.reserve(count);
    // The loop stops at block 0xFFFF so the uint16_t address never wraps to 0, while p.bytes still
    // counts every block and leaves unreached ones zero. For example, first block 100 with 2 units
    // gives blocks 100..355 at offsets 0..65280.
    for (int k = 0; k < count && e.firstBlock + k <= 0xFFFF; ++k)
        p.steps.append({UniUnv::CmdFlash, uint16_t(e.firstBlock + k), k * 256});
    p.bytes = count * 256;
    return p;
}

QString UnvEndpoint::text() const
{
    return port ? QStringLiteral("%1:%2").arg(host).arg(port) : device;
}

bool UnvRunner::open(const UnvEndpoint &ep, QString *detail)
{
    // A test factory stands in for the port. Success is whether it produced a transport, and no
    // detail is filled in.
    if (ep.make) {
        m_link.AttachTransport(ep.make());
        return m_link.PortOpen();
    }
    const bool ok = ep.port ? m_link.AdapterOpenTcp(ep.host, ep.port, ep.connectMs)
                            : m_link.AdapterOpenDevice(ep.device, ep.baud);
    if (!ok && detail)
        *detail = m_link.OpenErrorDetail();
    return ok;
}

UnvRunResult UnvRunner::run(const UnvEndpoint &ep, const UnvPlan &plan, QByteArray &dst,
                            const std::function<void(int)> &progress)
{
    UnvRunResult r;
    dst = QByteArray(plan.bytes, '\0');
    // The first-byte wait applies only to TCP; 0 on a serial line lets runCommand fall back to
    // ByteWaitMs.
    m_link.SetFirstByteWaitMs(ep.port ? ep.firstByteWaitMs : 0);
    if (!open(ep, &r.detail)) {
        // A failed open while the stop flag is set is reported as Stopped, not as an open error.
        r.outcome = m_link.StopRequestedNow() ? UnvOutcome::Stopped : UnvOutcome::OpenFailed;
        return r;
    }
    const int tries = std::max(1, ep.tries);
    for (int i = 0; i < plan.steps.size(); ++i) {
        const UnvStep &s = plan.steps.at(i);
        uint8_t *out = reinterpret_cast<uint8_t *>(dst.data()) + s.offset;
        for (int t = 0; t < tries; ++t) {
            if (t > 0) {
                // A gone or closed line is reopened before retrying; a failed reopen uses up that
                // try without sending anything.
                if ((m_link.LineGone() || !m_link.PortOpen()) && !open(ep, nullptr))
                    continue; // reopening counts as the try
                // A retry must not read the old reply's tail as its own.
                m_link.DrainQuiet(2 * UniUnv::ByteWaitMs);
            }
            // Checked before each send so that a stop request ends the step without another
            // command.
            if (m_link.StopRequestedNow())
                break;
            if (s.cmd == UniUnv::CmdEeprom)
                m_link.AdapterReadEeprom(s.addr, out);
            else
                m_link.AdapterReadFlashBlock(s.addr, out);
            if (m_link.Status() == UniUnv::StatusOk)
                break;
        }
        if (m_link.StopRequestedNow()) {
            r.outcome = UnvOutcome::Stopped;
            r.step = i;
            break;
        }
        // After the tries, the link status decides. When every try failed, including tries lost to
        // failed reopens, the last command's status is reported.
        if (m_link.Status() != UniUnv::StatusOk) {
            r.outcome = UnvOutcome::ReadFailed;
            r.step = i;
            r.cmd = s.cmd;
            r.status = m_link.Status();
            break;
        }
        if (progress)
            progress(i + 1);
    }
    // Reached after completion and after every break, so the port is not left open by run.
    m_link.AdapterClosePort();
    return r;
}

} // namespace kelvo
