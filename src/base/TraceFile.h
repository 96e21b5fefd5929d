#pragma once
// A trace written as it happens: each line reaches the file with one write of
// its own (no buffer in between), so a program that is killed leaves every
// line written before. Past maxBytes the file becomes NAME.1 (replacing an
// older one) and a new file starts: at most two files, never one without end.
// A file that cannot be opened or written is given up: the failure is told
// once (failure(), the onFailure callback) and later lines go nowhere; the
// work being traced goes on.
#include "base/SafeFile.h"

#include <QFile>
#include <QString>
#include <functional>

namespace kelvo {

// Where trace lines go. Implementations take whole lines without line end.
class TraceSink
{
public:
    virtual ~TraceSink() = default;
    virtual void writeLine(const QString &line) = 0;
};

struct TraceFileOptions
{
    QString path;
    qint64 maxBytes = 16 * 1024 * 1024; // a whole long-archive read fits in one file
    FileName name = FileName::Given;     // New: the program's own (a link there is refused)
};

class TraceFile : public TraceSink
{
public:
    explicit TraceFile(const TraceFileOptions &o);
    ~TraceFile() override;
    TraceFile(const TraceFile &) = delete;
    TraceFile &operator=(const TraceFile &) = delete;

    // Opens (appends to) the file; false with failure() set when it cannot.
    bool open();
    void writeLine(const QString &line) override;
    bool isOpen() const { return m_file.isOpen(); }
    QString failure() const { return m_failure; }
    QString path() const { return m_o.path; }
    // Called once, with a Russian text, when the file fails after open().
    void setOnFailure(std::function<void(const QString &)> f) { m_onFailure = std::move(f); }

    // NAME.1: the older half of a rotated trace.
    static QString rotatedPath(const QString &path) { return path + QStringLiteral(".1"); }

private:
    void fail(const QString &why);
    bool rotate();
    bool openFile(QString *why);

    TraceFileOptions m_o;
    QFile m_file;
    qint64 m_size = 0;
    QString m_failure;
    std::function<void(const QString &)> m_onFailure;
};

} // namespace kelvo

namespace kelvo {
// The desktop program's frame trace: KelvoStat-trace.log in the Logs folder.
QString ProgramTracePath();
} // namespace kelvo
