// kelvostat-cli send LINK [--addr N] HEX: one raw request frame and its reply,
// as the packet console sends it (the checksum is always recomputed).
#include "cli/CliCommand.h"
#include "cli/LinkOptions.h"
#include "cli/TraceOption.h"
#include "diagnostics/FrameText.h"
#include "diagnostics/PacketConsole.h"
#include "link/Umod07.h"

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// Sends one frame given as hex text over a TCP or serial link with the packet console's timing,
// then prints the sent bytes, the reply, the reply's computed and stored checksums and the link's
// error code. It exits 0 only when the link reports no error.
int runSend(const QStringList &argsIn)
{
    QStringList args = argsIn;
    CliTrace trace;
    if (const QString badTrace = trace.take(args); !badTrace.isEmpty())
        return usageError(badTrace);
    LinkOptions o;
    const QString bad = takeDirectLinkOptions(args, o, QStringLiteral("send"));
    if (!bad.isEmpty())
        return usageError(bad);
    // Words are joined with nothing between them, so "01 FE" given as two arguments reads the same
    // as "01FE".
    const QString text = args.join(QString());
    if (text.trimmed().isEmpty())
        return usageError(QStringLiteral("не задан пакет (HEX)"));
    QString why;
    // An empty result means the text did not parse; why holds the reason for the usage error.
    QByteArray frame = diag::parseFrameText(text, &why);
    if (frame.isEmpty())
        return usageError(why);
    // Byte 5 is the data length L. A whole frame is 7 + L bytes: 6 header bytes, L data bytes and
    // one checksum byte. For example, L = 2 gives 9 bytes with the checksum at index 8.
    const int L = uint8_t(frame[5]);
    if (frame.size() > 7 + L)
        return usageError(QStringLiteral("после контрольной суммы лишние байты"));
    // --addr replaces the address in byte 1 and its bitwise complement in byte 2. For example, 5
    // gives 0x05 and 0xFA.
    if (o.addr >= 0) {
        frame[1] = char(o.addr);
        frame[2] = char(uint8_t(~o.addr));
    }
    frame.resize(7 + L); // room for the checksum the link puts there

    Tmod07 link;
    link.SetTrace(trace.open(QStringLiteral("kelvostat-cli send ") + argsIn.join(QLatin1Char(' '))));
    // The packet console's deadlines: a reply may start within 0.5 s.
    LinkConfig c = o.linkConfig();
    c.timing.ByteConst = int(diag::kConsoleByteMs);
    c.timing.PacketConst = int(diag::kConsolePacketMs);
    QString error;
    if (!openLink(link, o, c, &error)) {
        err() << "Ошибка: " << error << Qt::endl;
        return 1;
    }
    uint8_t reply[512] = {};
    // The frame size is passed as a uint8_t. n is the number of reply bytes placed in reply.
    const int n = link.SendAny(reinterpret_cast<const uint8_t *>(frame.constData()), uint8_t(frame.size()), reply);
    link.ClosePort();

    const QString sp = QStringLiteral(" ");
    // This prints the link's output buffer rather than frame, so it shows the checksum the link
    // wrote.
    out() << "Запрос: " << diag::hexText(link.bufOut(), 7 + L, sp) << '\n';
    out() << "Ответ: " << (n > 0 ? diag::hexText(reply, n, sp) : QStringLiteral("(нет)")) << '\n';
    if (n >= 6) {
        // RL is the reply's data length worked out from its length byte. The checksum is shown
        // only when all 7 + RL bytes arrived: it is computed over the first 6 + RL bytes and
        // compared with the byte stored at 6 + RL.
        const int RL = diag::frameLength(reply[5]) - 7;
        if (n >= 7 + RL) {
            const uint8_t cs = Tmod07::Checksum(reply, 6 + RL);
            out() << "CS: " << diag::hexText(&cs, 1) << '\n';
            out() << "Stored: " << diag::hexText(reply + 6 + RL, 1) << '\n';
        }
    }
    out() << "Err Code: " << link.LastError();
    if (link.LastError() != 0)
        out() << ' ' << link.LastErrorStr();
    out() << Qt::endl;
    return link.LastError() == 0 ? 0 : 1;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdSend = {
    "send", "send (--tcp HOST:PORT | --serial DEV [--baud N]) [--gprs] [--addr N] [--trace FILE] HEX", &runSend};
