#pragma once
// What the families' header readings are made of: BCD clock texts and the
// meters' counters of a whole and a fractional part.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kelvo {

// "DD.MM.20YY" from the nibbles of three BCD bytes.
QString ClockDateText(uint8_t day, uint8_t month, uint8_t year);
// "hh:mm" from two BCD bytes.
QString ClockTimeText(uint8_t hour, uint8_t minute);
// A counter: 32-bit whole part at `whole` and single-precision fraction at `fraction`.
double CounterValue(const QByteArray &rtc, int whole, int fraction);

} // namespace kelvo
