#pragma once
// Tests set up a statistics image's passport and bytes by hand, to reach a
// rule without building a whole timer image for it.
#include "archive/StatChild.h"

namespace kelvo {

struct StatChildTestAccess
{
    static QByteArray &stat(StatChild &c) { return c.m_statBuff; }
    static QByteArray &rtc(StatChild &c) { return c.m_rtcBuff; }
    static int &devType(StatChild &c) { return c.m_devType; }
    static bool &hasData(StatChild &c) { return c.m_hasData; }
    static TDevInfo &devInfo(StatChild &c) { return c.m_devInfo; }
    static bool &magistral(StatChild &c) { return c.m_magistral; }
};

} // namespace kelvo

namespace kelvotest {
using edit = kelvo::StatChildTestAccess;
} // namespace kelvotest
