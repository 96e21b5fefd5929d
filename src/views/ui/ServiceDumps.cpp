/*
 * Derives the names and writes the developers' service files of a statistics window. rtcDumpPath
 * places the timer dump in the program folder. coefFileNames derives two text file names from the
 * name chosen in a dialog. writeCoefFiles fills both files with the family's coefFileText output
 * and reports the first name that could not be written.
 */
#include "views/ui/ServiceDumps.h"

#include "base/ProgramFolders.h"
#include "base/SafeFile.h"

#include <QFileInfo>

namespace kelvo::ui {

namespace {

bool saveWhole(const QString &path, const QByteArray &data)
{
    return WriteGivenFile(path, data, nullptr);
}

} // namespace

QString rtcDumpPath()
{
    return ServiceDumpPath(QStringLiteral(".rtc"));
}

QStringList coefFileNames(const QString &chosen)
{
    // Only a dot in the file name part starts an extension.
    const int slash = chosen.lastIndexOf(QLatin1Char('/'));
    // Only a dot after the last slash counts: "/a/b.txt" gives "/a/b_1.txt", while "/d/v1.2/stat"
    // has its dot before the slash and gives "/d/v1.2/stat_1.txt". A name with no dot and no slash
    // has both at -1 and is kept whole.
    const int dot = chosen.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > slash ? chosen.left(dot) : chosen;
    return {base + QStringLiteral("_1.txt"), base + QStringLiteral("_2.txt")};
}

bool writeCoefFiles(const QString &chosen, const FamilyDescriptor &family, const QByteArray &rtc,
                    uint32_t devNumber, QString *failedPath)
{
    const QStringList names = coefFileNames(chosen);
    // Channel ch goes to names[ch - 1]. If the second file fails, the first file stays on disk.
    for (int ch = 1; ch <= 2; ++ch) {
        if (!saveWhole(names[ch - 1], family.coefFileText(rtc, devNumber, ch))) {
            if (failedPath)
                *failedPath = names[ch - 1];
            return false;
        }
    }
    return true;
}

QString createFileErrorText(const QString &name)
{
    return QStringLiteral("Ошибка создания файла ") + name;
}

} // namespace kelvo::ui
