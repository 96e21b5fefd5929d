#pragma once
// Live registers of the ФЛК-382 timer image; k = system 1..4, c = flow channel, slot = 1..3.
#include "current/CurrentRegisters.h"

namespace kelvo::current {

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

} // namespace kelvo::current
