#pragma once
// Starts kelvostat-sim for a test and reads its first line ("LISTEN <port>" or
// "PTY <path>"). The process is killed when the object goes away.
#include <QProcess>
#include <QString>
#include <QStringList>

namespace kelvotest {

class SimProcess
{
public:
    SimProcess() = default;
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    // Runs `kelvostat-sim ARGS...`; false (with error()) when it exits or prints
    // no first line within timeoutMs.
    bool start(const QStringList &args, int timeoutMs = 10000);
    // A simulated meter of a synthesized variant on a loopback TCP port of
    // its own: `meter --tcp 127.0.0.1:0 --synth VARIANT --idle-exit 60 EXTRA...`
    // (bus address 1 unless EXTRA says --addr).
    bool startMeter(const QString &variant, const QStringList &extra = {});
    void stop();

    quint16 port() const { return m_port; }        // after "LISTEN <port>"
    QString tcp() const;                           // "127.0.0.1:<port>", for --tcp
    QString ptyPath() const { return m_pty; }      // after "PTY <path>"
    QString firstLine() const { return m_first; }
    QString error() const { return m_error; }
    QByteArray stderrText();
    QProcess &process() { return m_proc; }

private:
    QProcess m_proc;
    QString m_first, m_pty, m_error;
    quint16 m_port = 0;
};

QString simPath();
QString cliPath();

// `kelvostat-sim synth VARIANT [--seed SEED] --out OUT EXTRA...` (no --seed for
// a negative seed); false with *error when it fails.
bool synthFile(const QString &variant, int seed, const QString &out, QString *error = nullptr,
               const QStringList &extra = {});

// Lines of the simulator's request log (--log FILE) containing `text`.
int countLogLines(const QString &log, const QString &text);
// Waits until the simulator's request log (--log FILE) holds `count` lines
// containing `text`; false when the time runs out.
bool waitForLogLines(const QString &log, const QString &text, int count, int timeoutMs = 60000);

} // namespace kelvotest
