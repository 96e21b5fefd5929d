// kelvostat-cli read LINK [--addr N] RANGE [--packet N] [--out FILE] [--trace FILE]:
// one reading session with the session code of the desktop program, on the console.
#include "archive/Family.h"
#include "archive/StatFile.h"
#include "base/BcdDate.h"
#include "base/ProgramFolders.h"
#include "base/SafeFile.h"
#include "base/Settings.h"
#include "cli/CliCommand.h"
#include "cli/ConsoleHost.h"
#include "cli/CurrentOut.h"
#include "cli/LinkOptions.h"
#include "cli/StopSignals.h"
#include "cli/TraceOption.h"
#include "link/Umod07.h"
#include "options/FromSettings.h"
#include "reading/DumpSave.h"
#include "reading/ReadController.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <unistd.h>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

bool takeCount(QStringList &args, uint32_t &v)
{
    if (args.isEmpty())
        return false;
    bool ok = false;
    v = args.takeFirst().toUInt(&ok);
    return ok;
}

// What the words after the link options ask for.
struct ReadOptions
{
    ReadRequest request;
    QString outFile;
    uint32_t packet = 0; // 0: the PacketSize setting
    bool json = false;   // the current readings grid as JSON
};

// Fills o from args; an empty text on success, else what is wrong.
QString takeRangeOptions(QStringList args, ReadOptions &o)
{
    ReadRequest &r = o.request;
    bool range = false;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--all")) {
            r.readAll = r.rHour = r.rDay = r.rMonth = true;
            range = true;
        } else if (opt == QLatin1String("--last")) {
            uint32_t h = 0, d = 0;
            if (!takeCount(args, h) || !takeCount(args, d))
                return QStringLiteral("--last ожидает два числа: часовых и суточных записей");
            r.readLast = true;
            r.lastCounter = h;
            r.lastCounterD = d;
            r.rHour = h > 0;
            r.rDay = d > 0;
            range = true;
        } else if (opt == QLatin1String("--dates")) {
            if (args.size() < 2)
                return QStringLiteral("--dates ожидает две даты ГГГГ-ММ-ДД");
            const QDate from = QDate::fromString(args.takeFirst(), Qt::ISODate);
            const QDate to = QDate::fromString(args.takeFirst(), Qt::ISODate);
            if (!from.isValid() || !to.isValid() || from.year() < 2000 || to.year() > 2099)
                return QStringLiteral("неверная дата в --dates (нужно ГГГГ-ММ-ДД, 2000–2099)");
            r.readInterval = true;
            r.begDate = DateToBcdKey(from);
            r.endDate = DateToBcdKey(to);
            range = true;
        } else if (opt == QLatin1String("--kinds")) {
            if (args.isEmpty())
                return QStringLiteral("--kinds ожидает буквы h, d, m");
            const QString k = args.takeFirst();
            bool okKinds = !k.isEmpty();
            for (QChar c : k)
                okKinds = okKinds && QStringLiteral("hdm").contains(c);
            if (!okKinds)
                return QStringLiteral("--kinds ожидает буквы h, d, m: %1").arg(k);
            r.rHour = k.contains(QLatin1Char('h'));
            r.rDay = k.contains(QLatin1Char('d'));
            r.rMonth = k.contains(QLatin1Char('m'));
        } else if (opt == QLatin1String("--current")) {
            r.readCurr = true;
            range = true;
        } else if (opt == QLatin1String("--events")) {
            r.readEvents = true;
            range = true;
        } else if (opt == QLatin1String("--json")) {
            o.json = true;
        } else if (opt == QLatin1String("--packet")) {
            if (!takeCount(args, o.packet) || o.packet == 0)
                return QStringLiteral("--packet ожидает число байт");
        } else if (opt == QLatin1String("--out")) {
            if (args.isEmpty() || args.first().isEmpty())
                return QStringLiteral("--out ожидает имя файла");
            o.outFile = args.takeFirst();
        } else {
            return QStringLiteral("неизвестный параметр %1").arg(opt);
        }
    }
    if (!range)
        return QStringLiteral("не задан диапазон: --all, --last Ч С, --dates С ПО --kinds hdm, --current или --events");
    if (r.readEvents && (r.readAll || r.readLast || r.readInterval || r.readCurr))
        return QStringLiteral("--events не сочетается с другим диапазоном");
    if (r.readInterval && !r.rHour && !r.rDay && !r.rMonth)
        return QStringLiteral("для --dates нужен --kinds (h, d, m)");
    if (o.json && !r.readCurr)
        return QStringLiteral("--json применяется только с --current");
    return QString();
}

// --since FILE [--or-all]: an incremental read, a full read that takes from
// FILE every page the meter has not written since. Taken out of args before
// the range options; it stands for the range itself.
QString takeSinceOptions(QStringList &args, ReadRequest &r)
{
    const qsizetype at = args.indexOf(QStringLiteral("--since"));
    const bool orAll = args.removeAll(QStringLiteral("--or-all")) > 0;
    if (at < 0)
        return orAll ? QStringLiteral("--or-all применяется только с --since") : QString();
    if (at + 1 >= args.size() || args.at(at + 1).isEmpty())
        return QStringLiteral("--since ожидает имя файла статистики");
    r.sinceFile = args.at(at + 1);
    r.sinceFallback = orAll ? SinceFallback::FullRead : SinceFallback::Refuse;
    args.remove(at, 2);
    for (const char *range : {"--all", "--last", "--dates", "--kinds", "--current", "--events"})
        if (args.contains(QLatin1String(range)))
            return QStringLiteral("--since не сочетается с %1").arg(QLatin1String(range));
    args << QStringLiteral("--all");
    return QString();
}

// The earlier file is only read: a result written over it would lose it.
QString sinceOutClash(const ReadOptions &o)
{
    if (o.request.sinceFile.isEmpty() || o.outFile.isEmpty())
        return QString();
    const QFileInfo since(o.request.sinceFile), outFi(o.outFile);
    if (since.absoluteFilePath() == outFi.absoluteFilePath()
        || (since.exists() && outFi.exists() && since.canonicalFilePath() == outFi.canonicalFilePath()))
        return QStringLiteral("--out не может совпадать с файлом --since: он не изменяется");
    return QString();
}

// The link part of the request, from the options and the settings.
void fillLink(ReadRequest &r, const LinkOptions &o, uint32_t packet)
{
    const Settings &st = settings();
    r.packetSize = packet ? packet : uint32_t(qMax(0, st.PacketSize));
    r.devAddr = o.busAddress();
    completeReadRequest(r);
    r.serialBaudRate = o.baudRate();
    switch (o.kind) {
    case LinkOptions::Tcp:
        r.connectMode = ConnectMode::Tcp;
        r.winsockIP = o.host;
        r.winsockPort = o.port;
        break;
    case LinkOptions::Modem:
        r.connectMode = ConnectMode::Modem;
        r.serialDevice = o.device;
        r.phoneNo = o.phone;
        r.modemPulse = !st.Tone;
        r.modemInit = st.InitString;
        break;
    default:
        r.connectMode = ConnectMode::Serial;
        r.serialDevice = o.device;
        break;
    }
    r.session = sessionOptionsFromSettings(r.connectMode);
    r.session.gprs = r.session.gprs || o.gprs;
}

// FILE as named when it opens as the family read; otherwise with the family's
// extension added, so that the file is never decoded as another family.
QString familyOutPath(const QString &outFile, uint16_t devType, const QByteArray &rtc)
{
    const QString ext = DumpExtension(devType, rtc);
    const bool statExt = IsStatFileExtension(QLatin1Char('.') + QFileInfo(outFile).suffix());
    if (statExt && DevTypeFromFileName(outFile, rtc) == devType)
        return outFile;
    return outFile + ext;
}

// A current-values read: the current readings grid on stdout, or to FILE a
// statistics file (empty archive image, then the timer image) that the
// current, setup and events commands open like a full read's file.
int currentOutput(const ConsoleHost &host, const QString &outFile, bool json)
{
    if (!host.currentHandedOver())
        return 1;
    if (outFile.isEmpty()) {
        printCurrentGrid(host.rtc(), host.devType(), json);
        return 0;
    }
    const QString path = familyOutPath(outFile, host.devType(), host.rtc());
    QString why;
    if (!WriteDump(path, QByteArray(ReadSession::StatSize, '\0'), host.rtc(), &why)) {
        err() << "Ошибка записи файла " << path << ": " << why << Qt::endl;
        return 1;
    }
    out() << QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) << Qt::endl;
    return 0;
}

// A session that ended early keeps what it read as NAME.partial.EXT beside
// where the full file would have gone (or in the fallback folders).
int partialOutput(const ReadSession &s, const ConsoleHost &h, const QString &outFile)
{
    QString folder, base, ext;
    if (!outFile.isEmpty()) {
        const QFileInfo fi(outFile);
        folder = fi.absolutePath();
        ext = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
        base = (fi.suffix().isEmpty() ? fi.fileName() : fi.completeBaseName()) + QStringLiteral(".partial");
    } else {
        const uint16_t fam = h.devType() ? h.devType() : s.DevType();
        const uint32_t serial = DumpSerial(fam, h.rtc());
        folder = DumpFolder(dataFolder(), settings().SaveToFolder, serial);
        base = DumpBaseName(fam, h.rtc(), QDateTime::currentDateTime()) + QStringLiteral(".partial");
        ext = DumpExtension(fam, h.rtc());
    }
    const DumpSaved saved = SaveDump(folder, base, ext, false, h.stat(), h.rtc());
    if (!saved.error.isEmpty())
        err() << "Ошибка записи файла " << QDir::toNativeSeparators(QDir(folder).absoluteFilePath(base + ext))
              << ": " << saved.error << Qt::endl;
    if (saved.fallback)
        err() << "Файл сохранен в запасную папку" << Qt::endl;
    if (!saved.path.isEmpty())
        out() << QDir::toNativeSeparators(saved.path) << Qt::endl;
    return 1;
}

// A statistics read: the path of the file, exit 0 only when it was read whole
// and saved where it belongs.
int statisticsOutput(const ReadSession &s, const ConsoleHost &host, const QString &outFile)
{
    switch (s.Outcome()) {
    case ReadOutcome::Refused:
        err() << "Для полного чтения добавьте --or-all" << Qt::endl;
        return 1;
    case ReadOutcome::Success:
    case ReadOutcome::SaveFailed:
        // A file in a fallback folder is still said, with a non-zero exit.
        if (!s.SavedFile().isEmpty())
            out() << QDir::toNativeSeparators(s.SavedFile()) << Qt::endl;
        return s.Outcome() == ReadOutcome::Success && !s.SavedFile().isEmpty() ? 0 : 1;
    default:
        break;
    }
    if (!host.statisticsHandedOver())
        return 1;
    return partialOutput(s, host, outFile);
}

int runRead(const QStringList &argsIn)
{
    QStringList args = argsIn;
    CliTrace trace;
    if (const QString badTrace = trace.take(args); !badTrace.isEmpty())
        return usageError(badTrace);
    LinkOptions link;
    const QString bad = takeLinkOptions(args, link);
    if (!bad.isEmpty())
        return usageError(bad);
    ReadOptions o;
    const QString badSince = takeSinceOptions(args, o.request);
    if (!badSince.isEmpty())
        return usageError(badSince);
    QString badRange = takeRangeOptions(args, o);
    if (badRange.isEmpty())
        badRange = sinceOutClash(o);
    if (!badRange.isEmpty())
        return usageError(badRange);
    if (const QString bad = o.outFile.isEmpty() ? QString() : OutputFileProblem(o.outFile); !bad.isEmpty())
        return usageError(bad);
    fillLink(o.request, link, o.packet);
    if (!o.request.readCurr) {
        o.request.forceSave = o.outFile.isEmpty();
        o.request.outFile = o.outFile;
    } else if (!o.outFile.isEmpty()) {
        // The file is a whole timer image, event archive included, as a full read's.
        o.request.readEvents = true;
    }

    ReadSession s;
    s.link().SetTrace(trace.open(QStringLiteral("kelvostat-cli read ") + argsIn.join(QLatin1Char(' '))));
    ConsoleHost host(err(), isatty(STDERR_FILENO) != 0);
    // Ctrl+C, kill and a closed terminal are the Stop command: the session
    // ends at its next poll and keeps what it read. One that comes after the
    // session lets what is being written finish (it used to end the program
    // halfway, killed by the signal).
    const StopSignals stop({SIGINT, SIGTERM, SIGHUP});
    ReadController::run(s, o.request, &host, stop.flag());
    host.finish();
    return s.ReadCurr() ? currentOutput(host, o.outFile, o.json) : statisticsOutput(s, host, o.outFile);
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdRead = {
    "read", "read LINK [--addr N] (--all | --last H D | --dates YYYY-MM-DD YYYY-MM-DD --kinds hdm | --current [--json] | --events | --since FILE [--or-all]) [--packet N] [--out FILE] [--trace FILE]", &runRead};
