#pragma once
// kelvostat-cli commands register themselves here; main() parses the global
// options (--home, --set), loads the settings and runs the named command.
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

// Registers a command; use from a static object in the command's own file:
//   static const bool reg = kelvo::cli::registerCommand({"info", "info FILE [--json]", &runInfo});
bool registerCommand(const Command &c);
const QList<Command> &commands();

// UTF-8 console streams (results on out, errors and log lines on err).
QTextStream &out();
QTextStream &err();

// Prints "kelvostat-cli: TEXT" to stderr and returns exit code 2 (bad usage).
int usageError(const QString &text);

} // namespace kelvo::cli
