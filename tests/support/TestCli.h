#pragma once
// Runs kelvostat-cli (or another program) as a separate process for tests.
#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace kelvotest {

struct CliRun
{
    int rc = -1;          // -1 when it crashed or had to be killed
    QString out;          // stdout without the blanks around it
    QString err;          // stderr as written
    QByteArray outBytes;  // stdout byte for byte
};

// The environment runCli uses: a Russian UTF-8 locale, no KELVOSTAT_HOME.
QProcessEnvironment cliEnvironment();

// Runs `kelvostat-cli ARGS...` to its end; kills it after timeoutMs.
CliRun runCli(const QStringList &args, int timeoutMs = 60000);
CliRun runCli(const QStringList &args, const QProcessEnvironment &env, int timeoutMs = 60000);
// Runs `kelvostat-cli --home HOME ARGS...`: the program folder of a test.
CliRun runCli(const QString &home, const QStringList &args, int timeoutMs = 120000);
CliRun runCli(const QString &home, const QStringList &args, const QProcessEnvironment &env, int timeoutMs = 120000);

// Runs any program to its end (the GUI program, LibreOffice) with a UTF-8 C
// locale and offscreen windows; kills it after timeoutMs.
CliRun runProcess(const QString &program, const QStringList &args, int timeoutMs = 120000);

// A kelvostat-cli run the test watches while it works: waits for a text on
// stderr, sends a signal, then collects the result. Killed when it goes away.
class CliProcess
{
public:
    explicit CliProcess(const QStringList &args, const QProcessEnvironment &env = cliEnvironment());
    ~CliProcess();
    CliProcess(const CliProcess &) = delete;
    CliProcess &operator=(const CliProcess &) = delete;

    // Reads stderr until it holds text; false when the time runs out or the
    // process ends first.
    bool waitForErr(const QString &text, int timeoutMs = 20000);
    // The same for stdout (kept for finish()).
    bool waitForOut(const QString &text, int timeoutMs = 20000);
    // kill(2) on the process; true when it was delivered.
    bool signal(int sig);
    // Waits for the end (kills after timeoutMs); err holds all of stderr,
    // also what waitForErr has already read.
    CliRun finish(int timeoutMs = 120000);
    QProcess &process() { return m_proc; }

private:
    bool waitFor(const QByteArray &seen, const QString &text, int timeoutMs);

    QProcess m_proc;
    QByteArray m_err, m_out;
};

} // namespace kelvotest
