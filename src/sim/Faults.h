#pragma once
// Deterministic faults: each rule hits every K-th answered request.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kelvo::sim {

enum class FaultKind { Noise, Silence, BadChecksum, WrongEcho, BadComplement, Truncate, Drop, Delay, Gap };

struct FaultRule
{
    FaultKind kind = FaultKind::Noise;
    int every = 0;
    int ms = 0; // Delay, Gap
};

struct FaultedReply
{
    QByteArray bytes;   // what goes on the wire
    int delayMs = 0;    // before the first byte
    int gapMs = 0;      // between bytes
    bool drop = false;  // close the connection instead of answering
    QStringList applied;
};

class FaultPlan
{
public:
    // "NAME:K" or "NAME:K:MS" (delay, gap), NAME one of faultNames().
    bool add(const QString &faultText, QString *error);
    bool isEmpty() const { return m_rules.isEmpty(); }
    // requestNo counts answered requests from 1.
    FaultedReply apply(qint64 requestNo, const QByteArray &reply) const;
    // The rules that hit request requestNo, for devices with replies of their own form.
    QList<FaultRule> rulesFor(qint64 requestNo) const;

    static QStringList faultNames();
    static QByteArray noiseBytes();

private:
    QList<FaultRule> m_rules;
};

} // namespace kelvo::sim
