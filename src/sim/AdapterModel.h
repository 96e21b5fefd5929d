#pragma once
// The memories of a simulated УНВ-07КС adapter: statistics files turned into
// adapter files (the inverse of the program's conversion), with optional
// patches that make hostile tables for tests.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kelvo::sim {

struct AdapterModel
{
    QByteArray eeprom;  // 2048 bytes: the file table
    QByteArray flash;   // blocks from 0 on; beyond its end the memory reads 0xFF

    QByteArray eepromBlock(int addr) const;  // 256 bytes from byte address addr
    QByteArray flashBlock(int block) const;  // 256 bytes of block `block`
};

// Adds each statistics file as adapter file 1, 2, …: entry, descriptor (block j)
// and contents (2048 timer bytes, hourly part, daily part) from block 256 on.
// copyTime: invalid to take it from each file's name (adapter or session
// pattern) or, failing that, from its modification time.
bool buildAdapter(const QStringList &files, const QDateTime &copyTime, AdapterModel &out, QString *error);

// "N:OFF:HEX": bytes of entry N (OFF 0..7) or of descriptor N (OFF 0..255).
bool patchAdapter(AdapterModel &m, bool descriptor, const QString &text, QString *error);

// Statistics files of a folder, sorted by name.
QStringList statFilesIn(const QString &folder);

} // namespace kelvo::sim
