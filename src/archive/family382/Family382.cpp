/*
 * Describes the ФЛК-382 family: a layout of 256-byte records in hourly, daily and monthly rings, a
 * file claim by the ".382" extension alone, the serial as a big-endian 32-bit value at timer
 * offset 124, and a record check by byte sum. The kind-to-picture map here is shared with the
 * 382-1. The Family382 descriptor binds these to the passport, record, setup, timer and
 * RAM-spreading routines.
 */
#include "archive/family382/Family382.h"

#include "archive/Families.h"
#include "base/ByteOrder.h"

namespace kelvo {

namespace f382 {
namespace {

// {first page, pages, records, listed} of the hourly, daily and monthly rings.
// The monthly region has 128 pages of which the ring uses 120.
constexpr ArchiveLayout Layout382{DevType382, false, 256,
                                  {0, 1536, 1536, 1536}, {1536, 384, 384, 384}, {1920, 128, 120, 120},
                                  2047, 4, 244, 248, FlashArchiveBase, 0};

QString fileExtension(uint8_t)
{
    return QStringLiteral(".382");
}

// The timer image is not looked at, so every ".382" name matches.
bool ownsFile(const QString &extension, const QByteArray &)
{
    return extension == QLatin1String(".382");
}

bool readDevNumber(const QByteArray &rtc, uint32_t &number)
{
    // Never fails; any stored value, 0 included, is taken as the serial.
    number = BeU32At(rtc, DevNumberAt382);
    return true;
}

// The bytes of a record sum to 0xFF.
bool recordChecks(const uint8_t *p, int size)
{
    return ByteSum(p, size) == 0xFF;
}

} // namespace
} // namespace f382

QString f382::modelName382(const QByteArray &)
{
    return QStringLiteral("ФЛК-382");
}

int f382::schemePicture(int kind)
{
    // Kind 9 and any kind outside 0..12 give picture 100.
    static constexpr int byKind[13] = {9, 13, 6, 0, 1, 8, 10, 11, 2, 100, 4, 7, 12};
    return kind >= 0 && kind < 13 ? byKind[kind] : 100;
}

const FamilyDescriptor Family382{
    .devType = DevType382,
    .name = u"ФЛК-382",
    .maxSystems = 4,
    .idMarks = {"FLK-382"},
    .readingText = u"Чтение данных (ФЛК-382)",
    .rings = &f382::Layout382,
    .modelName = f382::modelName382,
    .fileExtension = f382::fileExtension,
    .fileExtensions = {".382"},
    .ownsFile = f382::ownsFile,
    .readDevNumber = f382::readDevNumber,
    .decodePassport = f382::decodePassport,
    .decodeRecord = f382::decodeRecord,
    .recordChecks = f382::recordChecks,
    .schemePicture = f382::schemePicture,
    .fillSetupTable = f382::fillSetupTable,
    .timerPlan = f382::timerPlan,
    .spreadRamBlock = f382::spreadRamBlock,
    .adapterKind = 1,
};

} // namespace kelvo
