#pragma once
// kelvostat-cli commands: each file defines its Command, the table in
// CliCommand.cpp lists them in the order of the help; main() parses the
// global options (--home, --set), loads the settings and runs the named command.
#include <QStringList>
#include <QTextStream>

namespace kelvo::cli {

// Runs one command with the words after its name; returns the exit code.
using Handler = int (*)(const QStringList &args);

struct Command
{
    const char *name;
    const char *usage; // one line, shown by "kelvostat-cli help"
    Handler run;
    bool drawsPictures = false; // needs the widgets' application object (offscreen)
};

// The commands, one a file; a new one gets a line here and in commands().
extern const Command cmdAdapter, cmdBundle, cmdCurrent, cmdDays, cmdEvents, cmdExport, cmdInfo,
    cmdPorts, cmdPorttest, cmdJob, cmdRead, cmdRecords, cmdReport, cmdScan, cmdSend, cmdSettings,
    cmdSetup, cmdVerifyReport;
extern const Command cmdCollect, cmdDb, cmdMeters;
extern const Command cmdChart; // only where the widgets are built (KELVO_CLI_CHARTS)

// Every command in the order of the help.
const QList<Command> &commands();

// UTF-8 console streams (results on out, errors and log lines on err).
QTextStream &out();
QTextStream &err();

// Prints "kelvostat-cli: TEXT" to stderr and returns exit code 2 (bad usage).
int usageError(const QString &text);

} // namespace kelvo::cli
