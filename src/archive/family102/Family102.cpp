#include "archive/family102/Family102.h"

#include "archive/Families.h"
#include "archive/family382/Family382.h"
#include "base/ByteOrder.h"

#include <cstring>

namespace kelvo {

namespace f102 {
namespace {

// The rings of the 382 with records of 64 bytes; the archive is addressed from 0.
constexpr ArchiveLayout Layout102{DevType102, false, 64,
                                  {0, 1536, 1536, 1536}, {1536, 384, 384, 384}, {1920, 128, 120, 120},
                                  2047, 0, 440, 444, 0, 0};

QString fileExtension(uint8_t)
{
    return QStringLiteral(".391");
}

// Its own extension, or the 382's with the 382-1's mark in the timer image
// (bytes 2032..2035: 41 10 41 10).
bool ownsFile(const QString &extension, const QByteArray &rtc)
{
    if (extension == QLatin1String(".391"))
        return true;
    return extension == QLatin1String(".382") && ByteAt(rtc, 2032) == 0x41 && ByteAt(rtc, 2033) == 0x10
           && ByteAt(rtc, 2034) == 0x41 && ByteAt(rtc, 2035) == 0x10;
}

// The copy time stands in for the meter's clock (byte 515 keeps its value);
// the passport block at 1976 goes where the meter keeps it at 520.
void fromAdapterCopy(QByteArray &rtc, const uint8_t *time)
{
    static constexpr int clock[6] = {512, 513, 514, 516, 517, 518};
    if (!InBounds(rtc, 1976, 24))
        return;
    for (int i = 0; i < 6; ++i)
        rtc[clock[i]] = char(time[i]);
    std::memcpy(rtc.data() + 520, rtc.constData() + 1976, 24);
}

// The last byte holds the complement of the sum of the others.
bool recordChecks(const uint8_t *p, int size)
{
    return uint8_t(~ByteSum(p, size - 1)) == p[size - 1];
}

} // namespace
} // namespace f102

bool f102::readDevNumber(const QByteArray &rtc, uint32_t &number)
{
    int from = 0, to = DevNumberChars102;
    while (from < to && ByteAt(rtc, from) <= ' ')
        ++from;
    while (to > from && ByteAt(rtc, to - 1) <= ' ')
        --to;
    if (from == to)
        return false;
    uint32_t v = 0;
    for (int i = from; i < to; ++i) {
        const uint8_t ch = ByteAt(rtc, i);
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + uint32_t(ch - '0');
    }
    number = v;
    return true;
}

const FamilyDescriptor Family102{
    .devType = DevType102,
    .name = u"ФЛК-382-1",
    .maxSystems = 1,
    .idMarks = {"382-1"},
    .readingText = u"Чтение данных (ФЛК-382-1)",
    .dayStampedNextDay = true,
    .hourStampedAtEnd = true,
    .rings = &f102::Layout102,
    .modelName = f382::modelName382,
    .fileExtension = f102::fileExtension,
    .fileExtensions = {".391"},
    .ownsFile = f102::ownsFile,
    .readDevNumber = f102::readDevNumber,
    .decodePassport = f102::decodePassport,
    .decodeRecord = f102::decodeRecord,
    .recordChecks = f102::recordChecks,
    .schemePicture = f382::schemePicture,
    .fillSetupTable = f102::fillSetupTable,
    .timerPlan = f102::timerPlan,
    .archivePiece = f102::archivePiece,
    .flashCommand3821 = true,
    .alwaysSaved = true,
    .namedByIdChars = true,
    .adapterKind = 1,
    .fromAdapterCopy = f102::fromAdapterCopy,
};

} // namespace kelvo
