#pragma once
// The life of a reading session, one way for the desktop program and the
// command line: the session made with its request and host, run on a thread
// of its own (start: the window stays responsive through a read of many
// minutes) or on the caller's (run: the command line), stopped, its end
// announced. The request comes complete (link, address, retries: see
// completeReadRequest in options/).
#include "reading/UReadThread.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

namespace kelvo {

class ReadHost;

class ReadController : public QObject
{
    Q_OBJECT
public:
    explicit ReadController(QObject *parent = nullptr) : QObject(parent) {}
    // A session still running is told to stop; no wait here: it may be
    // blocked in a call to its host on this very thread.
    ~ReadController() override;

    // What the caller adds to a session before it starts (a trace file, say).
    using Prepare = std::function<void(TReadThread &)>;
    // A session on a thread of its own; false with the reason when none can
    // be made. finished() follows its end.
    bool start(const ReadRequest &r, ReadHost *host, QThread::Priority priority, const Prepare &prepare, QString *why);
    // A session on this thread until it ends; a set stop flag (the process's
    // signals, say) ends it as the Stop command does, keeping what it read.
    static void run(ReadSession &s, const ReadRequest &r, ReadHost *host, std::atomic<bool> *stop);

    bool busy() const { return m_thread && m_thread->isRunning(); }
    TReadThread *session() const { return m_thread.data(); }
    void requestStop();

signals:
    void finished();

private:
    QPointer<TReadThread> m_thread;
};

} // namespace kelvo
