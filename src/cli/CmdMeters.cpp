// kelvostat-cli meters import|export|list|add|remove: the collector's meter list.
#include "base/SafeFile.h"
#include "cli/CliCommand.h"
#include "cli/DbOption.h"
#include "cli/JsonOut.h"
#include "cli/LinkOptions.h"
#include "collector/CollectorDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// Removes "--db" from args before the subcommand sees them. rc is set to the usage code when the
// option is bad. Otherwise rc is set to 1, so a failed openDb makes the caller return 1. Every
// subcommand opens the store for writing, including list and export.
bool openMeters(Store &store, QStringList &args, int &rc)
{
    StoreUrl url;
    if (const QString bad = takeDbOption(args, url); !bad.isEmpty()) {
        rc = usageError(bad);
        return false;
    }
    rc = 1;
    return openDb(store, url, DbUse::Write);
}

int metersImport(QStringList args, Store &store)
{
    // Exactly one word, the CSV path, is accepted after "import"; any extra word is refused.
    if (args.size() != 1)
        return usageError(QStringLiteral("meters import: ожидается один файл CSV"));
    const QString path = args.first();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err() << "Невозможно открыть файл " << QDir::toNativeSeparators(path) << ": " << f.errorString() << Qt::endl;
        return 1;
    }
    QList<MeterEntry> entries;
    QString why;
    // The whole file is parsed before the store is touched. A parse error leaves the database
    // unchanged and names the file and the reason.
    if (!parseMeterCsv(f.readAll(), entries, &why)) {
        err() << "Файл " << QDir::toNativeSeparators(path) << ", " << why << "; ничего не импортировано" << Qt::endl;
        return 1;
    }
    int added = 0, updated = 0;
    // upsertMeters reports how many entries were added and how many updated. On failure the
    // message also says that nothing was imported.
    if (!upsertMeters(store, entries, &added, &updated)) {
        err() << store.error() << "; ничего не импортировано" << Qt::endl;
        return 1;
    }
    out() << "Импортировано из " << QDir::toNativeSeparators(path) << ": добавлено " << added << ", обновлено "
          << updated << Qt::endl;
    return 0;
}

int metersExport(QStringList args, Store &store)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("meters export: ожидается один файл CSV"));
    QList<MeterState> meters;
    if (!loadMeters(store, meters)) {
        err() << store.error() << Qt::endl;
        return 1;
    }
    QList<MeterEntry> entries;
    // Only the entry part of each loaded meter goes into the CSV. State such as serial, failures
    // and nextDue is not written.
    for (const MeterState &m : meters)
        entries << m.entry;
    const QString path = args.first();
    if (QString why; !WriteGivenFile(path, meterCsv(entries), &why)) {
        err() << why << Qt::endl;
        return 1;
    }
    // The path is shown absolute, even when a relative one was given.
    out() << "Счетчиков: " << entries.size() << ", файл "
          << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) << Qt::endl;
    return 0;
}

int metersList(QStringList args, Store &store)
{
    // "--json" may stand anywhere; every other remaining word is a usage error.
    const bool json = args.removeAll(QStringLiteral("--json")) > 0;
    if (!args.isEmpty())
        return usageError(QStringLiteral("meters list: неверный аргумент %1").arg(args.first()));
    QList<MeterState> meters;
    if (!loadMeters(store, meters)) {
        err() << store.error() << Qt::endl;
        return 1;
    }
    QJsonArray arr;
    for (const MeterState &m : meters) {
        const MeterEntry &e = m.entry;
        if (json) {
            // serial and nextDue are stored as doubles in the JSON. every is written with an "h"
            // suffix, as in "24h".
            arr.append(QJsonObject{{QStringLiteral("name"), e.name},
                                   {QStringLiteral("link"), e.link.text()},
                                   {QStringLiteral("addr"), e.addr},
                                   {QStringLiteral("every"), QStringLiteral("%1h").arg(e.periodH)},
                                   {QStringLiteral("read"), QJsonArray::fromStringList(e.read)},
                                   {QStringLiteral("enabled"), e.enabled},
                                   {QStringLiteral("serial"), double(m.serial)},
                                   {QStringLiteral("family"), m.family},
                                   {QStringLiteral("nextDue"), double(m.nextDue)},
                                   {QStringLiteral("failures"), m.failures},
                                   {QStringLiteral("lastFile"), m.lastFile},
                                   {QStringLiteral("group"), e.group}});
        } else {
            // The group column appears only when a group is set, and a disabled meter gets a
            // trailing marker.
            out() << e.name << '\t' << e.link.text() << "\taddr=" << e.addr << "\tevery=" << e.periodH << "h\tread="
                  << e.read.join(u',') << (e.group.isEmpty() ? QString() : QStringLiteral("\tgroup=") + e.group)
                  << (e.enabled ? "" : "\tотключен") << '\n';
        }
    }
    if (json)
        printJson(arr);
    return 0;
}

// Takes the first occurrence of opt and its value out of args. An absent option returns no error
// and leaves `to` untouched, so the caller's default stays. An option at the end with no value is
// an error.
QString takeValue(QStringList &args, const QString &opt, QString &to)
{
    const qsizetype at = args.indexOf(opt);
    if (at < 0)
        return QString();
    if (at + 1 >= args.size())
        return QStringLiteral("%1 ожидает значение").arg(opt);
    to = args.at(at + 1);
    args.remove(at, 2);
    return QString();
}

int metersAdd(QStringList args, Store &store)
{
    // The meter name must be the first word. It is trimmed before use.
    if (args.isEmpty() || args.first().startsWith(QLatin1String("--")))
        return usageError(QStringLiteral("meters add: не задано имя счетчика"));
    MeterEntry e;
    e.name = args.takeFirst().trimmed();
    QString every, read;
    // Each step runs only while bad is empty, so the first problem found is the one reported, and
    // later options stay unparsed.
    QString bad = takeValue(args, QStringLiteral("--every"), every);
    if (bad.isEmpty())
        bad = takeValue(args, QStringLiteral("--read"), read);
    if (bad.isEmpty())
        bad = takeValue(args, QStringLiteral("--group"), e.group);
    // checkGroupName also runs when "--group" was absent, on the group's default value.
    if (bad.isEmpty())
        bad = checkGroupName(e.group);
    LinkOptions link;
    if (bad.isEmpty())
        bad = takeLinkOptions(args, link);
    // Every known option has been removed by now, so any word left over is unknown.
    if (bad.isEmpty() && !args.isEmpty())
        bad = QStringLiteral("meters add: неверный аргумент %1").arg(args.first());
    if (bad.isEmpty() && link.kind == LinkOptions::None)
        bad = QStringLiteral("meters add: нужна связь --tcp АДРЕС:ПОРТ, --serial УСТРОЙСТВО или --modem УСТРОЙСТВО --phone НОМЕР");
    // Without "--every", periodH keeps its default from MeterEntry.
    if (bad.isEmpty() && !every.isEmpty() && !parsePeriod(every, e.periodH))
        bad = QStringLiteral("--every ожидает 24h, 6h, 1h (1..744 часов)");
    if (bad.isEmpty() && !read.isEmpty())
        bad = parseReadWhat(read, e.read);
    if (!bad.isEmpty())
        return usageError(bad);
    // None was refused above, so here Tcp maps to Tcp, Modem maps to Modem, and every other link
    // kind maps to Serial.
    e.link.kind = link.kind == LinkOptions::Tcp ? MeterLink::Tcp : link.kind == LinkOptions::Modem ? MeterLink::Modem
                                                                                                    : MeterLink::Serial;
    e.link.host = link.host;
    e.link.port = link.port;
    e.link.device = link.device;
    e.link.phone = link.phone;
    // A negative address is stored as 0.
    e.addr = link.addr < 0 ? 0 : link.addr;
    int added = 0, updated = 0;
    if (!upsertMeters(store, {e}, &added, &updated)) {
        err() << store.error() << Qt::endl;
        return 1;
    }
    // A non-zero added count means a new meter; otherwise the existing entry with that name was
    // updated.
    out() << "Счетчик " << e.name << (added ? " добавлен: " : " обновлен: ") << e.link.text() << Qt::endl;
    return 0;
}

int metersRemove(QStringList args, Store &store)
{
    if (args.size() != 1)
        return usageError(QStringLiteral("meters remove: ожидается имя счетчика"));
    bool found = false;
    // A failure of the store and a name that is not in the list both return 1, each with its own
    // message.
    if (!removeMeter(store, args.first(), &found)) {
        err() << store.error() << Qt::endl;
        return 1;
    }
    if (!found) {
        err() << "Нет счетчика с именем " << args.first() << Qt::endl;
        return 1;
    }
    out() << "Счетчик " << args.first() << " удален из списка; его данные сохранены" << Qt::endl;
    return 0;
}

int runMeters(const QStringList &argsIn)
{
    QStringList args = argsIn;
    // The subcommand word is taken off, so each handler sees only its own arguments.
    const QString sub = args.isEmpty() ? QString() : args.takeFirst();
    using Sub = int (*)(QStringList, Store &);
    const QList<QPair<QString, Sub>> subs{{QStringLiteral("import"), &metersImport},
                                          {QStringLiteral("export"), &metersExport},
                                          {QStringLiteral("list"), &metersList},
                                          {QStringLiteral("add"), &metersAdd},
                                          {QStringLiteral("remove"), &metersRemove}};
    for (const auto &s : subs) {
        if (s.first != sub)
            continue;
        Store store;
        int rc = 0;
        // The store is opened only after a subcommand name matches, so an unknown subcommand never
        // opens the database. "--db" is removed from args before the handler runs.
        if (!openMeters(store, args, rc))
            return rc;
        return s.second(args, store);
    }
    return usageError(QStringLiteral("meters: ожидается import, export, list, add или remove"));
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdMeters = {
    "meters", "meters import FILE.csv | export FILE.csv | list [--json] | add NAME (--tcp HOST:PORT | --serial DEV | --modem DEV --phone N) [--addr N] [--every 24h|6h|1h] [--read archive,events,current] [--group NAME] | remove NAME [--db URL]",
    &runMeters};
