// kelvostat-cli scan LINK [--from A] [--to B] [--timeout MS] [--tries N] [--json]:
// which bus addresses answer the identity request.
#include "cli/CliCommand.h"
#include "cli/JsonOut.h"
#include "cli/LinkOptions.h"
#include "cli/StopSignals.h"
#include "cli/TraceOption.h"
#include "diagnostics/BusScan.h"
#include "link/Umod07.h"

#include <QJsonArray>
#include <QJsonObject>
#include <csignal>
#include <unistd.h>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// Parses the trace option, the link options and then its own keys from a copy of the arguments,
// opens the link, scans while Ctrl+C-style stop signals are caught, and prints each hit. It
// returns 0 when the scan ran to its end, 1 when it was stopped or failed, or the usage-error code
// when an argument is wrong.
int runScan(const QStringList &argsIn)
{
    QStringList args = argsIn;
    CliTrace trace;
    if (const QString badTrace = trace.take(args); !badTrace.isEmpty())
        return usageError(badTrace);
    LinkOptions o;
    const QString bad = takeDirectLinkOptions(args, o, QStringLiteral("scan"));
    if (!bad.isEmpty())
        return usageError(bad);
    diag::ScanOptions so;
    so.timeoutMs = -1;
    bool json = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--json")) {
            json = true;
            continue;
        }
        struct Key { const char *name; int *v; int lo, hi; };
        // Each key writes straight into its ScanOptions field once its value passes the range
        // check. For example, "--to 200" is rejected because 200 is above the upper bound 127.
        const Key keys[] = {{"--from", &so.from, 0, 127}, {"--to", &so.to, 0, 127},
                            {"--timeout", &so.timeoutMs, 1, 60000}, {"--tries", &so.tries, 1, 100}};
        const Key *k = nullptr;
        for (const Key &c : keys)
            if (a == QLatin1String(c.name))
                k = &c;
        if (!k)
            return usageError(QStringLiteral("неизвестный параметр %1").arg(a));
        bool ok = false;
        // A key that is the last word has no value, so ok stays false and the usage error follows.
        // Otherwise ++i uses up the value word, so the loop does not read it as a key.
        const int v = i + 1 < args.size() ? args[++i].toInt(&ok) : 0;
        if (!ok || v < k->lo || v > k->hi)
            return usageError(QStringLiteral("%1 должен быть числом от %2 до %3").arg(a).arg(k->lo).arg(k->hi));
        *k->v = v;
    }
    // This is checked after every key is read, so "--to 5 --from 9" and "--from 9 --to 5" are
    // rejected alike.
    if (so.from > so.to)
        return usageError(QStringLiteral("--from %1 больше --to %2").arg(so.from).arg(so.to));

    Tmod07 link;
    link.SetTrace(trace.open(QStringLiteral("kelvostat-cli scan ") + argsIn.join(QLatin1Char(' '))));
    QString error;
    if (!openLink(link, o, &error)) {
        err() << "Ошибка: " << error << Qt::endl;
        return 1;
    }
    // The default is read only after openLink has applied the link configuration.
    if (so.timeoutMs < 0)
        so.timeoutMs = int(link.Timeout_PktReceive_ms());

    // The progress line and the "\r\033[K" line erase are written only to a terminal, so stderr
    // sent to a file or pipe holds no escape codes.
    const bool tty = isatty(STDERR_FILENO) != 0;
    QJsonArray found;
    diag::ScanCallbacks cb;
    // The progress line is erased before each hit so the hit does not share a line with it. JSON
    // output collects the hits for the end; text output prints "BusAddr<TAB>DevID" at once.
    cb.found = [&](const diag::ScanHit &h) {
        if (tty)
            err() << "\r\033[K";
        if (json)
            found.append(QJsonObject{{"BusAddr", h.BusAddr}, {"DevID", h.DevID}, {"DevType", h.DevType}});
        else
            out() << h.BusAddr << '\t' << h.DevID << Qt::endl;
    };
    cb.progress = [&](int addr, int done, int total) {
        if (tty)
            err() << "\rПоиск: адрес " << addr << " (" << done << " из " << total << ")" << Qt::flush;
    };
    diag::ScanEnd end;
    {
        // The StopSignals object exists only for the scan. Its flag is what runBusScan receives
        // for stopping.
        const StopSignals stop;
        end = diag::runBusScan(link, so, *stop.flag(), cb);
    }
    link.ClosePort();
    if (tty)
        err() << "\r\033[K" << Qt::flush;
    // The JSON array is printed whatever the scan's end, so a stopped or broken scan still shows
    // the addresses found so far.
    if (json)
        printJson(found);
    switch (end) {
    case diag::ScanEnd::Done:
        return 0;
    case diag::ScanEnd::Stopped:
        err() << "Поиск остановлен" << Qt::endl;
        return 1;
    case diag::ScanEnd::LinkLost:
        err() << "Ошибка: соединение потеряно: " << link.LastErrorStr() << Qt::endl;
        return 1;
    }
    // This is reached only by a ScanEnd value the switch does not list.
    return 1;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdScan = {
    "scan", "scan (--tcp HOST:PORT | --serial DEV [--baud N]) [--gprs] [--from A] [--to B] " "[--timeout MS] [--tries N] [--json] [--trace FILE]", &runScan};
