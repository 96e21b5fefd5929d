// The collector's meter-list parser on any bytes. A list it accepts has
// unique, non-empty names and valid links, and what export writes of it is
// read back as the same list.
#include "collector/MeterList.h"

#include <QByteArray>
#include <QSet>
#include <cstdint>

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<MeterEntry> entries;
    QString error;
    if (!parseMeterCsv(bytes, entries, &error)) {
        if (!entries.isEmpty() || error.isEmpty())
            __builtin_trap(); // a refused list names why and takes nothing
        return 0;
    }
    QSet<QString> names;
    for (const MeterEntry &e : entries) {
        if (e.name.isEmpty() || names.contains(e.name) || e.link.kind == MeterLink::None)
            __builtin_trap();
        names.insert(e.name);
    }
    QList<MeterEntry> again;
    if (!parseMeterCsv(meterCsv(entries), again, &error) || again.size() != entries.size())
        __builtin_trap();
    for (int i = 0; i < entries.size(); ++i)
        if (again[i].name != entries[i].name || again[i].link.text() != entries[i].link.text()
            || again[i].addr != entries[i].addr || again[i].periodH != entries[i].periodH
            || again[i].read != entries[i].read || again[i].enabled != entries[i].enabled)
            __builtin_trap();
    return 0;
}
