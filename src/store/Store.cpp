/*
 * Opens and drives one Qt SQL connection to either a SQLite file or a PostgreSQL server,
 * registered under a name unique to each Store. parseStoreUrl turns address text into a StoreUrl.
 * open() registers and opens the connection: SQLite gets WAL and foreign keys, PostgreSQL gets a
 * connect and lock time-out. exec, select and insertRows then all run on that named connection
 * through prepare(). Every failing call leaves its reason in m_error. migrate() reads the stored
 * schema version and applies each later step from storeMigrations in its own transaction,
 * recording each version as it commits.
 */
#include "store/Store.h"

#include "store/Migrations.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <atomic>

namespace kelvo {

namespace {

QString connectionName()
{
    // A process-wide atomic counter gives each Store its own registry name (kelvostore-1,
    // kelvostore-2, …), even when stores are made on different threads.
    static std::atomic<int> n{0};
    return QStringLiteral("kelvostore-%1").arg(++n);
}

QString sqlReason(const QSqlError &e)
{
    // Prefers the driver's own message and falls back to Qt's text when the driver gave none.
    const QString t = e.databaseText().isEmpty() ? e.text() : e.databaseText();
    return t.trimmed();
}

} // namespace

QString StoreUrl::text() const
{
    if (engine == Sqlite)
        return QStringLiteral("sqlite:") + QDir::toNativeSeparators(path);
    if (engine == Postgres)
        return QStringLiteral("postgresql://%1%2:%3/%4")
            .arg(user.isEmpty() ? QString() : user + QLatin1Char('@'), host)
            .arg(port)
            .arg(database);
    return QString();
}

StoreUrl sqliteStoreUrl(const QString &path)
{
    StoreUrl u;
    u.engine = StoreUrl::Sqlite;
    u.path = path;
    return u;
}

QString parseStoreUrl(const QString &text, StoreUrl &url)
{
    // The reset comes first, so a failed parse never leaves fields from an earlier address in url.
    url = StoreUrl{};
    if (text.startsWith(QLatin1String("sqlite:"))) {
        url.engine = StoreUrl::Sqlite;
        // mid(7) drops the seven characters of "sqlite:", so "sqlite:/srv/k.sqlite" gives
        // /srv/k.sqlite; a relative path stays relative here and open() resolves it against the
        // current folder.
        url.path = text.mid(7);
        if (url.path.isEmpty())
            return QStringLiteral("в адресе базы данных не задан файл (sqlite:ПУТЬ)");
        return QString();
    }
    if (text.startsWith(QLatin1String("postgresql://"))) {
        const QUrl u(text);
        // A password in the address would stand in the command line, the settings and the logs.
        if (!u.password().isEmpty())
            return QStringLiteral("пароль в адресе базы данных не допускается: задайте его в файле ~/.pgpass "
                                  "или в файле, названном переменной PGPASSFILE");
        // The path must be one slash and a non-empty name with no further slash: /kelvo passes,
        // while / and /a/b fail. A host is required as well.
        if (!u.isValid() || u.host().isEmpty() || u.path().size() < 2 || u.path().mid(1).contains(QLatin1Char('/')))
            return QStringLiteral("неверный адрес базы данных %1 (postgresql://ПОЛЬЗОВАТЕЛЬ@УЗЕЛ:ПОРТ/БАЗА)").arg(text);
        url.engine = StoreUrl::Postgres;
        url.host = u.host();
        // 5432 when the address names no port.
        url.port = u.port(5432);
        url.user = u.userName();
        url.database = u.path().mid(1);
        return QString();
    }
    return QStringLiteral("неверный адрес базы данных \"%1\" (sqlite:ПУТЬ или postgresql://…)").arg(text);
}

// The name is fixed for the Store's whole life; nothing is registered with Qt until open().
Store::Store() : m_conn(connectionName()) {}

Store::~Store() { close(); }

// False before the first open() and after close(), because the name is then not registered at all.
bool Store::isOpen() const { return QSqlDatabase::contains(m_conn) && QSqlDatabase::database(m_conn, false).isOpen(); }

void Store::close()
{
    // With nothing registered this returns at once, so a second close() or one before open() does
    // nothing.
    if (!QSqlDatabase::contains(m_conn))
        return;
    {
        // The handle lives in its own scope so it is gone before removeDatabase; Qt warns about
        // removing a connection while a QSqlDatabase copy still refers to it.
        QSqlDatabase db = QSqlDatabase::database(m_conn, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_conn);
}

bool Store::open(const StoreUrl &url, int busyMs)
{
    // Dropping the old connection first means addDatabase below never meets this name twice; m_url
    // is kept even if opening then fails.
    close();
    m_url = url;
    m_error.clear();
    if (url.engine == StoreUrl::Postgres)
        return openPostgres(busyMs);
    if (url.engine != StoreUrl::Sqlite) {
        m_error = QStringLiteral("Не задан адрес базы данных");
        return false;
    }
    const QFileInfo fi(url.path);
    // mkpath also succeeds when the folder already exists; only a failure to create it stops here.
    if (!QDir().mkpath(fi.absolutePath())) {
        m_error = QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(fi.absolutePath()));
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        m_error = QStringLiteral("Нет драйвера SQLite для Qt (пакет libqt6sql6-sqlite)");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_conn);
    db.setDatabaseName(fi.absoluteFilePath());
    // Another writer makes statements wait up to busyMs milliseconds before they fail as busy.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(busyMs));
    if (!db.open()) {
        m_error = QStringLiteral("Не удалось открыть базу данных %1: %2")
                      .arg(QDir::toNativeSeparators(fi.absoluteFilePath()), sqlReason(db.lastError()));
        return false;
    }
    // WAL: readers (the status page, db records) never wait for the collector.
    QList<StoreRow> rows;
    if (!select(QStringLiteral("PRAGMA journal_mode=WAL"), {}, rows) || !exec(QStringLiteral("PRAGMA foreign_keys=ON"))) {
        const QString why = m_error;
        close();
        m_error = why;
        return false;
    }
    return true;
}

bool Store::openPostgres(int busyMs)
{
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        m_error = QStringLiteral("Нет драйвера PostgreSQL для Qt (пакет libqt6sql6-psql)");
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_conn);
    db.setHostName(m_url.host);
    db.setPort(m_url.port);
    db.setDatabaseName(m_url.database);
    db.setUserName(m_url.user);
    // No password here: libpq takes it from ~/.pgpass or PGPASSFILE.
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax(2, busyMs / 1000)));
    if (!db.open()) {
        const QString why = QStringLiteral("Не удалось открыть базу данных %1: %2").arg(m_url.text(), sqlReason(db.lastError()));
        // The handle is released before close() so no copy refers to the connection when it is
        // removed.
        db = QSqlDatabase();
        close();
        m_error = why;
        return false;
    }
    // A write waits for another's lock as long as a SQLite busy wait would.
    // A statement of a number we make, not of outside text: SET takes no parameters.
    QSqlQuery set(db);
    // The lock wait is in milliseconds, equal to busyMs, and a negative busyMs becomes 0.
    if (!set.exec(QStringLiteral("SET lock_timeout = %1").arg(qMax(0, busyMs)))) {
        const QString why = QStringLiteral("Ошибка базы данных: %1").arg(sqlReason(set.lastError()));
        // Both the query and the handle are released before close(), for the same reason as after
        // a failed open.
        set = QSqlQuery();
        db = QSqlDatabase();
        close();
        m_error = why;
        return false;
    }
    return true;
}

// Shared by exec and select. Text with no values runs directly; text with values is prepared and
// bound by position. Each failing step writes m_error and returns false.
bool Store::prepare(QSqlQuery &q, const QString &sql, const QVariantList &bind)
{
    // A statement without values runs as it is: PostgreSQL prepares no DDL,
    // and such text is ours, never outside input.
    if (bind.isEmpty()) {
        if (!q.exec(sql)) {
            m_error = QStringLiteral("Ошибка базы данных: %1").arg(sqlReason(q.lastError()));
            return false;
        }
        return true;
    }
    if (!q.prepare(sql)) {
        m_error = QStringLiteral("Ошибка базы данных: %1").arg(sqlReason(q.lastError()));
        return false;
    }
    for (int i = 0; i < bind.size(); ++i)
        q.bindValue(i, bind.at(i));
    if (!q.exec()) {
        m_error = QStringLiteral("Ошибка базы данных: %1").arg(sqlReason(q.lastError()));
        return false;
    }
    return true;
}

bool Store::exec(const QString &sql, const QVariantList &bind, int *rowsAffected)
{
    // Takes the registered connection without reopening it; if open() never succeeded, the
    // statement fails and prepare records why.
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    if (!prepare(q, sql, bind))
        return false;
    if (rowsAffected)
        *rowsAffected = q.numRowsAffected();
    return true;
}

bool Store::insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows, int *inserted)
{
    // SQLite takes up to 32766 bound values a statement, PostgreSQL 65535.
    const int perRow = int(columns.size());
    // Rows per statement are chosen so bound values stay at or under 30000. For example, 10
    // columns give 3000 rows, capped to 100; 500 columns give 60; 40000 columns give 0, raised to
    // 1. An empty column list counts as one value per row.
    const int chunk = qBound(1, 30000 / qMax(1, perRow), 100);
    // One row's placeholder group; three columns give "(?, ?, ?)".
    const QString one = QLatin1Char('(') + QStringList(perRow, QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    auto sqlFor = [&](int n) {
        // ON CONFLICT DO NOTHING: SQLite 3.24+ and PostgreSQL 9.5+ both accept it.
        return QStringLiteral("INSERT INTO %1 (%2) VALUES %3 ON CONFLICT DO NOTHING")
            .arg(table, columns.join(QStringLiteral(", ")), QStringList(n, one).join(QStringLiteral(", ")));
    };
    // full holds the statement for a whole chunk; it is prepared once and then re-executed, and
    // fullReady records that it has been prepared.
    QSqlQuery full(QSqlDatabase::database(m_conn, false));
    bool fullReady = false;
    int sum = 0;
    for (qsizetype at = 0; at < rows.size(); at += chunk) {
        const int n = int(qMin<qsizetype>(chunk, rows.size() - at));
        QSqlQuery part(QSqlDatabase::database(m_conn, false));
        // Only a short chunk uses a freshly prepared part statement. With 250 rows and chunk 100,
        // full runs twice and then part runs for 50; with 30 rows, part runs once.
        QSqlQuery &q = n == chunk ? full : part;
        if ((n != chunk || !fullReady) && !q.prepare(sqlFor(n))) {
            m_error = QStringLiteral("Ошибка базы данных: %1").arg(sqlReason(q.lastError()));
            return false;
        }
        fullReady = fullReady || n == chunk;
        int k = 0;
        for (qsizetype r = at; r < at + n; ++r) {
            const QVariantList &row = rows.at(r);
            // A row of the wrong width stops the whole call, but chunks already executed stay
            // written unless the caller wraps this in transaction().
            if (row.size() != perRow) {
                m_error = QStringLiteral("Ошибка базы данных: строка для %1 из %2 значений, нужно %3").arg(table).arg(row.size()).arg(perRow);
                return false;
            }
            for (const QVariant &v : row)
                q.bindValue(k++, v);
        }
        if (!q.exec()) {
            m_error = QStringLiteral("Ошибка базы данных: %1").arg(sqlReason(q.lastError()));
            return false;
        }
        // Because conflicting rows are skipped, the affected count adds only the rows that were
        // new.
        sum += q.numRowsAffected();
    }
    if (inserted)
        *inserted = sum;
    return true;
}

bool Store::select(const QString &sql, const QVariantList &bind, QList<StoreRow> &rows)
{
    // Cleared first, so rows is empty whenever this returns false.
    rows.clear();
    QSqlQuery q(QSqlDatabase::database(m_conn, false));
    // Forward-only lets the driver hand rows over without keeping them for backward scrolling.
    q.setForwardOnly(true);
    if (!prepare(q, sql, bind))
        return false;
    // The column count is read once after execution, and each row copies every column in order.
    const int n = q.record().count();
    while (q.next()) {
        StoreRow r;
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r << q.value(i);
        rows << r;
    }
    return true;
}

bool Store::transaction(const std::function<bool()> &work)
{
    // Statements inside work run on this same named connection, so they belong to the transaction.
    QSqlDatabase db = QSqlDatabase::database(m_conn, false);
    // BEGIN IMMEDIATE would be SQLite only; the first write takes the lock and
    // the busy wait covers it.
    if (!db.transaction()) {
        m_error = QStringLiteral("Ошибка базы данных: %1").arg(sqlReason(db.lastError()));
        return false;
    }
    // work's own failing calls have already set m_error, and the rollback leaves it as work set
    // it.
    if (!work()) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        m_error = QStringLiteral("Ошибка базы данных: %1").arg(sqlReason(db.lastError()));
        db.rollback();
        return false;
    }
    return true;
}

int Store::schemaVersion()
{
    // The driver's table list: the same call for every engine.
    if (!QSqlDatabase::database(m_conn, false).tables().contains(QStringLiteral("schema_version")))
        return 0;
    QList<StoreRow> rows;
    if (!select(QStringLiteral("SELECT MAX(version) FROM schema_version"), {}, rows))
        return -1;
    // MAX over an empty table is NULL, and an empty row list gives an invalid value; both become 0
    // through toInt.
    return rows.value(0).value(0).toInt();
}

int Store::migrate()
{
    const int have = schemaVersion();
    if (have < 0)
        return -1;
    // steps[0] builds version 1, steps[1] version 2, and so on.
    const QList<QStringList> &steps = storeMigrations(m_url.engine == StoreUrl::Postgres);
    // A stored version beyond the known steps is refused: stored 7 with 5 steps fails without
    // changing anything.
    if (have > steps.size()) {
        m_error = QStringLiteral("База данных новее программы (версия схемы %1, программа знает %2)")
                      .arg(have)
                      .arg(steps.size());
        return -1;
    }
    // Each version commits on its own, so a failing step undoes only its own version. Starting
    // from 2 with 5 steps, versions 3, 4 and 5 apply in order.
    for (int v = have + 1; v <= steps.size(); ++v) {
        const bool ok = transaction([&] {
            // Version 1 creates the version table inside the same transaction, so the table exists
            // exactly when step 1 has committed.
            if (v == 1 && !exec(QStringLiteral("CREATE TABLE schema_version (version INTEGER PRIMARY KEY)")))
                return false;
            for (const QString &sql : steps.at(v - 1))
                if (!exec(sql))
                    return false;
            return exec(QStringLiteral("INSERT INTO schema_version (version) VALUES (?)"), {v});
        });
        if (!ok)
            return -1;
    }
    // Reaching this line means the stored version now equals the step count.
    return int(steps.size());
}

} // namespace kelvo
