#pragma once
// The database of the collector commands: --db URL, else the setting
// [Collector] Database, else Data/kelvostat.sqlite of the program folder.
#include "store/Store.h"

#include <QStringList>

namespace kelvo::cli {

// Takes "--db URL" out of args; an empty text on success, else what is wrong.
QString takeDbOption(QStringList &args, StoreUrl &url);

enum class DbUse { Read, Write };
// Opens the database; Write creates or upgrades the schema, Read wants an
// existing, current one. On failure prints the reason and returns false.
bool openDb(Store &store, const StoreUrl &url, DbUse use);

// The database as people read it: the file path or the URL.
QString dbName(const StoreUrl &url);

} // namespace kelvo::cli
