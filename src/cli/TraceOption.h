#pragma once
// --trace FILE on the commands that talk to a device: the frame trace of the
// run. A trace that cannot be written is one warning on stderr; the command
// goes on without it.
#include "base/TraceFile.h"
#include "link/FrameTrace.h"

#include <QStringList>
#include <memory>

namespace kelvo::cli {

class CliTrace
{
public:
    // Takes "--trace FILE" out of args; an empty text, or what is wrong.
    QString take(QStringList &args);
    // Opens the trace named by --trace; null when none was asked for or it
    // cannot be opened (then after one warning).
    FrameTrace *open(const QString &title);

private:
    QString m_path;
    std::unique_ptr<TraceFile> m_file;
    std::unique_ptr<FrameTrace> m_trace;
};

} // namespace kelvo::cli
