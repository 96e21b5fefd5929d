/*
 * Sets up a throw-away PostgreSQL server for tests by running the installed server programs as
 * child processes. start() finds the newest program folder, picks a loopback port, runs initdb
 * into the temporary folder, starts the server and creates the database; url() and port() only
 * mean something after it succeeds. Every program goes through run(), which switches to the
 * postgres user when the test runs as root. stopServer() and startServer() share m_port and the
 * data folder, so a restarted server answers on the same URL. m_started tells the destructor
 * whether a server is left to stop.
 */
#include "support/PgCluster.h"

#include <QCollator>
#include <QDir>
#include <QProcess>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kelvotest {

namespace {

// A port nobody listens on now (the kernel's pick for a bound socket).
int freePort()
{
    // Binds port 0 on loopback so the kernel assigns a port, reads that port back, and closes the
    // socket. Returns 0 when any step fails.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

} // namespace

QString PgCluster::binDir()
{
    // The newest of /usr/lib/postgresql/N/bin.
    QStringList versions = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Numeric collation makes folder 9 sort before 16. The loop then walks from the highest
    // version down and takes the first folder that has both initdb and pg_ctl.
    QCollator numeric;
    numeric.setNumericMode(true);
    std::sort(versions.begin(), versions.end(), numeric);
    for (qsizetype i = versions.size() - 1; i >= 0; --i) {
        const QString bin = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(versions[i]);
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable() && QFileInfo(bin + QStringLiteral("/pg_ctl")).isExecutable())
            return bin;
    }
    return {};
}

bool PgCluster::run(const QString &program, const QStringList &args, QString *why)
{
    QProcess p;
    // Merged channels let the failure reason carry whatever the program printed on either stream.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_dir.path());
    const QString path = m_bin + QLatin1Char('/') + program;
    // As root, each program runs through runuser as postgres, the user that start() gave the
    // temporary folder to.
    if (::geteuid() == 0)
        p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), path} + args);
    else
        p.start(path, args);
    // Fails on a two-minute timeout, a crash or a nonzero exit code.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *why = program + QStringLiteral(": ") + QString::fromLocal8Bit(p.readAll()).trimmed() + p.errorString();
        return false;
    }
    return true;
}

bool PgCluster::start(QString *why)
{
    m_bin = binDir();
    if (m_bin.isEmpty()) {
        *why = QStringLiteral("PostgreSQL is not installed (scripts/install-deps.sh installs it)");
        return false;
    }
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    if (::geteuid() == 0) {
        const passwd *pg = ::getpwnam("postgres");
        // Only the top folder is handed over; initdb then creates the data folder inside it as
        // that user.
        if (!pg || ::chown(QFile::encodeName(m_dir.path()).constData(), pg->pw_uid, pg->pw_gid) != 0) {
            *why = QStringLiteral("running as root, but the postgres user cannot own %1").arg(m_dir.path());
            return false;
        }
    }
    m_port = freePort();
    const QString data = m_dir.filePath(QStringLiteral("data"));
    // Trust authentication lets createdb and the tests connect as kelvo without a password.
    // --no-sync skips flushing the new files to disk.
    if (!run(QStringLiteral("initdb"), {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("kelvo"),
                                         QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                         QStringLiteral("--no-locale"), QStringLiteral("--no-sync")},
             why))
        return false;
    if (!startServer(why))
        return false;
    // createdb reaches the new server over TCP on the chosen port, so success also shows that the
    // server accepts connections there.
    return run(QStringLiteral("createdb"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                                             QString::number(m_port), QStringLiteral("-U"), QStringLiteral("kelvo"),
                                             QStringLiteral("kelvo")},
               why);
}

bool PgCluster::startServer(QString *why)
{
    // -k puts the server's local socket in the temporary folder. fsync and full-page writes are
    // switched off, since the data does not outlive the test.
    const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off")
                                .arg(m_port)
                                .arg(m_dir.path());
    // -w makes pg_ctl wait up to 60 seconds for the server to accept connections before returning.
    if (!run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
                                         m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options,
                                         QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
             why))
        return false;
    m_started = true;
    return true;
}

bool PgCluster::stopServer(QString *why)
{
    // Immediate mode stops without a clean shutdown, so the next start has to recover the data
    // first.
    if (!run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"),
                                         QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")},
             why))
        return false;
    m_started = false;
    return true;
}

QString PgCluster::url() const { return QStringLiteral("postgresql://kelvo@127.0.0.1:%1/kelvo").arg(m_port); }

PgCluster::~PgCluster()
{
    // Stop failures are ignored here; the temporary folder is removed afterwards along with m_dir.
    QString why;
    if (m_started)
        stopServer(&why);
}

} // namespace kelvotest
