#pragma once
// One connection to the collector's database, SQLite or PostgreSQL, through
// Qt SQL with one code path (bound parameters only, SQL both engines accept).
//
// Contract:
// - A Store belongs to the thread that opened it; only that thread calls it
//   (Qt SQL connections are per thread).
// - Every call is one statement, or transaction() is one unit of work: on any
//   failure it rolls back, so the database holds all of it or none of it, and
//   error() says what failed and why (Russian, with the driver's reason).
// - open() creates the SQLite file's folder, switches on WAL and a busy wait
//   (another process writing makes a call wait up to busyMs, then fail); on
//   PostgreSQL the same wait is its lock time-out. The PostgreSQL password is
//   never in the address: libpq reads it from ~/.pgpass or PGPASSFILE.
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QSqlQuery;

namespace kelvo {

// Where the database is: "sqlite:PATH" or "postgresql://USER@HOST:PORT/DB".
struct StoreUrl
{
    enum Engine { None, Sqlite, Postgres };
    Engine engine = None;
    QString path;     // SQLite file
    QString host, user, database;
    int port = 5432;
    // The address as messages show it ("sqlite:/srv/k.sqlite", "postgresql://kelvo@db:5432/kelvo").
    QString text() const;
};
StoreUrl sqliteStoreUrl(const QString &path);
// Parses text into url; an empty text on success, else what is wrong.
QString parseStoreUrl(const QString &text, StoreUrl &url);

using StoreRow = QList<QVariant>;

class Store
{
public:
    Store();
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    bool open(const StoreUrl &url, int busyMs = 5000);
    void close();
    bool isOpen() const;
    const StoreUrl &url() const { return m_url; }
    QString error() const { return m_error; }

    // Creates or upgrades the schema; the version it has afterwards, -1 on failure.
    int migrate();
    // The schema version stored (0: none).
    int schemaVersion();

    // One statement with bound parameters; rowsAffected gets what it changed.
    bool exec(const QString &sql, const QVariantList &bind = {}, int *rowsAffected = nullptr);
    // Rows into table, many a statement (a round trip and a plan for each
    // hundred rows, not for each row); a row whose key is there already is
    // left out. table and columns are the program's own names, never outside
    // text; the values are bound. inserted gets how many rows were new.
    bool insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows,
                    int *inserted = nullptr);
    // A query's rows; false on failure (rows then empty).
    bool select(const QString &sql, const QVariantList &bind, QList<StoreRow> &rows);
    // Runs work inside BEGIN/COMMIT; work returns false (after setting
    // failWith or calling a failing exec) to roll back.
    bool transaction(const std::function<bool()> &work);
    void failWith(const QString &text) { m_error = text; }

private:
    bool prepare(QSqlQuery &q, const QString &sql, const QVariantList &bind);
    bool openPostgres(int busyMs);
    QString m_conn;
    StoreUrl m_url;
    QString m_error;
};

} // namespace kelvo
