/*
 * Assembles the descriptor of the 386 family: a short and a long archive layout plus the hooks for
 * model name, file extension, file ownership, serial number and record checksum. The exported
 * helpers decide whether an image holds the long archive, name a model from its two codes and
 * derive missing codes. Passport, record, setup, coefficient and timer-plan work is reached
 * through function pointers defined in the other 386 files. FillModelCode runs as the timer
 * completion hook and also after an adapter copy, whose codes are zeroed first so that they are
 * derived again from bytes 32 and 35.
 */
#include "archive/family386/Family386.h"

#include "archive/Families.h"
#include "base/ByteOrder.h"

namespace kelvo {

namespace f386 {
namespace {

// {first page, pages, records, listed} of the hourly, daily and monthly rings.
// The monthly list leaves out the last 8 / 16 sorted positions.
constexpr ArchiveLayout Short386{DevType386, false, 384,
                                 {0, 864, 864, 864}, {864, 368, 368, 368}, {1232, 128, 128, 120},
                                 1365, 373, 1268, 1272, FlashArchiveBase, 1276};
// The long layout doubles the page counts of the short one and moves the daily and monthly rings
// to match; the trailing pointer fields are the same.
constexpr ArchiveLayout Long386{DevType386, true, 384,
                                {0, 1728, 1728, 1728}, {1728, 736, 736, 736}, {2464, 256, 256, 240},
                                2719, 373, 1268, 1272, FlashArchiveBase, 1276};

QString modelName(const QByteArray &rtc)
{
    // ByteAt gives 0 outside the image, and codes 0 and 0 fall through to the default name
    // "ФЛК-386 ".
    return ModelName386(ByteAt(rtc, ModelCodeOffset), ByteAt(rtc, ModCodeOffset));
}

// Files of every other extension are the 386's.
bool ownsFile(const QString &, const QByteArray &)
{
    return true;
}

// The adapter's copy carries no codes of its own: derive them afresh.
void fromAdapterCopy(QByteArray &rtc, const uint8_t *)
{
    // Both codes must be zeroed before FillModelCode, which leaves an image alone when its model
    // code is already nonzero.
    if (!InBounds(rtc, ModCodeOffset, 1))
        return;
    rtc[ModelCodeOffset] = 0;
    rtc[ModCodeOffset] = 0;
    FillModelCode(rtc);
}

QString fileExtension(uint8_t modCode)
{
    // 0x29 maps to .3k2 and 0x48 to .3m9. Every other modification code maps to .386, so the
    // result is always one of fileExtensions.
    if (modCode == 0x29)
        return QStringLiteral(".3k2");
    if (modCode == 0x48)
        return QStringLiteral(".3m9");
    return QStringLiteral(".386");
}

bool readDevNumber(const QByteArray &rtc, uint32_t &number)
{
    // Always reports success; an image too short for offset 338 yields number 0.
    number = BeU32At(rtc, DevNumberAt386);
    return true;
}

// The bytes of a record sum to 0.
bool recordChecks(const uint8_t *p, int size)
{
    return ByteSum(p, size) == 0;
}

} // namespace

int schemePicture(int kind)
{
    // Kinds 0 to 8 keep their own picture, and 9, 10 and 11 map to 19, 12 and 18. Any other kind,
    // including a negative one, gets picture 100.
    if (kind >= 0 && kind <= 8)
        return kind;
    switch (kind) {
    case 9: return 19;
    case 10: return 12;
    case 11: return 18;
    default: return 100;
    }
}

} // namespace f386

bool IsLongArchive386(const QByteArray &rtc, bool flashSizeOverride)
{
    // Without the override, only the exact 16-bit value 0x1F25 at offset 360 counts as long.
    if (!flashSizeOverride)
        return BeU16At(rtc, LongArchiveMarkAt) == LongArchiveMark;
    // Unsigned on purpose: a pointer below the base wraps to a huge page number.
    const ArchiveLayout &l = f386::Long386;
    // A pointer exactly day.first records past the base gives page day.first, the smallest value
    // that counts as long. A pointer below the base, or a missing one read as 0, wraps to a huge
    // page.
    const uint32_t page = (BeU32At(rtc, l.dayPointerAt) - l.pointerBase) / uint32_t(l.recordSize);
    return page >= uint32_t(l.day.first);
}

QString ModelName386(uint8_t modelCode, uint8_t modCode)
{
    // The modification code decides first. Only code 0 lets the model code choose among the 382
    // names.
    switch (modCode) {
    case 0:
        switch (modelCode) {
        case 5: return QString::fromUtf16(u"ФЛК-382/8 ");
        case 6: return QString::fromUtf16(u"ФЛК-382/6 ");
        case 7: return QString::fromUtf16(u"ФЛК-382/1 ");
        case 8: return QString::fromUtf16(u"ФЛК-382/2 ");
        case 9: return QString::fromUtf16(u"ФЛК-382 ");
        default: return QString::fromUtf16(u"ФЛК-386 ");
        }
    case 0x29: return QString::fromUtf16(u"ФЛК-382 ");
    case 0x3D: return QString::fromUtf16(u"КЕЛВО-386/1 ");
    case 0x3E: return QString::fromUtf16(u"КЕЛВО-386/2 ");
    case 0x48: return QString::fromUtf16(u"ЖДК-09.07 ");
    default: return QString::fromUtf16(u"КЕЛВО-386 ");
    }
}

void FillModelCode(QByteArray &rtc)
{
    // An image that already has a model code keeps both codes unchanged.
    if (!InBounds(rtc, ModCodeOffset, 1) || ByteAt(rtc, ModelCodeOffset) != 0)
        return;
    const uint8_t b32 = ByteAt(rtc, 32);
    const bool b35 = ByteAt(rtc, 35) != 0;
    uint8_t model = 0, mod = 0;
    // With byte 35 set, byte 32 = 17 or 18 gives model 3 or 4 with mod 0x29. With it clear, 17, 18
    // and 20 give mod 0x3D, 0x3E and 0x48. For example, byte 32 = 18 with byte 35 = 0 gives model
    // 4 and mod 0x3E, the pair that decodePassport and fillSetupTable treat as having two extra
    // flow meters.
    if (b35 && b32 == 17) {
        model = 3;
        mod = 0x29;
    } else if (b35 && b32 == 18) {
        model = 4;
        mod = 0x29;
    } else if (!b35 && b32 == 17) {
        model = 3;
        mod = 0x3D;
    } else if (!b35 && b32 == 18) {
        model = 4;
        mod = 0x3E;
    } else if (!b35 && b32 == 20) {
        model = 4;
        mod = 0x48;
    }
    // An unmatched combination writes 0 and 0, so the model code stays zero and a later call
    // derives it again.
    rtc[ModelCodeOffset] = char(model);
    rtc[ModCodeOffset] = char(mod);
}

// zdkModCode 0x48 is the same code that fileExtension maps to .3m9, and fileExtensions lists
// exactly the three results of fileExtension.
const FamilyDescriptor Family386{
    .devType = DevType386,
    .name = u"ФЛК-386",
    .maxSystems = 6,
    .names386 = true,
    .energyMWh = true,
    .idMarks = {"386", "QVK-382", "ZDK07B"},
    .readingText = nullptr, // named by its model and modification codes
    .doorSensorsAt = 368,
    .eventArchive = true,
    .apartments = true,
    .modelCodes = true,
    .zdkModCode = 0x48,
    .dateSeparator = u'.',
    .listChecksRecords = true,
    .rings = &f386::Short386,
    .longRings = &f386::Long386,
    .isLongArchive = IsLongArchive386,
    .modelName = f386::modelName,
    .fileExtension = f386::fileExtension,
    .fileExtensions = {".386", ".3k2", ".3m9"},
    .ownsFile = f386::ownsFile,
    .completeTimer = FillModelCode,
    .readDevNumber = f386::readDevNumber,
    .decodePassport = f386::decodePassport,
    .decodeRecord = f386::decodeRecord,
    .recordChecks = f386::recordChecks,
    .schemePicture = f386::schemePicture,
    .fillSetupTable = f386::fillSetupTable,
    .coefFileText = f386::coefFileText,
    .timerPlan = f386::timerPlan,
    .archivePiece = f386::archivePiece,
    .progressByPiece = true,
    .adapterKind = 0,
    .fromAdapterCopy = f386::fromAdapterCopy,
};

} // namespace kelvo
