/*
 * Starts a reading session on a TReadThread of its own or on the caller's thread, forwards stop
 * requests to that thread and reports its end through finished().
 */
#include "reading/ReadController.h"

#include <new>

namespace kelvo {

ReadController::~ReadController()
{
    requestStop();
}

bool ReadController::start(const ReadRequest &r, ReadHost *host, QThread::Priority priority, const Prepare &prepare,
                           QString *why)
{
    // With nothrow, a failed allocation becomes the false return with a reason instead of an
    // exception.
    TReadThread *t = new (std::nothrow) TReadThread(true);
    if (!t) {
        *why = QStringLiteral("Невозможно создать поток чтения статистики");
        return false;
    }
    t->setHost(host);
    t->setRequest(r);
    if (prepare)
        prepare(*t);
    m_thread = t;
    connect(t, &QThread::finished, this, &ReadController::finished, Qt::QueuedConnection);
    // Once the finished thread is deleted, the QPointer reads null, so busy() is false and
    // requestStop() does nothing.
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    t->start(priority);
    return true;
}

void ReadController::run(ReadSession &s, const ReadRequest &r, ReadHost *host, std::atomic<bool> *stop)
{
    s.setRequest(r);
    s.setHost(host);
    s.setStopFlag(stop);
    s.Execute();
    // The session drops the caller's flag, so it no longer points at it after run returns.
    s.setStopFlag(nullptr);
}

void ReadController::requestStop()
{
    if (m_thread)
        m_thread->requestStop();
}

} // namespace kelvo
