#pragma once
// The schema in numbered steps: step N brings a database from version N-1 to
// N. Steps are only ever added, never changed once released.
#include <QStringList>
#include <QList>

namespace kelvo {

// Statements of every step, in order; SQL both SQLite and PostgreSQL accept.
const QList<QStringList> &storeMigrations();

} // namespace kelvo
