/*
 * Turns the connection keys into LinkOptions and opens a Tmod07 link with them. takeLinkOptions
 * removes the keys from args through a table of handlers. Each handler checks and stores one
 * value. Once all keys are read, the combination is checked: exactly one of TCP, serial or modem;
 * a phone number for the modem; no baud rate for TCP. A TCP host is resolved to dotted IPv4 text
 * as it is read. linkConfig starts from the settings for the chosen mode and adds the host, GPRS
 * flag and stop flag. openLink applies that configuration and opens the port with the device and
 * baud rate. When opening fails, the error text joins the link's error, its detail and the TCP
 * address.
 */
#include "cli/LinkOptions.h"

#include "base/OptionTable.h"
#include "base/Settings.h"
#include "cli/CliCommand.h"
#include "link/Umod07.h"
#include "options/FromSettings.h"

#include <arpa/inet.h>
#include <netdb.h>

namespace kelvo::cli {

namespace {

// Dotted IPv4 text for HOST; a name is looked up once (IPv4 only).
QString ipv4Text(const QString &host)
{
    // Text that inet_pton takes as dotted IPv4 is returned as it was given, without a lookup.
    in_addr a{};
    const QByteArray h = host.toLatin1();
    if (inet_pton(AF_INET, h.constData(), &a) == 1)
        return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    // A failed lookup gives an empty string, which the --tcp handler reports as an unknown
    // address.
    if (getaddrinfo(h.constData(), nullptr, &hints, &res) != 0 || !res)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    // Only the first address the lookup returns is used.
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(res);
    return QString::fromLatin1(text);
}

} // namespace

uint8_t LinkOptions::busAddress() const
{
    // --addr wins, then the NetAddress setting; the result is clamped to 0..127. For example, a
    // setting of 200 becomes 127.
    const int a = addr >= 0 ? addr : settings().NetAddress;
    return uint8_t(std::clamp(a, 0, 127));
}

uint32_t LinkOptions::baudRate() const
{
    if (baud > 0)
        return uint32_t(baud);
    // The setting is a 1-based position in BaudRateTable, clamped to the table. For example, 0
    // picks the first rate and a position past the end picks the last.
    const int pos = std::clamp(int(settings().BaudRate), 1, int(BaudRateTable.size()));
    return uint32_t(BaudRateTable[size_t(pos - 1)]);
}

QString takeLinkOptions(QStringList &args, LinkOptions &o)
{
    // Makes the handler for one connection kind. Every handler refuses a second connection key,
    // whatever its kind.
    auto link = [&o](LinkOptions::Kind kind) {
        return [&o, kind](const QString &v) {
            if (o.kind != LinkOptions::None)
                return QStringLiteral("задано больше одного соединения");
            if (kind != LinkOptions::Tcp) {
                if (v.isEmpty())
                    return QStringLiteral("не задано имя устройства для %1")
                        .arg(kind == LinkOptions::Serial ? QLatin1String("--serial") : QLatin1String("--modem"));
                o.device = v;
                o.kind = kind;
                return QString();
            }
            // The last colon separates host and port, so "host:4001" gives the host "host" and
            // port 4001. colon <= 0 rejects both a missing colon and an empty host such as
            // ":4001".
            const int colon = v.lastIndexOf(QLatin1Char(':'));
            int port = 0;
            if (colon <= 0 || !parseCmdNumber(v.mid(colon + 1), 1, 65535, &port))
                return QStringLiteral("адрес TCP должен иметь вид HOST:PORT: %1").arg(v);
            // The host is resolved while the keys are read, so an unknown name fails before any
            // link is opened.
            o.host = ipv4Text(v.left(colon));
            if (o.host.isEmpty())
                return QStringLiteral("неизвестный адрес %1").arg(v.left(colon));
            o.port = uint16_t(port);
            o.kind = LinkOptions::Tcp;
            return QString();
        };
    };
    const QString badBaud = QStringLiteral("неверная скорость порта: %1");
    const QString badAddr = QStringLiteral("сетевой адрес должен быть числом от 0 до 127: %1");
    // Each entry is a key, whether it takes a value, its handler, and, for some keys, the message
    // used when the value is missing.
    const QList<CmdOption> table = {
        {QStringLiteral("--gprs"), false, [&o](const QString &) { o.gprs = true; return QString(); }},
        {QStringLiteral("--tcp"), true, link(LinkOptions::Tcp)},
        {QStringLiteral("--serial"), true, link(LinkOptions::Serial)},
        {QStringLiteral("--modem"), true, link(LinkOptions::Modem)},
        {QStringLiteral("--baud"), true,
         [&](const QString &v) { return parseCmdNumber(v, 50, 4000000, &o.baud) ? QString() : badBaud.arg(v); },
         badBaud.arg(QString())},
        {QStringLiteral("--phone"), true,
         [&o](const QString &v) {
             o.phone = v;
             return v.isEmpty() ? QStringLiteral("не задан номер телефона") : QString();
         },
         QStringLiteral("не задан номер телефона")},
        {QStringLiteral("--addr"), true,
         [&](const QString &v) { return parseCmdNumber(v, 0, 127, &o.addr) ? QString() : badAddr.arg(v); },
         badAddr.arg(QString())},
    };
    // A non-empty result from reading the table is returned as the error, and the combination
    // checks below are skipped.
    if (const QString bad = takeCmdOptions(args, table, {QStringLiteral("не задано значение ключа %1"), {}});
        !bad.isEmpty())
        return bad;
    // These checks come after every key is read, so the order of the keys does not matter.
    if (o.kind == LinkOptions::None)
        return QStringLiteral("не задано соединение: --tcp HOST:PORT, --serial DEV или --modem DEV --phone NUM");
    if (o.kind == LinkOptions::Modem && o.phone.isEmpty())
        return QStringLiteral("для --modem нужен --phone NUM");
    if (o.kind == LinkOptions::Tcp && o.baud > 0)
        return QStringLiteral("--baud не применяется к --tcp");
    return QString();
}

QString takeDirectLinkOptions(QStringList &args, LinkOptions &o, const QString &command)
{
    const QString bad = takeLinkOptions(args, o);
    if (!bad.isEmpty())
        return bad;
    // Modem is refused here, so a command using this function works only over TCP or serial.
    if (o.kind == LinkOptions::Modem)
        return QStringLiteral("%1 работает только через --tcp или --serial").arg(command);
    return QString();
}

ConnectMode LinkOptions::connectMode() const
{
    // Any kind that is neither Tcp nor Modem, None included, maps to Serial.
    return kind == Tcp ? ConnectMode::Tcp : kind == Modem ? ConnectMode::Modem : ConnectMode::Serial;
}

LinkConfig LinkOptions::linkConfig(std::atomic<bool> *stop) const
{
    // Only TCP overrides the address. Serial and modem keep the settings' values, and their device
    // comes from o.device in openLink.
    LinkConfig c = linkConfigFromSettings(connectMode());
    if (kind == Tcp) {
        c.ip = host;
        c.port = port;
    }
    c.gprs = gprs;
    c.stop = stop;
    return c;
}

bool openLink(Tmod07 &link, const LinkOptions &o, QString *error)
{
    return openLink(link, o, o.linkConfig(), error);
}

bool openLink(Tmod07 &link, const LinkOptions &o, const LinkConfig &c, QString *error)
{
    // Each line applyLinkConfig returns is printed on stderr before the port is opened.
    for (const QString &line : applyLinkConfig(link, c))
        err() << line << Qt::endl;
    if (link.OpenPort(o.device, o.baudRate()))
        return true;
    // The message is built up from the link's error text, then the open-error detail when there is
    // one, then the TCP address when the link is TCP.
    if (error) {
        *error = link.LastErrorStr();
        if (!link.OpenErrorDetail().isEmpty())
            *error += QStringLiteral(": ") + link.OpenErrorDetail();
        if (o.kind == LinkOptions::Tcp)
            *error += QStringLiteral(" (%1:%2)").arg(o.host).arg(o.port);
    }
    return false;
}

} // namespace kelvo::cli
