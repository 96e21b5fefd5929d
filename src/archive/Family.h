#pragma once
// One descriptor per meter family: its code and name, the rings of its archive
// image, how its passport, records and setup table are decoded and what marks
// its identity text and files. Each family fills its descriptor in its own
// folder (archive/family386, family382, family102); callers ask FamilyOf(code)
// instead of comparing codes. A new family is a folder and one line in
// Family.cpp. Descriptors are constant data and pure functions: any thread may
// use them, nothing they do blocks.
#include "archive/ArchiveRings.h"
#include "archive/DevInfo.h"
#include "archive/RecordDecoder.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace kelvo {

struct RecordPair;
class SetupTableBuilder;
class FamilyNames;
struct TimerPlan;
struct TimerPlanInput;

struct FamilyDescriptor
{
    int devType = 0;                // the family code (DevType)
    const char16_t *name = nullptr; // "ФЛК-386", as the bus scan names it
    int maxSystems = 0;             // heat systems the meter configures
    // Kind names, channel names and heat formulas: the 386 tables or the 382 ones.
    bool names386 = false;
    bool energyMWh = false;         // energy registers in MWh (else Gcal)
    // Parts of the meter's identity text that name the family; the families
    // are tried in registration order, so a longer mark must come first.
    std::array<const char *, 4> idMarks{};
    const char16_t *readingText = nullptr; // "Чтение данных (…)"; nullptr: by model
    int doorSensorsAt = 0;          // record bytes of the two door-sensor codes (Shkap); 0: none
    bool eventArchive = false;      // the timer image holds the event archive
    bool apartments = false;        // systems may carry apartment numbers and names
    bool modelCodes = false;        // the timer image carries model and modification codes
    uint8_t zdkModCode = 0;         // modification code of the ЖДК-09 build, reported as such; 0: none
    bool dayStampedNextDay = false; // a daily record is stamped with the day after the one it sums
    bool hourStampedAtEnd = false;  // an hourly record is stamped with the hour it closes, not the one it starts
    char16_t dateSeparator = u'/';  // in the list of days: "03/10/24" or "03.10.24"
    bool listChecksRecords = false; // the list of days leaves out records whose check byte fails

    // Rings of the archive image; longRings is nullptr for a family without a
    // long archive, and isLongArchive tells from the timer image which one it holds.
    const ArchiveLayout *rings = nullptr;
    const ArchiveLayout *longRings = nullptr;
    bool (*isLongArchive)(const QByteArray &rtc, bool flashSizeOverride) = nullptr;

    // Model name as the passport shows it.
    QString (*modelName)(const QByteArray &rtc) = nullptr;
    // Statistics file extension with the dot for a modification code.
    QString (*fileExtension)(uint8_t modCode) = nullptr;
    // Every extension fileExtension gives, dot included.
    std::array<const char *, 3> fileExtensions{};
    // Is a statistics file with this extension (dot included) and timer image
    // the family's? Tried in registration order; the last family takes any.
    bool (*ownsFile)(const QString &extension, const QByteArray &rtc) = nullptr;
    // Fills in what an older file's timer image lacks; nullptr: nothing.
    void (*completeTimer)(QByteArray &rtc) = nullptr;
    // The serial number in the timer image; false when it is not a number.
    bool (*readDevNumber)(const QByteArray &rtc, uint32_t &number) = nullptr;
    // The passport; may write the options' links back into rtc (see DecodeDevInfo).
    void (*decodePassport)(QByteArray &rtc, const DevInfoOptions &opt, DevInfoResult &r) = nullptr;
    // One record of a present system; the record reads are bounds-safe.
    void (*decodeRecord)(const DecodeContext &ctx, const RecordPair &x, int sysNo, const TSystemInfo &s,
                         TRecData &rec) = nullptr;
    // The record's check byte: `size` bytes at `record`.
    bool (*recordChecks)(const uint8_t *record, int size) = nullptr;
    // Scheme picture of a system kind (100: none).
    int (*schemePicture)(int kind) = nullptr;
    // The setup table's columns from the timer image.
    void (*fillSetupTable)(SetupTableBuilder &tb, const QByteArray &rtc, const FamilyNames &names) = nullptr;
    // Text of the flow coefficient file of channel 1 or 2 for the meter's
    // developers (lines end with CR LF); nullptr: the family has none.
    QByteArray (*coefFileText)(const QByteArray &rtc, uint32_t devNumber, int channel) = nullptr;

    // ---- reading the meter
    // The timer-memory phase's steps (archive/TimerPlan.h).
    TimerPlan (*timerPlan)(const TimerPlanInput &in) = nullptr;
    // Passport bytes of a working-memory block spread where the passport is
    // decoded from (the plan's SpreadRam steps); nullptr: none.
    void (*spreadRamBlock)(char *rtc, int block) = nullptr;
    // The archive piece a packet size reads; nullptr: the packet size.
    uint32_t (*archivePiece)(uint32_t packetSize) = nullptr;
    bool flashCommand3821 = false;  // archive pages come with the ФЛК-382-1's own flash command
    bool alwaysSaved = false;       // a read is saved whatever "AutoSave" says
    bool namedByIdChars = false;    // files are named by the serial characters of the timer image, not the number
    bool progressByPiece = false;   // reading shows the flash address per piece and a finer progress

    // ---- the data-collection adapter's copies
    // The file kind of the adapter's table that carries the family (kind 1
    // families are told apart by their record size); -1: the adapter has none.
    int adapterKind = -1;
    // Sets what the adapter's copy of the timer image lacks (time: the copy's
    // BCD time as the adapter table gives it); nullptr: nothing.
    void (*fromAdapterCopy)(QByteArray &rtc, const uint8_t *time) = nullptr;

    int recordSize() const { return rings->recordSize; }
    const ArchiveLayout &layout(bool longArchive) const { return longArchive && longRings ? *longRings : *rings; }
};

// The descriptor of a family code; nullptr for an unknown code.
const FamilyDescriptor *FamilyOf(int devType);
// Does the timer image of a family hold its long archive? False for a family without one.
bool HoldsLongArchive(int devType, const QByteArray &rtc, bool flashSizeOverride);
// Sum of `size` bytes modulo 256, as the families' record checks take it.
uint8_t ByteSum(const uint8_t *p, int size);
// Every family, in the order their identity marks are tried.
std::span<const FamilyDescriptor *const> AllFamilies();
// The family of a statistics file by its extension (dot included) and timer
// image; never nullptr: a file no family claims is the last family's.
const FamilyDescriptor &FamilyOfFile(const QString &extension, const QByteArray &rtc);
// Is this (dot included, any case) the extension of some family's statistics files?
bool IsStatFileExtension(const QString &extension);

} // namespace kelvo
