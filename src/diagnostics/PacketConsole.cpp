/*
 * Drives one Tmod07 link for the packet console. exchange configures serial or TCP transport,
 * opens the link, sends one typed frame, keeps the reply and the bytes actually sent, and closes
 * it again. account then counts that result and appends lines to the error log. The ConsoleResult
 * helpers find the reply's checksum from the reply's own length byte. The calls go in the order
 * prepare, exchange, account.
 */
#include "diagnostics/PacketConsole.h"

#include "base/DateTexts.h"
#include "base/ProgramFolders.h"
#include "base/SafeFile.h"
#include "diagnostics/FrameText.h"
#include "link/Umod07.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <unistd.h>

namespace kelvo::diag {

// Example: byte 5 = 03 gives 10; byte 5 = 00 gives 263, which still fits the 512-byte reply array.
int ConsoleResult::replyFrameLength() const { return frameLength(reply[5]); }

// With a length of 10, the checksum is computed over bytes 0..8, while ECS2 reads the one the
// reply carries at byte 9.
uint8_t ConsoleResult::ECS() const { return Tmod07::Checksum(reply.data(), replyFrameLength() - 1); }

uint8_t ConsoleResult::ECS2() const { return reply[size_t(replyFrameLength() - 1)]; }

QStringList ConsoleResult::dump() const
{
    QStringList lines;
    // Always 16 lines of the first 256 bytes, whatever replyLen is; bytes that never arrived show
    // as 00 because reply starts zeroed.
    for (int off = 0; off < 256; off += 16)
        lines << QStringLiteral("%1: ").arg(off, 2, 16, QLatin1Char('0')).toUpper()
                     + hexText(reply.data() + off, 16, QStringLiteral(" "));
    return lines;
}

QString ConsoleCounters::text() const
{
    return QStringLiteral("OK: %1 Errors: %2 CS:%3").arg(nOk).arg(nErr).arg(nCS);
}

PacketConsole::PacketConsole() : mod07(std::make_unique<Tmod07>())
{
    // The deadlines are set once here; exchange does not change them.
    mod07->SetTimeout_ByteReceive_ms(kConsoleByteMs);
    mod07->SetTimeout_PktReceive_ms(kConsolePacketMs);
}

PacketConsole::~PacketConsole() = default;

QByteArray PacketConsole::prepare(const QString &text, QString *why)
{
    // Cleared first, so a reason from an earlier call never shows next to an ignored text.
    if (why)
        why->clear();
    if (text.size() <= 4)
        return QByteArray();
    return parseFrameText(text, why);
}

ConsoleResult PacketConsole::exchange(const QByteArray &frame, const ConsoleOptions &o)
{
    ConsoleResult r;
    mod07->SetAdditionalDelay(o.additionalDelay);
    // A non-zero port selects TCP; host and port are set only then, and the device name is still
    // passed to OpenPort.
    mod07->SetUseSocket(o.port != 0);
    if (o.port != 0) {
        mod07->SetSockIP(o.host);
        mod07->SetSockPort(o.port);
    }
    // The 9600 floor is applied here; on failure opened stays false and no exchange is tried.
    if (!mod07->OpenPort(o.device, uint32_t(consoleBaud(o.baud)))) {
        r.code = mod07->LastError();
        r.openReason = mod07->OpenErrorDetail();
        return r;
    }
    r.opened = true;
    // SendAny takes a byte-sized length, so a longer frame is cut to 255 bytes.
    r.replyLen = mod07->SendAny(reinterpret_cast<const uint8_t *>(frame.constData()),
                                uint8_t(std::min<qsizetype>(frame.size(), 255)), r.reply);
    r.code = mod07->LastError();
    // The request is copied from the link's output buffer using byte 5 of the typed frame, so it
    // shows the L + 7 bytes as sent, checksum included.
    const int L = uint8_t(frame.size() > 5 ? frame[5] : 0);
    r.request = QByteArray(reinterpret_cast<const char *>(mod07->bufOut()), L + 7);
    mod07->ClosePort();
    return r;
}

QString PacketConsole::defaultLogPath()
{
    return QDir(programFolder()).filePath(QStringLiteral("ErrorsCS.log"));
}

namespace {
// Both lines in one write, so that a full disk leaves no half pair behind.
bool appendLines(const QString &path, const QStringList &lines, QString *why)
{
    QFile f;
    const int fd = OpenAppendFile(path, FileName::New, why);
    if (fd < 0)
        return false;
    // QFile owns the descriptor only after a successful open, so a failed open closes it here.
    if (!f.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        *why = f.errorString();
        return false;
    }
    // Lines are joined with newlines plus a final one and written once, then flushed.
    const QByteArray text = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (f.write(text) != text.size() || !f.flush()) {
        *why = f.errorString();
        return false;
    }
    return true;
}
} // namespace

QString PacketConsole::account(const ConsoleResult &r, const QString &logPath)
{
    // A port that did not open counts in no counter and writes no log line.
    if (!r.opened) {
        return QStringLiteral("Err Code: %1 %2").arg(r.code).arg(r.openReason);
    }
    QString line = QStringLiteral("Err Code: %1").arg(r.code);
    // One stamp is shared by the sent and the received line of a pair.
    const QString now = DateTexts(DateLocale).shortDateTime(QDateTime::currentDateTime());
    const QString sent = now + QStringLiteral(" S: ") + hexText(r.request);
    const QString got = now + QStringLiteral(" R: ")
        + hexText(r.reply.data(), std::min(r.replyFrameLength(), int(r.reply.size())));
    QStringList log;
    if (r.code != Tmod07::ErrOk) {
        ++counters.nErr;
    } else {
        ++counters.nOk;
        // Only the first good exchange is logged while FirstPacket is set; later ones are only
        // counted.
        if (FirstPacket) {
            log << sent + QStringLiteral("| OK packet") << got;
            FirstPacket = false;
        }
    }
    // Every checksum error is logged, with the computed and the carried checksum.
    if (r.code == Tmod07::ErrChecksum) {
        ++counters.nCS;
        log << sent + QStringLiteral("| CS=") + hexText(QByteArray(1, char(r.ECS()))) + QLatin1Char(',')
                + hexText(QByteArray(1, char(r.ECS2())))
            << got;
    }
    QString why;
    // A log that cannot be written leaves the counters as counted and adds the reason to the
    // result line.
    if (!log.isEmpty() && !appendLines(logPath, log, &why))
        line += QStringLiteral("; журнал %1 не записан: %2").arg(logPath, why);
    return line;
}

} // namespace kelvo::diag
