/*
 * Turns fault texts into rules and applies them to reply frames by request number. add checks
 * "NAME:K" or "NAME:K:MS", rulesFor lists the rules whose K divides a request number, and apply
 * merges every hitting rule into one FaultedReply. A rule's kind is the index of its name in
 * kNames, so that array must stay in FaultKind order.
 */
#include "sim/Faults.h"

#include "sim/FrameParser.h"

namespace kelvo::sim {

namespace {

const char *const kNames[] = {"noise", "silence", "bad-checksum", "wrong-echo", "bad-complement",
                              "truncate", "drop", "delay", "gap"};

void resum(QByteArray &f)
{
    // Rewrites the last byte as the checksum of every byte before it, so an altered frame still
    // passes the check.
    f[f.size() - 1] = char(frameChecksum(f.constData(), int(f.size()) - 1));
}

} // namespace

QStringList FaultPlan::faultNames()
{
    QStringList r;
    for (const char *n : kNames)
        r << QString::fromLatin1(n);
    return r;
}

// Never 0xAA, so a reader skips all of it while it waits for the start byte.
QByteArray FaultPlan::noiseBytes() { return QByteArray::fromHex("00ff13557e2a80"); }

bool FaultPlan::add(const QString &faultText, QString *error)
{
    const QStringList parts = faultText.split(QLatin1Char(':'));
    // An unknown name gives -1 and is rejected below.
    const int idx = faultNames().indexOf(parts.value(0));
    bool okK = false, okMs = true;
    FaultRule r;
    r.every = parts.value(1).toInt(&okK);
    if (idx >= 0) {
        r.kind = FaultKind(idx);
        // Only delay and gap take a third field; every other kind needs exactly two. Defaults:
        // "delay:3" means 1000 ms every third request, while "noise:2:5" is refused.
        const bool timed = r.kind == FaultKind::Delay || r.kind == FaultKind::Gap;
        if (parts.size() == 3 && timed)
            r.ms = parts.at(2).toInt(&okMs);
        else if (parts.size() != 2)
            okMs = false;
        else if (timed)
            r.ms = r.kind == FaultKind::Delay ? 1000 : 50;
    }
    // K must be at least 1 and ms within 0..600000.
    if (idx < 0 || !okK || r.every < 1 || !okMs || r.ms < 0 || r.ms > 600000) {
        if (error)
            *error = QStringLiteral("Неверное описание сбоя \"%1\": ожидается ИМЯ:K или ИМЯ:K:МС, имена: %2")
                         .arg(faultText, faultNames().join(QStringLiteral(", ")));
        return false;
    }
    m_rules.append(r);
    return true;
}

// Request 0 would hit every rule, since 0 % K is 0.
QList<FaultRule> FaultPlan::rulesFor(qint64 requestNo) const
{
    QList<FaultRule> hit;
    for (const FaultRule &r : m_rules)
        if (requestNo % r.every == 0)
            hit << r;
    return hit;
}

FaultedReply FaultPlan::apply(qint64 requestNo, const QByteArray &reply) const
{
    FaultedReply out;
    out.bytes = reply;
    // Delays add up and the largest gap wins: delay:2 and delay:3:500 on request 6 give 1500 ms.
    bool noise = false, silence = false, badSum = false, wrongEcho = false, badCompl = false, cut = false;
    for (const FaultRule &r : m_rules) {
        if (requestNo % r.every != 0)
            continue;
        out.applied << faultNames().at(int(r.kind));
        switch (r.kind) {
        case FaultKind::Noise: noise = true; break;
        case FaultKind::Silence: silence = true; break;
        case FaultKind::BadChecksum: badSum = true; break;
        case FaultKind::WrongEcho: wrongEcho = true; break;
        case FaultKind::BadComplement: badCompl = true; break;
        case FaultKind::Truncate: cut = true; break;
        case FaultKind::Drop: out.drop = true; break;
        case FaultKind::Delay: out.delayMs += r.ms; break;
        case FaultKind::Gap: out.gapMs = qMax(out.gapMs, r.ms); break;
        }
    }
    // Drop, silence, or a reply shorter than 7 bytes all leave nothing to send.
    if (out.drop || silence || out.bytes.size() < 7) {
        out.bytes.clear();
        return out;
    }
    // The frame stays well formed but for the one fault asked for.
    if (wrongEcho)
        out.bytes[4] = char(out.bytes.at(4) ^ 0x01);
    // Flips the complement byte at index 2, then the checksum is recomputed so only this fault
    // shows.
    if (badCompl)
        out.bytes[2] = char(out.bytes.at(2) ^ 0x01);
    if (wrongEcho || badCompl)
        resum(out.bytes);
    // Applied after the recomputed checksum so it is not overwritten.
    if (badSum)
        out.bytes[out.bytes.size() - 1] = char(out.bytes.back() ^ 0x5A);
    // Halves the frame, e.g. 12 bytes become 6.
    if (cut)
        out.bytes.truncate(out.bytes.size() / 2);
    // Noise goes on last, so truncation never cuts it.
    if (noise)
        out.bytes.prepend(noiseBytes());
    return out;
}

} // namespace kelvo::sim
