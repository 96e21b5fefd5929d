// The collector's packed archive records on any bytes (a damaged database):
// a block is refused with a reason and no records, or read; a block read is
// written back to the same records. Seeds: blocks of 0, 1 and 24 records.
#include "collector/RecordBlock.h"

#include <QByteArray>
#include <cstdint>

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QList<RawRecord> records;
    QString error;
    if (!decodeRecordBlock(bytes, records, &error)) {
        if (!records.isEmpty() || error.isEmpty())
            __builtin_trap();
        return 0;
    }
    QList<RawRecord> again;
    if (!decodeRecordBlock(encodeRecordBlock(records), again, &error) || again != records)
        __builtin_trap();
    return 0;
}
