#include "archive/RtcDump.h"

#include "base/ProgramFolders.h"

#include <QSaveFile>

namespace kelvo {

QString ServiceDumpPath(const QString &extension)
{
    return programFolder() + QStringLiteral("KelvoStat") + extension;
}

bool writeRtcDump(const QString &path, const QByteArray &rtc, QString *failedPath)
{
    QByteArray head = rtc.left(RtcDumpSize);
    if (head.size() < RtcDumpSize)
        head.append(QByteArray(RtcDumpSize - head.size(), '\0'));
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly) && f.write(head) == head.size() && f.commit())
        return true;
    if (failedPath)
        *failedPath = path;
    return false;
}

} // namespace kelvo
