#pragma once
// What the families' live registers share: accumulated values, times and
// their texts. Each family's registers (current/family<N>/Registers<N>.h) say
// where its values lie and how they are scaled; the grid and its workbook
// export both read through them, so a register has one home. Every reader
// checks its bounds: a value outside the image reads as 0.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kelvo::current {

// Accumulated value: BE32 whole part plus BEfloat fraction.
double RegisterAt(const QByteArray &rtc, int wholeAt, int fracAt);

// "%d:%.2d:%.2d" of a count of seconds (hours not limited to 24).
QString SecondsText(uint32_t seconds);
// Two BCD digits of a byte as "%.1d%.1d" prints them (a nibble above 9 prints as two digits).
QString BcdDigits(uint8_t b);

// Times of a system, in the order of the grid rows.
enum class SystemTime { Tnar, Tmax, Tmin, Tdt, Ttn };
constexpr SystemTime AllTimes[] = {SystemTime::Tnar, SystemTime::Tmax, SystemTime::Tmin,
                                   SystemTime::Tdt, SystemTime::Ttn};

} // namespace kelvo::current
