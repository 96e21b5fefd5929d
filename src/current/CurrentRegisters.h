#pragma once
// The live registers of a timer image, by family: where each value lies and how
// it is scaled. The current readings grid and its workbook export both read
// through these, so a register has one home. Every reader checks its bounds:
// a value outside the image reads as 0.
#include "archive/DevInfo.h"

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

// ---- family 386; c is a channel number, k a system number (1-based). A
// channel number 0 (slot not used) reads as 0.
namespace r386 {
double Energy(const QByteArray &rtc, int c, float unitFactor, bool forceZpt); // × factor ÷ EnergyDivider
double Mass(const QByteArray &rtc, int c);                     // ÷ MassDivider of c
double Volume(const QByteArray &rtc, int c);                   // ÷ MassDivider of c
float MassFlow(const QByteArray &rtc, int c);                  // t/h
float VolumeFlow(const QByteArray &rtc, int c);                // m³/h
float Temperature(const QByteArray &rtc, int c);
float Pressure(const QByteArray &rtc, int c);
// Flow-meter channel registers of kind 13 (no divider).
double MeterVolume(const QByteArray &rtc, int c);
float MeterFlow(const QByteArray &rtc, int c);
uint32_t Seconds(const QByteArray &rtc, int k, SystemTime t);
uint8_t ErrorByte(const QByteArray &rtc, int k);
// Energy of a system: kind 12 sums its mains (E1 + E2 - E3 with three mains,
// else E1 + E3), every other kind is E1.
double SystemEnergy(const QByteArray &rtc, const TSystemInfo &s, bool fMagistral, float unitFactor,
                    bool forceZpt);
// "1" bit 0 or 1, "2" bit 2 or 3, "3" bit 4, "4" bit 5, 6 or 7, joined.
QString ErrorText(uint8_t e);
} // namespace r386

// ---- family 382; k = system 1..4, c = flow channel, slot = 1..3
namespace r382 {
double Energy(const QByteArray &rtc, int k, float unitFactor);
double Mass(const QByteArray &rtc, int c);
double Volume(const QByteArray &rtc, int c);
float MassFlow(const QByteArray &rtc, int k, int slot);
float VolumeFlow(const QByteArray &rtc, int k, int slot);
float Temperature(const QByteArray &rtc, int k, int slot);
float Pressure(const QByteArray &rtc, int k, int slot);
uint32_t Seconds(const QByteArray &rtc, int k, SystemTime t);
QString ErrorText(const QByteArray &rtc, int k);
} // namespace r382

// ---- ФЛК-382-1 (one system)
namespace r102 {
double Energy(const QByteArray &rtc, float unitFactor);
double Mass(const QByteArray &rtc);
double Volume(const QByteArray &rtc);
float MassFlow(const QByteArray &rtc);
float VolumeFlow(const QByteArray &rtc);
float Temperature(const QByteArray &rtc, int slot); // slot 1, 2
float Pressure(const QByteArray &rtc, int slot);
uint32_t Seconds(const QByteArray &rtc, SystemTime t);
QString ErrorText(const QByteArray &rtc);
int KindNumber(const QByteArray &rtc); // timer byte 65 - 1
} // namespace r102

// Apartment of a 386 system column when the image carries apartments
// (timer byte 990 set): "Кв." + number + "-" + name; empty otherwise.
QString ApartmentLabel(const QByteArray &rtc, int k);

} // namespace kelvo::current
