#include "support/SimProcess.h"

#include <QElapsedTimer>

namespace kelvotest {

QString simPath() { return QStringLiteral(KELVO_SIM); }
QString cliPath() { return QStringLiteral(KELVO_CLI); }

SimProcess::~SimProcess() { stop(); }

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
    while (!m_proc.canReadLine()) {
        if (m_proc.state() != QProcess::Running || t.elapsed() > timeoutMs) {
            m_error = QStringLiteral("simulator gave no first line: ")
                + QString::fromUtf8(m_proc.readAllStandardError());
            return false;
        }
        m_proc.waitForReadyRead(50);
    }
    m_first = QString::fromUtf8(m_proc.readLine()).trimmed();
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
    m_proc.terminate();
    if (!m_proc.waitForFinished(3000)) {
        m_proc.kill();
        m_proc.waitForFinished(3000);
    }
}

QByteArray SimProcess::stderrText() { return m_proc.readAllStandardError(); }

} // namespace kelvotest
