// Daily and monthly workbook data sheets, and the switches of the command-line
// report job.
#include "reports/CommandJob.h"
#include "reports/DaySheet.h"
#include "reports/ReportFixture.h"
#include "reports/WorkbookTemplates.h"
#include "support/StatChildAccess.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvotest;

namespace {

// Test fixture that stores records stamped on the given days into a StatChild, points a ReportJob
// at it and builds day or month sheets. It also counts the progress callbacks that one DaySheet
// build makes.
struct Days
{
    ReportHome home;
    StatChild stat;
    ReportJob job;
    std::vector<QDate> days;
    int steps = 0;
    explicit Days(const std::vector<QDate> &d) : days(d)
    {
        // This sets the process-wide default locale before the records are built. Nothing here
        // restores it, so later tests in the same run inherit it.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        build386(stat, 99, {}, days);
        job.Stat = &stat;
        job.SystemNo = 1;
        // The options are taken from settings, so a test that needs a different flag changes
        // stat.Options after construction. HideFirst is one example.
        job.Options = reportOptionsFromSettings();
    }
    SheetData sheet(const QDate &b, const QDate &e, bool isMonth)
    {
        // A monthly sheet reads the monthly ring: the same stamps there, several per month.
        if (isMonth)
            build386(stat, 99, {}, {}, false, 0, days);
        // FillList selects the ring that DaySheet walks, so it must run after any rebuild and
        // before the sheet is made.
        stat.FillList(isMonth ? RecMonth : RecDay);
        job.DateB = b;
        job.DateE = e;
        // The counter is reset on each call, so a test sees only the callbacks of its own sheet.
        steps = 0;
        return DaySheet(job, isMonth, [this] { ++steps; });
    }
};

} // namespace

// There are records on 1, 2 and 3 March and the range is 1 to 3 March. Day rows start at row 15,
// so 01.03 is row 15 and 02.03 is row 16. Row 17 stays empty even in column 44, and only two
// progress steps are counted.
TEST(WorkbookDaySheet, FirstToThirdMarchFillsTwoRows)
{
    Days t({{2021, 3, 1}, {2021, 3, 2}, {2021, 3, 3}});
    const SheetData d = t.sheet({2021, 3, 1}, {2021, 3, 3}, false);
    EXPECT_EQ(d.at(15, 1).text, QStringLiteral("01.03"));
    EXPECT_EQ(d.at(16, 1).text, QStringLiteral("02.03"));
    EXPECT_EQ(d.at(17, 1).kind, SheetCell::Kind::Empty);
    EXPECT_EQ(d.at(17, 44).kind, SheetCell::Kind::Empty);
    EXPECT_EQ(t.steps, 2);
    EXPECT_EQ(d.at(15, 44).text, QStringLiteral("01.03"));
    EXPECT_DOUBLE_EQ(d.at(15, 45).number, 24);
    EXPECT_EQ(d.at(15, 46).text, QStringLiteral("03"));
    EXPECT_EQ(d.at(15, 47).text, QStringLiteral("01"));
    // Row 8 holds the requested begin and end, then the earliest record date minus one day, then
    // 02.03.2021.
    EXPECT_EQ(d.at(8, 1).text, QStringLiteral("01.03.2021"));
    EXPECT_EQ(d.at(8, 2).text, QStringLiteral("03.03.2021"));
    EXPECT_EQ(d.at(8, 3).text, QStringLiteral("28.02.2021")); // earliest minus one day
    EXPECT_EQ(d.at(8, 4).text, QStringLiteral("02.03.2021"));
    EXPECT_EQ(d.at(13, 1).text, QStringLiteral("Среднесуточные"));
    EXPECT_EQ(d.at(9, 2).kind, SheetCell::Kind::Empty);
    EXPECT_EQ(d.at(11, 1).kind, SheetCell::Kind::Empty);
    // ListRange().first + 1 is the second listed entry, the one for 2 March, which fills row 16.
    const TRecData r = t.stat.DecodeRecord(RecDay, uint32_t(t.stat.ListRange().first + 1), 1);
    EXPECT_DOUBLE_EQ(d.at(16, 11).number, r.Mass[1]);
    // Column 43 is derived as 24 hours minus the four interval durations of that record.
    EXPECT_DOUBLE_EQ(d.at(16, 43).number, 24 - r.dTnar - r.dTmin - r.dTmax - r.dTdt);
}

// The range 28 February to 3 March gives rows for 28.02, 01.03 and 02.03. Only 2 March has a
// record, so row 15 keeps its date, hours and day and month columns while column 1 stays empty.
// The record itself lands on row 17.
TEST(WorkbookDaySheet, DayWithoutRecordKeepsItsCursorColumns)
{
    Days t({{2021, 3, 2}});
    const SheetData d = t.sheet({2021, 2, 28}, {2021, 3, 3}, false);
    EXPECT_EQ(d.at(15, 44).text, QStringLiteral("28.02"));
    EXPECT_EQ(d.at(15, 46).text, QStringLiteral("02"));
    EXPECT_EQ(d.at(15, 47).text, QStringLiteral("28"));
    EXPECT_DOUBLE_EQ(d.at(15, 45).number, 24);
    EXPECT_EQ(d.at(15, 1).kind, SheetCell::Kind::Empty);
    EXPECT_EQ(d.at(17, 1).text, QStringLiteral("02.03"));
}

// The range has no record, so the two record-date cells of row 8 stay empty. Rows are still laid
// out from 01.01 on row 15 to 04.01 on row 18, and 05.01 gets no row.
TEST(WorkbookDaySheet, NoRecordLeavesTheRecordDatesEmpty)
{
    Days t({{2021, 3, 2}});
    const SheetData d = t.sheet({2021, 1, 1}, {2021, 1, 5}, false);
    EXPECT_EQ(d.at(8, 3).kind, SheetCell::Kind::Empty);
    EXPECT_EQ(d.at(8, 4).kind, SheetCell::Kind::Empty);
    EXPECT_EQ(d.at(18, 44).text, QStringLiteral("04.01"));
    EXPECT_EQ(d.at(19, 44).kind, SheetCell::Kind::Empty);
}

// The range runs to June, but the rows stop at 31.01 on row 45. Row 46 is empty, which is 31 rows
// in all.
TEST(WorkbookDaySheet, AtMostThirtyOneRows)
{
    Days t({{2021, 3, 2}});
    const SheetData d = t.sheet({2021, 1, 1}, {2021, 6, 1}, false);
    EXPECT_EQ(d.at(45, 44).text, QStringLiteral("31.01"));
    EXPECT_EQ(d.at(46, 44).kind, SheetCell::Kind::Empty);
}

TEST(WorkbookDaySheet, HideFirstNeverReportsTheFirstEntry)
{
    Days t({{2021, 3, 1}, {2021, 3, 2}});
    // The flag is set on the stat's own options before sheet() is called. With it, the 1 March
    // entry leaves row 15 empty while 2 March still appears.
    t.stat.Options.HideFirst = true;
    const SheetData d = t.sheet({2021, 3, 1}, {2021, 3, 3}, false);
    EXPECT_EQ(d.at(15, 1).kind, SheetCell::Kind::Empty);
    EXPECT_EQ(d.at(16, 1).text, QStringLiteral("02.03"));
}

// Month rows carry hours per month: 744 for January (31 × 24) and 672 or 696 for February (28 or
// 29 × 24 in 2021 and 2020). An end of 1 March still gives March a row, which is row 17.
TEST(WorkbookMonthSheet, JanuaryToMarchAndTheHoursOfEachMonth)
{
    struct Case
    {
        int year;
        double february;
    } cases[] = {{2021, 672}, {2020, 696}};
    for (const Case &c : cases) {
        Days t({{c.year, 3, 1}, {c.year, 3, 2}, {c.year, 3, 3}});
        const SheetData d = t.sheet({c.year, 1, 1}, {c.year, 3, 1}, true);
        EXPECT_EQ(d.at(15, 44).text, QStringLiteral("01.%1").arg(c.year));
        EXPECT_EQ(d.at(17, 44).text, QStringLiteral("03.%1").arg(c.year));
        EXPECT_EQ(d.at(18, 44).kind, SheetCell::Kind::Empty);
        EXPECT_DOUBLE_EQ(d.at(15, 45).number, 744);
        EXPECT_DOUBLE_EQ(d.at(16, 45).number, c.february);
        EXPECT_EQ(d.at(17, 78).integer, 3);
        EXPECT_EQ(d.at(15, 46).kind, SheetCell::Kind::Empty);
        EXPECT_EQ(d.at(17, 43).kind, SheetCell::Kind::Empty); // daily only
        EXPECT_EQ(d.at(13, 1).text, QStringLiteral("Среднемесчные"));
        // Three entries of March: the last one wins.
        EXPECT_EQ(t.steps, 3);
        EXPECT_EQ(d.at(17, 1).text, QStringLiteral("03.%1").arg(c.year));
        // ListRange().first + 2 is the third monthly entry, the last one for March, and it is the
        // entry the row shows.
        const TRecData rec = t.stat.DecodeRecord(RecMonth, uint32_t(t.stat.ListRange().first + 2), 1);
        EXPECT_DOUBLE_EQ(d.at(17, 11).number, rec.Mass[1]);
    }
}

// The range has no records and runs from 31 January to 30 April. It still yields one row per
// month, January to April on rows 15 to 18, and nothing on row 19.
TEST(WorkbookMonthSheet, ACutDayStaysCut)
{
    Days t({});
    const SheetData d = t.sheet({2021, 1, 31}, {2021, 4, 30}, true);
    EXPECT_EQ(d.at(18, 44).text, QStringLiteral("04.2021"));
    EXPECT_EQ(d.at(19, 44).kind, SheetCell::Kind::Empty);
}

TEST(WorkbookTemplates, ZdkWithoutPressureTakesNoR)
{
    ReportHome home;
    StatChild stat;
    build386(stat, 1, {}, {});
    // The byte at ModCodeOffset is changed in the stat's rtc block before the template is chosen.
    put8(kelvotest::edit::rtc(stat), ModCodeOffset, 0x48);
    TemplateOptions o = templateOptionsFromSettings();
    o.UseP = false;
    // With the same data, toggling UseP alone switches between the two template names.
    EXPECT_EQ(ChooseTemplateNames(stat, 1, WorkbookKind::Day, o).first, QStringLiteral("flk386_d_no_p.xlsx"));
    o.UseP = true;
    EXPECT_EQ(ChooseTemplateNames(stat, 1, WorkbookKind::Day, o).first, QStringLiteral("rflk386_d.xlsx"));
}

// Defaults are shown by the first case: hour date today, days from today minus 31 to today, and
// systems 1 to 8 when no -S is given. Case three drops the impossible dates 32.03.19 and 29.02.21.
// Case four shows that switches are case-insensitive, that a short -db is ignored, that a trailing
// character after -hb is tolerated and that the first file wins. A bare -S clears all systems,
// -S9x3 keeps only 3, a lone dash is a file name and begin may follow end.
TEST(JobParams, SwitchesInOrder)
{
    const QDate today(2021, 3, 5);
    struct Case
    {
        QStringList args;
        bool hour, day, exit;
        QList<int> systems;
        QDate hourDate, dayBegin, dayEnd;
        QString file;
    } cases[] = {
        {{"-AH", "-S2", "-X", "m.386"}, true, false, true, {2}, today, today.addDays(-31), today, "m.386"},
        {{"-AD", "-DB010319", "-DE150319", "m.386"}, false, true, false, {1, 2, 3, 4, 5, 6, 7, 8}, today,
         {2019, 3, 1}, {2019, 3, 15}, "m.386"},
        {{"-DB320319", "-HB290221", "m"}, false, false, false, {1, 2, 3, 4, 5, 6, 7, 8}, today, today.addDays(-31),
         today, "m"},
        {{"-ahd", "-s78", "-x", "-db0103", "-hb010221x", "a", "b"}, true, true, true, {7, 8}, {2021, 2, 1},
         today.addDays(-31), today, "a"},
        {{"-S", "-Q", "-", "x"}, false, false, false, {}, today, today.addDays(-31), today, "-"},
        {{"-S9x3", "-dE010121", "-Db150121"}, false, false, false, {3}, today, {2021, 1, 15}, {2021, 1, 1}, ""},
    };
    for (const Case &c : cases) {
        const JobParams p = ParseJobParams(c.args, today);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(p.DoHour, c.hour) << what;
        EXPECT_EQ(p.DoDay, c.day) << what;
        EXPECT_EQ(p.DoExit, c.exit) << what;
        QList<int> systems;
        // Indexes 0 to 8 are checked, so system 0 and out-of-range digits are also verified as
        // off.
        for (int s = 0; s <= 8; ++s)
            if (p.Systems[size_t(s)])
                systems << s;
        EXPECT_EQ(systems, c.systems) << what;
        EXPECT_EQ(p.HourDate, c.hourDate) << what;
        EXPECT_EQ(p.DayBegin, c.dayBegin) << what;
        EXPECT_EQ(p.DayEnd, c.dayEnd) << what;
        EXPECT_EQ(p.FileName, c.file) << what;
    }
}

// The first day of the fixture is the oldest record of the daily ring: its
// interval columns are dashes (the monthly report reads the same ring here).
TEST(WorkbookDaySheet, OldestRecordOfTheRingHasDashesForItsIntervals)
{
    struct Case
    {
        bool isMonth;
        QDate b, e;
        int oldestRow, nextRow;
    } cases[] = {
        {false, {2021, 3, 1}, {2021, 3, 4}, 15, 16},
        {true, {2021, 2, 1}, {2021, 4, 1}, 16, 16}, // March: its last entry wins and has a predecessor
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.isMonth ? "monthly" : "daily");
        // 1 March is the oldest daily record, and the monthly ring holds three March entries and
        // one April entry.
        Days t({{2021, 3, 1}, {2021, 3, 2}, {2021, 3, 3}, {2021, 4, 2}});
        const SheetData d = t.sheet(c.b, c.e, c.isMonth);
        if (!c.isMonth) {
            const QString dash = QStringLiteral("---       ");
            // The dash text is matched exactly, padding included.
            for (int col : {7, 15, 16, 37, 38, 39, 40, 41, 42, 43, 50, 51, 54, 68, 69, 73, 74})
                EXPECT_EQ(d.at(c.oldestRow, col).text, dash) << col;
            for (int col : {3, 11, 31, 32, 53, 63})
                EXPECT_EQ(d.at(c.oldestRow, col).kind, SheetCell::Kind::Number) << col; // counters stay
        }
        for (int col : {7, 15, 37, 38, 43}) {
            // Column 43 is left out for months because it is filled only on daily sheets.
            if (!(c.isMonth && col == 43)) {
                EXPECT_EQ(d.at(c.nextRow, col).kind, SheetCell::Kind::Number) << col;
            }
        }
    }
    // The oldest record alone in a month: the month row shows dashes too.
    Days t({{2021, 2, 27}, {2021, 3, 2}});
    const SheetData m = t.sheet({2021, 2, 1}, {2021, 3, 1}, true);
    EXPECT_EQ(m.at(15, 7).text, QStringLiteral("---       "));
    EXPECT_EQ(m.at(15, 38).text, QStringLiteral("---       "));
    EXPECT_EQ(m.at(16, 7).kind, SheetCell::Kind::Number);
}
