#pragma once
// Live registers of the ФЛК-382-1 timer image (one system).
#include "current/CurrentRegisters.h"

namespace kelvo::current {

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

} // namespace kelvo::current
