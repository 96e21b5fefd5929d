#pragma once
// A quiet current-values session of a current readings window. It owns its
// stop flag, so stopping one window's read stops nothing else; the program's
// Stop command and its exit reach every live session through stopAll().
// Create, start and query in the GUI thread; a session outlives its window
// when the window closes during a read (it then deletes itself when done).
#include "reading/UReadThread.h"

#include <QList>
#include <atomic>

namespace kelvo::current {

class CurrentSession : public TReadThread
{
    Q_OBJECT
public:
    // A quiet (Verbose) current-values session for bus address devAddr over
    // the link and with the session options of `link`; its other fields are
    // set here.
    CurrentSession(uint8_t devAddr, const ReadRequest &link, QObject *parent = nullptr);
    ~CurrentSession() override;

    void requestStop() { m_ownStop.store(true); }

    // Every session of this kind that is running now.
    static bool anyRunning();
    static void stopAll();

private:
    std::atomic<bool> m_ownStop{false};
};

} // namespace kelvo::current
