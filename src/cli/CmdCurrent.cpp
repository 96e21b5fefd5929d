// kelvostat-cli current FILE [--json]: the current readings grid of a
// statistics file's timer image; export current FILE [--out OUT.xlsx]: its
// workbook export.
#include "archive/StatChild.h"
#include "base/SafeFile.h"
#include "cli/CliCommand.h"
#include "cli/CmdExport.h"
#include "cli/CurrentOut.h"
#include "cli/JsonOut.h"
#include "current/CurrentGrid.h"
#include "current/CurrentSheet.h"
#include "options/FromSettings.h"

#include <QDateTime>
#include <QDir>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// Copies the arguments so that every "--json" can be removed wherever it stands. Exactly one word
// must remain, and it must not be an option: that word is the file. It returns the usageError code
// on bad arguments, 1 when loadImageForCommand fails, 3 when the timer image holds no current
// values (the reason goes to stderr), and 0 after the grid is printed.
int runCurrent(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const bool json = args.removeAll(QStringLiteral("--json")) > 0;
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return usageError(QStringLiteral("использование: current FILE [--json]"));
    StatChild child;
    if (!loadImageForCommand(args.first(), child))
        return 1;
    // The reason is checked before anything is printed. An empty reason means the grid can be
    // shown; any other text ends the command with 3 and no output on stdout.
    if (const QString why = current::NoCurrentValuesReason(child.RTCBuff(), child.DevType()); !why.isEmpty()) {
        err() << why << Qt::endl;
        return 3;
    }
    printCurrentGrid(child.RTCBuff(), child.DevType(), json);
    return 0;
}

int runExportCurrent(const QStringList &argsIn)
{
    QStringList args = argsIn;
    QString outFile;
    // indexOf finds only the first "--out". That option and the word after it are removed as a
    // pair. A second "--out" stays in args and fails the one-file check below.
    const qsizetype at = args.indexOf(QStringLiteral("--out"));
    if (at >= 0) {
        if (at + 1 >= args.size())
            return usageError(QStringLiteral("--out ожидает имя файла"));
        outFile = args.at(at + 1);
        args.remove(at, 2);
    }
    if (args.size() != 1 || args.first().startsWith(QLatin1String("--")))
        return usageError(QStringLiteral("использование: export current FILE [--out OUT.xlsx]"));
    // OutputFileProblem is consulted only when "--out" was given, and before the file is loaded,
    // so a bad output name costs no loading. Without "--out", outFile stays empty when it is
    // passed to ExportCurrent.
    if (const QString bad = outFile.isEmpty() ? QString() : OutputFileProblem(outFile); !bad.isEmpty())
        return usageError(bad);
    StatChild child;
    if (!loadImageForCommand(args.first(), child))
        return 1;
    if (const QString why = current::NoCurrentValuesReason(child.RTCBuff(), child.DevType()); !why.isEmpty()) {
        err() << why << Qt::endl; // nothing written
        return 3;
    }
    const current::CurrentExport r =
        current::ExportCurrent(child.RTCBuff(), child.DevType(), currentOptionsFromSettings(),
                               outFile, QDateTime::currentDateTime());
    if (!r.ok) {
        err() << "Ошибка: " << r.error << Qt::endl;
        return 1;
    }
    // The path printed is the one ExportCurrent reports in r.path, not outFile, so it is also
    // shown when no "--out" was given.
    out() << QDir::toNativeSeparators(r.path) << Qt::endl;
    return 0;
}

} // namespace

// Both commands are named "current". The second is reached only through the export kinds list,
// where the word after "export" is matched against its name.
const kelvo::cli::Command kelvo::cli::cmdCurrent = {"current", "current FILE [--json]", &runCurrent};
const kelvo::cli::Command kelvo::cli::exportCurrent = {
    "current", "export current FILE [--out OUT.xlsx]", &runExportCurrent};
