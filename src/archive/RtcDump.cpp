/*
 * Writes service dumps of the timer image to a fixed-size file beside the program.
 */
#include "archive/RtcDump.h"

#include "base/ProgramFolders.h"
#include "base/SafeFile.h"

namespace kelvo {

QString ServiceDumpPath(const QString &extension)
{
    return programFolder() + QStringLiteral("KelvoStat") + extension;
}

bool writeRtcDump(const QString &path, const QByteArray &rtc, QString *failedPath)
{
    QByteArray head = rtc.left(RtcDumpSize);
    // A shorter image is padded with zeros, so the file is always 2,048 bytes.
    if (head.size() < RtcDumpSize)
        head.append(QByteArray(RtcDumpSize - head.size(), '\0'));
    SafeFile f(path, FileName::Own);
    if (f.open() && f.write(head) && f.commit())
        return true;
    // failedPath is written only on failure and is left untouched on success.
    if (failedPath)
        *failedPath = path;
    return false;
}

} // namespace kelvo
