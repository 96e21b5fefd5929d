#include "app/SessionTrace.h"

#include "app/LogChild.h"
#include "base/Settings.h"
#include "base/TraceFile.h"
#include "link/FrameTrace.h"
#include "link/Umod07.h"
#include "reading/UReadThread.h"

#include <QPointer>
#include <memory>

namespace kelvo::ui {

namespace {

// Owned by the session (a child object): deleted after the session's link.
class TraceHolder : public QObject
{
public:
    TraceHolder(QObject *parent, const TraceFileOptions &o) : QObject(parent), file(o) {}
    TraceFile file;
    std::unique_ptr<FrameTrace> trace;
};

void logWarning(const QPointer<TLogChildForm> &log, const QString &text)
{
    if (log)
        log->AddEvent(QStringLiteral("Предупреждение: ") + text);
}

} // namespace

void attachProgramTrace(kelvo::TReadThread &session, TLogChildForm *log)
{
    if (!settings().TraceExchange)
        return;
    TraceFileOptions o;
    o.path = ProgramTracePath();
    o.name = FileName::New;
    auto *h = new TraceHolder(&session, o);
    const QPointer<TLogChildForm> logPtr(log);
    if (!h->file.open()) {
        logWarning(logPtr, h->file.failure());
        delete h;
        return;
    }
    // A later failure happens in the session's thread: the log is told in its own.
    h->file.setOnFailure([logPtr](const QString &text) {
        if (logPtr)
            QMetaObject::invokeMethod(logPtr.data(), [logPtr, text] { logWarning(logPtr, text); }, Qt::QueuedConnection);
    });
    h->trace = std::make_unique<FrameTrace>(h->file, QStringLiteral("KelvoStat"));
    session.link().SetTrace(h->trace.get());
}

} // namespace kelvo::ui
