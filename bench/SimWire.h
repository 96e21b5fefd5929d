#pragma once
// Bytes on the wire of a simulator run, counted from its exchange log (--log):
// every request and every answered reply with its frame overhead.
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

namespace kelvo {

// Request and reply bytes of every exchange in the simulator's log; *replies
// gets the reply bytes alone (the simulator paces only those).
inline qint64 wireBytes(const QString &logPath, int identLen, qint64 *replies)
{
    *replies = 0;
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    qint64 total = 0;
    while (!f.atEnd()) {
        const QJsonObject o = QJsonDocument::fromJson(f.readLine()).object();
        const QString cmd = o.value(QStringLiteral("command")).toString();
        int len = o.value(QStringLiteral("length")).toInt();
        if (len == 0)
            len = 256;
        int req = 0, rep = 0;
        if (cmd == QLatin1String("00/00") || cmd == QLatin1String("00/01")) {
            rep = identLen;
        } else if (cmd == QLatin1String("0F/02")) {
            req = 2;
            rep = len;
        } else if (cmd == QLatin1String("0F/03")) {
            req = 5;
            rep = len;
        } else {
            req = 3;
            rep = len;
        }
        total += 7 + req;
        if (o.value(QStringLiteral("answered")).toBool()) {
            total += 7 + rep;
            *replies += 7 + rep;
        }
    }
    return total;
}

} // namespace kelvo
