#pragma once
// The packet console without its window: one typed frame sent over its own
// link (opened and closed around every exchange), the reply's dump and
// checksums, the counters and the "ErrorsCS.log" lines. exchange() may run in
// a worker thread; everything else belongs to the thread that owns the console.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

namespace kelvo {
class Tmod07;
}

namespace kelvo::diag {

// The console's deadlines: a reply may start within 0.5 s, bytes follow within 0.2 s.
constexpr uint32_t kConsoleByteMs = 200;
constexpr uint32_t kConsolePacketMs = 500;
// Speeds under 9600 are sent at 9600.
constexpr int kConsoleMinBaud = 9600;
inline int consoleBaud(int chosen) { return chosen < kConsoleMinBaud ? kConsoleMinBaud : chosen; }

struct ConsoleOptions
{
    QString device;                // serial device of the chosen COM n
    QString host;                  // TCP when port is not 0 (an Ethernet converter)
    uint16_t port = 0;
    int baud = 9600;               // as chosen; the floor is applied here
    uint32_t additionalDelay = 0;  // the AdditionalDelay setting
};

struct ConsoleResult
{
    bool opened = false;
    QString openReason;            // why the port did not open
    int code = 0;                  // the link's LastError (100 when the port did not open)
    QByteArray request;            // the frame as sent: L + 7 bytes, checksum in place
    std::array<uint8_t, 512> reply{}; // zeroed, then the reply frame
    int replyLen = 0;              // bytes of the reply received

    int replyFrameLength() const;  // reply byte 5 + 7 (256 data bytes for 0)
    uint8_t ECS() const;           // checksum computed over the reply
    uint8_t ECS2() const;          // checksum the reply carries
    QStringList dump() const;      // 16 lines "00: AA 01 ..." of the first 256 bytes
};

struct ConsoleCounters
{
    int nOk = 0, nErr = 0, nCS = 0;
    // "OK: 1 Errors: 0 CS:0" (plain decimals, 0 shown as 0).
    QString text() const;
};

class PacketConsole
{
public:
    PacketConsole();
    ~PacketConsole();

    // What the typed text becomes: empty when it is not sent (*why says why;
    // *why stays empty for a text of 4 characters or fewer, which is ignored).
    static QByteArray prepare(const QString &text, QString *why);

    // Opens the port, sends frame, receives one reply, closes the port.
    ConsoleResult exchange(const QByteArray &frame, const ConsoleOptions &o);

    // Counts the outcome and writes its log lines to logPath (FirstPacket and
    // checksum rules). Returns the text of the result line ("Err Code: N" and
    // what went wrong, also a log that could not be written).
    QString account(const ConsoleResult &r, const QString &logPath);

    ConsoleCounters counters;
    bool FirstPacket = true;
    QString DateLocale; // the setting DateLocale: the stamps of the log lines

    // "ErrorsCS.log" in the program folder.
    static QString defaultLogPath();

private:
    std::unique_ptr<Tmod07> mod07;
};

} // namespace kelvo::diag
