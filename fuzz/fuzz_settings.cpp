// The settings loader on any bytes: the INI store, every key of the settings
// table with its limits and corrections, the printout, and a write into the
// store (which has no file, so the write is refused and must leave the store
// as it was).
//
// Input: the settings file; a line "--set Section.Key=Value" anywhere in it
// is also given as an override.
#include "base/IniFile.h"
#include "base/Settings.h"

#include <QByteArray>
#include <QStringList>
#include <cstdint>

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    IniFile ini;
    ini.loadFromBytes(bytes);

    QStringList sets;
    for (const QByteArray &line : bytes.split('\n'))
        if (line.startsWith("--set "))
            sets << QString::fromUtf8(line.mid(6));
    Settings s;
    QString error;
    QStringList notes;
    if (!loadSettings(s, ini, sets, &error, &notes))
        loadSettings(s, ini, {}, &error, &notes);
    (void)settingsAsIniText(s);

    for (const QString &section : ini.sections())
        for (const QString &key : ini.keys(section))
            (void)ini.readInteger(section, key, 0);
    const QByteArray before = ini.toBytes();
    if (ini.writeString(QStringLiteral("Settings"), QStringLiteral("SockPort"), QStringLiteral("4001"))
        || ini.toBytes() != before)
        __builtin_trap(); // a write that cannot be saved must change nothing
    return 0;
}
