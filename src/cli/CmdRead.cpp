// kelvostat-cli read LINK [--addr N] RANGE [--packet N] [--out FILE]: one reading
// session with the session code of the desktop program, on the console.
#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "cli/CliCommand.h"
#include "cli/ConsoleHost.h"
#include "cli/LinkOptions.h"
#include "link/Umod07.h"
#include "reading/DumpSave.h"
#include "reading/UReadThread.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <csignal>
#include <unistd.h>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

void onInterrupt(int)
{
    // Ctrl+C is the Stop command; the session ends at its next poll.
    StopRequested.store(true);
}

uint32_t bcd(int v) { return uint32_t((v / 10) << 4 | (v % 10)); }

// A date bound as the session compares it: year, month, day in BCD, then 0.
uint32_t dateBound(const QDate &d)
{
    return bcd(d.year() % 100) << 24 | bcd(d.month()) << 16 | bcd(d.day()) << 8;
}

bool takeCount(QStringList &args, uint32_t &v)
{
    if (args.isEmpty())
        return false;
    bool ok = false;
    v = args.takeFirst().toUInt(&ok);
    return ok;
}

// NAME.partial.EXT beside where the full file would have gone.
QString partialPath(const TReadThread &s, const ConsoleHost &h, const QString &outFile)
{
    if (!outFile.isEmpty()) {
        const QFileInfo fi(outFile);
        const QString suffix = fi.suffix();
        const QString base = suffix.isEmpty() ? fi.fileName() : fi.completeBaseName();
        return fi.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".partial")
               + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    }
    const uint16_t fam = h.devType() ? h.devType() : s.DevType();
    const uint32_t serial = DumpSerial(fam, h.rtc());
    const QString folder = DumpFolder(dataFolder(), settings().SaveToFolder, serial);
    return folder + QLatin1Char('/') + DumpBaseName(fam, h.rtc(), QDateTime::currentDateTime())
           + QStringLiteral(".partial") + DumpExtension(fam, h.rtc());
}

void printImage(const QByteArray &rtc)
{
    // Rows of the timer image that hold anything, as offset and bytes.
    for (int off = 0; off < rtc.size(); off += 16) {
        const QByteArray row = rtc.mid(off, 16);
        if (row.count('\0') == row.size())
            continue;
        out() << QStringLiteral("%1:").arg(off, 4, 10, QLatin1Char('0'));
        for (char c : row)
            out() << ' ' << QStringLiteral("%1").arg(uint8_t(c), 2, 16, QLatin1Char('0')).toUpper();
        out() << '\n';
    }
}

int runRead(const QStringList &argsIn)
{
    QStringList args = argsIn;
    LinkOptions o;
    const QString bad = takeLinkOptions(args, o);
    if (!bad.isEmpty())
        return usageError(bad);
    if (o.kind == LinkOptions::None)
        return usageError(QStringLiteral("не задана связь: --tcp АДРЕС:ПОРТ, --serial УСТРОЙСТВО или --modem УСТРОЙСТВО --phone НОМЕР"));

    TReadThread s;
    bool range = false;
    QString outFile;
    uint32_t packet = 0;
    while (!args.isEmpty()) {
        const QString opt = args.takeFirst();
        if (opt == QLatin1String("--all")) {
            s.setReadAll(true);
            s.setRHour(true);
            s.setRDay(true);
            s.setRMonth(true);
            range = true;
        } else if (opt == QLatin1String("--last")) {
            uint32_t h = 0, d = 0;
            if (!takeCount(args, h) || !takeCount(args, d))
                return usageError(QStringLiteral("--last ожидает два числа: часовых и суточных записей"));
            s.setReadLast(true);
            s.setLastCounter(h);
            s.setLastCounterD(d);
            s.setRHour(h > 0);
            s.setRDay(d > 0);
            range = true;
        } else if (opt == QLatin1String("--dates")) {
            if (args.size() < 2)
                return usageError(QStringLiteral("--dates ожидает две даты ГГГГ-ММ-ДД"));
            const QDate from = QDate::fromString(args.takeFirst(), Qt::ISODate);
            const QDate to = QDate::fromString(args.takeFirst(), Qt::ISODate);
            if (!from.isValid() || !to.isValid() || from.year() < 2000 || to.year() > 2099)
                return usageError(QStringLiteral("неверная дата в --dates (нужно ГГГГ-ММ-ДД, 2000–2099)"));
            s.setReadInterval(true);
            s.setBegDate(dateBound(from));
            s.setEndDate(dateBound(to));
            range = true;
        } else if (opt == QLatin1String("--kinds")) {
            if (args.isEmpty())
                return usageError(QStringLiteral("--kinds ожидает буквы h, d, m"));
            const QString k = args.takeFirst();
            bool okKinds = !k.isEmpty();
            for (QChar c : k)
                okKinds = okKinds && QStringLiteral("hdm").contains(c);
            if (!okKinds)
                return usageError(QStringLiteral("--kinds ожидает буквы h, d, m: %1").arg(k));
            s.setRHour(k.contains(QLatin1Char('h')));
            s.setRDay(k.contains(QLatin1Char('d')));
            s.setRMonth(k.contains(QLatin1Char('m')));
        } else if (opt == QLatin1String("--current")) {
            s.setReadCurr(true);
            range = true;
        } else if (opt == QLatin1String("--packet")) {
            uint32_t n = 0;
            if (!takeCount(args, n) || n == 0)
                return usageError(QStringLiteral("--packet ожидает число байт"));
            packet = n;
        } else if (opt == QLatin1String("--out")) {
            if (args.isEmpty())
                return usageError(QStringLiteral("--out ожидает имя файла"));
            outFile = args.takeFirst();
        } else {
            return usageError(QStringLiteral("неизвестный параметр %1").arg(opt));
        }
    }
    if (!range)
        return usageError(QStringLiteral("не задан диапазон: --all, --last Ч С, --dates С ПО --kinds hdm или --current"));
    if (s.ReadInterval() && !s.RHour() && !s.RDay() && !s.RMonth())
        return usageError(QStringLiteral("для --dates нужен --kinds (h, d, m)"));

    const Settings &st = settings();
    s.setPacketSize(packet ? packet : uint32_t(qMax(0, st.PacketSize)));
    s.setDevAddr(o.busAddress());
    s.setRetryCount(uint8_t(qBound(0, st.Reconnects, 255)));
    switch (o.kind) {
    case LinkOptions::Tcp:
        s.setConnectMode(2);
        s.setWinsockIP(o.host);
        s.setWinsockPort(o.port);
        break;
    case LinkOptions::Modem:
        s.setConnectMode(1);
        s.setSerialDevice(o.device);
        s.setPhoneNo(o.phone);
        s.setModemPulse(!st.Tone);
        s.setModemInit(st.InitString);
        break;
    default:
        s.setConnectMode(0);
        s.setSerialDevice(o.device);
        break;
    }
    s.setSerialBaudRate(o.baudRate());
    s.link().SetGPRSMode(o.gprs || st.GPRS);
    if (!s.ReadCurr()) {
        if (outFile.isEmpty())
            s.setForceSave(true);
        else
            s.setOutFile(outFile);
    }

    ConsoleHost host(err(), isatty(STDERR_FILENO) != 0);
    s.setHost(&host);
    auto previous = std::signal(SIGINT, onInterrupt);
    s.Execute();
    std::signal(SIGINT, previous);
    host.finish();

    if (s.ReadCurr()) {
        if (!host.currentHandedOver())
            return 1;
        if (outFile.isEmpty()) {
            printImage(host.rtc());
            return 0;
        }
        QString why;
        if (!WriteDump(outFile, QByteArray(), host.rtc(), &why)) {
            err() << "Ошибка записи файла " << outFile << ": " << why << Qt::endl;
            return 1;
        }
        out() << QFileInfo(outFile).absoluteFilePath() << Qt::endl;
        return 0;
    }
    if (s.Outcome() == ReadOutcome::Success) {
        if (s.SavedFile().isEmpty())
            return 1; // the write error is in the log
        out() << QDir::toNativeSeparators(s.SavedFile()) << Qt::endl;
        return 0;
    }
    if (!host.statisticsHandedOver())
        return 1;
    // Ended early: keep what was read.
    const QString path = partialPath(s, host, outFile);
    QString why;
    if (!WriteDump(path, host.stat(), host.rtc(), &why)) {
        err() << "Ошибка записи файла " << path << ": " << why << Qt::endl;
        return 1;
    }
    out() << QDir::toNativeSeparators(path) << Qt::endl;
    return 1;
}

const bool registered = registerCommand(
    {"read", "read LINK [--addr N] (--all | --last H D | --dates YYYY-MM-DD YYYY-MM-DD --kinds hdm | --current) [--packet N] [--out FILE]",
     &runRead});

} // namespace
