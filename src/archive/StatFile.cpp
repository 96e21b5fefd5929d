/*
 * Loads and saves statistics files, each an archive image of 512K or 1M bytes followed by an
 * optional timer part. The file size decides the form, and the family comes from the extension
 * together with the timer bytes. Saving always writes the full 1M archive plus 8K timer. The
 * helpers also build the messages and file-dialog filters.
 */
#include "archive/StatFile.h"

#include "archive/Family.h"
#include "archive/StatChild.h"
#include "base/SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace kelvo {

namespace {

constexpr qint64 Half = 524288;
constexpr qint64 Full = 1048576;

// Extension with its dot, from the last dot of the name part.
QString extensionOf(const QString &fileName)
{
    // Both slash kinds count as separators, and only a dot after the last one counts. For example,
    // "a/b.386" gives ".386" and "dir.v2/file" gives nothing.
    const qsizetype slash = std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > slash ? fileName.mid(dot) : QString();
}

} // namespace

int DevTypeFromFileName(const QString &fileName, const QByteArray &rtc)
{
    return FamilyOfFile(extensionOf(fileName), rtc).devType;
}

StatFileForm StatFileFormForSize(qint64 size)
{
    StatFileForm f;
    if (size < Half)
        return f;
    // A size between 512K and 1M counts as 512K, and the bytes above the base decide the timer
    // part. For example, 524288 + 4096 gives a 4096-byte timer, 524288 + 3000 gives 2048, and
    // 1048576 + 8192 gives 8192.
    const qint64 base = size >= Full ? Full : Half;
    f.archiveBytes = int(base);
    if (size >= base + 6144)
        f.timerBytes = 8192;
    else if (size >= base + 4096)
        f.timerBytes = 4096;
    else if (size >= base + 2048)
        f.timerBytes = 2048;
    return f;
}

StatLoadStatus LoadStatImage(const QByteArray &contents, qint64 size, const QString &fileName, StatChild &child)
{
    child.clear();
    const StatFileForm form = StatFileFormForSize(size);
    // size is the file's real size, while contents may already have been truncated by
    // LoadStatFile.
    if (form.archiveBytes == 0 || contents.size() < Half)
        return StatLoadStatus::WrongSize;
    // Whatever the file does not hold stays zero.
    const QByteArray stat = contents.left(std::min<qsizetype>(form.archiveBytes, contents.size()));
    // The timer part is what follows the archive, at most the form's size. For example, 1048576 +
    // 5000 bytes with a 4096-byte form takes 4096; the rest of the 8K buffer is zero-filled.
    const qsizetype timer = std::clamp<qsizetype>(contents.size() - form.archiveBytes, 0, form.timerBytes);
    QByteArray rtc = contents.mid(form.archiveBytes, timer);
    rtc.resize(RTCBuffSize, '\0');

    const FamilyDescriptor &family = FamilyOfFile(extensionOf(fileName), rtc);
    // The optional family hook may complete the timer image before it is stored.
    if (family.completeTimer)
        family.completeTimer(rtc);
    child.setImage(stat, rtc, family.devType);
    // Only the index is built here; the passport is decoded when the caller runs GetDevInfo.
    child.ISortStatData();
    return StatLoadStatus::Ok;
}

StatLoadStatus LoadStatFile(const QString &path, StatChild &child)
{
    child.clear();
    // Only plain files are images (a pipe or a device could block or never
    // end); a file far beyond the largest form is no image either.
    QByteArray contents;
    if (!LoadFile(path, StatFileLoadLimit, contents, nullptr))
        return StatLoadStatus::OpenFailed;
    const qint64 size = contents.size();
    // The reported size stays the original one so that the form follows the real file. A file
    // under 512K is emptied, and LoadStatImage then answers WrongSize.
    contents.truncate(qsizetype(std::min(size, StatFileFullSize)));
    if (size < Half)
        contents.clear();
    return LoadStatImage(contents, size, path, child);
}

QString WrongSizeMessage(const QString &fileName, bool blankAfterWord)
{
    // When blankAfterWord is false, no space follows "Файл", so fileName must supply its own
    // separator.
    return (blankAfterWord ? QStringLiteral("Файл ") : QStringLiteral("Файл")) + fileName
           + QStringLiteral(" имеет неверный размер.");
}

QString OpenFailedMessage(const QString &fileName)
{
    return QStringLiteral("Невозможно открыть файл ") + fileName;
}

QString CreateFailedMessage(const QString &fileName)
{
    return QStringLiteral("Невозможно создать файл ") + fileName;
}

bool SaveStatFile(const QString &path, const StatChild &child, QString *error)
{
    // Padding to exact sizes makes every saved file 1,048,576 + 8,192 bytes, which reads back as
    // the full form with an 8K timer.
    QByteArray data = child.StatBuff().left(StatBuffSize);
    data.resize(StatBuffSize, '\0');
    QByteArray rtc = child.RTCBuff().left(RTCBuffSize);
    rtc.resize(RTCBuffSize, '\0');
    data += rtc;
    QString why;
    // There are two attempts; why keeps the reason from the last one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (WriteGivenFile(path, data, &why))
            return true;
    }
    // The system's reason under the usual message, unless the folder is simply missing.
    if (error)
        *error = CreateFailedMessage(path)
                 + (QFileInfo(QFileInfo(path).absolutePath()).isDir() ? QStringLiteral("\n") + why : QString());
    return false;
}

namespace {

// An unknown code is offered the extensions of the family a file of an
// unknown extension is opened as.
QString saveExtension(int devType, uint8_t modCode)
{
    const FamilyDescriptor *family = FamilyOf(devType);
    // An unknown device type uses the family chosen for an empty extension and an empty timer
    // image.
    return (family ? *family : FamilyOfFile(QString(), QByteArray())).fileExtension(modCode);
}

} // namespace

QString SaveFilter(int devType, uint8_t modCode)
{
    // The filter is "description|pattern", with the extension filled into both places.
    return QStringLiteral("Файлы статистики (*%1)|*%1").arg(saveExtension(devType, modCode));
}

QString SaveDefaultSuffix(int devType, uint8_t modCode)
{
    // The 386 family is recognised by asking which family ".386" maps to, and it always gets "386"
    // whatever the code.
    if (FamilyOfFile(QStringLiteral(".386"), QByteArray()).devType == devType)
        return QStringLiteral("386");
    return saveExtension(devType, modCode).mid(1);
}

QString OpenFilter()
{
    return QStringLiteral("Файлы статистики (*.386, *.382, *.391, *.3k2, *.3m9)|*.386;*.382;*.391; *.3k2; *.3m9|"
                          "Все файлы (*.*)|*.*");
}

} // namespace kelvo
