/*
 * Picks and opens the collector database. takeDbOption chooses the address text from --db, the
 * setting, or the default SQLite file in the data folder, then parses it. openDb opens the store
 * and requires its schema version to equal the number of known migrations. Write mode migrates
 * first; Read mode only reads the version. Each failure is printed on stderr with the database's
 * readable name.
 */
#include "cli/DbOption.h"

#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "cli/CliCommand.h"
#include "store/Migrations.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo::cli {

QString takeDbOption(QStringList &args, StoreUrl &url)
{
    QString text;
    // Only the first --db is used. Once it and its value are removed, any other --db left in the
    // list is an error.
    const qsizetype at = args.indexOf(QStringLiteral("--db"));
    if (at >= 0) {
        // A --db that is the last word, or whose value is empty, gets the format hint.
        if (at + 1 >= args.size() || args.at(at + 1).isEmpty())
            return QStringLiteral("--db ожидает адрес базы данных (sqlite:ПУТЬ или postgresql://ПОЛЬЗОВАТЕЛЬ@УЗЕЛ:ПОРТ/БАЗА)");
        text = args.at(at + 1);
        args.remove(at, 2);
        if (args.contains(QStringLiteral("--db")))
            return QStringLiteral("--db задан дважды");
    } else if (!settings().CollectorDatabase.isEmpty()) {
        text = settings().CollectorDatabase;
    } else {
        text = QStringLiteral("sqlite:") + QDir(dataFolder()).filePath(QStringLiteral("kelvostat.sqlite"));
    }
    return parseStoreUrl(text, url);
}

QString dbName(const StoreUrl &url)
{
    if (url.engine == StoreUrl::Sqlite)
        return QDir::toNativeSeparators(QFileInfo(url.path).absoluteFilePath());
    return url.text();
}

bool openDb(Store &store, const StoreUrl &url, DbUse use)
{
    // This is checked before opening, so a missing SQLite file in Read mode gets the hint to run
    // db init.
    if (use == DbUse::Read && url.engine == StoreUrl::Sqlite && !QFileInfo::exists(url.path)) {
        err() << "Нет базы данных " << dbName(url) << " (создайте ее командой db init)" << Qt::endl;
        return false;
    }
    if (!store.open(url)) {
        err() << store.error() << Qt::endl;
        return false;
    }
    // The current schema version equals the number of migrations. For example, with 3 migrations
    // only schema version 3 is accepted.
    const int latest = int(storeMigrations().size());
    // A negative result means reading the version or migrating failed; store.error() gives the
    // reason.
    const int v = use == DbUse::Write ? store.migrate() : store.schemaVersion();
    if (v < 0) {
        err() << "База данных " << dbName(url) << ": " << store.error() << Qt::endl;
        return false;
    }
    // A version above or below the current one is refused alike.
    if (v != latest) {
        err() << "База данных " << dbName(url) << " имеет схему версии " << v << ", нужна " << latest
              << " (обновите ее командой db init)" << Qt::endl;
        return false;
    }
    return true;
}

} // namespace kelvo::cli
