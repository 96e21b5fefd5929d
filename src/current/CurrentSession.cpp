#include "current/CurrentSession.h"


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

CurrentSession::CurrentSession(uint8_t devAddr, const CurrentLinkOptions &link, QObject *parent)
    : TReadThread(true, parent)
{
    setStopFlag(&m_ownStop);
    ReadRequest r;
    r.readCurr = true;
    r.verbose = true;   // quiet: no boxes, no status texts, no reconnection
    r.devAddr = devAddr;
    r.connectMode = connectModeFromSetting(link.ConnectMode);
    r.serialComPort = uint8_t(link.ComPort);
    r.serialBaudRate = link.BaudRate;
    r.serialDevice = link.SerialDevice;
    r.phoneNo = link.PhoneNo;
    r.modemInit = link.ModemInit;
    r.modemPulse = link.ModemPulse;
    r.winsockIP = link.SockIP;
    r.winsockPort = uint16_t(link.SockPort);
    r.packetSize = link.PacketSize;
    setRequest(r);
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
