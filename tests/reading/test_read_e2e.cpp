// Whole reading sessions against the simulated meters over TCP: every variant
// read completely, the newest N records, ranges of dates, and the saved file.
#include "reading/SessionFixture.h"
#include "archive/family386/Family386.h"
#include "base/ByteOrder.h"
#include "reading/DumpSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace readtest;

class ReadE2E : public SessionTest {};

// Returns the whole file, or an empty array when it cannot be opened, so a missing saved file
// shows up as a failed comparison and not as a crash.
static QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Zeroes 512 bytes from offset 3328 and the 4096 bytes from offset 4096 of a copy of the timer
// image; sessions that do not read everything are compared against this copy, while full reads are
// compared against the untouched image.
static QByteArray withoutEvents(QByteArray rtc)
{
    rtc.replace(3328, 512, QByteArray(512, '\0'));
    rtc.replace(4096, 4096, QByteArray(4096, '\0'));
    return rtc;
}

TEST_F(ReadE2E, EveryVariantReadCompletely)
{
    // Each variant gets its own simulated meter and is read completely; the archive must match the
    // flash page for page, the timer image must match byte for byte, and the file must be saved
    // under the expected folder and name.
    for (const char *variant : {"386-short", "386-long", "386-kelvo2", "386-zdk", "386-382", "382", "102"}) {
        SCOPED_TRACE(variant);
        Meter m;
        ASSERT_TRUE(m.start(QStringLiteral("meter"), QString::fromLatin1(variant)));
        RecordingHost host;
        TReadThread s;
        ReadRequest req = overTcp(m);
        req.readAll = true;
        execute(s, host, req);

        ASSERT_EQ(s.Outcome(), ReadOutcome::Success) << host.log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(s.DevType(), m.img.devType);
        // The geometry follows what the session detected, so a wrong device type or archive length
        // also shows up as a page mismatch.
        const ArchiveGeometry g = archiveGeometry(s.DevType(), s.LongArchive());
        QSet<int> pages;
        // Only pages whose first bytes are not erased count as read; withPages builds the expected
        // archive image from the flash holding just those pages.
        for (int p = 0; p <= g.scanLast; ++p)
            if (!erased(m.model.flash, int(p * g.pageSize)))
                pages.insert(p);
        const QByteArray expectStat = withPages(m.model.flash, g.pageSize, pages);
        // firstDiff gives -1 for equal arrays and otherwise the first differing offset, so a
        // failure points at the spot.
        EXPECT_EQ(firstDiff(host.stat, expectStat), -1);
        EXPECT_EQ(firstDiff(host.rtc, m.img.timer), -1);

        // Saved as Data/<serial>/<serial>-date@time.ext, archive then timer image.
        const QFileInfo fi(s.SavedFile());
        // The extension in the image starts with a dot; mid(1) drops it to compare with
        // QFileInfo::suffix, which has none.
        EXPECT_EQ(fi.suffix(), m.img.extension.mid(1));
        // The folder is the serial from DumpSerial zero-padded to eight digits, so serial 1234
        // gives "00001234".
        const QString folder = QString::asprintf("%08u", DumpSerial(s.DevType(), m.img.timer));
        EXPECT_EQ(fi.dir().dirName(), folder);
        // Device type 102 names its file after the first seven bytes of its timer image read as
        // Latin-1; every other type repeats the serial folder name before the dash.
        EXPECT_TRUE(fi.fileName().startsWith(
            (s.DevType() == 102 ? QString::fromLatin1(m.img.timer.left(7)) : folder) + QLatin1Char('-')));
        // Both sides are cleaned so that the ".." and any doubled separators do not make equal
        // paths compare unequal.
        EXPECT_EQ(QDir::cleanPath(fi.dir().absolutePath() + QStringLiteral("/..")),
                  QDir::cleanPath(home.path() + QStringLiteral("/Data")));
        // The saved file is the archive image followed directly by the timer image, with nothing
        // between them.
        EXPECT_EQ(fileBytes(s.SavedFile()), expectStat + m.img.timer);
        EXPECT_EQ(host.capt, QStringLiteral("Статистика - ") + QDir::toNativeSeparators(s.SavedFile()));
        EXPECT_TRUE(host.log.last().startsWith(QStringLiteral("Чтение статистики успешно завершено (")));
        EXPECT_TRUE(host.boxes.isEmpty());
        // A clean read hands exactly one archive to the host and shows no message box.
        EXPECT_EQ(host.stats, 1);
    }
}

// Newest N: the N pages before each write pointer, walking back around the ring.
TEST_F(ReadE2E, NewestRecordsAroundEachRing)
{
    // Each case asks for hours and days with its own packet size, so several transfer sizes are
    // exercised.
    const struct { const char *variant; uint32_t hours, days; uint32_t packet; } cases[] = {
        {"386-long", 100, 31, 64},
        {"386-short", 5000, 5000, 256},   // above the caps: exactly the cap
        {"382", 24, 10, 128},
        {"102", 30, 5, 256},               // 64-byte pages, one piece each
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        Meter m;
        ASSERT_TRUE(m.start(QStringLiteral("meter"), QString::fromLatin1(c.variant)));
        RecordingHost host;
        TReadThread s;
        ReadRequest req = overTcp(m);
        req.readLast = true;
        req.rHour = true;
        req.rDay = true;
        req.rMonth = true; // not read in this range
        req.lastCounter = c.hours;
        req.lastCounterD = c.days;
        req.packetSize = c.packet;
        execute(s, host, req);
        ASSERT_EQ(s.Outcome(), ReadOutcome::Success) << host.log.join(QLatin1Char('\n')).toStdString();

        const ArchiveGeometry g = archiveGeometry(s.DevType(), s.LongArchive());
        QSet<int> pages;
        const int ptrAt[2] = {g.hourPtrAt, g.dayPtrAt};
        // The session never reads more than a ring's cap; 386-short asks for 5000 of each and
        // expects exactly the caps.
        const uint32_t want[2] = {qMin(c.hours, g.capHour), qMin(c.days, g.capDay)};
        for (int k = 0; k < 2; ++k) {
            // ring is the page count of the region; next is the region-relative index of the page
            // the write pointer points at, found by removing the pointer base and dividing by the
            // page size.
            const int ring = g.last[k] - g.first[k] + 1;
            const int next = int((BeU32At(m.img.timer, ptrAt[k]) - g.ptrBase) / g.pageSize) - g.first[k];
            // The pointer must lie inside the ring or exactly one past its end.
            ASSERT_GE(next, 0);
            ASSERT_LE(next, ring);
            // Walks back from next-1, wrapping with a double modulo because % keeps the sign of a
            // negative left side: with ring 864 and next 3, i = 0..4 gives region pages 2, 1, 0,
            // 863, 862; next of 0 or of ring both start at the last page.
            for (uint32_t i = 0; i < want[k]; ++i)
                pages.insert(g.first[k] + ((next - 1 - int(i)) % ring + ring) % ring);
        }
        // The hourly and daily regions do not overlap and no want exceeds its ring, so the set
        // size equals the sum only if no page was picked twice.
        EXPECT_EQ(pages.size(), int(want[0] + want[1]));
        EXPECT_EQ(firstDiff(host.stat, withPages(m.model.flash, g.pageSize, pages)), -1);
        EXPECT_EQ(firstDiff(host.rtc, withoutEvents(m.img.timer)), -1);
        // The status must end at the capped count, shown as want of want.
        EXPECT_TRUE(host.status.contains(QStringLiteral("Чтение часовых : запись %1 из %1").arg(want[0])));
        EXPECT_TRUE(host.status.contains(QStringLiteral("Чтение суточных : запись %1 из %1").arg(want[1])));
        // The saved file keeps its full size however few pages were read: 1048576 bytes of archive
        // plus 8192 of timer image.
        EXPECT_EQ(fileBytes(s.SavedFile()).size(), 1048576 + 8192);
    }
}

// Copies the four date bytes at the given offset and packs them with PageDate into 0xYYMMDD00,
// e.g. bytes 77 15 03 24 give 0x24031500, so dates compare as plain integers.
static uint32_t pageDateOf(const QByteArray &flash, int at)
{
    uint8_t d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = uint8_t(flash[at + i]);
    return PageDate(d);
}

// By dates: every page of the chosen regions whose date lies in the bounds.
TEST_F(ReadE2E, PagesWithinDates)
{
    const struct { const char *variant; bool h, d, mo; } cases[] = {
        {"386-short", true, false, false},
        {"386-long", false, true, true},
        {"382", true, true, true},
        {"102", false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.variant);
        Meter m;
        ASSERT_TRUE(m.start(QStringLiteral("meter"), QString::fromLatin1(c.variant)));
        RecordingHost host;
        TReadThread s;
        ReadRequest req = overTcp(m);
        req.readInterval = true;
        req.rHour = c.h;
        req.rDay = c.d;
        req.rMonth = c.mo;
        // Bounds from the meter's own hourly pages: the middle third of their dates.
        const bool lng = m.img.devType == 386 && IsLongArchive386(m.img.timer, true);
        const ArchiveGeometry g = archiveGeometry(uint16_t(m.img.devType), lng);
        QVector<uint32_t> dates;
        // Only non-erased hourly pages give dates, so the bounds are dates the meter really holds.
        for (int p = g.first[0]; p <= g.last[0]; ++p)
            if (!erased(m.model.flash, int(p * g.pageSize)))
                dates << pageDateOf(m.model.flash, int(p * g.pageSize + g.dateOffset));
        ASSERT_FALSE(dates.isEmpty());
        std::sort(dates.begin(), dates.end());
        // After sorting, the values at a third and at two thirds bound the middle third: with 30
        // dates, indices 10 and 20.
        const uint32_t beg = dates[dates.size() / 3], end = dates[dates.size() * 2 / 3];
        req.begDate = beg;
        req.endDate = end;
        execute(s, host, req);
        ASSERT_EQ(s.Outcome(), ReadOutcome::Success) << host.log.join(QLatin1Char('\n')).toStdString();

        QSet<int> pages;
        const bool on[3] = {c.h, c.d, c.mo};
        for (int k = 0; k < 3; ++k)
            for (int p = g.first[k]; on[k] && p <= g.last[k]; ++p) {
                const uint32_t d = pageDateOf(m.model.flash, int(p * g.pageSize + g.dateOffset));
                if (beg <= d && d <= end)
                    pages.insert(p);
            }
        // Only the hourly region is sure to have pages in range, because the bounds are themselves
        // hourly page dates; other regions may select nothing.
        if (c.h) {
            EXPECT_FALSE(pages.isEmpty());
        }
        EXPECT_EQ(firstDiff(host.stat, withPages(m.model.flash, g.pageSize, pages)), -1);
        EXPECT_EQ(firstDiff(host.rtc, withoutEvents(m.img.timer)), -1);
    }
}

TEST_F(ReadE2E, DatesSelectingNothingStillSave)
{
    Meter m;
    ASSERT_TRUE(m.start(QStringLiteral("meter"), QStringLiteral("382")));
    RecordingHost host;
    TReadThread s;
    ReadRequest req = overTcp(m);
    req.readInterval = true;
    req.rHour = true;
    req.begDate = 0x01010100; // 2001-01-01 .. 2001-01-02
    req.endDate = 0x01010200;
    execute(s, host, req);
    ASSERT_EQ(s.Outcome(), ReadOutcome::Success);
    // With no page selected, the archive image stays all zeros at its full size, and it is still
    // saved ahead of the timer image.
    EXPECT_EQ(host.stat, QByteArray(TReadThread::StatSize, '\0'));
    EXPECT_EQ(fileBytes(s.SavedFile()), host.stat + host.rtc);
}

TEST_F(ReadE2E, AutoSaveOffWritesNothing)
{
    Meter m;
    ASSERT_TRUE(m.start(QStringLiteral("meter"), QStringLiteral("386-short")));
    RecordingHost host;
    TReadThread s;
    ReadRequest req = overTcp(m);
    req.session.save.autoSave = false;
    req.readLast = true;
    req.rHour = true;
    req.lastCounter = 2;
    execute(s, host, req);
    ASSERT_EQ(s.Outcome(), ReadOutcome::Success);
    EXPECT_TRUE(s.SavedFile().isEmpty());
    // Passes when Data was never made or holds nothing.
    EXPECT_FALSE(QDir(home.path() + QStringLiteral("/Data")).exists()
                 && !QDir(home.path() + QStringLiteral("/Data")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    // With no file, the caption names the device by the big-endian number at offset 338 of the
    // timer image.
    EXPECT_EQ(host.capt, QStringLiteral("Статистика - Прибор №%1").arg(BeU32At(m.img.timer, 338)));
}

TEST_F(ReadE2E, CurrentValuesHandOverTheTimerImage)
{
    // For these variants, reading current values hands the host the timer image once and no
    // archive.
    for (const char *variant : {"386-kelvo2", "382", "102"}) {
        SCOPED_TRACE(variant);
        Meter m;
        ASSERT_TRUE(m.start(QStringLiteral("meter"), QString::fromLatin1(variant)));
        RecordingHost host;
        TReadThread s;
        ReadRequest req = overTcp(m);
        req.readCurr = true;
        execute(s, host, req);
        ASSERT_EQ(s.Outcome(), ReadOutcome::Success);
        EXPECT_EQ(host.current, 1);
        EXPECT_EQ(host.stats, 0);
        EXPECT_EQ(firstDiff(host.rtc, withoutEvents(m.img.timer)), -1);
        EXPECT_TRUE(host.log.last().startsWith(QStringLiteral("Чтение данных успешно завершено (")));
        // Reading current values writes nothing under Data.
        EXPECT_TRUE(QDir(home.path() + QStringLiteral("/Data")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }
}

TEST_F(ReadE2E, ARequestWithoutADataFolderSavesNowhere)
{
    Meter m;
    ASSERT_TRUE(m.start(QStringLiteral("meter"), QStringLiteral("382")));
    RecordingHost host;
    TReadThread s;
    ReadRequest req = overTcp(m);
    // With the data folder cleared, the working directory is moved to an empty folder, so a file
    // written to a relative path would show up there.
    req.session.save.dataFolder.clear();
    req.readLast = true;
    req.rHour = true;
    req.lastCounter = 3;
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("cwd")));
    ASSERT_TRUE(QDir::setCurrent(home.path() + QStringLiteral("/cwd")));
    execute(s, host, req);
    // Restored before any assertion, since a failed ASSERT returns at once and would leave the
    // process in the temporary folder.
    QDir::setCurrent(cwd);
    EXPECT_EQ(s.Outcome(), ReadOutcome::SaveFailed);
    EXPECT_TRUE(s.SavedFile().isEmpty());
    EXPECT_TRUE(host.boxes.value(0).contains(QStringLiteral("не задана папка данных"))) << host.boxes.value(0).toStdString();
    EXPECT_TRUE(QDir(home.path() + QStringLiteral("/cwd")).isEmpty());
}

TEST_F(ReadE2E, FailedWriteIsReportedAndTheImagesStillHandedOver)
{
    // "Data" is a file here, so no folder can be made under it.
    QFile blocker(home.path() + QStringLiteral("/Data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Meter m;
    ASSERT_TRUE(m.start(QStringLiteral("meter"), QStringLiteral("382")));
    RecordingHost host;
    TReadThread s;
    ReadRequest req = overTcp(m);
    req.readLast = true;
    req.rHour = true;
    req.lastCounter = 3;
    execute(s, host, req);
    // Read, but not saved where it belongs: no word of success, and the file
    // goes to the per-user data folder under its own name.
    EXPECT_EQ(s.Outcome(), ReadOutcome::SaveFailed);
    ASSERT_EQ(host.boxes.size(), 1);
    EXPECT_TRUE(host.boxes[0].startsWith(QStringLiteral("Ошибка записи файла статистики ")));
    // The box names the intended path under Data, and the same text is also logged.
    EXPECT_TRUE(host.boxes[0].contains(QStringLiteral("/Data/")));
    EXPECT_TRUE(host.log.contains(host.boxes[0]));
    const QString all = host.log.join(QLatin1Char('\n'));
    // No log line may claim success when the file missed its folder.
    EXPECT_FALSE(all.contains(QStringLiteral("успешно"))) << all.toStdString();
    EXPECT_TRUE(host.log.contains(QStringLiteral("Файл статистики сохранен в запасную папку: ") + s.SavedFile()));
    EXPECT_TRUE(host.log.last().startsWith(QStringLiteral("Чтение статистики завершено с ошибкой записи файла (")));
    // The fallback file lies under home/user/.
    EXPECT_TRUE(s.SavedFile().startsWith(home.path() + QStringLiteral("/user/"))) << s.SavedFile().toStdString();
    // The fallback name starts with the eight-digit zero-padded number at offset 124 of the timer
    // image.
    EXPECT_EQ(QFileInfo(s.SavedFile()).fileName().left(8),
              QString::asprintf("%08u", BeU32At(m.img.timer, 124)));
    QFile f(s.SavedFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), host.stat + host.rtc);
    ASSERT_EQ(host.stats, 1); // the window still gets what was read
    // The caption shows the fallback path exactly as SavedFile returns it.
    EXPECT_EQ(host.capt, QStringLiteral("Статистика - ") + s.SavedFile());
    EXPECT_EQ(firstDiff(host.rtc, withoutEvents(m.img.timer)), -1);
}
