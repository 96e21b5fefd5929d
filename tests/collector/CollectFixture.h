#pragma once
// What the collector's end-to-end tests share: the simulated farm, the
// program folder of a test, the farm's meter names and list.
#include "support/SimProcess.h"
#include "support/TestCli.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace collecttest {

using kelvotest::CliRun;
using kelvotest::runCli;

// kelvostat-sim farm, running until the test ends.
class Farm
{
public:
    ~Farm() { stop(); }
    bool start(const QStringList &args, QString *why)
    {
        m_proc.start(kelvotest::simPath(), QStringList{QStringLiteral("farm")} + args);
        QByteArray out;
        while (!out.contains("READY")) {
            if (!m_proc.waitForReadyRead(60000)) {
                *why = QStringLiteral("no READY line: ") + QString::fromUtf8(out + m_proc.readAllStandardError());
                return false;
            }
            out += m_proc.readAllStandardOutput();
        }
        return true;
    }
    void stop()
    {
        if (m_proc.state() == QProcess::NotRunning)
            return;
        m_proc.terminate();
        if (!m_proc.waitForFinished(10000))
            m_proc.kill();
        m_proc.waitForFinished(5000);
    }

private:
    QProcess m_proc;
};

struct Home
{
    QTemporaryDir dir;
    QString csv() const { return dir.filePath(QStringLiteral("meters.csv")); }
    QString db() const { return dir.filePath(QStringLiteral("Data/kelvostat.sqlite")); }
    QString page() const { return dir.filePath(QStringLiteral("Reports/collector/index.html")); }
    CliRun cli(const QStringList &args, int timeoutMs = 300000) const
    {
        return runCli(QStringList{QStringLiteral("--home"), dir.path()} + args, timeoutMs);
    }
};

// A farm of count meters of the variants (in turn), seeds from seed on, its
// meter list at the home's CSV.
inline QStringList farmArgs(const Home &h, int count, const QString &variants, int seed)
{
    return {QStringLiteral("--count"), QString::number(count), QStringLiteral("--synth"), variants, QStringLiteral("--seed"),
            QString::number(seed), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters-csv"), h.csv(),
            QStringLiteral("--idle-exit"), QStringLiteral("300")};
}

// farm-001 .. farm-N, as the farm names its meters.
inline QStringList meterNames(int count)
{
    QStringList n;
    for (int i = 1; i <= count; ++i)
        n << QStringLiteral("farm-%1").arg(i, 3, 10, QLatin1Char('0'));
    return n;
}

// The meter list's "read" column of every row: name → what to read.
inline void setReadColumn(const QString &csv, const QMap<QString, QString> &what)
{
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    f.close();
    for (QString &line : lines) {
        QStringList cells = line.split(u';');
        if (cells.size() >= 5 && what.contains(cells[0]))
            cells[4] = what.value(cells[0]);
        line = cells.join(u';');
    }
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join(u'\n').toUtf8());
}

} // namespace collecttest
