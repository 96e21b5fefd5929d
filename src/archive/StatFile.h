#pragma once
// Statistics files: the archive image followed by the timer image, no header.
// The family is told by the extension.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kelvo {

class StatChild;

// Full file form written by sessions and the save command.
constexpr qint64 StatFileFullSize = 1048576 + 8192;
// A larger file is refused unread (only its first StatFileFullSize bytes count).
constexpr qint64 StatFileLoadLimit = 64 * 1024 * 1024;

enum class StatLoadStatus
{
    Ok,
    OpenFailed, // the file could not be opened or read
    WrongSize,  // shorter than 524,288 bytes: nothing decoded, the window stays empty
};

// Family from the file name's extension (compared exactly, dot included) and
// the timer image, as the families claim their files (FamilyOfFile).
int DevTypeFromFileName(const QString &fileName, const QByteArray &rtc);

// How many archive and timer bytes a file of `size` bytes supplies;
// archiveBytes 0 means a wrong size.
struct StatFileForm
{
    int archiveBytes = 0; // 524,288 or 1,048,576
    int timerBytes = 0;   // 8,192, 4,096, 2,048 or 0
};
StatFileForm StatFileFormForSize(qint64 size);

// Loads file contents already in memory (the whole file, or at least its
// first 1 MiB + 8 KiB) into child: buffers, HasData, DevType and model code
// fill-in, then sorts the index. `size` is the file's size.
StatLoadStatus LoadStatImage(const QByteArray &contents, qint64 size, const QString &fileName, StatChild &child);

// Opens and loads one file (nothing else is read; the file is closed in every
// case). The caller fills the list and chooses system 1.
StatLoadStatus LoadStatFile(const QString &path, StatChild &child);

// Messages of the open paths ("Файл X имеет неверный размер." and the
// variant without the blank used for dropped files and the command line).
QString WrongSizeMessage(const QString &fileName, bool blankAfterWord = true);
QString OpenFailedMessage(const QString &fileName); // "Невозможно открыть файл X"
QString CreateFailedMessage(const QString &fileName); // "Невозможно создать файл X"

// Writes StatBuff then RTCBuff (1,056,768 bytes) through a temporary file
// and a rename, one retry; error gets CreateFailedMessage on failure.
bool SaveStatFile(const QString &path, const StatChild &child, QString *error);

// Save dialog filter by family and modification code.
QString SaveFilter(int devType, uint8_t modCode);
// The extension (no dot) the save dialog adds to a name typed without one:
// "386", unless a ".386" file would open as another family, which gets its own.
QString SaveDefaultSuffix(int devType, uint8_t modCode);
// Open dialog filter.
QString OpenFilter();

} // namespace kelvo
