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

CurrentSession::CurrentSession(uint8_t devAddr, const ReadRequest &link, QObject *parent)
    : TReadThread(true, parent)
{
    setStopFlag(&m_ownStop);
    ReadRequest r;
    r.connectMode = link.connectMode;
    r.serialComPort = link.serialComPort;
    r.serialDevice = link.serialDevice;
    r.serialBaudRate = link.serialBaudRate;
    r.winsockIP = link.winsockIP;
    r.winsockPort = link.winsockPort;
    r.modemInit = link.modemInit;
    r.modemPulse = link.modemPulse;
    r.modemWait = link.modemWait;
    r.phoneNo = link.phoneNo;
    r.packetSize = link.packetSize;
    r.session = link.session;
    // The dial attempts stay the request's default: the window's reads never
    // took the reconnection count.
    r.readCurr = true;
    r.verbose = true;   // quiet: no boxes, no status texts, no reconnection
    r.devAddr = devAddr;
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
