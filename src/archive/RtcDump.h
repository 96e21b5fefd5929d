#pragma once
// Service dump of a timer image for the meter's developers: its first 2,048
// bytes in a file of the program folder ("KelvoStat.rtc" from a statistics
// window, "KelvoStat.xxx" from a current readings window).
#include <QByteArray>
#include <QString>

namespace kelvo {

// Bytes of the timer image that a service dump holds.
constexpr int RtcDumpSize = 2048;

// "KelvoStat" + extension (with its dot) in the program folder.
QString ServiceDumpPath(const QString &extension);

// Writes the first 2,048 bytes of rtc (zero-filled when shorter) to path,
// through a temporary file and a rename. False with the failing name in failedPath.
bool writeRtcDump(const QString &path, const QByteArray &rtc, QString *failedPath = nullptr);

} // namespace kelvo
