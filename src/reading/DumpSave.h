#pragma once
// Where and under which name a session saves its statistics file, and the
// write itself (archive image, then timer image, through a temporary file).
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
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
// half-written file, replacing a regular file there (a file the user named;
// SafeFile, FileName::Given: anything but a regular file is refused); on
// failure returns false with a Russian reason.
bool WriteDump(const QString &path, const QByteArray &stat, const QByteArray &rtc,
               QString *error);

// Writes a new file folder/base+ext (folder created) without ever replacing
// anything (SafeFile, FileName::New: the next free name base-2+ext, ...). Returns the path written, or an
// empty text and the reason in *error.
QString WriteNewDump(const QString &folder, const QString &base, const QString &ext,
                     const QByteArray &stat, const QByteArray &rtc, QString *error);

// Where a statistics file goes when its own folder cannot be written: the
// user's per-user data folder, then the system's temporary folder.
QStringList FallbackDumpFolders();

struct DumpSaved
{
    QString path;        // the file written; empty when nothing could be
    QString error;       // why the first place failed (empty when it did not)
    bool fallback = false;
};

// Saves the images as folder/base+ext: a new file (WriteNewDump), or with
// replace the named file itself (WriteDump). When that fails, a new file of
// the same name in the first FallbackDumpFolders() folder that takes it.
DumpSaved SaveDump(const QString &folder, const QString &base, const QString &ext, bool replace,
                   const QByteArray &stat, const QByteArray &rtc);

} // namespace kelvo
