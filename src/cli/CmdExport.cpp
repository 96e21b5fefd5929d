// kelvostat-cli export KIND ...: the template-free workbook exports; each kind
// registers itself with registerExportKind.
#include "cli/CliCommand.h"

namespace kelvo::cli {

static QList<Command> &kinds()
{
    static QList<Command> list;
    return list;
}

bool registerExportKind(const Command &c)
{
    kinds().append(c);
    return true;
}

namespace {

int runExport(const QStringList &argsIn)
{
    QStringList args = argsIn;
    const QString kind = args.isEmpty() ? QString() : args.takeFirst();
    QStringList known;
    for (const Command &c : kinds()) {
        if (kind == QLatin1String(c.name))
            return c.run(args);
        known << QString::fromLatin1(c.name);
    }
    return usageError(QStringLiteral("export ожидает вид выгрузки: %1").arg(known.join(QStringLiteral(", "))));
}

const bool registered = registerCommand({"export", "export KIND FILE [--out OUT.xlsx] (KIND: current)", &runExport});

} // namespace

} // namespace kelvo::cli
