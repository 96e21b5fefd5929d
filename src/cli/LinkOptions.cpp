#include "cli/LinkOptions.h"

#include "base/Settings.h"
#include "link/Umod07.h"

#include <arpa/inet.h>
#include <netdb.h>

namespace kelvo::cli {

namespace {

bool toInt(const QString &s, int lo, int hi, int *v)
{
    bool ok = false;
    const int n = s.toInt(&ok, 10);
    if (!ok || n < lo || n > hi)
        return false;
    *v = n;
    return true;
}

// Dotted IPv4 text for HOST; a name is looked up once (IPv4 only).
QString ipv4Text(const QString &host)
{
    in_addr a{};
    const QByteArray h = host.toLatin1();
    if (inet_pton(AF_INET, h.constData(), &a) == 1)
        return host;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *res = nullptr;
    if (getaddrinfo(h.constData(), nullptr, &hints, &res) != 0 || !res)
        return QString();
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in *>(res->ai_addr)->sin_addr, text, sizeof text);
    freeaddrinfo(res);
    return QString::fromLatin1(text);
}

} // namespace

uint8_t LinkOptions::busAddress() const
{
    const int a = addr >= 0 ? addr : settings().NetAddress;
    return uint8_t(std::clamp(a, 0, 127));
}

uint32_t LinkOptions::baudRate() const
{
    if (baud > 0)
        return uint32_t(baud);
    const int pos = std::clamp(int(settings().BaudRate), 1, int(BaudRateTable.size()));
    return uint32_t(BaudRateTable[size_t(pos - 1)]);
}

QString takeLinkOptions(QStringList &args, LinkOptions &o)
{
    QStringList rest;
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args[i];
        auto value = [&](QString *v) {
            if (i + 1 >= args.size())
                return false;
            *v = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--gprs")) {
            o.gprs = true;
        } else if (a == QLatin1String("--tcp") || a == QLatin1String("--serial") || a == QLatin1String("--modem")) {
            if (o.kind != LinkOptions::None)
                return QStringLiteral("задано больше одного соединения");
            if (!value(&v))
                return QStringLiteral("не задано значение ключа %1").arg(a);
            if (a == QLatin1String("--tcp")) {
                const int colon = v.lastIndexOf(QLatin1Char(':'));
                int port = 0;
                if (colon <= 0 || !toInt(v.mid(colon + 1), 1, 65535, &port))
                    return QStringLiteral("адрес TCP должен иметь вид HOST:PORT: %1").arg(v);
                o.host = ipv4Text(v.left(colon));
                if (o.host.isEmpty())
                    return QStringLiteral("неизвестный адрес %1").arg(v.left(colon));
                o.port = uint16_t(port);
                o.kind = LinkOptions::Tcp;
            } else {
                o.device = v;
                o.kind = a == QLatin1String("--serial") ? LinkOptions::Serial : LinkOptions::Modem;
            }
        } else if (a == QLatin1String("--baud")) {
            if (!value(&v) || !toInt(v, 50, 4000000, &o.baud))
                return QStringLiteral("неверная скорость порта: %1").arg(v);
        } else if (a == QLatin1String("--phone")) {
            if (!value(&o.phone) || o.phone.isEmpty())
                return QStringLiteral("не задан номер телефона");
        } else if (a == QLatin1String("--addr")) {
            if (!value(&v) || !toInt(v, 0, 127, &o.addr))
                return QStringLiteral("сетевой адрес должен быть числом от 0 до 127: %1").arg(v);
        } else {
            rest << a;
        }
    }
    if (o.kind == LinkOptions::None)
        return QStringLiteral("не задано соединение: --tcp HOST:PORT, --serial DEV или --modem DEV --phone NUM");
    if (o.kind == LinkOptions::Modem && o.phone.isEmpty())
        return QStringLiteral("для --modem нужен --phone NUM");
    if (o.kind == LinkOptions::Tcp && o.baud > 0)
        return QStringLiteral("--baud не применяется к --tcp");
    args = rest;
    return QString();
}

void configureLink(Tmod07 &link, const LinkOptions &o)
{
    const Settings &s = settings();
    const TimingSet &t = o.kind == LinkOptions::Tcp ? s.Ethernet : o.kind == LinkOptions::Modem ? s.Modem : s.Serial;
    link.SetUseSocket(o.kind == LinkOptions::Tcp);
    if (o.kind == LinkOptions::Tcp) {
        link.SetSockIP(o.host);
        link.SetSockPort(o.port);
    }
    link.SetGPRSMode(o.gprs);
    link.SetTimeout_ByteReceive_ms(uint32_t(std::max(0, t.ByteConst)));
    link.SetTimeout_PktReceive_ms(uint32_t(std::max(0, t.PacketConst)));
    link.SetTimeout_RepeatCount(uint32_t(std::max(0, t.PacketRetry)));
    link.SetAdditionalDelay(uint32_t(std::max(0, s.AdditionalDelay)));
}

bool openLink(Tmod07 &link, const LinkOptions &o, QString *error)
{
    configureLink(link, o);
    if (link.OpenPort(o.device, o.baudRate()))
        return true;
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
