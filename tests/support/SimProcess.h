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
    void stop();

    quint16 port() const { return m_port; }        // after "LISTEN <port>"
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

} // namespace kelvotest
