// The launch from a statistics window: period corrections, the hourly record
// selection, the daily walk, folders, destinations and the failure texts.
#include "reports/HtmlReport.h"
#include "reports/ReportDigest.h"
#include "reports/ReportFixture.h"
#include "reports/ReportVerify.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvotest;

namespace {

// Splits on CRLF, the report's line ending, and on each line that begins with the 13-character
// "<Time><VALUE>" takes the text up to "</VALUE>". A report of 24 hourly records yields 24 entries
// in file order.
QStringList timeValues(const QString &file)
{
    QStringList out;
    for (const QString &l : file.split(QStringLiteral("\r\n")))
        if (l.startsWith(QLatin1String("<Time><VALUE>")))
            out << l.mid(13, l.indexOf(QLatin1String("</VALUE>")) - 13);
    return out;
}

// Keeps only the message text after the "]  " marker, which is three characters long. A line
// without the marker gets indexOf -1 and so keeps its text from index 2.
QStringList logTexts()
{
    QStringList out;
    for (const QString &l : messageLog().Lines())
        out << l.mid(l.indexOf(QLatin1String("]  ")) + 3);
    return out;
}

// Makes 24 records of one day stamped 00..23 h. Under the 386 selection rule below, these fill
// closing hours 1..24.
std::vector<HourRec> dayOfHours(int day, int month, int year)
{
    std::vector<HourRec> h;
    for (int hour = 0; hour < 24; ++hour)
        h.push_back({day, month, year, hour});
    return h;
}

} // namespace

TEST(HourSelection, FirstRecordOfAnHourWinsAndHideFirstSkipsPositionZero)
{
    ReportHome home;
    StatChild c;
    // 13 h twice; the list's first record is 10.06.19 12 h.
    build386(c, 1, {{10, 6, 19, 12}, {10, 6, 19, 13}, {10, 6, 19, 13}, {10, 6, 19, 23}, {11, 6, 19, 0}}, {});
    // hours is indexed by closing hour 0..24, and idx uses the same index to give the list
    // position of the record chosen for that hour.
    std::array<uint32_t, 257> idx{};
    std::array<bool, 25> hours{};
    SelectHourRecords(c, MakeBcdKey(0x19, 0x06, 0x10), idx, hours);
    // A stamp closes the following hour: 12 h fills hour 13, the first 13 h record fills hour 14,
    // and 23 h fills hour 24.
    EXPECT_TRUE(hours[13] && hours[14] && hours[24]);
    EXPECT_EQ(idx[13], 0u);
    EXPECT_EQ(idx[14], 1u); // the first of the two 13 h records
    EXPECT_EQ(idx[24], 3u);
    EXPECT_FALSE(hours[1]); // 11.06 00 h belongs to the next day (its hour 1)

    // With HideFirst, the record at list position 0 (12 h, so hour 13) is dropped, while the other
    // records keep their hours.
    c.Options.HideFirst = true;
    idx.fill(0);
    hours.fill(false);
    SelectHourRecords(c, MakeBcdKey(0x19, 0x06, 0x10), idx, hours);
    EXPECT_FALSE(hours[13]);
    EXPECT_TRUE(hours[14]);
}

TEST(HourSelection, Flk3821TakesNextDaysMidnightAsHour24)
{
    ReportHome home;
    StatChild c;
    // A 102 image with all of 1 March's hourly records except 02..22 h, plus 00 h and 01 h of 2
    // March.
    build102(c, {{1, 3, 21, 0}, {1, 3, 21, 1}, {1, 3, 21, 23}, {2, 3, 21, 0}, {2, 3, 21, 1}});
    std::array<uint32_t, 257> idx{};
    std::array<bool, 25> hours{};
    SelectHourRecords(c, MakeBcdKey(0x21, 0x03, 0x01), idx, hours);
    // Here a stamp names its own hour. 00 h of 1 March fills no hour of that day, 01 h at position
    // 1 is hour 1, and 2 March 00 h at position 3 becomes hour 24.
    EXPECT_FALSE(hours[0]);
    EXPECT_TRUE(hours[1]);
    EXPECT_EQ(idx[1], 1u);
    EXPECT_TRUE(hours[23]);
    EXPECT_TRUE(hours[24]);
    EXPECT_EQ(idx[24], 3u);
    // Only hours 1, 23 and 24 are flagged. The 1 March 00 h record and the 2 March 01 h record
    // fill none.
    EXPECT_EQ(std::count(hours.begin(), hours.end(), true), 3);
}

// A period without records writes nothing, but says so (log and the
// window's box), whichever button.
TEST(ReportLaunch, NoRecordsSaysSoAndWritesNothing)
{
    // Both buttons are tried with hourly and daily kinds. A negative kind stands for a daily
    // report whose row is picked by hand rather than found by the period.
    for (const auto button : {TReportLaunch::Button::Html, TReportLaunch::Button::Excel})
        for (const int kind : {RecHour, RecDay, -RecDay}) {
            ReportHome home;
            StatChild c;
            build386(c, 5, dayOfHours(1, 3, 21), {});
            // The image holds only 1 March, while the period asks for 2 March.
            FakeHost host(c, std::abs(kind), 1, QDate(2021, 3, 2), QDate(2021, 3, 2)); // no records that day
            if (kind < 0) { // a row chosen by hand, none of its records in the period: the exporter finds none
                if (button == TReportLaunch::Button::Excel)
                    continue; // no templates here (the workbook tests have them)
                host.selectByPeriod = false;
                host.rows = {0};
            }
            TReportLaunch launch(host);
            // Only the hand-picked row gets as far as starting an exporter and returning true.
            // Every case logs the same single text, shows it in the window and creates no device
            // folder.
            EXPECT_EQ(launch.ButtonMakeReportClick(button), kind < 0); // started an exporter
            EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Нет записей за выбранный период")});
            EXPECT_EQ(host.notMade, QStringList{QStringLiteral("Нет записей за выбранный период")});
            EXPECT_EQ(launch.lastResult().kind, ReportResult::Kind::NothingToReport);
            EXPECT_FALSE(QDir(home.path() + QStringLiteral("/Reports/5")).exists());
            // fBusy must be cleared after every outcome. Otherwise the next click would be
            // ignored, as BusyWindowIgnoresASecondClick shows.
            EXPECT_FALSE(launch.fBusy);
        }
}

TEST(ReportLaunch, HourlyReportPathFolderAndDestination)
{
    ReportHome home;
    StatChild c;
    build386(c, 123456, dayOfHours(1, 3, 21), {}, true);
    FakeHost host(c, RecHour, 2, QDate(2021, 3, 1), QDate(2021, 3, 1));
    host.dest = ReportDestination::File;
    TReportLaunch launch(host);
    ASSERT_TRUE(launch.ButtonMakeReportClick(TReportLaunch::Button::Html));
    // The path is Reports, then the device number, then a dated folder, then the system number,
    // "h" and the period's first day. The dated folder, 2021-03-05, is not the report's date of 1
    // March.
    const QString path = home.path() + QStringLiteral("/Reports/123456/2021-03-05/2-h-20210301.html");
    EXPECT_EQ(launch.lastReportPath(), path);
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_TRUE(host.opened.isEmpty()); // "Файл": saved only
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Создание отчета успешно завершено: ") + path});
    // Progress advances once for each of the 24 hours of the day and is ended exactly once.
    EXPECT_EQ(host.progressMax, 24);
    EXPECT_EQ(host.steps, 24);
    EXPECT_EQ(host.ends, 1);

    const QByteArray bytes = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // The file begins with a UTF-8 byte order mark and uses CRLF line endings through to its last
    // line.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<!DOCTYPE html>\r\n"));
    EXPECT_TRUE(bytes.endsWith("</script>\r\n\r\n</body></html>\r\n\r\n"));
    const QString text = QString::fromUtf8(bytes);
    EXPECT_EQ(timeValues(text).size(), 24); // stamps 00..23 close hours 1..24
    EXPECT_EQ(timeValues(text).first(), QStringLiteral("01:00"));
    // The digest embedded in the report must verify against the configured HashKey over the exact
    // bytes that were written.
    const DigestCheck check = CheckReportDigest(bytes, settings().HashKey);
    EXPECT_TRUE(check.matches()) << check.error.toStdString();

    // The same launch object is clicked again. The Screen destination opens the saved path, while
    // File above opened nothing.
    host.dest = ReportDestination::Screen;
    ASSERT_TRUE(launch.ButtonMakeReportClick(TReportLaunch::Button::Html));
    EXPECT_EQ(host.opened, QStringList{path});
}

TEST(ReportLaunch, DailyPeriodCorrectionsAndWalk)
{
    ReportHome home;
    StatChild c;
    // Four daily records for 1..4 March and no hourly records.
    build386(c, 77, {}, {QDate(2021, 3, 1), QDate(2021, 3, 2), QDate(2021, 3, 3), QDate(2021, 3, 4)});
    // Each case gives the typed period, the end the launch corrects it to, and the days the report
    // lists. 1..3 March lists 1 and 2 March, while 2..2 March lists 2 March. An end before the
    // begin is moved to the begin, and an end of 10 April becomes 1 April.
    struct Case
    {
        QDate b, e;
        QDate correctedEnd;
        QStringList days;
    } cases[] = {
        {{2021, 3, 1}, {2021, 3, 3}, {2021, 3, 3}, {"01.03.2021", "02.03.2021"}},
        {{2021, 3, 2}, {2021, 3, 2}, {2021, 3, 2}, {"02.03.2021"}},
        {{2021, 3, 3}, {2021, 3, 1}, {2021, 3, 3}, {"03.03.2021"}},              // end before begin
        {{2021, 3, 1}, {2021, 4, 10}, {2021, 4, 1}, {"01.03.2021", "02.03.2021", "03.03.2021", "04.03.2021"}},
    };
    for (const Case &k : cases) {
        FakeHost host(c, RecDay, 1, k.b, k.e);
        host.selectByPeriod = false;
        // Row 0 is used instead of a selection by period, so the listed days come from the walk
        // alone.
        host.rows = {0};
        host.dest = ReportDestination::File;
        TReportLaunch launch(host);
        ASSERT_TRUE(launch.ButtonMakeReportClick(TReportLaunch::Button::Html));
        // The corrected end is written back both to the host window and to the launch's DateE.
        EXPECT_EQ(host.end, k.correctedEnd);
        EXPECT_EQ(launch.DateE, k.correctedEnd);
        EXPECT_EQ(timeValues(readText(launch.lastReportPath())), k.days) << k.b.toString().toStdString();
        EXPECT_EQ(host.opened.size(), 1); // daily reports are always opened
        EXPECT_TRUE(CheckReportDigest(readText(launch.lastReportPath()).toUtf8(), settings().HashKey).matches());
    }
    // The file name carries the corrected period of the last case, 1 March to 1 April.
    EXPECT_TRUE(QFile::exists(home.path() + QStringLiteral("/Reports/77/2021-03-05/1-d-20210301-20210401.html")));
}

TEST(ReportLaunch, MonthlyWalkByCalendarMonths)
{
    ReportHome home;
    StatChild c;
    build386(c, 78, {}, {});
    // monthly ring of the short archive starts at position 1232
    QByteArray stat = c.StatBuff();
    int n = 0;
    for (int m : {1, 2, 3}) {
        // Three monthly records for January to March 2021 go into consecutive ring positions
        // 1232..1234. Each record is 384 bytes and is zeroed before it is stamped, so nothing from
        // the built image remains in it.
        const int p = 1232 + n++;
        std::memset(stat.data() + p * 384, 0, 384);
        stamp386(stat, p, 1, m, 21, 0);
        put32(stat, p * 384 + 76 + 4, uint32_t(1000 * m));
        seal(stat, 386, p);
    }
    // The edited buffer goes back with the unchanged clock buffer, and the data is re-sorted so
    // the list includes the new monthly records.
    const QByteArray rtc = c.RTCBuff();
    c.setImage(stat, rtc, 386);
    c.ISortStatData();
    // The period runs from 31 January to 15 March, so the walk has to handle months shorter than
    // the 31st.
    FakeHost host(c, RecMonth, 1, QDate(2021, 1, 31), QDate(2021, 3, 15));
    TReportLaunch launch(host);
    ASSERT_TRUE(launch.ButtonMakeReportClick(TReportLaunch::Button::Html));
    // 31.01, then 28.02 (cut), then 28.03 is past the end
    EXPECT_EQ(timeValues(readText(launch.lastReportPath())), (QStringList{"31.01.2021", "28.02.2021"}));
    // The file name keeps the period as typed, 31 January to 15 March, with no end correction for
    // monthly reports.
    EXPECT_TRUE(launch.lastReportPath().endsWith(QStringLiteral("/1-m-20210131-20210315.html")))
        << launch.lastReportPath().toStdString();
}

TEST(ReportLaunch, ExcelWithoutWorkbookWriterIsLogged)
{
    ReportHome home;
    StatChild c;
    build386(c, 5, dayOfHours(1, 3, 21), {});
    FakeHost host(c, RecHour, 1, QDate(2021, 3, 1), QDate(2021, 3, 1));
    TReportLaunch launch(host);
    // Without a workbook exporter, the Excel button returns false and logs one line saying the
    // report cannot be made.
    launch.excelExporter = nullptr;
    EXPECT_FALSE(launch.ButtonMakeReportClick(TReportLaunch::Button::Excel));
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Создание отчета невозможно (не найден Microsoft Excel)")});
}

TEST(ReportLaunch, MissingFooterIsLoggedWithItsPathAndNothingMore)
{
    // Only header.txt is written into the html parts, so footer.txt is missing when the report is
    // assembled.
    ReportHome home(false);
    home.writePart(QStringLiteral("header.txt"), "<html>\n");
    StatChild c;
    build386(c, 9, dayOfHours(1, 3, 21), {});
    FakeHost host(c, RecHour, 1, QDate(2021, 3, 1), QDate(2021, 3, 1));
    TReportLaunch launch(host);
    // The click counts as started, yet the missing footer stops the run before any report file
    // exists. The log holds only the open error with the full footer path.
    ASSERT_TRUE(launch.ButtonMakeReportClick(TReportLaunch::Button::Html));
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Ошибка открытия файла \"") + home.path()
                                      + QStringLiteral("/html/footer.txt\"")});
    EXPECT_TRUE(launch.lastReportPath().isEmpty());
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/Reports/9/2021-03-05/1-h-20210301.html")));
}

TEST(ReportLaunch, UnwritableFolderLogsErrorThenTheLaunchText)
{
    ReportHome home;
    // The alternative report path points at a plain file, so creating the report folder under it
    // fails.
    settings().AltPathR = home.path() + QStringLiteral("/blocked");
    settings().UseAltPathR = true;
    QFile blocker(settings().AltPathR);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    StatChild c;
    build386(c, 9, dayOfHours(1, 3, 21), {});
    FakeHost host(c, RecHour, 1, QDate(2021, 3, 1), QDate(2021, 3, 1));
    TReportLaunch launch(host);
    ASSERT_TRUE(launch.ButtonMakeReportClick(TReportLaunch::Button::Html));
    const QStringList log = logTexts();
    // Two lines are logged: first the folder error, then the launch's own failure text, which
    // names HTML as the kind.
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Ошибка: [E]Невозможно создать папку"))) << log[0].toStdString();
    EXPECT_EQ(log[1], QStringLiteral("Невозможно создать отчет HTML")); // not "Excel": it was HTML
    // Even on this failure the progress is ended exactly once.
    EXPECT_EQ(host.ends, 1);
    // The settings outlive the test, so the alternative path is switched off again for later
    // tests.
    settings().UseAltPathR = false;
}

TEST(ReportLaunch, BusyWindowIgnoresASecondClick)
{
    ReportHome home;
    StatChild c;
    build386(c, 5, dayOfHours(1, 3, 21), {});
    FakeHost host(c, RecHour, 1, QDate(2021, 3, 1), QDate(2021, 3, 1));
    TReportLaunch launch(host);
    // With fBusy already set, the click returns false before anything is logged.
    launch.fBusy = true;
    EXPECT_FALSE(launch.ButtonMakeReportClick(TReportLaunch::Button::Html));
    EXPECT_TRUE(messageLog().Lines().isEmpty());
}

TEST(ReportLaunch, AbsentSystemGivesACompleteEmptyProtocol)
{
    ReportHome home;
    StatChild c;
    build386(c, 5, dayOfHours(1, 3, 21), {});
    // System 3 is not present in the built image. The protocol is still written, with an empty
    // CHANNELS block, and its digest still verifies.
    FakeHost host(c, RecHour, 3, QDate(2021, 3, 1), QDate(2021, 3, 1));
    host.dest = ReportDestination::File;
    TReportLaunch launch(host);
    ASSERT_TRUE(launch.ButtonMakeReportClick(TReportLaunch::Button::Html));
    const QString text = readText(launch.lastReportPath());
    EXPECT_TRUE(text.contains(QStringLiteral("<CHANNELS>\r\n</CHANNELS>")));
    EXPECT_TRUE(CheckReportDigest(text.toUtf8(), settings().HashKey).matches());
}

// The oldest record of a ring lost its predecessor: the protocol shows it
// without interval values and its sums, counters and digest leave it out.
TEST(ReportLaunch, OldestRecordOfTheRingHasNoIntervalValues)
{
    // Each case gives the report kind, the image's records, the period and the operating time
    // expected with the first record left out. For example, the hourly case expects 23 of its 24
    // hours.
    struct Case
    {
        const char *what;
        int kind;
        std::vector<HourRec> hours;
        std::vector<QDate> days;
        QDate b, e;
        double hoursWorked; // sum of the other records' operating time
    } cases[] = {
        {"hourly", RecHour, dayOfHours(1, 3, 21), {}, {2021, 3, 1}, {2021, 3, 1}, 23},
        {"daily", RecDay, {}, {{2021, 3, 1}, {2021, 3, 2}, {2021, 3, 3}, {2021, 3, 4}}, {2021, 3, 1}, {2021, 3, 4}, 2},
    };
    // The tags whose values are computed over the interval since the previous record.
    const QStringList intervals{"Q", "G1", "V1", "G2", "V2", "dGplus", "dGminus", "dVplus", "dVminus", "Tnar"};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ReportHome home;
        StatChild c;
        build386(c, 55, k.hours, k.days);
        FakeHost host(c, k.kind, 1, k.b, k.e);
        host.dest = ReportDestination::File;
        TReportLaunch launch(host);
        ASSERT_TRUE(launch.ButtonMakeReportClick(TReportLaunch::Button::Html));
        const QString text = readText(launch.lastReportPath());
        QList<QMap<QString, QString>> records;
        QString sums, twork;
        // Builds one map per "<RECORD>" line, from tag name to VALUE text, skipping closing-tag
        // lines. The Twork counter's value is cut to its first four characters.
        for (const QString &l : text.split(QStringLiteral("\r\n"))) {
            if (l == QLatin1String("<RECORD>"))
                records.append(QMap<QString, QString>());
            else if (!records.isEmpty() && l.contains(QLatin1String("<VALUE>")) && !l.startsWith(QLatin1String("</")))
                records.last()[l.mid(1, l.indexOf(QLatin1Char('>')) - 1)] =
                    l.mid(l.indexOf(QLatin1String("<VALUE>")) + 7,
                          l.indexOf(QLatin1String("</VALUE>")) - l.indexOf(QLatin1String("<VALUE>")) - 7);
            if (l.startsWith(QLatin1String("<COUNTER><ID>Twork")))
                twork = l.mid(l.indexOf(QLatin1String("<VALUE>")) + 7, 4);
        }
        ASSERT_GE(records.size(), 2);
        for (const QString &tag : intervals) {
            // The first record is the oldest in the ring, so every interval tag shows "---". The
            // second record has a predecessor and shows values.
            EXPECT_EQ(records[0].value(tag), QStringLiteral("---")) << tag.toStdString();
            EXPECT_NE(records[1].value(tag), QStringLiteral("---")) << tag.toStdString();
        }
        // T1 is not an interval value, so it keeps its value even in the first record.
        EXPECT_NE(records[0].value(QStringLiteral("T1")), QStringLiteral("---")); // not an interval value
        // The counter may be written with a decimal comma, so it is turned into a point before it
        // is read as a number.
        EXPECT_EQ(QString(twork).replace(u',', u'.').toDouble(), k.hoursWorked) << twork.toStdString();
        // VerifyReport checks the digest and recomputes the sums, and sumErrors lists every
        // mismatch it found.
        const ReportVerification v = VerifyReport(text.toUtf8(), settings().HashKey);
        EXPECT_TRUE(v.ok()) << v.error.toStdString() << v.sumErrors.join(u'|').toStdString();
    }
}
