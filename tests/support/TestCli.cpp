/*
 * Runs the command-line program for tests and gathers its exit code and both outputs into a
 * CliRun. The runCli() overloads build on one another: the environment defaults to
 * cliEnvironment(), an optional home is prepended as --home, and the run ends in collect().
 * CliProcess keeps the program running while a test waits for text on its outputs or sends it a
 * signal. finish() then hands collect() the bytes waitFor() already drained from the pipes, so
 * none are lost.
 */
#include "support/TestCli.h"

#include "support/SimProcess.h"

#include <QElapsedTimer>
#include <csignal>
#include <sys/types.h>

namespace kelvotest {

namespace {

CliRun collect(QProcess &p, int timeoutMs, const QByteArray &errBefore = {}, const QByteArray &outBefore = {})
{
    CliRun r;
    // On timeout the process is killed, and rc keeps whatever CliRun holds by default; a crash
    // also leaves rc unset.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.rc = p.exitCode();
    }
    r.outBytes = outBefore + p.readAllStandardOutput();
    r.out = QString::fromUtf8(r.outBytes).trimmed();
    r.err = QString::fromUtf8(errBefore + p.readAllStandardError());
    return r;
}

} // namespace

QProcessEnvironment cliEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The caller's KELVOSTAT_HOME is removed so it cannot leak into the run, and a Russian UTF-8
    // locale is set for every run.
    env.remove(QStringLiteral("KELVOSTAT_HOME"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    return env;
}

CliRun runCli(const QStringList &args, int timeoutMs)
{
    return runCli(args, cliEnvironment(), timeoutMs);
}

CliRun runCli(const QStringList &args, const QProcessEnvironment &env, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(cliPath(), args);
    return collect(p, timeoutMs);
}

CliRun runCli(const QString &home, const QStringList &args, int timeoutMs)
{
    return runCli(home, args, cliEnvironment(), timeoutMs);
}

CliRun runCli(const QString &home, const QStringList &args, const QProcessEnvironment &env, int timeoutMs)
{
    // The --home option goes in front of the other arguments.
    return runCli(QStringList{QStringLiteral("--home"), home} + args, env, timeoutMs);
}

CliRun runProcess(const QString &program, const QStringList &args, int timeoutMs)
{
    // Unlike runCli, other programs run with offscreen windows and the C.UTF-8 locale.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    return collect(p, timeoutMs);
}

CliProcess::CliProcess(const QStringList &args, const QProcessEnvironment &env)
{
    m_proc.setProcessEnvironment(env);
    m_proc.setReadChannel(QProcess::StandardError); // waitForErr wakes on stderr
    m_proc.start(cliPath(), args);
}

CliProcess::~CliProcess()
{
    if (m_proc.state() != QProcess::NotRunning) {
        m_proc.kill();
        m_proc.waitForFinished();
    }
}

bool CliProcess::waitForErr(const QString &text, int timeoutMs) { return waitFor(m_err, text, timeoutMs); }

bool CliProcess::waitForOut(const QString &text, int timeoutMs) { return waitFor(m_out, text, timeoutMs); }

bool CliProcess::waitFor(const QByteArray &seen, const QString &text, int timeoutMs)
{
    const QByteArray want = text.toUtf8();
    QElapsedTimer t;
    t.start();
    // seen refers to m_err or m_out, which the loop itself extends. Both pipes are read on every
    // pass, so text arriving on either stream is kept.
    while (!seen.contains(want)) {
        // Gives up on timeout, or once the process has ended.
        if (t.elapsed() > timeoutMs || m_proc.state() == QProcess::NotRunning)
            return false;
        m_proc.waitForReadyRead(50);
        m_err += m_proc.readAllStandardError();
        m_out += m_proc.readAllStandardOutput();
    }
    return true;
}

bool CliProcess::signal(int sig)
{
    const qint64 pid = m_proc.processId();
    // A process that never started has pid 0, so nothing is signalled.
    return pid > 0 && ::kill(pid_t(pid), sig) == 0;
}

CliRun CliProcess::finish(int timeoutMs)
{
    // Output that waitFor() already read from the pipes lives only in these buffers. It is passed
    // to collect() so that it comes before whatever is still unread.
    const QByteArray err = m_err, out = m_out;
    m_err.clear();
    m_out.clear();
    return collect(m_proc, timeoutMs, err, out);
}

} // namespace kelvotest
