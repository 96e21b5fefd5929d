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

// Session parameters from the settings, as the main window's reads take them.
struct CurrentLinkOptions
{
    uint8_t ConnectMode = 0;
    uint8_t ComPort = 1;
    uint32_t BaudRate = 9600;
    QString PhoneNo, ModemInit;
    bool ModemPulse = false;
    QString SockIP;
    uint16_t SockPort = 10001;
    uint32_t PacketSize = 64;
    QString SerialDevice; // a device path instead of ComPort (tests, the console tool)
};

class CurrentSession : public TReadThread
{
    Q_OBJECT
public:
    // A quiet (Verbose) current-values session for bus address devAddr.
    CurrentSession(uint8_t devAddr, const CurrentLinkOptions &link, QObject *parent = nullptr);
    ~CurrentSession() override;

    void requestStop() { m_ownStop.store(true); }

    // Every session of this kind that is running now.
    static bool anyRunning();
    static void stopAll();

private:
    std::atomic<bool> m_ownStop{false};
};

} // namespace kelvo::current
