// kelvostat-cli events FILE [--json]: the event archive of a statistics file
// as the "Архив событий" window lists it; export events FILE [--out OUT.xlsx]:
// the window's print, a new workbook.
#include "archive/EventArchive.h"
#include "archive/StatChild.h"
#include "cli/CliCommand.h"
#include "cli/CmdExport.h"
#include "cli/JsonOut.h"
#include "reports/EventExport.h"
#include "base/ProgramFolders.h"
#include "reports/ReportPaths.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// parseFileArgs returns a non-zero exit code when the arguments are wrong, and that code is passed
// straight through. Exit code 3 means the file has no event archive.
int runEvents(const QStringList &args)
{
    QString file;
    bool json = false;
    if (const int rc = parseFileArgs(QStringLiteral("events"), args, file, json))
        return rc;
    StatChild c;
    if (!loadForCommand(file, c))
        return 1;
    if (const QString why = NoEventArchiveReason(c.RTCBuff(), c.DevType()); !why.isEmpty()) {
        err() << why << Qt::endl;
        return 3;
    }
    // The grid is built once and serves both the text form and the JSON form.
    const QList<QStringList> grid = EventGrid(c.RTCBuff());
    const QString caption = QStringLiteral("Архив событий - прибор №") + QString::number(c.DevInfo().DevNumber);
    if (!json) {
        // Text form is the caption line followed by each grid row with its cells joined by tabs.
        out() << caption << '\n';
        for (const QStringList &row : grid)
            out() << row.join(u'\t') << '\n';
        return 0;
    }
    QJsonArray cells;
    for (const QStringList &row : grid)
        cells.append(QJsonArray::fromStringList(row));
    QJsonObject o;
    o[QStringLiteral("DevType")] = c.DevType();
    // The device number is stored as a double, which keeps any 32-bit value exact.
    o[QStringLiteral("DevNum")] = double(c.DevInfo().DevNumber);
    o[QStringLiteral("Caption")] = caption;
    o[QStringLiteral("Cells")] = cells;
    printJson(o);
    return 0;
}

int runExportEvents(const QStringList &args)
{
    QString file, outPath;
    // "--out" takes the next word only when one exists. A trailing "--out", any other option, or a
    // second file name is a usage error.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--out") && i + 1 < args.size())
            outPath = args[++i];
        else if (a.startsWith(QLatin1String("--")) || !file.isEmpty())
            return usageError(QStringLiteral("export events: неверный аргумент %1").arg(a));
        else
            file = a;
    }
    if (file.isEmpty())
        return usageError(QStringLiteral("export events: не задан файл"));
    // OutputFileProblem is checked only for a path given by the user, and before the statistics
    // file is loaded.
    if (const QString bad = outPath.isEmpty() ? QString() : OutputFileProblem(outPath); !bad.isEmpty())
        return usageError(bad);
    StatChild c;
    if (!loadForCommand(file, c))
        return 1;
    if (const QString why = NoEventArchiveReason(c.RTCBuff(), c.DevType()); !why.isEmpty()) {
        err() << why << Qt::endl; // nothing written
        return 3;
    }
    const uint32_t devNum = c.DevInfo().DevNumber;
    // The mode is chosen before outPath is filled in. That way a generated path is still passed as
    // New and a user's path as Given.
    const FileName how = outPath.isEmpty() ? FileName::New : FileName::Given;
    if (outPath.isEmpty())
        outPath = EventExportPath(reportsFolder(), devNum, QDateTime::currentDateTime());
    QString error;
    // outPath is both the requested path and the place where ExportEvents writes back the path it
    // used. The printed line below shows that written-back path.
    if (!ExportEvents(EventGrid(c.RTCBuff()), devNum, outPath, &error, how, &outPath)) {
        err() << error << Qt::endl;
        return 1;
    }
    out() << QDir::toNativeSeparators(outPath) << Qt::endl;
    return 0;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdEvents = {"events", "events FILE [--json]", &runEvents};
const kelvo::cli::Command kelvo::cli::exportEvents = {
    "events", "export events FILE [--out OUT.xlsx]", &runExportEvents};
