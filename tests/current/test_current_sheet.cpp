// The workbook export of the current values: its cells and formats on built
// images, its failures, and the stored values as LibreOffice reads them
// against the window's grid.
#include "CurrentImages.h"
#include "archive/family386/Family386.h"
#include "current/CurrentGrid.h"
#include "current/CurrentSheet.h"
#include "reports/SheetWriter.h"
#include "sim/Synth.h"
#include "support/LibreOfficeCsv.h"
#include "support/XlsxRead.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvotest;
using namespace kelvo::test;

namespace {

class CurrentSheetTest : public ::testing::Test
{
protected:
    // Keeps decimals in the C locale, so the values written to the workbook and the texts read
    // back both use a point.
    void SetUp() override { QLocale::setDefault(QLocale::c()); }

    // Exports rtc and reads the workbook back.
    XlsxSheet exported(const QByteArray &rtc, int devType, const current::CurrentOptions &o = plainOptions())
    {
        const QString path = dir.filePath(QStringLiteral("current.xlsx"));
        const current::CurrentExport r = current::ExportCurrent(rtc, devType, o, path, QDateTime::currentDateTime());
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return readXlsx(path);
    }

    // The temporary folder lives as long as the fixture and is removed with it.
    QTemporaryDir dir;
};

QByteArray threeSystems386()
{
    QByteArray r = timerImage();
    put32(r, 338, 555);
    // Systems 1 and 2 are kind 0, and system 3 is kind 5 over channels 3 and 4. The image also
    // sets an operating time of 3600 seconds and an error byte of 17.
    system386(r, 1, 0, 0x01, 0x03, 0x01);
    system386(r, 2, 0, 0x02, 0x0C);
    system386(r, 3, 5, 0x0C);
    mass386(r, 3, 1000, 0.5f);
    volume386(r, 4, 2000, 0.25f);
    mass386(r, 4, 3000, 0.0f);
    put8(r, 761 + 3, 3); // channel 3: ÷ 10
    put8(r, 761 + 4, 4); // channel 4: ÷ 100
    put32(r, 1028, 3600);
    put8(r, 1824, 17);
    return r;
}

} // namespace

TEST_F(CurrentSheetTest, ThreeSystemsOfA386)
{
    // The sheet follows the layout without the power row, with sheet row = grid row + 5. Q at grid
    // row 4 lands on row 9, and errors at 28 land on row 33.
    const XlsxSheet s = exported(threeSystems386(), 386);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.title, "Текущие - прибор №555");
    EXPECT_EQ(s.text("A2"), QStringLiteral("Текущие показания - ") + ModelName386(0, 0) + QStringLiteral(" № 555"));
    EXPECT_EQ(s.text("A5"), QStringLiteral("Система"));
    EXPECT_EQ(s.text("B5"), QStringLiteral("1"));
    EXPECT_EQ(s.text("D5"), QStringLiteral("3"));
    EXPECT_EQ(s.text("E5"), QString());
    EXPECT_EQ(s.text("A9"), QStringLiteral("Q, МВт·ч"));
    EXPECT_EQ(s.text("A35"), QStringLiteral("        ошибка 1 - расход меньше минимального"));
    EXPECT_EQ(s.text("B19"), QStringLiteral("1:00:00"));
    EXPECT_EQ(s.text("B33"), QStringLiteral("13"));
    // The operating time is stored as text, not as a number cell, and has no number format.
    EXPECT_FALSE(s.isNumber.count("B19") && s.isNumber.at("B19"));
    // Masses and volumes of the third system, each by its own channel's divider.
    EXPECT_EQ(s.text("D10"), QStringLiteral("100.05"));
    EXPECT_EQ(s.text("D11"), QStringLiteral("30"));
    EXPECT_EQ(s.text("D31"), QStringLiteral("20.0025"));
    EXPECT_EQ(s.text("D9"), QString()); // kind 5: no energy
    EXPECT_EQ(s.style("B9").numFormat, "0.00");
    EXPECT_EQ(s.style("D18").numFormat, "0.00");
    EXPECT_EQ(s.style("D32").numFormat, "0.00");
    EXPECT_EQ(s.style("B19").numFormat, "");
    EXPECT_EQ(s.style("E9").numFormat, "");
    // The caption and the four error-legend lines each merge from A to D, the last system column.
    const std::vector<std::string> merges = {"A2:D2", "A35:D35", "A36:D36", "A37:D37", "A38:D38"};
    for (const std::string &m : merges)
        EXPECT_NE(std::find(s.merges.begin(), s.merges.end(), m), s.merges.end()) << m;
    EXPECT_TRUE(s.style("A2").bold);
    EXPECT_EQ(s.style("A2").align, "center");
    // The three system columns share one width, keyed by column number.
    EXPECT_DOUBLE_EQ(s.widths.at(2), s.widths.at(3));
    EXPECT_DOUBLE_EQ(s.widths.at(2), s.widths.at(4));
    // Frame and lines of A5:D33, the bold number row and label column.
    EXPECT_EQ(s.style("A5").top, "medium");
    EXPECT_EQ(s.style("D33").right, "medium");
    EXPECT_EQ(s.style("C5").bottom, "medium");
    EXPECT_EQ(s.style("A20").right, "medium");
    EXPECT_EQ(s.style("C20").right, "thin");
    EXPECT_TRUE(s.style("C5").bold);
    EXPECT_TRUE(s.style("A20").bold);
    EXPECT_FALSE(s.style("B20").bold);
    EXPECT_EQ(s.style("B20").align, "left");
}

TEST_F(CurrentSheetTest, AbsentSystemsKeepTheirNumbersAndAutoFit)
{
    QByteArray r = timerImage();
    system386(r, 1, 0, 0x01);
    system386(r, 2, 0, 0x02);
    mass386(r, 1, 123456789, 0.0f);
    put8(r, 990, 1);
    put16(r, 976, 12);
    putText(r, 928, "\x41\x35\x00", 3);
    current::CurrentOptions o = plainOptions();
    // With OneSystem set, only system 1 is filled. System 2 keeps its number in C5 but leaves its
    // value cells empty.
    o.devInfo.OneSystem = true;
    const XlsxSheet s = exported(r, 386, o);
    EXPECT_EQ(s.text("B5"), QStringLiteral("Кв.12-A5"));
    EXPECT_EQ(s.text("C5"), QStringLiteral("2"));
    EXPECT_EQ(s.text("C6"), QString());
    EXPECT_EQ(s.text("C19"), QString());
    // One present system: the widths stay as fitted.
    EXPECT_GT(s.widths.at(2), s.widths.count(3) ? s.widths.at(3) : SheetWriter::DefaultWidth);
}

TEST_F(CurrentSheetTest, Kind12EnergyIsTheWindowsSum)
{
    QByteArray r = timerImage();
    system386(r, 1, 12, 0x07);
    energy386(r, 1, 100, 0.0f);
    energy386(r, 3, 7, 0.0f);
    const XlsxSheet s = exported(r, 386);
    // With the two-mains default, the sum is 100 + 7 = 107, the same as the window's grid.
    EXPECT_EQ(s.text("B9"), QStringLiteral("107"));
}

TEST_F(CurrentSheetTest, Family382KindZero)
{
    QByteArray r = timerImage();
    put8(r, 0, 1);
    put8(r, 1536, 0);
    put8(r, 1536 + 64, 0);
    putF(r, 1792, 55.5f);
    putF(r, 1920, 3.0f);
    // Only the first-channel rows of the 382 kind-0 system are filled. B13 is T1, grid row 8,
    // which was read from offset 1792.
    const XlsxSheet s = exported(r, 382);
    for (const char *ref : {"B10", "B24", "B27", "B30", "B13", "B16"})
        EXPECT_FALSE(s.text(ref).isEmpty()) << ref;
    for (const char *ref : {"B11", "B12", "B14", "B15", "B17", "B18"})
        EXPECT_TRUE(s.text(ref).isEmpty()) << ref;
    EXPECT_EQ(s.text("B13"), QStringLiteral("55.5"));
}

TEST_F(CurrentSheetTest, Family102DateAndTime)
{
    QByteArray r = timerImage();
    putText(r, 0, "98765\0", 6);
    put8(r, 65, 1);
    put8(r, 516, 0x05);
    put8(r, 517, 0x06);
    put8(r, 518, 0x25);
    put8(r, 514, 0x08);
    put8(r, 513, 0x09);
    put8(r, 512, 0x10);
    // Unlike the grid, the sheet prints a two-digit year. It also adds seconds from byte 512. The
    // one system fills column B only.
    const XlsxSheet s = exported(r, 102);
    EXPECT_EQ(s.text("A2"), QStringLiteral("Текущие показания - ФЛК-382 № 98765"));
    EXPECT_EQ(s.text("B7"), QStringLiteral("05.06.25"));
    EXPECT_EQ(s.text("B8"), QStringLiteral("08:09:10"));
    EXPECT_EQ(s.text("B5"), QStringLiteral("1"));
    EXPECT_FALSE(s.text("B9").isEmpty());
    EXPECT_EQ(s.text("C9"), QString());
}

TEST_F(CurrentSheetTest, CountsAndUnwritableTargets)
{
    QByteArray r = timerImage();
    // With byte 0 set to 8 the export fails with an error text and creates no file. With 0 it
    // writes only the labels.
    put8(r, 0, 8);
    const QString path = dir.filePath(QStringLiteral("eight.xlsx"));
    current::CurrentExport e = current::ExportCurrent(r, 386, plainOptions(), path, QDateTime::currentDateTime());
    EXPECT_FALSE(e.ok);
    EXPECT_FALSE(e.error.isEmpty());
    EXPECT_FALSE(QFile::exists(path));

    put8(r, 0, 0);
    const XlsxSheet labelsOnly = exported(r, 386);
    EXPECT_EQ(labelsOnly.text("A33"), QStringLiteral("Ошибки"));
    EXPECT_EQ(labelsOnly.text("B5"), QString());

    // A plain file named "file" blocks creating the folder file/sub. The export must fail without
    // leaving partial files.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString inside = dir.filePath(QStringLiteral("file/sub/x.xlsx"));
    e = current::ExportCurrent(threeSystems386(), 386, plainOptions(), inside, QDateTime::currentDateTime());
    EXPECT_FALSE(e.ok);
    EXPECT_FALSE(e.error.isEmpty());
    // Nothing half-written beside the earlier export and the blocker.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("current.xlsx"), QStringLiteral("file")}));

    QByteArray nan = threeSystems386();
    // A NaN at 512 shows as dashes in the T1 cell, B13.
    putF(nan, 512, std::nanf(""));
    const XlsxSheet s = exported(nan, 386);
    EXPECT_EQ(s.text("B13"), QStringLiteral("-----"));
}

TEST_F(CurrentSheetTest, DefaultPathIsTheReportFolder)
{
    // The path is the report root, then the serial, then the date, then current- followed by the
    // time with seconds.
    const QDateTime at(QDate(2025, 3, 4), QTime(5, 6, 7));
    const QString p = current::CurrentExportPath(QStringLiteral("/srv/Reports"), 42, at);
    EXPECT_EQ(p, QStringLiteral("/srv/Reports/42/2025-03-04/current-050607.xlsx"));
}

// LibreOffice reads the stored numbers the window shows, system by system.
TEST_F(CurrentSheetTest, LibreOfficeReadsTheGridsValues)
{
    // Skipped when soffice is missing. Otherwise LibreOffice converts the workbook to CSV rows.
    if (sofficePath().isEmpty())
        GTEST_SKIP() << "soffice (LibreOffice) is not installed";
    for (const char *variant : {"386-short"}) {
        sim::SynthImage img;
        QString error;
        ASSERT_TRUE(sim::synthesize(QString::fromLatin1(variant), 7, img, &error)) << error.toStdString();
        // The grid is built without the power row, so its rows line up with the sheet's.
        const current::CurrentOptions o = plainOptions(false);
        const QString path = dir.filePath(QStringLiteral("current-%1.xlsx").arg(QLatin1String(variant)));
        const current::CurrentExport e = current::ExportCurrent(img.timer, img.devType, o, path, QDateTime::currentDateTime());
        ASSERT_TRUE(e.ok) << e.error.toStdString();
        const QList<QStringList> csv = workbookCsv(path, dir.path(), &error);
        ASSERT_FALSE(csv.isEmpty()) << error.toStdString();
        current::CurrentGrid g(o);
        g.UpdateInfo(img.timer, img.devType, o);
        int compared = 0;
        // Systems 1 to 7 sit in CSV columns 1 to 7, since column 0 holds the labels.
        for (int k = 1; k <= 7; ++k) {
            const TSystemInfo &sys = g.DevInfo().Systems[k];
            if (!sys.Present || sys.Kind == 9 || sys.Kind == 13)
                continue; // the export treats these kinds as any other
            for (int row = 4; row <= 28; ++row) {
                const auto v = g.Value(row, k);
                // Grid row + 5 is the sheet's 1-based row, and the −1 turns it into an index of
                // the CSV list.
                const int sheetRow = row + 5 - 1;
                const QString cell = sheetRow < csv.size() && k < csv[sheetRow].size() ? csv[sheetRow][k] : QString();
                // Rows with no number: "---" must be empty in the sheet, and any other text, such
                // as an operating time, must match.
                if (!v) {
                    if (g.Cell(row, k) == QStringLiteral("---"))
                        EXPECT_TRUE(cell.isEmpty()) << variant << " row " << row << " system " << k;
                    else
                        EXPECT_EQ(cell, g.Cell(row, k)) << variant << " row " << row << " system " << k;
                    continue;
                }
                bool ok = false;
                const double stored = cell.toDouble(&ok);
                ASSERT_TRUE(ok) << variant << " row " << row << " system " << k << ": " << cell.toStdString();
                // The tolerance is relative, 1e-9 of the value's size but never below 1e-9.
                EXPECT_NEAR(stored, *v, 1e-9 * qMax(1.0, std::abs(*v))) << variant << " row " << row;
                ++compared;
            }
        }
        // Makes sure enough numeric cells were compared that the loop cannot pass on empty rows.
        EXPECT_GT(compared, 10) << variant;
    }
}
