// The family registry: every family code finds its home, an unknown one none,
// and each home's rings hold the numbers the meters' memory maps give.
#include "archive/Family.h"
#include "archive/Families.h"
#include "archive/StatFile.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace kelvo;

// Tests the registry that maps a device-type code to its FamilyDescriptor, the choice of family
// for a file from its extension and an image, and the ring layouts of each family's archive.
// FamilyOf returns nullptr for an unknown code, and IsKnownDevType, RecordSize and MaxSystems
// answer false or 0 for it. Each extension that a descriptor's fileExtension produces is checked
// in four places: it must lead back to the same family through FamilyOfFile, appear in the
// descriptor's own list, pass IsStatFileExtension and be offered by OpenFilter.
TEST(FamilyRegistry, ServesEveryFamilyCodeAndRefusesOthers)
{
    struct Case { int devType; int recordSize; int maxSystems; bool hasLong; const char16_t *name; };
    const Case cases[] = {
        {386, 384, 6, true, u"ФЛК-386"},
        {382, 256, 4, false, u"ФЛК-382"},
        {102, 64, 1, false, u"ФЛК-382-1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.devType);
        const FamilyDescriptor *f = FamilyOf(c.devType);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->devType, c.devType);
        EXPECT_EQ(f->recordSize(), c.recordSize);
        EXPECT_EQ(f->maxSystems, c.maxSystems);
        EXPECT_EQ(f->longRings != nullptr, c.hasLong);
        EXPECT_EQ(QString::fromUtf16(f->name), QString::fromUtf16(c.name));
        EXPECT_TRUE(IsKnownDevType(c.devType));
        // Every descriptor is complete: a caller never meets an empty entry.
        EXPECT_TRUE(f->rings && f->fileExtension && f->readDevNumber && f->decodePassport && f->decodeRecord
                    && f->recordChecks && f->schemePicture && f->fillSetupTable && f->modelName && f->ownsFile);
        EXPECT_NE(f->idMarks[0], nullptr);
    }
    // The registry holds exactly the three families above, so a new family also needs a new row
    // here.
    EXPECT_EQ(AllFamilies().size(), std::size(cases));
    // Each valid code's neighbours and a negated code make sure the lookup matches codes exactly,
    // not by range or by absolute value.
    for (int unknown : {0, 1, 101, 103, 381, 383, 385, 387, -386}) {
        EXPECT_EQ(FamilyOf(unknown), nullptr) << unknown;
        EXPECT_FALSE(IsKnownDevType(unknown)) << unknown;
        EXPECT_EQ(RecordSize(unknown), 0) << unknown;
        EXPECT_EQ(MaxSystems(unknown), 0) << unknown;
    }
}

TEST(FamilyRegistry, FilesAreClaimedByTheirFamilies)
{
    // The marked copy differs from the plain one only in the four bytes at 2032..2035. The cases
    // show that these bytes move a .382 file to family 102, while a .386 file stays 386.
    QByteArray plain(2048, '\0');
    QByteArray marked = plain;
    marked[2032] = 0x41;
    marked[2033] = 0x10;
    marked[2034] = 0x41;
    marked[2035] = 0x10;
    struct Case { const char *ext; const QByteArray *rtc; int devType; };
    const Case cases[] = {
        {".382", &plain, 382}, {".382", &marked, 102}, {".391", &plain, 102}, {".386", &marked, 386},
        {".3k2", &plain, 386}, {".3m9", &plain, 386},  {"", &plain, 386},     {".382", nullptr, 382},
    };
    // A null rtc is passed as an empty QByteArray. A .382 file with no image still goes to 382,
    // the same as with the plain one.
    const QByteArray none;
    for (const Case &c : cases)
        EXPECT_EQ(FamilyOfFile(QString::fromLatin1(c.ext), c.rtc ? *c.rtc : none).devType, c.devType) << c.ext;
    // What a family saves, it opens as its own; the extension is one it names
    // and one the open dialog offers.
    for (const FamilyDescriptor *f : AllFamilies())
        for (uint8_t mod : {0x00, 0x29, 0x3D, 0x3E, 0x48}) {
            const QString ext = f->fileExtension(mod);
            EXPECT_EQ(FamilyOfFile(ext, plain).devType, f->devType) << f->devType << "/" << int(mod);
            EXPECT_TRUE(std::any_of(f->fileExtensions.begin(), f->fileExtensions.end(),
                                    [&](const char *e) { return e && ext == QLatin1String(e); }))
                << ext.toStdString();
            // Upper-casing the extension checks that IsStatFileExtension also accepts upper case.
            EXPECT_TRUE(IsStatFileExtension(ext.toUpper())) << ext.toStdString();
            EXPECT_TRUE(OpenFilter().contains(QLatin1Char('*') + ext)) << ext.toStdString();
        }
    // Rejected cases: a foreign extension, one too short, one too long, an empty string and a bare
    // dot.
    for (const char *other : {".txt", ".38", ".3860", "", "."})
        EXPECT_FALSE(IsStatFileExtension(QString::fromLatin1(other))) << other;
}

TEST(FamilyRegistry, RingTablesOfEachFamily)
{
    struct Ring { int first, pages, records, listed; };
    struct Case
    {
        int devType;
        bool longArchive;
        Ring hour, day, month;
        int lastPage, stampOffset, hourPointerAt, dayPointerAt;
        uint32_t pointerBase;
        int monthPointerAt;
    };
    // In each row the rings lie back to back: day starts where hour ends, and month where day ends
    // (864 + 368 = 1232). The long 386 layout doubles every page and record count of the short
    // one. For 382 and 102 the last page is the end of the month ring (1920 + 128 - 1 = 2047). The
    // month ring of 386 lists 120 of its 128 records.
    const Case cases[] = {
        {386, false, {0, 864, 864, 864}, {864, 368, 368, 368}, {1232, 128, 128, 120}, 1365, 373, 1268, 1272, 0x200000, 1276},
        {386, true, {0, 1728, 1728, 1728}, {1728, 736, 736, 736}, {2464, 256, 256, 240}, 2719, 373, 1268, 1272, 0x200000, 1276},
        {382, false, {0, 1536, 1536, 1536}, {1536, 384, 384, 384}, {1920, 128, 120, 120}, 2047, 4, 244, 248, 0x200000, 0},
        {102, false, {0, 1536, 1536, 1536}, {1536, 384, 384, 384}, {1920, 128, 120, 120}, 2047, 0, 440, 444, 0, 0},
    };
    auto same = [](const ArchiveRing &r, const Ring &e) {
        return r.first == e.first && r.pages == e.pages && r.records == e.records && r.listed == e.listed;
    };
    for (const Case &c : cases) {
        // devType * 10 + longArchive tells the two 386 rows apart in failure output: 3860 and
        // 3861.
        SCOPED_TRACE(c.devType * 10 + c.longArchive);
        const ArchiveLayout &l = FamilyOf(c.devType)->layout(c.longArchive);
        // The descriptor's layout and the free lookup must return the very same object, not just
        // an equal one.
        EXPECT_EQ(&l, ArchiveLayoutOf(c.devType, c.longArchive));
        EXPECT_EQ(l.devType, c.devType);
        EXPECT_EQ(l.longArchive, c.longArchive);
        EXPECT_TRUE(same(l.hour, c.hour));
        EXPECT_TRUE(same(l.day, c.day));
        EXPECT_TRUE(same(l.month, c.month));
        EXPECT_EQ(l.lastPage, c.lastPage);
        EXPECT_EQ(l.stampOffset, c.stampOffset);
        EXPECT_EQ(l.hourPointerAt, c.hourPointerAt);
        EXPECT_EQ(l.dayPointerAt, c.dayPointerAt);
        EXPECT_EQ(l.pointerBase, c.pointerBase);
        EXPECT_EQ(l.monthPointerAt, c.monthPointerAt);
    }
}
