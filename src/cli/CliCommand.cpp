#include "cli/CliCommand.h"

#include <cstdio>

namespace kelvo::cli {

static QList<Command> &registry()
{
    static QList<Command> list;
    return list;
}

bool registerCommand(const Command &c)
{
    registry().append(c);
    return true;
}

const QList<Command> &commands() { return registry(); }

QTextStream &out()
{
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
