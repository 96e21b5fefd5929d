/*
 * Formats numbers by first writing a double as decimal digit text with snprintf at a fixed count
 * of significant digits, then rounding and laying out that digit string itself, half away from
 * zero, with the default QLocale's decimal point. FormatFixed works from 7 digits and turns
 * scientific past 7 integer digits, FormatDecoded from 15, and FormatDigits derives its decimals
 * from the rounded whole-number length. The hex helpers convert bytes to and from upper-case hex
 * text.
 */
#include "archive/NumberFormat.h"

#include <QLocale>
#include <cmath>
#include <cstdio>
#include <string>

namespace kelvo {

namespace {

const QString kUnformattable = QStringLiteral("-----");

// A finite value as decimal digits: |value| = 0.digits * 10^exp, so exp is the
// count of digits before the decimal point (0 or negative below 1).
struct Decimal
{
    bool negative = false;
    std::string digits; // empty for zero
    int exp = 0;
};

Decimal toDecimal(double value, int precision)
{
    Decimal d;
    // signbit also marks -0.0, but minusIf prints no sign while digits are empty, so zero never
    // shows a minus.
    d.negative = std::signbit(value);
    if (value == 0.0)
        return d;
    char buf[64];
    // "%.*e" with precision - 1 gives exactly `precision` significant digits: 1234.5 at 7 gives
    // "1.234500e+03", digits "1234500" trimmed to "12345", exp 3 + 1 = 4.
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, std::fabs(value));
    const std::string s(buf);
    const auto e = s.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.')
            d.digits += s[i];
    d.exp = std::stoi(s.substr(e + 1)) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps `keep` leading digits, rounding half away from zero as decimal text.
void roundDigits(Decimal &d, int keep)
{
    if (keep >= int(d.digits.size()))
        return;
    // A negative keep means the first digit lies below the rounding place, e.g. 0.06 with 0
    // decimals (exp -1), so the value rounds to zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    // Carry example: digits "9996", keep 3 rounds up, the 9s become 0s, then a leading '1' is
    // inserted and exp grows, giving "1" one place higher (0.9996 at 3 decimals becomes 1.000).
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9')
            d.digits[i--] = '0';
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exp;
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    // Resetting exp lets fixedText write a plain "0" for a value rounded to nothing.
    if (d.digits.empty())
        d.exp = 0;
}

QString minusIf(const Decimal &d)
{
    return d.negative && !d.digits.empty() ? QStringLiteral("-") : QString();
}

// Fixed notation with `decimals` decimals, no group separators.
QString fixedText(Decimal d, int decimals)
{
    roundDigits(d, d.exp + decimals);
    std::string intPart, fracPart;
    // Places past the stored digits are zeros: digits "12" with exp 4 give "1200".
    for (int i = 0; i < d.exp; ++i)
        intPart += i < int(d.digits.size()) ? d.digits[i] : '0';
    if (intPart.empty())
        intPart.push_back('0');
    for (int i = 0; i < decimals; ++i) {
        const int idx = d.exp + i;
        // Negative idx are the zeros right after the point: digits "5", exp -1 (0.05) at 3
        // decimals give "050".
        fracPart += idx >= 0 && idx < int(d.digits.size()) ? d.digits[idx] : '0';
    }
    QString out = minusIf(d) + QString::fromLatin1(intPart.c_str());
    if (decimals > 0)
        out += QLocale().decimalPoint() + QString::fromLatin1(fracPart.c_str());
    return out;
}

// d.ddddddE+XX with the trailing zeros of the mantissa left out.
QString scientificText(const Decimal &d)
{
    // Only reached with exp above 7, so digits is never empty here; 123456789 gives digits
    // "1234568", exp 9, text "1,234568E+08" in a comma locale.
    QString out = minusIf(d) + QLatin1Char(d.digits[0]);
    if (d.digits.size() > 1)
        out += QLocale().decimalPoint() + QString::fromLatin1(d.digits.c_str() + 1);
    const int e = d.exp - 1;
    out += QLatin1String(e < 0 ? "E-" : "E+") + QStringLiteral("%1").arg(std::abs(e), 2, 10, QLatin1Char('0'));
    return out;
}

} // namespace

QString FormatFixed(uint8_t decimals, float value)
{
    if (!std::isfinite(value))
        return kUnformattable;
    const Decimal d = toDecimal(value, 7);
    if (d.exp > 7)
        return scientificText(d);
    return fixedText(d, decimals);
}

QString FormatDecoded(uint8_t decimals, double value)
{
    if (!std::isfinite(value))
        return kUnformattable;
    // 15 significant digits: what a double holds for certain, and what a
    // spreadsheet shows of the number the export writes.
    return fixedText(toDecimal(value, 15), decimals);
}

QString FormatDigits(uint8_t digits, float value)
{
    if (!std::isfinite(value))
        return kUnformattable;
    const Decimal d = toDecimal(value, 15);
    Decimal whole = d;
    // Rounding to exp digits keeps only the whole part: 123.456 with digits 4 gives "123", length
    // 3, so 2 decimals and "123.46"; 0.3 rounds to nothing, length 0.
    roundDigits(whole, whole.exp);
    // Length of the whole-number text: no leading zeros, nothing for 0.
    const int wholeLen = whole.digits.empty() ? 0 : whole.exp + (whole.negative ? 1 : 0);
    const int decimals = std::max(0, int(digits) - wholeLen + 1);
    return fixedText(d, decimals);
}

QString BytesToHex(const uint8_t *data, int count, bool spaced)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    if (!data || count <= 0)
        return out;
    // Three characters per byte covers two digits and a blank.
    out.reserve(count * 3);
    for (int i = 0; i < count; ++i) {
        if (spaced && i > 0)
            out += QLatin1Char(' ');
        out += QLatin1Char(hex[data[i] >> 4]);
        out += QLatin1Char(hex[data[i] & 0x0F]);
    }
    return out;
}

QString BytesToHex(const QByteArray &data, bool spaced)
{
    return BytesToHex(reinterpret_cast<const uint8_t *>(data.constData()), int(data.size()), spaced);
}

namespace {
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}
} // namespace

bool HexToBytes(QStringView text, int count, uint8_t *dest)
{
    if (count < 0)
        return false;
    for (int i = 0; i < count; ++i) {
        // Both characters of pair i must exist, i.e. index 2i + 1 must be inside the text.
        if (2 * qsizetype(i) + 1 >= text.size())
            return false;
        const int hi = hexDigit(text[2 * i]), lo = hexDigit(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        dest[i] = uint8_t(hi << 4 | lo);
    }
    return true;
}

bool HexToBytes(QStringView text, int count, QByteArray &dest)
{
    if (count < 0)
        return false;
    // The zero fill also sizes dest, so bytes after a failed pair stay zero.
    dest.fill('\0', count);
    return HexToBytes(text, count, reinterpret_cast<uint8_t *>(dest.data()));
}

} // namespace kelvo
