// kelvostat-cli adapter LINK list [--json] | get (N...|--all) [--out DIR]: the
// files of a УНВ-07КС data-collection adapter, listed or saved as statistics
// files by the rules of the adapter window.
#include "adapter/UnvFetch.h"
#include "base/ProgramFolders.h"
#include "base/SafeFile.h"
#include "base/Settings.h"
#include "cli/CliCommand.h"
#include "cli/TraceOption.h"
#include "cli/JsonOut.h"
#include "cli/LinkOptions.h"
#include "cli/StopSignals.h"
#include "link/Umod07.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <csignal>
#include <unistd.h>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// One progress line on stderr when it is a terminal.
class Progress
{
public:
    // The timer starts at construction, so the first 200 ms pause is measured from here.
    explicit Progress(bool on) : m_on(on) { m_drawn.start(); }
    void show(const QString &what, int done, int total)
    {
        // A line is drawn when progress is on and any of these holds: the count has reached the
        // total, at least 200 ms have passed since the last line, or done is 0 or 1. With total
        // 10, done 5 after 50 ms is skipped, while done 10 is always shown.
        if (!m_on || (done < total && m_drawn.elapsed() < 200 && done > 1))
            return;
        m_drawn.restart();
        // The line is redrawn in place: \r returns to the line start and the escape sequence
        // erases what an older, longer text left.
        err() << '\r' << what << ' ' << done << '/' << total << "\x1b[K" << Qt::flush;
        m_shown = true;
    }
    void clear()
    {
        // Only a drawn line is erased, so a non-terminal stderr gets no control codes.
        if (m_shown)
            err() << "\r\x1b[K" << Qt::flush;
        m_shown = false;
    }

private:
    bool m_on;
    bool m_shown = false;
    QElapsedTimer m_drawn;
};

// LINK: --tcp HOST:PORT or --serial DEV|COMn [--baud N]; 115200 bit/s unless given.
QString takeEndpoint(QStringList &args, UnvEndpoint &ep)
{
    LinkOptions o;
    // The link options are taken out of args, so only the action and its words remain.
    const QString bad = takeLinkOptions(args, o);
    if (!bad.isEmpty())
        return bad;
    if (o.kind == LinkOptions::Modem || o.gprs || o.addr >= 0)
        return QStringLiteral("адаптер подключается только через --tcp или --serial (без --modem, --gprs, --addr)");
    const Settings &s = settings();
    if (o.kind == LinkOptions::Tcp) {
        ep.host = o.host;
        ep.port = o.port;
        // Tries are the retries plus the first attempt; a negative setting counts as 0. Example:
        // PacketRetry 10 gives 11 tries.
        ep.tries = std::max(0, s.Ethernet.PacketRetry) + 1;
        ep.firstByteWaitMs = std::max(0, s.Ethernet.PacketConst);
    } else {
        // COMn is matched case-insensitively. Only n from 1 to 255 becomes a port device; any
        // other word, such as COM0 or /dev/ttyUSB0, is used as given.
        static const QRegularExpression com(QStringLiteral("^COM(\\d{1,3})$"), QRegularExpression::CaseInsensitiveOption);
        const auto m = com.match(o.device);
        const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
        ep.device = n >= 1 && n <= 255 ? comPortDevice(n) : o.device;
        ep.baud = o.baud > 0 ? uint32_t(o.baud) : 115200;
        ep.tries = std::max(0, s.Serial.PacketRetry) + 1;
    }
    return QString();
}

QString runText(const UnvRunResult &r, const UnvEndpoint &ep)
{
    switch (r.outcome) {
    case UnvOutcome::OpenFailed:
        return QStringLiteral("ошибка открытия порта %1: %2").arg(ep.text(), r.detail);
    case UnvOutcome::ReadFailed:
        return QStringLiteral("ошибка чтения [%1] (код %2)")
            .arg(r.cmd == UniUnv::CmdEeprom ? QStringLiteral("EEPROM") : QStringLiteral("FLASH"))
            .arg(r.status);
    case UnvOutcome::Stopped:
        return QStringLiteral("чтение прервано");
    case UnvOutcome::Done:
        break;
    }
    return QString();
}

bool refresh(UnvRunner &runner, const UnvEndpoint &ep, UnvTable &table, Progress &bar)
{
    const UnvRunResult r = UnvRefresh(runner, ep, table, [&](int done) {
        // The total is UnvTable::ImageBytes divided by 256, the unit in which the callback counts
        // done.
        bar.show(QStringLiteral("Чтение списка файлов..."), done, UnvTable::ImageBytes / 256);
    });
    // The progress line is erased before an error or the list is printed, so neither lands on it.
    bar.clear();
    if (r.outcome != UnvOutcome::Done) {
        err() << "Ошибка: " << runText(r, ep) << Qt::endl;
        return false;
    }
    return true;
}

int printList(const UnvTable &t, bool json)
{
    // In JSON mode the objects are collected and printed as one array at the end; the text mode
    // prints a line per file as it goes.
    QJsonArray arr;
    for (int j : t.listedFiles()) {
        const UnvEntry e = t.entry(j);
        const UnvDescriptor d = t.descriptor(j);
        if (!json) {
            out() << t.listText(j) << "  " << t.dateText(j) << "  часовых " << d.hourCount << ", суточных "
                  << d.dayCount << ", размер " << t.sizeValue(j) << '\n';
            continue;
        }
        QJsonObject o;
        o.insert(QStringLiteral("File"), j);
        o.insert(QStringLiteral("Kind"), e.kind);
        o.insert(QStringLiteral("SubKind"), e.subKind);
        o.insert(QStringLiteral("FirstBlock"), e.firstBlock);
        o.insert(QStringLiteral("Units"), e.units);
        o.insert(QStringLiteral("Text"), t.listText(j));
        o.insert(QStringLiteral("Dev"), t.deviceText(j));
        o.insert(QStringLiteral("Date"), t.dateText(j));
        o.insert(QStringLiteral("H"), d.hourCount);
        o.insert(QStringLiteral("D"), d.dayCount);
        o.insert(QStringLiteral("RecordSize"), d.recordSize);
        o.insert(QStringLiteral("Size"), t.sizeValue(j));
        arr.append(o);
    }
    if (json)
        printJson(arr);
    return 0;
}

int runAdapter(const QStringList &argsIn)
{
    QStringList args = argsIn;
    CliTrace trace;
    // --trace is taken first, so takeEndpoint and the action parser never see it.
    if (const QString bad = trace.take(args); !bad.isEmpty())
        return usageError(bad);
    UnvEndpoint ep;
    if (const QString bad = takeEndpoint(args, ep); !bad.isEmpty())
        return usageError(bad);
    const QString action = args.isEmpty() ? QString() : args.takeFirst();
    bool json = false, all = false;
    QString outDir;
    QList<int> files;
    // Each word is read by the rules of the action. With an action other than list or get, any
    // extra word is reported as unknown before the action itself is rejected.
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (action == QLatin1String("list") && a == QLatin1String("--json")) {
            json = true;
        } else if (action == QLatin1String("get") && a == QLatin1String("--all")) {
            all = true;
        } else if (action == QLatin1String("get") && a == QLatin1String("--out")) {
            if (i + 1 >= args.size())
                return usageError(QStringLiteral("--out ожидает папку"));
            outDir = args.at(++i);
        } else if (action == QLatin1String("get")) {
            bool ok = false;
            const int n = a.toInt(&ok);
            if (!ok || n < 1 || n > 255)
                return usageError(QStringLiteral("номер файла должен быть числом от 1 до 255: %1").arg(a));
            files << n;
        } else {
            return usageError(QStringLiteral("неизвестный параметр %1").arg(a));
        }
    }
    if (action != QLatin1String("list") && action != QLatin1String("get"))
        return usageError(QStringLiteral("ожидается list или get"));
    // Fails when there are neither numbers nor --all, and also when both are given. Example: get 3
    // --all makes files non-empty and all true, so false == false.
    if (action == QLatin1String("get") && files.isEmpty() == !all)
        return usageError(QStringLiteral("для get нужны номера файлов или --all"));
    // The output folder is made before the adapter is contacted, so a bad folder costs no link
    // time.
    if (QString why; !outDir.isEmpty() && !MakeUserFolder(outDir, &why))
        return usageError(why);

    UniUnv link;
    link.SetTrace(trace.open(QStringLiteral("kelvostat-cli adapter ") + argsIn.join(QLatin1Char(' '))));
    UnvRunner runner(link);
    UnvTable table;
    Progress bar(isatty(STDERR_FILENO) != 0);
    const StopSignals stop;
    link.SetStopFlag(stop.flag());
    int rc = 0;
    if (!refresh(runner, ep, table, bar)) {
        rc = 1;
    } else if (action == QLatin1String("list")) {
        rc = printList(table, json);
    } else {
        const QVector<int> listed = table.listedFiles();
        // --all takes every file the refreshed table lists, in the table's order.
        if (all)
            files = QList<int>(listed.begin(), listed.end());
        const QString folder = outDir.isEmpty() ? dataFolder() : outDir;
        for (int j : files) {
            // After a stop, each remaining file is reported as interrupted instead of being read,
            // and the exit code becomes 1.
            if (stop.stopped()) {
                // %.3d pads the number to three digits, for example 7 becomes 007.
                err() << "Ошибка: файл [" << QString::asprintf("%.3d", j) << "]: чтение прервано" << Qt::endl;
                rc = 1;
                continue;
            }
            // Numbers from 1 to 255 pass the parser, but only files listed by this adapter are
            // read.
            if (!listed.contains(j)) {
                err() << "Ошибка: файла " << j << " нет в списке адаптера" << Qt::endl;
                rc = 1;
                continue;
            }
            const UnvFetchResult r = UnvFetchFile(runner, ep, table, j, folder, [&](int done, int total) {
                bar.show(QStringLiteral("Чтение файла #%1").arg(j), done, total);
            });
            bar.clear();
            // A failed file does not end the run: the rest are still tried and the exit code
            // becomes 1.
            if (r.outcome != UnvFetchOutcome::Saved) {
                err() << "Ошибка: " << r.error << Qt::endl;
                rc = 1;
                continue;
            }
            out() << QDir::toNativeSeparators(r.path) << Qt::endl;
        }
    }
    // stop is declared after link and is destroyed first, so the link drops its pointer to the
    // stop flag here.
    link.SetStopFlag(nullptr);
    return rc;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdAdapter = {
    "adapter", "adapter (--tcp HOST:PORT | --serial DEV|COMn [--baud N]) (list [--json] | get (N...|--all) [--out DIR]) [--trace FILE]", &runAdapter};
