// kelvostat-cli send LINK [--addr N] HEX: one raw request frame and its reply,
// as the packet console sends it (the checksum is always recomputed).
#include "cli/CliCommand.h"
#include "cli/LinkOptions.h"
#include "link/Umod07.h"

#include <QRegularExpression>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

QString hex(const uint8_t *p, int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << QStringLiteral("%1").arg(p[i], 2, 16, QLatin1Char('0')).toUpper();
    return l.join(QLatin1Char(' '));
}

int runSend(const QStringList &argsIn)
{
    QStringList args = argsIn;
    LinkOptions o;
    const QString bad = takeLinkOptions(args, o);
    if (!bad.isEmpty())
        return usageError(bad);
    if (o.kind == LinkOptions::Modem)
        return usageError(QStringLiteral("send работает только через --tcp или --serial"));
    QString text = args.join(QString());
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    if (text.isEmpty())
        return usageError(QStringLiteral("не задан пакет (HEX)"));
    if (text.size() % 2 != 0 || !QRegularExpression(QStringLiteral("^[0-9A-Fa-f]+$")).match(text).hasMatch())
        return usageError(QStringLiteral("пакет должен состоять из пар шестнадцатеричных цифр: %1").arg(text));
    QByteArray frame = QByteArray::fromHex(text.toLatin1());
    if (frame.size() < 6)
        return usageError(QStringLiteral("пакет короче заголовка (6 байт)"));
    const int L = uint8_t(frame[5]);
    if (L > Tmod07::MaxRequestData)
        return usageError(QStringLiteral("длина данных %1 больше %2").arg(L).arg(Tmod07::MaxRequestData));
    if (frame.size() < 6 + L)
        return usageError(QStringLiteral("в пакете %1 байт данных, а указано %2").arg(frame.size() - 6).arg(L));
    if (frame.size() > 7 + L)
        return usageError(QStringLiteral("после контрольной суммы лишние байты"));
    if (o.addr >= 0) {
        frame[1] = char(o.addr);
        frame[2] = char(uint8_t(~o.addr));
    }
    frame.resize(7 + L); // room for the checksum the link puts there

    Tmod07 link;
    configureLink(link, o);
    // The packet console's deadlines: a reply may start within 0.5 s.
    link.SetTimeout_ByteReceive_ms(200);
    link.SetTimeout_PktReceive_ms(500);
    QString error;
    if (!openLink(link, o, &error)) {
        err() << "Ошибка: " << error << Qt::endl;
        return 1;
    }
    uint8_t reply[512] = {};
    const int n = link.SendAny(reinterpret_cast<const uint8_t *>(frame.constData()), uint8_t(frame.size()), reply);
    link.ClosePort();

    out() << "Запрос: " << hex(link.bufOut(), 7 + L) << '\n';
    out() << "Ответ: " << (n > 0 ? hex(reply, n) : QStringLiteral("(нет)")) << '\n';
    if (n >= 6) {
        const int RL = reply[5] == 0 ? 256 : reply[5];
        if (n >= 7 + RL) {
            const uint8_t cs = Tmod07::Checksum(reply, 6 + RL);
            out() << "CS: " << hex(&cs, 1) << '\n';
            out() << "Stored: " << hex(reply + 6 + RL, 1) << '\n';
        }
    }
    out() << "Err Code: " << link.LastError();
    if (link.LastError() != 0)
        out() << ' ' << link.LastErrorStr();
    out() << Qt::endl;
    return link.LastError() == 0 ? 0 : 1;
}

const bool registered = registerCommand(
    {"send", "send (--tcp HOST:PORT | --serial DEV [--baud N]) [--gprs] [--addr N] HEX", &runSend});

} // namespace
