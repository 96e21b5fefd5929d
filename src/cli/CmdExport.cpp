// kelvostat-cli export KIND ...: runs the export kind named by the first word.
#include "cli/CmdExport.h"

namespace kelvo::cli {

namespace {

// The list is a function-local static, built on the first call, so copying exportCurrent and
// exportEvents waits until runExport runs. Its order is the order of the names listed in the error
// messages.
const QList<Command> &exportKinds()
{
    static const QList<Command> kinds = {
        exportCurrent,
        exportEvents,
    };
    return kinds;
}

int runExport(const QStringList &args)
{
    // The known kind names are gathered first so that both errors below can list them.
    QStringList names;
    for (const Command &c : exportKinds())
        names << QString::fromLatin1(c.name);
    if (args.isEmpty())
        return usageError(QStringLiteral("export: не задан вид экспорта (%1)").arg(names.join(QStringLiteral(", "))));
    // The first word must equal a kind's name exactly. The remaining words go to that kind's run
    // function.
    for (const Command &c : exportKinds())
        if (args.first() == QLatin1String(c.name))
            return c.run(args.mid(1));
    return usageError(QStringLiteral("export: неизвестный вид экспорта %1 (%2)")
                          .arg(args.first(), names.join(QStringLiteral(", "))));
}

} // namespace

const Command cmdExport = {"export", "export KIND FILE [--out OUT.xlsx]", &runExport};

} // namespace kelvo::cli
