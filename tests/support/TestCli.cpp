#include "support/TestCli.h"

#include "support/SimProcess.h"

#include <QProcess>

namespace kelvotest {

QProcessEnvironment cliEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KELVOSTAT_HOME"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    return env;
}

CliRun runCli(const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(cliEnvironment());
    p.start(cliPath(), args);
    CliRun r;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    } else if (p.exitStatus() == QProcess::NormalExit) {
        r.rc = p.exitCode();
    }
    r.outBytes = p.readAllStandardOutput();
    r.out = QString::fromUtf8(r.outBytes).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace kelvotest
