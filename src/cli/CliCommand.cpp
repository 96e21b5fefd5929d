/*
 * Lists the commands in help order, with chart only when KELVO_CLI_CHARTS is defined. It also
 * holds the console streams shared by all commands and the exit code for bad usage.
 */
#include "cli/CliCommand.h"

#include <cstdio>

namespace kelvo::cli {

const QList<Command> &commands()
{
    static const QList<Command> table = {
        cmdAdapter,
        cmdBundle,
#ifdef KELVO_CLI_CHARTS
        cmdChart,
#endif
        cmdCurrent,
        cmdDays,
        cmdEvents,
        cmdExport,
        cmdInfo,
        cmdPorts,
        cmdPorttest,
        cmdJob,
        cmdRead,
        cmdRecords,
        cmdReport,
        cmdScan,
        cmdSend,
        cmdSettings,
        cmdSetup,
        cmdVerifyReport,
        cmdDb,
        cmdMeters,
        cmdCollect,
    };
    return table;
}

QTextStream &out()
{
    // Built once on first use, so every command writes through the same stream; Qt::endl flushes
    // it.
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

int usageError(const QString &text)
{
    err() << "kelvostat-cli: " << text << Qt::endl;
    return 2;
}

} // namespace kelvo::cli
