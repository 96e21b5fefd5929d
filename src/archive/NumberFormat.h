#pragma once
// Number texts for windows and reports, with the decimal separator of the
// user's regional settings (the default QLocale), and hex dumps of frames.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace kelvo {

// Rounded to 7 significant digits, fixed notation with `decimals` decimals;
// more than 7 digits before the separator give scientific notation
// ("1,234568E+08"). "-----" for NaN and infinities.
QString FormatFixed(uint8_t decimals, float value);

// A decoded value (a register's whole part plus its fraction, or a single
// widened to double) in fixed notation with exactly `decimals` decimals, taken
// from the value's own digits: never cut to 7 digits and padded with zeros.
// What the windows show of a value the exports write as a number.
// "-----" for NaN and infinities.
QString FormatDecoded(uint8_t decimals, double value);

// About digits+1 significant figures: L = length of the value as a whole
// number without leading zeros (0 for |value| < 0.5, the minus sign counted),
// then fixed notation with digits - L + 1 decimals (never fewer than 0).
// "-----" for NaN and infinities.
QString FormatDigits(uint8_t digits, float value);

// Two upper-case hex digits per byte, one blank between bytes when spaced.
QString BytesToHex(const uint8_t *data, int count, bool spaced);
QString BytesToHex(const QByteArray &data, bool spaced);

// Reads `count` bytes from the first 2*count characters: only 0-9 and upper-case
// A-F. False when the text is too short or holds another character; the bytes
// converted before that stay in dest. dest must have room for count bytes.
bool HexToBytes(QStringView text, int count, uint8_t *dest);
// Convenience: dest is resized to count first.
bool HexToBytes(QStringView text, int count, QByteArray &dest);

} // namespace kelvo
