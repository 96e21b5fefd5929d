#pragma once
// What the collector benchmarks share: programs started quietly and measured
// (exit code, CPU time, peak memory), the CLI beside the benchmark, the farm.
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

namespace kelvobench {

struct Child
{
    int rc = -1;
    double cpuS = 0;
    long maxRssKb = 0;
};

// Starts a program with its output dropped; 0 when it cannot start.
inline pid_t spawnQuiet(const QString &program, const QStringList &args)
{
    QList<QByteArray> store{QFile::encodeName(program)};
    for (const QString &a : args)
        store << a.toUtf8();
    std::vector<char *> argv;
    for (QByteArray &s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&fa);
    return started ? pid : 0;
}

// Waits for a started program: its exit code, its own CPU time and peak memory (wait4).
inline Child waitMeasured(pid_t pid)
{
    Child c;
    if (pid == 0)
        return c;
    int status = 0;
    rusage ru{};
    wait4(pid, &status, 0, &ru);
    c.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    c.cpuS = ru.ru_utime.tv_sec + ru.ru_stime.tv_sec + (ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    c.maxRssKb = ru.ru_maxrss;
    return c;
}

// Runs a program to its end with its output dropped.
inline Child runMeasured(const QString &program, const QStringList &args)
{
    return waitMeasured(spawnQuiet(program, args));
}

// "--name N" of the command line, else def.
inline int intOption(const QStringList &args, const char *name, int def)
{
    const qsizetype at = args.indexOf(QLatin1String(name));
    return at > 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : def;
}

// "--name 1,2,4" of the command line, else def.
inline QList<int> listOption(const QStringList &args, const char *name, const QList<int> &def)
{
    const qsizetype at = args.indexOf(QLatin1String(name));
    if (at <= 0 || at + 1 >= args.size())
        return def;
    QList<int> values;
    for (const QString &v : args.at(at + 1).split(u','))
        values << v.toInt();
    return values;
}

inline QString cliPath() { return QCoreApplication::applicationDirPath() + QStringLiteral("/kelvostat-cli"); }

// Starts a farm and waits for its READY line; false when it does not come.
inline bool startFarm(QProcess &farm, const QStringList &args)
{
    farm.start(QStringLiteral(KELVO_SIM), QStringList{QStringLiteral("farm")} + args);
    QByteArray out;
    while (!out.contains("READY")) {
        if (!farm.waitForReadyRead(600000))
            return false;
        out += farm.readAllStandardOutput();
    }
    return true;
}

inline void stopFarm(QProcess &farm)
{
    farm.terminate();
    if (!farm.waitForFinished(10000))
        farm.kill();
}

} // namespace kelvobench
