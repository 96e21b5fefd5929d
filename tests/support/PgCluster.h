#pragma once
// A throw-away PostgreSQL cluster for a test: initdb in a temporary folder,
// the server on 127.0.0.1 and a free port (trust authentication, no fsync),
// one database "kelvo" owned by the user "kelvo"; stopped and removed with
// this object. As root the server runs as Debian's "postgres" system user,
// since PostgreSQL refuses to run as root.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace kelvotest {

class PgCluster
{
public:
    PgCluster() = default;
    ~PgCluster();
    PgCluster(const PgCluster &) = delete;
    PgCluster &operator=(const PgCluster &) = delete;

    // The folder of Debian's server programs (initdb, pg_ctl); empty when
    // PostgreSQL is not installed.
    static QString binDir();

    // False with the reason when the cluster does not start.
    bool start(QString *why);
    // Stops the server (as a machine going down would: no wait for clients)
    // and starts it again, on the same port with the same data.
    bool stopServer(QString *why);
    bool startServer(QString *why);
    // postgresql://kelvo@127.0.0.1:PORT/kelvo
    QString url() const;
    int port() const { return m_port; }

private:
    bool run(const QString &program, const QStringList &args, QString *why);

    QTemporaryDir m_dir;
    QString m_bin;
    int m_port = 0;
    bool m_started = false;
};

} // namespace kelvotest
