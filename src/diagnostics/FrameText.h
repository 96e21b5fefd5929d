#pragma once
// Request frames typed by hand (packet console, kelvostat-cli send) and the two
// frames the console composes. Hex text: two upper-case digits per byte.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kelvo::diag {

// Parses a typed frame: blanks are dropped, the rest must be pairs of hex
// digits making at least the 6 header bytes and the L data bytes byte 5
// announces (L ≤ 248). Bytes after the data are kept (the link sends L + 7
// bytes and puts the checksum at 6 + L). Empty result and *why when the text
// cannot be sent as it stands.
QByteArray parseFrameText(const QString &text, QString *why);

// "55 01 FE" (sep = " ") or "5501FE" (sep empty).
QString hexText(const uint8_t *p, int n, const QString &sep = QString());
inline QString hexText(const QByteArray &b, const QString &sep = QString())
{
    return hexText(reinterpret_cast<const uint8_t *>(b.constData()), int(b.size()), sep);
}

// Timer memory read (0x0F/0x01) to bus address 0: address, low byte of count,
// checksum. 10 bytes.
QByteArray composeTimerRead(int address, int count);
// Archive search (0x0D/0x11) to bus address 0: kind, hour, day, month, year
// in BCD, checksum. 12 bytes.
QByteArray composeArchiveSearch(int kind, int hour, int day, int month, int year);

// Length of the frame that starts at p from its byte 5 (0 means 256 data
// bytes): L + 7.
inline int frameLength(uint8_t lengthByte) { return (lengthByte == 0 ? 256 : lengthByte) + 7; }

} // namespace kelvo::diag
