#include "reading/UReadThread.h"

namespace kelvo {

TReadThread::TReadThread(bool CreateSuspended, QObject *parent) : QThread(parent)
{
    Q_UNUSED(CreateSuspended); // a QThread never runs before start()
}

TReadThread::~TReadThread()
{
    if (isRunning())
        wait();
}

void TReadThread::run() { Execute(); }

} // namespace kelvo
