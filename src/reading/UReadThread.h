#pragma once
// TReadThread: a reading session (ReadSession) in a thread of its own, for
// the desktop program. start() runs Execute(); the destructor waits for it.
#include "reading/ReadSession.h"

#include <QThread>

namespace kelvo {

class TReadThread : public QThread, public ReadSession
{
    Q_OBJECT
public:
    explicit TReadThread(bool CreateSuspended = true, QObject *parent = nullptr);
    ~TReadThread() override;

protected:
    void run() override;
};

} // namespace kelvo
