/*
 * Turns hex text typed by hand into a request frame and builds the two composed frames, each
 * ending with the link's checksum. hexDigit serves both as the character check and as the digit
 * value when bytes are assembled. hexText formats bytes back into the two-digit text used for
 * display and logs.
 */
#include "diagnostics/FrameText.h"

#include "base/BcdDate.h"
#include "link/Umod07.h"

namespace kelvo::diag {

namespace {
// Accepts both letter cases; -1 marks any other character and is what makes parseFrameText reject
// it.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

QByteArray withChecksum(QByteArray f)
{
    // The checksum covers every byte already in the frame and is appended right after them.
    f.append(char(Tmod07::Checksum(reinterpret_cast<const uint8_t *>(f.constData()), int(f.size()))));
    return f;
}
} // namespace

QByteArray parseFrameText(const QString &text, QString *why)
{
    auto fail = [why](const QString &t) {
        if (why)
            *why = t;
        return QByteArray();
    };
    QString digits;
    // Blanks are dropped anywhere, even inside a pair: "5 5 0 1" reads as "5501".
    for (QChar c : text) {
        if (c.isSpace())
            continue;
        // The first bad character ends the parse; later ones are not reported.
        if (hexDigit(c) < 0)
            return fail(QStringLiteral("недопустимый символ \"%1\": пакет набирается парами "
                                       "шестнадцатеричных цифр").arg(c));
        digits += c;
    }
    if (digits.isEmpty())
        return fail(QStringLiteral("пакет не задан"));
    if (digits.size() % 2 != 0)
        return fail(QStringLiteral("нечетное число шестнадцатеричных цифр (%1): пакет набирается "
                                   "парами шестнадцатеричных цифр").arg(digits.size()));
    QByteArray frame;
    for (int i = 0; i < digits.size(); i += 2)
        frame.append(char(hexDigit(digits[i]) * 16 + hexDigit(digits[i + 1])));
    if (frame.size() < 6)
        return fail(QStringLiteral("пакет короче заголовка: %1 байт из 6").arg(frame.size()));
    // Byte 5 announces the data length; the limit is checked before the bytes are counted.
    // Example: byte 5 = 02 with only 7 bytes fails with 1 data byte of 2.
    const int L = uint8_t(frame[5]);
    if (L > Tmod07::MaxRequestData)
        return fail(QStringLiteral("длина данных %1 больше %2").arg(L).arg(Tmod07::MaxRequestData));
    if (frame.size() < 6 + L)
        return fail(QStringLiteral("в пакете %1 байт данных, а указано %2").arg(frame.size() - 6).arg(L));
    return frame;
}

QString hexText(const uint8_t *p, int n, const QString &sep)
{
    QString s;
    s.reserve(n * (2 + sep.size()));
    for (int i = 0; i < n; ++i) {
        if (i > 0)
            s += sep;
        // Width 2, base 16, zero padded, then upper-cased: 0x0a gives "0A".
        s += QStringLiteral("%1").arg(p[i], 2, 16, QLatin1Char('0')).toUpper();
    }
    return s;
}

QByteArray composeTimerRead(int address, int count)
{
    const QByteArray head = QByteArray::fromHex("5500FF0F0103");
    QByteArray f = head;
    // Address goes high byte first; count keeps only its low 8 bits, so 300 is sent as 0x2C (44).
    f.append(char((address >> 8) & 0xFF));
    f.append(char(address & 0xFF));
    f.append(char(count & 0xFF));
    return withChecksum(f);
}

QByteArray composeArchiveSearch(int kind, int hour, int day, int month, int year)
{
    QByteArray f = QByteArray::fromHex("5500FF0D1105");
    f.append(char(kind & 0xFF));
    // Each value is cut to 8 bits before the BCD conversion, in the order hour, day, month, year.
    for (int v : {hour, day, month, year})
        f.append(char(BinToBcd(uint8_t(v))));
    return withChecksum(f);
}

} // namespace kelvo::diag
