// kelvostat-cli read: the saved path on stdout, log lines on stderr, Ctrl+C and
// a meter that goes away keep what was read as NAME.partial.EXT.
#include "support/SimProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>

using kelvotest::SimProcess;

namespace {

struct CliRun
{
    int code = -1;
    QString out, err;
};

QProcess *startCli(QProcess &p, const QString &home, const QStringList &args)
{
    p.setProgram(kelvotest::cliPath());
    p.setArguments(QStringList{QStringLiteral("--home"), home} + args);
    p.start();
    return &p;
}

CliRun finish(QProcess &p, int ms = 120000)
{
    CliRun r;
    if (!p.waitForFinished(ms))
        p.kill();
    p.waitForFinished();
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString tcp(const SimProcess &s) { return QStringLiteral("127.0.0.1:%1").arg(s.port()); }

} // namespace

TEST(CliRead, FullReadPrintsTheSavedFile)
{
    QTemporaryDir home;
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--synth"), QStringLiteral("386-zdk"), QStringLiteral("--idle-exit"),
                           QStringLiteral("60")}));
    QProcess p;
    startCli(p, home.path(), {QStringLiteral("read"), QStringLiteral("--tcp"), tcp(sim), QStringLiteral("--addr"),
                              QStringLiteral("1"), QStringLiteral("--all")});
    const CliRun r = finish(p);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QFileInfo fi(r.out);
    EXPECT_TRUE(fi.exists());
    EXPECT_EQ(fi.size(), 1048576 + 8192);
    EXPECT_EQ(fi.suffix(), QStringLiteral("3m9"));
    EXPECT_TRUE(fi.absolutePath().startsWith(QDir(home.path()).absolutePath() + QStringLiteral("/Data/")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("]  Чтение данных (ЖДК-09.07)\n")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("]  Чтение статистики успешно завершено (")));
    EXPECT_FALSE(r.err.contains(QLatin1Char('\r'))); // no progress bar without a terminal
}

TEST(CliRead, CurrentValuesToFileAndUsageErrors)
{
    QTemporaryDir home;
    SimProcess sim;
    ASSERT_TRUE(sim.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--synth"), QStringLiteral("382"), QStringLiteral("--idle-exit"),
                           QStringLiteral("60")}));
    const QString out = home.path() + QStringLiteral("/cur.bin");
    QProcess p;
    startCli(p, home.path(), {QStringLiteral("read"), QStringLiteral("--tcp"), tcp(sim), QStringLiteral("--addr"),
                              QStringLiteral("1"), QStringLiteral("--current"), QStringLiteral("--out"), out});
    const CliRun r = finish(p);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(QFileInfo(out).size(), 8192);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Чтение данных успешно завершено (")));

    const QList<QStringList> bad = {
        {QStringLiteral("read"), QStringLiteral("--all")},                                   // no link
        {QStringLiteral("read"), QStringLiteral("--tcp"), tcp(sim)},                         // no range
        {QStringLiteral("read"), QStringLiteral("--tcp"), tcp(sim), QStringLiteral("--last"), QStringLiteral("x")},
        {QStringLiteral("read"), QStringLiteral("--tcp"), tcp(sim), QStringLiteral("--dates"),
         QStringLiteral("2024-13-01"), QStringLiteral("2024-01-02"), QStringLiteral("--kinds"), QStringLiteral("h")},
        {QStringLiteral("read"), QStringLiteral("--tcp"), tcp(sim), QStringLiteral("--dates"),
         QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02"), QStringLiteral("--kinds"), QStringLiteral("hx")},
    };
    for (const QStringList &args : bad) {
        QProcess q;
        startCli(q, home.path(), args);
        const CliRun e = finish(q);
        EXPECT_EQ(e.code, 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(e.out.isEmpty());
        EXPECT_FALSE(e.err.isEmpty());
    }
}

TEST(CliRead, InterruptKeepsAPartialFile)
{
    QTemporaryDir home;
    SimProcess sim;
    // Slow replies so that Ctrl+C lands in the archive pages.
    ASSERT_TRUE(sim.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                           QStringLiteral("--synth"), QStringLiteral("386-long"), QStringLiteral("--fault"),
                           QStringLiteral("delay:1:15"), QStringLiteral("--idle-exit"), QStringLiteral("60")}));
    const QString out = home.path() + QStringLiteral("/meter.386");
    QProcess p;
    startCli(p, home.path(), {QStringLiteral("read"), QStringLiteral("--tcp"), tcp(sim), QStringLiteral("--addr"),
                              QStringLiteral("1"), QStringLiteral("--all"), QStringLiteral("--out"), out});
    // The timer phase is about 110 requests; wait until well past it.
    QString err;
    for (int i = 0; i < 400 && !err.contains(QStringLiteral("Чтение данных (")); ++i) {
        p.waitForReadyRead(50);
        err += QString::fromUtf8(p.readAllStandardError());
    }
    ASSERT_TRUE(err.contains(QStringLiteral("Чтение данных (")));
    QThread::msleep(4000);
    ASSERT_EQ(::kill(pid_t(p.processId()), SIGINT), 0);
    const CliRun r = finish(p);
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE((err + r.err).contains(QStringLiteral("Текущая операция прервана по желанию пользователя")));
    EXPECT_EQ(r.out, QDir::toNativeSeparators(home.path() + QStringLiteral("/meter.partial.386")));
    EXPECT_EQ(QFileInfo(r.out).size(), 1048576 + 8192);
    EXPECT_FALSE(QFile::exists(out));
    // Some archive pages made it before the stop.
    QFile f(r.out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.read(384 * 4), QByteArray(384 * 4, '\0'));
}
