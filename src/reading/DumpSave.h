#pragma once
// Where and under which name a session saves its statistics file, and the
// write itself (archive image, then timer image, through a temporary file).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace kelvo {

// Serial number of the timer image as the file and folder names use it
// (ReadDevNumber); 0 when the ФЛК-382-1 characters are not a number.
uint32_t DumpSerial(uint16_t devType, const QByteArray &rtc);

// Characters of meter text that may not appear in a file or folder name
// (path separators, "..", control and reserved characters) become "_".
QString SafeNamePart(const QString &text);

// "00001234-2024-02-03@09-05"; family 102: the meter's 7 characters, then
// "-2024-02-03@09-05".
QString DumpBaseName(uint16_t devType, const QByteArray &rtc, const QDateTime &now);

// ".386", ".3k2" (modification 41), ".3m9" (modification 72), ".382", ".391".
QString DumpExtension(uint16_t devType, const QByteArray &rtc);

// dataFolder, plus "%.8d" of the serial when saveToFolder.
QString DumpFolder(const QString &dataFolder, bool saveToFolder, uint32_t serial);

// Writes stat then rtc to `path` (parents created) without ever leaving a
// half-written file; on failure returns false with a Russian reason.
bool WriteDump(const QString &path, const QByteArray &stat, const QByteArray &rtc,
               QString *error);

} // namespace kelvo
