#pragma once
// Live registers of the ФЛК-386 timer image. c is a channel number, k a system
// number (1-based); a channel number 0 (slot not used) reads as 0.
#include "archive/DevInfo.h"
#include "current/CurrentRegisters.h"

namespace kelvo::current {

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

// Apartment of a 386 system column when the image carries apartments
// (timer byte 990 set): "Кв." + number + "-" + name; empty otherwise.
QString ApartmentLabel(const QByteArray &rtc, int k);

} // namespace kelvo::current
