#pragma once
// Service files of a statistics window for the meter's developers: the timer
// image head (.rtc) and the flow coefficient text files of a family that has them.
#include "archive/Family.h"
#include "archive/RtcDump.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace kelvo::ui {

// "KelvoStat.rtc" in the program folder.
QString rtcDumpPath();

using kelvo::RtcDumpSize;
using kelvo::writeRtcDump;

// Names of the two coefficient files for the name chosen in the save dialog:
// its extension replaced by "_1.txt" and "_2.txt".
QStringList coefFileNames(const QString &chosen);

// Writes both files of a family with coefficient files (its coefFileText);
// stops at the first one that cannot be written (its name in failedPath).
bool writeCoefFiles(const QString &chosen, const FamilyDescriptor &family, const QByteArray &rtc,
                    uint32_t devNumber, QString *failedPath = nullptr);

// "Ошибка создания файла " + name.
QString createFileErrorText(const QString &name);

} // namespace kelvo::ui
