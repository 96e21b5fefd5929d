#pragma once
// Runs kelvostat-cli as a separate process for end-to-end tests.
#include <QByteArray>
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

// Runs `kelvostat-cli ARGS...` with a Russian UTF-8 locale and without
// KELVOSTAT_HOME; kills it after timeoutMs.
CliRun runCli(const QStringList &args, int timeoutMs = 60000);

// The environment runCli uses, for tests that start the process themselves.
QProcessEnvironment cliEnvironment();

} // namespace kelvotest
