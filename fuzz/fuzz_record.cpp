// One archive record of one family decoded for every system, from a small
// image: the passport comes from the timer bytes of the input, the record and
// the one before it (for the differences) from its record bytes. Fast enough
// to reach thousands of runs a second where fuzz_decode walks whole images.
//
// Input: byte 0 chooses the family (bits 0-1), whether the record is the
// first of its ring (bit 2) and the long archive (bit 3); byte 1 the options
// (passport and decoding); then two records (the previous one, the record),
// then up to 8,192 timer bytes (the rest of the timer image is zero).
#include "archive/DevInfo.h"
#include "archive/Families.h"
#include "archive/RecordDecoder.h"
#include "archive/RecordIndex.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>

using namespace kelvo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    static const int families[] = {DevType386, DevType382, DevType102, DevType386};
    const int devType = families[data[0] & 3];
    const bool first = data[0] & 4;
    const bool longArchive = data[0] & 8;
    const uint8_t opts = data[1];
    data += 2;
    size -= 2;

    const size_t recSize = size_t(RecordSize(devType));
    const size_t recBytes = std::min(size, 2 * recSize);
    QByteArray stat(int(2 * recSize), '\0');
    std::memcpy(stat.data(), data, recBytes);
    QByteArray rtc(8192, '\0');
    std::memcpy(rtc.data(), data + recBytes, std::min<size_t>(size - recBytes, 8192));

    DevInfoOptions o;
    o.OneSystem = opts & 1;
    o.Old386 = opts & 2;
    o.Combine382 = opts & 4;
    o.Combine386 = opts & 8;
    o.Magistral3_386 = opts & 16;
    const DevInfoResult info = DecodeDevInfo(rtc, devType, o);

    static TRecordIndex records; // 32 KiB: made once; only the first two entries matter
    records[0] = {0, 0};
    records[1] = {0, uint32_t(recSize)};
    records[2] = {0, uint32_t(2 * recSize)}; // past the image: read as zeros

    (void)ValidCS(stat, devType, uint32_t(recSize));
    (void)ValidRecord(stat, devType, uint32_t(recSize));

    DecodeContext ctx;
    ctx.StatBuff = &stat;
    ctx.RTCBuff = &rtc;
    ctx.DevType = devType;
    ctx.DevInfo = &info.info;
    ctx.Records = &records;
    ctx.FLongArchive = longArchive;
    ctx.fMagistral = info.fMagistral;
    ctx.RegionStart = first ? 1 : 0;
    ctx.QUnits = uint8_t((opts >> 5) & 3);
    ctx.Shkap = opts & 128;
    for (uint32_t index : {1u, 2u})
        for (int sys = 0; sys <= 9; ++sys)
            (void)DecodeRecord(ctx, index, sys);
    return 0;
}
