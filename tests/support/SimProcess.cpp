/*
 * Drives the simulator program for tests. start() launches it and blocks until the first stdout
 * line, which gives either the TCP port it listens on or a pseudo-terminal path; it stores that
 * for port(), tcp() and ptyPath(). startMeter() only builds a meter command line with port 0, so
 * the simulator picks the port itself. synthFile() runs the synth subcommand to completion, and
 * countLogLines() and waitForLogLines() poll a request log the simulator writes.
 */
#include "support/SimProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace kelvotest {

// Both paths come from the KELVO_SIM and KELVO_CLI macros.
QString simPath() { return QStringLiteral(KELVO_SIM); }
QString cliPath() { return QStringLiteral(KELVO_CLI); }

SimProcess::~SimProcess() { stop(); }

bool SimProcess::startMeter(const QString &variant, const QStringList &extra)
{
    return start(QStringList{QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                             QStringLiteral("--synth"), variant, QStringLiteral("--idle-exit"), QStringLiteral("60")}
                 + extra);
}

QString SimProcess::tcp() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

bool synthFile(const QString &variant, int seed, const QString &out, QString *error, const QStringList &extra)
{
    QStringList args{QStringLiteral("synth"), variant};
    if (seed >= 0)
        args << QStringLiteral("--seed") << QString::number(seed);
    args << QStringLiteral("--out") << out << extra;
    QProcess p;
    p.start(simPath(), args);
    // Succeeds only on a normal exit with code 0 within one minute; error may be null, in which
    // case no reason is stored.
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error)
        *error = QStringLiteral("synth %1 failed: %2").arg(variant, QString::fromUtf8(p.readAllStandardError()));
    return ok;
}

int countLogLines(const QString &log, const QString &text)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray want = text.toUtf8();
    int n = 0;
    // A line counts once however often the text appears in it. A missing file counts 0, so
    // waitForLogLines keeps waiting until the file exists.
    for (const QByteArray &line : f.readAll().split('\n'))
        n += line.contains(want) ? 1 : 0;
    return n;
}

bool waitForLogLines(const QString &log, const QString &text, int count, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // Rereads the whole log every 20 ms until enough lines match.
    while (countLogLines(log, text) < count) {
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(20);
    }
    return true;
}

bool SimProcess::start(const QStringList &args, int timeoutMs)
{
    m_proc.setProgram(simPath());
    m_proc.setArguments(args);
    m_proc.setReadChannel(QProcess::StandardOutput);
    m_proc.start();
    if (!m_proc.waitForStarted(timeoutMs)) {
        m_error = QStringLiteral("simulator did not start: ") + m_proc.errorString();
        return false;
    }
    QElapsedTimer t;
    t.start();
    // Polls in 50 ms steps for a complete first line, and gives up early once the process is no
    // longer running.
    while (!m_proc.canReadLine()) {
        if (m_proc.state() != QProcess::Running || t.elapsed() > timeoutMs) {
            m_error = QStringLiteral("simulator gave no first line: ")
                + QString::fromUtf8(m_proc.readAllStandardError());
            return false;
        }
        m_proc.waitForReadyRead(50);
    }
    m_first = QString::fromUtf8(m_proc.readLine()).trimmed();
    // "LISTEN " is 7 characters and "PTY " is 4, so mid() keeps exactly what follows. A port that
    // does not parse becomes 0.
    if (m_first.startsWith(QLatin1String("LISTEN ")))
        m_port = m_first.mid(7).toUShort();
    else if (m_first.startsWith(QLatin1String("PTY ")))
        m_pty = m_first.mid(4);
    else {
        m_error = QStringLiteral("unexpected first line: ") + m_first;
        return false;
    }
    return true;
}

void SimProcess::stop()
{
    if (m_proc.state() == QProcess::NotRunning)
        return;
    // Asks the process to end first, and kills it if it is still running after three seconds.
    m_proc.terminate();
    if (!m_proc.waitForFinished(3000)) {
        m_proc.kill();
        m_proc.waitForFinished(3000);
    }
}

QByteArray SimProcess::stderrText() { return m_proc.readAllStandardError(); }

} // namespace kelvotest
