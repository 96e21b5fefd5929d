#include "current/CurrentSession.h"

#include "base/Settings.h"

#include <QMutex>

namespace kelvo::current {

namespace {
QMutex g_mutex;
QList<CurrentSession *> &live()
{
    static QList<CurrentSession *> list;
    return list;
}
} // namespace

CurrentLinkOptions CurrentLinkOptions::fromSettings()
{
    const Settings &s = settings();
    CurrentLinkOptions o;
    o.ConnectMode = s.ConnectMode;
    o.ComPort = s.ComPort;
    o.BaudRate = uint32_t(effectiveBaudRate(s));
    o.PhoneNo = s.PhoneNo;
    o.ModemInit = s.InitString;
    o.ModemPulse = !s.Tone;
    o.SockIP = s.SockIP;
    o.SockPort = s.SockPort;
    o.PacketSize = uint32_t(qMax(0, s.PacketSize));
    return o;
}

CurrentSession::CurrentSession(uint8_t devAddr, const CurrentLinkOptions &link, QObject *parent)
    : TReadThread(true, parent)
{
    setStopFlag(&m_ownStop);
    setReadCurr(true);
    setVerbose(true);
    setDevAddr(devAddr);
    setConnectMode(link.ConnectMode);
    setSerialComPort(link.ComPort);
    setSerialBaudRate(link.BaudRate);
    setSerialDevice(link.SerialDevice);
    setPhoneNo(link.PhoneNo);
    setModemInit(link.ModemInit);
    setModemPulse(link.ModemPulse);
    setWinsockIP(link.SockIP);
    setWinsockPort(link.SockPort);
    setPacketSize(link.PacketSize);
    QMutexLocker lock(&g_mutex);
    live().append(this);
}

CurrentSession::~CurrentSession()
{
    {
        QMutexLocker lock(&g_mutex);
        live().removeAll(this);
    }
    // The base waits for the thread; the flag must outlive it.
    requestStop();
    if (isRunning())
        wait();
}

bool CurrentSession::anyRunning()
{
    QMutexLocker lock(&g_mutex);
    for (CurrentSession *s : live())
        if (s->isRunning())
            return true;
    return false;
}

void CurrentSession::stopAll()
{
    QMutexLocker lock(&g_mutex);
    for (CurrentSession *s : live())
        s->requestStop();
}

} // namespace kelvo::current
