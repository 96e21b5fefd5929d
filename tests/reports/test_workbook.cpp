// Workbook reports: the data array of the hourly report, the template
// choice, the writer (cells, cached values, calculation chain, protection)
// and the run with its destinations and failures.
#include "reports/HourSheet.h"
#include "reports/ReportFixture.h"
#include "reports/SheetHeader.h"
#include "reports/SheetValues.h"
#include "reports/WorkbookFile.h"
#include "reports/WorkbookReport.h"
#include "reports/WorkbookTemplates.h"
#include "support/XlsxRead.h"
#include "support/StatChildAccess.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvotest;

namespace {

// The folder of the generated templates, fixed at build time by the KELVO_TEMPLATES macro.
const QString TemplatesDir = QStringLiteral(KELVO_TEMPLATES);

// Trims each log line the same way as the launch tests do: everything up to and including "]  " is
// dropped.
QStringList logTexts()
{
    QStringList out;
    for (const QString &l : messageLog().Lines())
        out << l.mid(l.indexOf(QLatin1String("]  ")) + 3);
    return out;
}

// A program folder whose resources include the generated templates.
struct WorkbookHome : ReportHome
{
    // Adds the parent of the templates folder to the resource roots, so that template lookups
    // reach the generated files.
    WorkbookHome()
    {
        ProgramFolders f = programFolders();
        f.resourceRoots << QFileInfo(TemplatesDir).absolutePath();
        setProgramFolders(f);
    }
};

// A zip of the given parts (a hand-made template).
bool writeZip(const QString &path, const QList<QPair<QString, QByteArray>> &parts)
{
    // libzip reads the part buffers only when zip_close runs, and zip_source_buffer with a zero
    // free flag does not take ownership. So keep holds a copy of every part until then, reserved
    // up front. The result is true only when zip_close succeeds.
    int err = 0;
    zip_t *za = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    std::vector<QByteArray> keep;
    keep.reserve(size_t(parts.size()));
    for (const auto &p : parts) {
        keep.push_back(p.second);
        zip_source_t *s = zip_source_buffer(za, keep.back().constData(), zip_uint64_t(keep.back().size()), 0);
        zip_file_add(za, p.first.toUtf8().constData(), s, ZIP_FL_OVERWRITE);
    }
    return zip_close(za) == 0;
}

// Declares the workbook, sheet1, sheet2 and calcChain parts. These are the parts the writer's
// content-type cleanup is checked against.
const QByteArray ContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/calcChain.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml\"/>"
    "</Types>";
const QByteArray RootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"xl/workbook.xml\"/>"
    "</Relationships>";
// Sheets S1..Sn get sheet ids and relationship ids 1..n. The second tab is made active, and calcPr
// has a calcId but no full-calculation flag, so the writer's changes to both can be seen.
QByteArray workbookXml(int sheets)
{
    QByteArray s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                   "<workbookPr/><bookViews><workbookView activeTab=\"1\"/></bookViews><sheets>";
    for (int i = 1; i <= sheets; ++i)
        s += QStringLiteral("<sheet name=\"S%1\" sheetId=\"%1\" r:id=\"rId%1\"/>").arg(i).toUtf8();
    s += "</sheets><definedNames/><calcPr calcId=\"191029\"/></workbook>";
    return s;
}
// rId1..rIdn point to the sheets, and rId9 points to the calculation chain. The ids do not overlap
// as long as there are fewer than nine sheets.
QByteArray workbookRels(int sheets)
{
    QByteArray s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (int i = 1; i <= sheets; ++i)
        s += QStringLiteral("<Relationship Id=\"rId%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
                            "Target=\"worksheets/sheet%1.xml\"/>").arg(i).toUtf8();
    s += "<Relationship Id=\"rId9\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain\" Target=\"calcChain.xml\"/>";
    return s + "</Relationships>";
}
// Wraps the row XML in a worksheet. The default tail is a pageMargins element, which the sheet
// protection must precede.
QByteArray sheetXml(const QByteArray &rows, const QByteArray &after = "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetViews><sheetView workbookViewId=\"0\"/></sheetViews><sheetData>" + rows + "</sheetData>" + after + "</worksheet>";
}

// Hand-made template: sheet 1 with a cached formula; data sheet with a styled
// cell inside the block, a formula and a cell outside it.
QList<QPair<QString, QByteArray>> handTemplate(int sheets)
{
    // Sheet 1 holds a string formula with the cached value "old", and calcChain lists it. Sheet 2,
    // when present, has a styled B2 and a plain D2 inside the data block, plus a formula and a
    // shared-string cell in row 90, outside the block.
    QList<QPair<QString, QByteArray>> p = {
        {"[Content_Types].xml", ContentTypes},
        {"_rels/.rels", RootRels},
        {"xl/workbook.xml", workbookXml(sheets)},
        {"xl/_rels/workbook.xml.rels", workbookRels(sheets)},
        {"xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\"><c r=\"A1\" t=\"str\"><f>S2!B2&amp;\"x\"</f><v>old</v></c></row>")},
        {"xl/calcChain.xml", "<?xml version=\"1.0\"?><calcChain xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><c r=\"A1\" i=\"1\"/></calcChain>"},
    };
    if (sheets >= 2)
        p.append({"xl/worksheets/sheet2.xml",
                  sheetXml("<row r=\"2\" ht=\"20\" customHeight=\"1\"><c r=\"B2\" s=\"3\"><v>7</v></c><c r=\"D2\"><v>1</v></c></row>"
                           "<row r=\"90\"><c r=\"A90\"><f>1+1</f><v>2</v></c><c r=\"CC90\" t=\"s\"><v>0</v></c></row>")});
    // A third sheet, when asked for, is empty.
    if (sheets >= 3)
        p.append({"xl/worksheets/sheet3.xml", sheetXml({})});
    return p;
}

// Sets six cells: text with outer blanks, a large integer, 0.1+0.2 (which has no short decimal
// form), a dash padded with blanks, text with XML specials and control characters 1 and 2, and a
// tiny negative number in (80, 80), the block's last cell.
SheetData sampleData()
{
    SheetData d;
    d.setText(1, 3, QStringLiteral("  теплопотребления "));
    d.setInteger(2, 2, 12345678);
    d.setNumber(15, 7, 0.1 + 0.2);
    d.setText(15, 8, QStringLiteral("---    "));
    d.setText(3, 2, QStringLiteral("A&B <c>\x01\x02 \"q\""));
    d.setNumber(80, 80, -1.5e-7);
    return d;
}

} // namespace

TEST(WorkbookPassword, LegacyHash)
{
    // The hash is four uppercase hex digits. Both "password" and the empty password give fixed
    // values, and a seven-letter password still gives four digits.
    EXPECT_EQ(WorkbookPasswordHash(QStringLiteral("password")), QStringLiteral("83AF"));
    EXPECT_EQ(WorkbookPasswordHash(QString()), QStringLiteral("CE4B"));
    EXPECT_EQ(WorkbookPasswordHash(QStringLiteral("QUIBLOX")).size(), 4);
}

TEST(WorkbookHourSheet, HoursThreeToFiveOnly)
{
    ReportHome home;
    StatChild stat;
    // Records stamped 02..04 h close hours 3..5.
    build386(stat, 4242, {{1, 3, 21, 2}, {1, 3, 21, 3}, {1, 3, 21, 4}}, {});
    // The meter clock stands on the next day: every hour of 1 March has begun.
    put8(kelvotest::edit::rtc(stat), 1156, 0x10);
    // Bytes 1156..1159 are the 386 clock offsets from the family registry. They are written so the
    // header below reads 02.03.2021 and 10:00.
    put8(kelvotest::edit::rtc(stat), 1157, 0x02);
    put8(kelvotest::edit::rtc(stat), 1158, 0x03);
    put8(kelvotest::edit::rtc(stat), 1159, 0x21);
    // The hourly list is refilled after the clock edit. The row key of its first entry then drives
    // the hour selection that fills RecIndex and Hours.
    stat.FillList(RecHour);
    ReportJob job;
    job.Stat = &stat;
    job.SystemNo = 1;
    job.Options = reportOptionsFromSettings();
    job.EntryText = stat.ListEntries().front().Text;
    SelectHourRecords(stat, stat.RowKey(0), job.RecIndex, job.Hours);
    int steps = 0;
    // The callback runs once for each of the 24 hours, whether or not the hour has a record.
    const SheetData d = HourSheet(job, [&steps] { ++steps; });
    EXPECT_EQ(steps, 24);
    // Rows 8 and 9 of column 2 give the first and last reported hours as clock times: closing
    // hours 3..5 show 02:00 and 05:00. Cell (11, 1) holds 21, which is 24 hours minus the 3
    // reported.
    EXPECT_EQ(d.at(8, 2).text, QStringLiteral("02:00"));
    EXPECT_EQ(d.at(9, 2).text, QStringLiteral("05:00"));
    EXPECT_EQ(d.at(11, 1).integer, 21);
    EXPECT_EQ(d.at(8, 1).text, job.EntryText);
    EXPECT_EQ(d.at(2, 2).integer, 4242);
    EXPECT_EQ(d.at(4, 2).integer, 1);
    EXPECT_EQ(d.at(1, 3).text, QStringLiteral("теплопотребления"));
    EXPECT_EQ(d.at(8, 5).text, QStringLiteral("02.03.2021"));
    EXPECT_EQ(d.at(8, 6).text, QStringLiteral("10:00"));
    EXPECT_EQ(d.at(10, 1).text, settings().VersionTag);
    // Data rows 15..38 hold hours 1..24. A reported hour has an integer in column 1. Every other
    // hour leaves column 1 empty, has 1 in column 2, and leaves columns 3..80 empty.
    for (int h = 1; h <= 24; ++h) {
        const int row = 14 + h;
        const bool reported = h >= 3 && h <= 5;
        EXPECT_EQ(d.at(row, 1).kind, reported ? SheetCell::Kind::Integer : SheetCell::Kind::Empty) << h;
        if (!reported) {
            EXPECT_EQ(d.at(row, 2).kind, SheetCell::Kind::Integer) << h;
            EXPECT_EQ(d.at(row, 2).integer, 1) << h;
            for (int c = 3; c <= 80; ++c)
                EXPECT_EQ(d.at(row, c).kind, SheetCell::Kind::Empty) << h << " " << c;
            continue;
        }
        // Hour 3 holds the oldest record of the ring: no interval values.
        if (h == 3) {
            // These columns carry interval values and show "---" in the oldest record, while the
            // counter columns 3 and 32 still hold numbers.
            for (int c : {2, 7, 15, 16, 37, 38, 42, 50, 51, 54, 68, 73, 74})
                EXPECT_EQ(d.at(row, c).text.trimmed(), QStringLiteral("---")) << c;
            EXPECT_EQ(d.at(row, 3).kind, SheetCell::Kind::Number); // the counters stay
            EXPECT_EQ(d.at(row, 32).kind, SheetCell::Kind::Number);
        } else {
            EXPECT_EQ(d.at(row, 2).kind, SheetCell::Kind::Number);
            EXPECT_EQ(d.at(row, 7).kind, SheetCell::Kind::Number);
            EXPECT_EQ(d.at(row, 38).kind, SheetCell::Kind::Number);
        }
        // Column 47 holds the hour number in two digits, and column 46 holds the day, "01".
        EXPECT_EQ(d.at(row, 47).text, QString::asprintf("%.2d", h));
        EXPECT_EQ(d.at(row, 46).text, QStringLiteral("01"));
        // The cells must equal the values decoded directly from the selected record. Columns 19
        // and 23 both carry Temp[1].
        const TRecData rec = stat.DecodeRecord(RecHour, job.RecIndex[size_t(h)], 1);
        EXPECT_DOUBLE_EQ(d.at(row, 11).number, rec.Mass[1]);
        EXPECT_DOUBLE_EQ(d.at(row, 19).number, rec.Temp[1]);
        EXPECT_DOUBLE_EQ(d.at(row, 23).number, rec.Temp[1]);
        EXPECT_EQ(d.at(row, 43).text, rec.Err);
    }
}

TEST(WorkbookHourSheet, NoReportedHourAndTheZdkTexts)
{
    ReportHome home;
    StatChild stat;
    build386(stat, 1, {{1, 3, 21, 2}}, {});
    // The same mode value the template table writes for its zdk cases. The clock stays zeroed and
    // no selection is run, so none of the day's hours has begun.
    put8(kelvotest::edit::rtc(stat), ModCodeOffset, 0x48);
    ReportJob job;
    job.Stat = &stat;
    job.SystemNo = 1;
    job.Options = reportOptionsFromSettings();
    job.EntryText = QStringLiteral("01.03.21");
    const SheetData d = HourSheet(job);
    // With no reported hour, the first hour reads 24:00 and the last 00:00, and cell (11, 1)
    // counts all 24 hours as missing.
    EXPECT_EQ(d.at(8, 2).text, QStringLiteral("24:00"));
    EXPECT_EQ(d.at(9, 2).text, QStringLiteral("00:00"));
    EXPECT_EQ(d.at(11, 1).integer, 24);
    // In this mode, column 3 of rows 1 and 2 takes the Zdk09 texts from the settings.
    EXPECT_EQ(d.at(1, 3).text, settings().Zdk09Consumption);
    EXPECT_EQ(d.at(2, 3).text, settings().Zdk09Predst);
    EXPECT_EQ(d.at(15, 2).kind, SheetCell::Kind::Empty); // meter clock at zero: no hour has begun
}

TEST(WorkbookHourSheet, MeterReadingsOfThe382ByClockOrSnapshot)
{
    ReportHome home;
    StatChild stat;
    // A 382 image with a zeroed clock buffer and system 1 present.
    kelvotest::edit::devType(stat) = DevType382;
    kelvotest::edit::rtc(stat) = QByteArray(RTCBuffSize, '\0');
    kelvotest::edit::devInfo(stat).Systems[1].Present = true;
    // Each case writes a few clock bytes. With 0x59 at 1522, the header shows the reading stored
    // at 1522..1529. With 0x60 there, it takes the reading at 512..515, the 382 clock offsets in
    // the family registry. With only day byte 0x32 set, it shows fixed words instead of a date and
    // time.
    struct Case
    {
        std::vector<std::pair<int, uint8_t>> bytes;
        const char *date, *time;
    } cases[] = {
        {{{1527, 0x05}, {1528, 0x04}, {1529, 0x21}, {1524, 0x13}, {1522, 0x59}}, "05.04.2021", "13:00"},
        {{{1527, 0x05}, {1528, 0x04}, {1529, 0x21}, {1524, 0x13}, {1522, 0x60}, {513, 0x07}, {514, 0x04}, {515, 0x21}, {512, 0x08}},
         "07.04.2021", "08:00"},
        {{{513, 0x32}, {514, 0x04}, {515, 0x21}}, "дату/время", "текущую"},
    };
    for (const Case &c : cases) {
        kelvotest::edit::rtc(stat).fill('\0');
        for (const auto &[ofs, v] : c.bytes)
            put8(kelvotest::edit::rtc(stat), ofs, v);
        SheetData d;
        FillSheetHeader(d, stat, 1, {}, reportOptionsFromSettings());
        EXPECT_EQ(d.at(8, 5).text, QString::fromUtf8(c.date));
        EXPECT_EQ(d.at(8, 6).text, QString::fromUtf8(c.time));
        EXPECT_EQ(d.at(1, 2).text, QStringLiteral("ФЛК-382"));
        // Row 6, column 23 holds the 382's energy unit factor for code 0.
        EXPECT_DOUBLE_EQ(d.at(6, 23).number, double(EnergyUnitFactor(DevType382, 0)));
    }
}

TEST(WorkbookValues, DashesThresholdsAndDifferences)
{
    ReportHome home;
    StatChild stat;
    kelvotest::edit::devType(stat) = DevType382;
    // Only system 1 of kind 6 on a 382 gets the finer threshold 0.000000999. System 2 of kind 0 on
    // the 382 and system 1 on a 386 get 0.000999.
    kelvotest::edit::devInfo(stat).Systems[1].Kind = 6;
    kelvotest::edit::devInfo(stat).Systems[2].Kind = 0;
    EXPECT_FLOAT_EQ(ZeroThreshold(stat, 1), 0.000000999f);
    EXPECT_FLOAT_EQ(ZeroThreshold(stat, 2), 0.000999f);
    kelvotest::edit::devType(stat) = DevType386;
    EXPECT_FLOAT_EQ(ZeroThreshold(stat, 1), 0.000999f);

    // Column 15 shows dMass[1], column 50 shows dMass[2]-dMass[1], and column 51 shows
    // dMass[1]-dMass[2]. Each is a number only when it is above the threshold. Zero, negative
    // values, and 0.0005 against 0.000999 become the padded dash; for example, 3-1=2 goes to
    // column 50 and -2 becomes a dash in 51.
    struct Case
    {
        float threshold;
        double m1, m2;
        SheetCell c15, c50, c51;
    } cases[] = {
        {0.000000999f, 0.0005, 0.0, {SheetCell::Kind::Number, 0.0005, 0, {}}, {SheetCell::Kind::Text, 0, 0, "---    "},
         {SheetCell::Kind::Number, 0.0005, 0, {}}},
        {0.000999f, 0.0005, 0.0, {SheetCell::Kind::Text, 0, 0, "---    "}, {SheetCell::Kind::Text, 0, 0, "---    "},
         {SheetCell::Kind::Text, 0, 0, "---    "}},
        {0.000999f, 1.0, 3.0, {SheetCell::Kind::Number, 1.0, 0, {}}, {SheetCell::Kind::Number, 2.0, 0, {}},
         {SheetCell::Kind::Text, 0, 0, "---    "}},
        {0.000999f, 2.0, 2.0, {SheetCell::Kind::Number, 2.0, 0, {}}, {SheetCell::Kind::Text, 0, 0, "---    "},
         {SheetCell::Kind::Text, 0, 0, "---    "}},
    };
    for (const Case &c : cases) {
        TRecData r;
        r.dMass[1] = c.m1;
        r.dMass[2] = c.m2;
        r.Temp[1] = 61.5;
        r.Ta = -7.25;
        SheetData d;
        // Fills row 15 from r, using the hourly dash texts.
        FillValueColumns(d, 15, r, HourDashTexts(), c.threshold, true, true);
        EXPECT_EQ(d.at(15, 15), c.c15) << c.m1 << " " << c.m2;
        EXPECT_EQ(d.at(15, 50), c.c50) << c.m1 << " " << c.m2;
        EXPECT_EQ(d.at(15, 51), c.c51) << c.m1 << " " << c.m2;
        // Columns 7 and 27 show the unpadded dash in every case, unlike the padded one in 15, 50
        // and 51.
        EXPECT_EQ(d.at(15, 7).text, QStringLiteral("---"));
        EXPECT_EQ(d.at(15, 27).text, QStringLiteral("---"));
        EXPECT_DOUBLE_EQ(d.at(15, 19).number, 61.5);
        EXPECT_DOUBLE_EQ(d.at(15, 22).number, -7.25); // Ta in place of the fourth temperature
        EXPECT_DOUBLE_EQ(d.at(15, 26).number, -7.25);
        // Column 75 takes the sensor text for state 0.
        EXPECT_EQ(d.at(15, 75).text, GetSensorStateText(0)); // the door-sensor option is on by default
    }
}

TEST(WorkbookTemplates, EveryRowOfTheTableAndItsFallback)
{
    ReportHome home;
    StatChild stat;
    kelvotest::edit::rtc(stat) = QByteArray(RTCBuffSize, '\0');
    // Each name array is filled with one letter, so an expected name shows which array was chosen.
    // In the cases, a 386 system of kind 1 with AuxSystem 2 takes the Z array, and the 382 and 102
    // share the B array.
    TemplateOptions o;
    o.Prefix = QStringLiteral("p");
    o.Templates386.fill(QStringLiteral("A"));
    o.Templates386ZDK.fill(QStringLiteral("Z"));
    o.Templates382.fill(QStringLiteral("B"));
    // Each case gives a device, the kind and AuxSystem of system 2, the flags that are switched,
    // the report kind, and the expected first and fallback names.
    struct Case
    {
        int devType;
        int kind;
        int aux;
        bool zdk, magistral, noQ, noHeatBit, useP;
        WorkbookKind wk;
        const char *first, *second;
    } cases[] = {
        {386, 1, 2, false, false, true, true, true, WorkbookKind::Hour, "Z_h_no_q.xlsx", "Z_h.xlsx"},
        {386, 1, 0, true, false, true, true, true, WorkbookKind::Hour, "rA_h_no_q.xlsx", "A_h.xlsx"},
        {386, 1, 2, false, false, true, false, true, WorkbookKind::Hour, "pZ_h.xlsx", "Z_h.xlsx"},
        {386, 12, 0, true, true, false, false, true, WorkbookKind::Hour, "prA_mag_h.xlsx", "A_mag_h.xlsx"},
        {386, 12, 0, false, false, false, false, true, WorkbookKind::Hour, "pA_h.xlsx", "A_h.xlsx"},
        {382, 3, 0, false, false, true, true, true, WorkbookKind::Hour, "pB_h.xlsx", "B_h.xlsx"},
        {102, 3, 0, false, false, false, false, true, WorkbookKind::Hour, "pB_h.xlsx", "B_h.xlsx"},
        {386, 1, 2, false, false, true, true, false, WorkbookKind::Day, "Z_d_no_q.xlsx", "Z_d.xlsx"},
        {386, 1, 0, true, false, true, true, true, WorkbookKind::Day, "rA_d_no_q.xlsx", "A_d.xlsx"},
        {386, 1, 2, false, false, false, false, true, WorkbookKind::Day, "pZ_d.xlsx", "Z_d.xlsx"},
        {386, 12, 0, true, true, false, false, true, WorkbookKind::Day, "prA_mag_d.xlsx", "A_mag_d.xlsx"},
        {386, 1, 2, false, false, false, false, false, WorkbookKind::Day, "pZ_d_no_p.xlsx", "Z_d_no_p.xlsx"},
        {386, 12, 0, true, true, false, false, false, WorkbookKind::Day, "pA_mag_d_no_p.xlsx", "A_mag_d_no_p.xlsx"},
        {382, 3, 0, false, false, false, false, true, WorkbookKind::Day, "pB_d.xlsx", "B_d.xlsx"},
        {102, 3, 0, false, false, false, false, false, WorkbookKind::Day, "pB_d_no_p.xlsx", "B_d_no_p.xlsx"},
    };
    for (const Case &c : cases) {
        kelvotest::edit::devType(stat) = c.devType;
        kelvotest::edit::rtc(stat).fill('\0');
        put8(kelvotest::edit::rtc(stat), ModCodeOffset, c.zdk ? 0x48 : 0);
        // Byte 411 belongs to system 2. 0xFD is the complement of 0x02, so only the one bit the
        // test calls noHeatBit differs between the two settings.
        put8(kelvotest::edit::rtc(stat), 411, c.noHeatBit ? 0x02 : 0xFD); // system 2
        kelvotest::edit::magistral(stat) = c.magistral;
        kelvotest::edit::devInfo(stat).Systems[2].Kind = uint8_t(c.kind);
        kelvotest::edit::devInfo(stat).Systems[2].AuxSystem = uint8_t(c.aux);
        o.NoQEnabled = c.noQ;
        o.UseP = c.useP;
        // first is tried before second. In every case the fallback drops the "p" prefix, the "r"
        // and "_no_q", and keeps "_mag" and "_no_p".
        const TemplateNames n = ChooseTemplateNames(stat, 2, c.wk, o);
        EXPECT_EQ(n.first, QLatin1String(c.first)) << c.first;
        EXPECT_EQ(n.second, QLatin1String(c.second)) << c.second;
    }
}

TEST(WorkbookTemplates, DefaultsReachGeneratedFilesInAnyCase)
{
    WorkbookHome home;
    StatChild stat;
    build386(stat, 1, {}, {});
    const TemplateNames n = ChooseTemplateNames(stat, 1, WorkbookKind::Hour, templateOptionsFromSettings());
    // With the settings' defaults, a 386 hourly report falls back to flk386_h.xlsx, which exists
    // among the generated templates. The lookup ignores letter case.
    EXPECT_EQ(n.second, QStringLiteral("flk386_h.xlsx"));
    EXPECT_FALSE(FindTemplate(n.second).isEmpty());
    EXPECT_FALSE(FindTemplate(QStringLiteral("FLK386_H.XLSX")).isEmpty());
    // Names containing ".." and absolute paths find nothing.
    for (const char *hostile : {"../flk386_h.xlsx", "x/../../flk386_h.xlsx", "..", "/etc/passwd"})
        EXPECT_TRUE(FindTemplate(QLatin1String(hostile)).isEmpty()) << hostile;
}

TEST(WorkbookFile, EveryGeneratedTemplateTakesTheBlockAndProtection)
{
    WorkbookHome home;
    const QStringList files = QDir(TemplatesDir).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
    // At least 20 generated templates are expected. Each must open with three sheets and have a
    // data sheet.
    ASSERT_GE(files.size(), 20);
    const SheetData data = sampleData();
    for (const QString &name : files) {
        WorkbookFile book;
        QString error;
        ASSERT_TRUE(book.open(TemplatesDir + QLatin1Char('/') + name, &error)) << error.toStdString();
        ASSERT_TRUE(book.hasDataSheet()) << name.toStdString();
        EXPECT_EQ(book.sheetCount(), 3);
        book.setTitle(QStringLiteral("Отчёт - прибор №5"));
        book.protect(QStringLiteral("password"));
        book.writeBlock(data);
        const QString out = home.path() + QStringLiteral("/") + name;
        // The book is saved into the report home rather than over the template.
        ASSERT_TRUE(book.save(out, &error)) << error.toStdString();

        const XlsxRead x(out);
        ASSERT_TRUE(x.ok);
        // Saving drops the calculation chain part.
        EXPECT_FALSE(x.names.contains(QStringLiteral("xl/calcChain.xml")));
        const QMap<QString, XlsxCell> cells = x.cells(2);
        // Covers every cell of the 80 by 80 block. Empty cells must not carry a value on sheet 2.
        // Set texts read back without control characters 1..8, and numbers read back exactly,
        // which 0.1+0.2 and -1.5e-7 test.
        int set = 0;
        for (int r = 1; r <= 80; ++r)
            for (int c = 1; c <= 80; ++c) {
                const SheetCell &v = data.at(r, c);
                if (v.kind == SheetCell::Kind::Empty) {
                    EXPECT_FALSE(cells.contains(cellName(r, c)) && !cells[cellName(r, c)].value.isEmpty());
                    continue;
                }
                ++set;
                const XlsxCell got = cells.value(cellName(r, c));
                if (v.kind == SheetCell::Kind::Text)
                    EXPECT_EQ(got.value, QString(v.text).remove(QRegularExpression(QStringLiteral("[\\x01-\\x08]"))))
                        << name.toStdString();
                else if (v.kind == SheetCell::Kind::Integer)
                    EXPECT_EQ(got.value.toLongLong(), v.integer);
                else
                    EXPECT_EQ(got.value.toDouble(), v.number); // round trip exact
            }
        // sampleData sets exactly six cells.
        EXPECT_EQ(set, 6);
        // Formulas on sheet 1 lose their cached values. The fullCalcOnLoad flag checked below
        // makes them recalculate when the book is opened.
        for (const XlsxCell &c : x.cells(1))
            if (!c.formula.isEmpty()) {
                EXPECT_FALSE(c.hasV) << name.toStdString();
            }
        const QString wb = x.text(QStringLiteral("xl/workbook.xml"));
        EXPECT_TRUE(wb.contains(QStringLiteral("<workbookProtection workbookPassword=\"83AF\" lockStructure=\"1\"/>")));
        EXPECT_TRUE(wb.contains(QStringLiteral("fullCalcOnLoad=\"1\"")));
        // Two of the three sheets are hidden. Workbook protection stores the "password" hash 83AF
        // and must come before bookViews.
        EXPECT_EQ(wb.count(QStringLiteral("state=\"hidden\"")), 2);
        // Schema order: protection after workbookPr and before bookViews.
        EXPECT_LT(wb.indexOf(QStringLiteral("<workbookProtection")), wb.indexOf(QStringLiteral("<bookViews")));
        // sheetProtection has to sit after sheetData and before pageMargins, and sheet 1 is the
        // selected tab.
        const QString s1 = x.text(QStringLiteral("xl/worksheets/sheet1.xml"));
        EXPECT_TRUE(s1.contains(QStringLiteral("<sheetProtection password=\"83AF\" sheet=\"1\"")));
        EXPECT_LT(s1.indexOf(QStringLiteral("</sheetData>")), s1.indexOf(QStringLiteral("<sheetProtection")));
        EXPECT_LT(s1.indexOf(QStringLiteral("<sheetProtection")), s1.indexOf(QStringLiteral("<pageMargins")));
        EXPECT_TRUE(s1.contains(QStringLiteral("tabSelected=\"1\"")));
        EXPECT_TRUE(x.text(QStringLiteral("docProps/core.xml")).contains(QStringLiteral("Отчёт - прибор №5")));
        // The outer blanks of the text survive because its t element carries xml:space="preserve".
        EXPECT_TRUE(x.text(QStringLiteral("xl/worksheets/sheet2.xml")).contains(QStringLiteral("xml:space=\"preserve\">  теплопотребления </t>")));
    }
}

TEST(WorkbookFile, HandMadeTemplateKeepsCellsStylesAndDropsTheChain)
{
    WorkbookHome home;
    const QString templ = home.path() + QStringLiteral("/hand.xlsx");
    ASSERT_TRUE(writeZip(templ, handTemplate(2)));
    const QByteArray before = [&] { QFile f(templ); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // fast writes the block in one call and slow writes it cell by cell. Both must produce
    // identical parts.
    WorkbookFile fast, slow;
    QString error;
    ASSERT_TRUE(fast.open(templ, &error)) << error.toStdString();
    ASSERT_TRUE(slow.open(templ, &error));
    EXPECT_EQ(fast.sheetCount(), 2);
    SheetData d;
    d.setNumber(2, 3, 4.5);    // between B2 and D2
    d.setText(1, 1, QStringLiteral("a"));
    d.setInteger(80, 80, 9);   // a new last row before row 90
    // B2 (styled) and D2 are not set: B2 keeps its style without a value, D2 goes.
    fast.protect(QStringLiteral("password"));
    slow.protect(QStringLiteral("password"));
    fast.writeBlock(d);
    for (int r = 1; r <= 80; ++r)
        for (int c = 1; c <= 80; ++c)
            slow.writeCell(r, c, d.at(r, c));
    ASSERT_TRUE(fast.save(home.path() + QStringLiteral("/fast.xlsx"), &error)) << error.toStdString();
    ASSERT_TRUE(slow.save(home.path() + QStringLiteral("/slow.xlsx"), &error));

    const XlsxRead a(home.path() + QStringLiteral("/fast.xlsx")), b(home.path() + QStringLiteral("/slow.xlsx"));
    EXPECT_EQ(a.parts, b.parts); // the same file both ways
    const QString s2 = a.text(QStringLiteral("xl/worksheets/sheet2.xml"));
    // Expected sheet 2 content. A1 becomes an inline string. B2 keeps its style with no value, D2
    // is removed, and C2 is placed between them in column order. Row 80 is inserted before row 90,
    // whose cells outside the block stay and lose only the cached formula value.
    EXPECT_TRUE(s2.contains(QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>"
                                           "<row r=\"2\" ht=\"20\" customHeight=\"1\"><c r=\"B2\" s=\"3\"/><c r=\"C2\"><v>4.5</v></c></row>"
                                           "<row r=\"80\"><c r=\"CB80\"><v>9</v></c></row>"
                                           "<row r=\"90\"><c r=\"A90\"><f>1+1</f></c><c r=\"CC90\" t=\"s\"><v>0</v></c></row>")))
        << s2.toStdString();
    EXPECT_FALSE(a.names.contains(QStringLiteral("xl/calcChain.xml")));
    EXPECT_FALSE(a.text(QStringLiteral("[Content_Types].xml")).contains(QStringLiteral("calcChain")));
    EXPECT_FALSE(a.text(QStringLiteral("xl/_rels/workbook.xml.rels")).contains(QStringLiteral("calcChain")));
    const QString wb = a.text(QStringLiteral("xl/workbook.xml"));
    // fullCalcOnLoad is added to the existing calcPr, protection is placed directly after
    // workbookPr, and activeTab is removed.
    EXPECT_TRUE(wb.contains(QStringLiteral("<calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>")));
    EXPECT_TRUE(wb.contains(QStringLiteral("<workbookPr/><workbookProtection")));
    EXPECT_FALSE(wb.contains(QStringLiteral("activeTab"))); // sheet 1 is the active one
    EXPECT_EQ(wb.count(QStringLiteral("state=\"hidden\"")), 1); // two sheets: only the data sheet
    // The sheet 1 formula loses both its cached "old" and its string type.
    EXPECT_TRUE(a.text(QStringLiteral("xl/worksheets/sheet1.xml")).contains(QStringLiteral("<c r=\"A1\"><f>S2!B2&amp;\"x\"</f></c>")));
    // The template itself is untouched.
    QFile f(templ);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), before);
}

TEST(WorkbookFile, BrokenTemplatesGiveRussianReasons)
{
    WorkbookHome home;
    const QString dir = home.path();
    auto parts = handTemplate(2);
    // Each case makes a file, then expects open to fail with a reason in Russian. The cases are: a
    // file that is not a zip, a zip with only the two package parts, a sheet1 part with broken
    // XML, and a path where no file exists.
    struct Case
    {
        const char *name;
        std::function<void(const QString &)> make;
        const char *reason;
    } cases[] = {
        {"text.xlsx", [](const QString &p) { QFile f(p); f.open(QIODevice::WriteOnly); f.write("not a zip"); },
         "не является книгой"},
        {"noworkbook.xlsx", [&](const QString &p) { writeZip(p, {parts[0], parts[1]}); }, "нет книги"},
        {"badxml.xlsx",
         [&](const QString &p) {
             auto q = parts;
             q[4].second = "<worksheet><sheetData><row></sheetData>";
             writeZip(p, q);
         },
         "неверный XML"},
        {"missing.xlsx", [](const QString &) {}, "невозможно прочитать"},
    };
    for (const Case &c : cases) {
        const QString p = dir + QLatin1Char('/') + QLatin1String(c.name);
        c.make(p);
        WorkbookFile book;
        QString error;
        EXPECT_FALSE(book.open(p, &error)) << c.name;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << c.name << " " << error.toStdString();
    }
    // One sheet opens, but has no data sheet.
    writeZip(dir + QStringLiteral("/one.xlsx"), handTemplate(1));
    // A one-sheet book opens, but without a second sheet it has no data sheet.
    WorkbookFile one;
    QString error;
    ASSERT_TRUE(one.open(dir + QStringLiteral("/one.xlsx"), &error)) << error.toStdString();
    EXPECT_FALSE(one.hasDataSheet());
}

namespace {

// A statistics window on a 386 image with hours 1..24 of 1 March 2021.
struct HourRun
{
    // home is declared first, so the program folders are set before the image, the host and the
    // launch are built.
    WorkbookHome home;
    StatChild stat;
    std::unique_ptr<FakeHost> host;
    std::unique_ptr<TReportLaunch> launch;
    // Builds device 777 with the 24 hours of 1 March, and a window asking for an hourly report of
    // system 1 on that day, sent to dest.
    explicit HourRun(ReportDestination dest = ReportDestination::File)
    {
        std::vector<HourRec> hours;
        for (int h = 0; h < 24; ++h)
            hours.push_back({1, 3, 21, h});
        build386(stat, 777, hours, {});
        host = std::make_unique<FakeHost>(stat, RecHour, 1, QDate(2021, 3, 1), QDate(2021, 3, 1));
        host->dest = dest;
        launch = std::make_unique<TReportLaunch>(*host);
    }
    // The path follows the HTML report's layout, with the xlsx extension.
    QString expectedPath() const
    {
        return home.path() + QStringLiteral("/Reports/777/2021-03-05/1-h-20210301.xlsx");
    }
    bool click() { return launch->ButtonMakeReportClick(TReportLaunch::Button::Excel); }
};

} // namespace

TEST(WorkbookRun, FileScreenAndReplacedReport)
{
    // Both destinations save the same file. Only Screen opens it.
    for (const ReportDestination dest : {ReportDestination::File, ReportDestination::Screen}) {
        HourRun run(dest);
        ASSERT_TRUE(run.click());
        EXPECT_EQ(run.launch->lastReportPath(), run.expectedPath());
        EXPECT_TRUE(QFileInfo::exists(run.expectedPath()));
        EXPECT_EQ(run.host->progressMax, 24);
        EXPECT_EQ(run.host->steps, 24);
        EXPECT_GE(run.host->ends, 1);
        EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Создание отчета успешно завершено: ") + run.expectedPath()});
        EXPECT_EQ(run.host->opened.size(), dest == ReportDestination::Screen ? 1 : 0);
        const XlsxRead x(run.expectedPath());
        // The data sheet's B2 holds the device number, and both helper sheets are hidden.
        EXPECT_EQ(x.cells(2).value(QStringLiteral("B2")).value, QStringLiteral("777"));
        EXPECT_EQ(x.text(QStringLiteral("xl/workbook.xml")).count(QStringLiteral("state=\"hidden\"")), 2);

        // A second report of the same name replaces the first.
        settings().Abonent = QStringLiteral("Второй");
        ASSERT_TRUE(run.click());
        const XlsxRead y(run.expectedPath());
        // The new subscriber lands in B10, and the folder still holds a single file.
        EXPECT_EQ(y.cells(2).value(QStringLiteral("B10")).value, QStringLiteral("Второй"));
        EXPECT_EQ(QDir(QFileInfo(run.expectedPath()).absolutePath()).entryList(QDir::Files).size(), 1);
    }
}

TEST(WorkbookRun, AccessCodeLeavesEverythingVisibleAndUnprotected)
{
    HourRun run;
    // With this access code set, the saved workbook hides nothing and carries no protection.
    settings().AssWord = 580374;
    ASSERT_TRUE(run.click());
    const XlsxRead x(run.expectedPath());
    const QString wb = x.text(QStringLiteral("xl/workbook.xml"));
    EXPECT_FALSE(wb.contains(QStringLiteral("hidden")));
    EXPECT_FALSE(wb.contains(QStringLiteral("workbookProtection")));
    EXPECT_FALSE(x.text(QStringLiteral("xl/worksheets/sheet1.xml")).contains(QStringLiteral("sheetProtection")));
}

TEST(WorkbookRun, SlowExportWritesTheSameWorkbook)
{
    HourRun run;
    ASSERT_TRUE(run.click());
    const XlsxRead fast(run.expectedPath());
    // SlowExport makes the same click write cell by cell. The parts must equal those of the block
    // write.
    settings().SlowExport = true;
    ASSERT_TRUE(run.click());
    const XlsxRead slow(run.expectedPath());
    EXPECT_EQ(fast.parts, slow.parts);
}

TEST(WorkbookRun, MissingTemplateIsLoggedAndCountsAsDone)
{
    HourRun run;
    // No template file has this name. The click still returns true, the log names the path tried
    // in native separators, and no report is saved.
    settings().Templates386.fill(QStringLiteral("nothing"));
    ASSERT_TRUE(run.click());
    const QString expected = QDir::toNativeSeparators(templatesFolder() + QStringLiteral("nothing_h.xlsx"));
    EXPECT_EQ(logTexts(), QStringList{QStringLiteral("Ошибка открытия файла шаблона \"%1\"!").arg(expected)});
    EXPECT_TRUE(run.launch->lastReportPath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(run.expectedPath()));
}

TEST(WorkbookRun, TemplateWithoutDataSheetOrBrokenFails)
{
    HourRun run;
    const QString dir = run.home.path() + QStringLiteral("/Templates");
    QDir().mkpath(dir);
    // A one-sheet template in the templates folder opens, but it has no data sheet. That is logged
    // as two fixed lines.
    writeZip(dir + QStringLiteral("/one_h.xlsx"), handTemplate(1));
    settings().Templates386.fill(QStringLiteral("one"));
    ASSERT_TRUE(run.click());
    EXPECT_EQ(logTexts(), (QStringList{QStringLiteral("Ошибка запуска MS Excel (QueryInterface)"),
                                       QStringLiteral("Невозможно передать данные в Excel")}));
    messageLog().Clear();
    QFile f(dir + QStringLiteral("/bad_h.xlsx"));
    f.open(QIODevice::WriteOnly);
    // The file starts with the zip signature but is cut short. Opening it logs the template error
    // first, and no report is saved.
    f.write("PK\x03\x04 broken");
    f.close();
    settings().Templates386.fill(QStringLiteral("bad"));
    ASSERT_TRUE(run.click());
    const QStringList log = logTexts();
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Ошибка: [E]шаблон"))) << log[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(run.expectedPath()));
}

TEST(WorkbookRun, UnwritableFolderLeavesNothingAndNoSuccessLine)
{
    HourRun run;
    // A file named like the device folder stops folder creation. A single line is logged, the save
    // text followed by the folder error, and that file stays the only entry under Reports.
    const QString blocker = run.home.path() + QStringLiteral("/Reports/777");
    QDir().mkpath(run.home.path() + QStringLiteral("/Reports"));
    QFile f(blocker); // a file where the device folder should be
    f.open(QIODevice::WriteOnly);
    f.close();
    ASSERT_TRUE(run.click());
    const QStringList log = logTexts();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Невозможно сохранить отчет в файл Невозможно создать папку")))
        << log[0].toStdString();
    EXPECT_TRUE(run.launch->lastReportPath().isEmpty());
    EXPECT_EQ(QDir(run.home.path() + QStringLiteral("/Reports")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("777")});
}

TEST(WorkbookRun, PrinterRunsLibreOfficeOrSaysItIsMissing)
{
    HourRun run(ReportDestination::Printer);
    // PATH holds only an empty bin folder, so soffice cannot be found. The report is still saved,
    // and the first of two log lines is the error.
    const QByteArray oldPath = qgetenv("PATH");
    const QString bin = run.home.path() + QStringLiteral("/bin");
    QDir().mkpath(bin);
    qputenv("PATH", bin.toLocal8Bit());
    ASSERT_TRUE(run.click());
    QStringList log = logTexts();
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Ошибка: [E]не найден LibreOffice"))) << log[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(run.expectedPath())); // saved all the same

    // A stand-in soffice that records its arguments.
    const QString script = bin + QStringLiteral("/soffice");
    QFile s(script);
    s.open(QIODevice::WriteOnly);
    // The script writes each argument it receives on its own line into bin/args.
    s.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '%1/args'\n").arg(bin).toUtf8());
    s.close();
    s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    messageLog().Clear();
    ASSERT_TRUE(run.click());
    qputenv("PATH", oldPath);
    // With soffice found, only the done text is logged, and the program is called with --headless,
    // -p and the saved path.
    EXPECT_EQ(logTexts(), QStringList{ReportDoneText(run.expectedPath())});
    EXPECT_EQ(readText(bin + QStringLiteral("/args")).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              (QStringList{QStringLiteral("--headless"), QStringLiteral("-p"), run.expectedPath()}));
}

// Each header line of every template is labelled by what its data-sheet cells
// hold: (10, 2) is the subscriber ("Абонент"), (11, 2) the address, and so on.
TEST(WorkbookTemplates, HeaderLabelsNameTheCellsTheyShow)
{
    // Maps each label in column A of sheet 1 to the sorted data-sheet cells that its column C
    // formula must reference.
    const QMap<QString, QStringList> expected{
        {QStringLiteral("Прибор"), {"B1", "B2", "B6"}},        // model, device number, software version
        {QStringLiteral("Система"), {"B3", "B4"}},             // system name and number
        {QStringLiteral("Формула расчета"), {"B5"}},
        {QStringLiteral("Абонент"), {"B10"}},
        {QStringLiteral("Адрес"), {"B11"}},
        {QStringLiteral("Часы отчета"), {"A11", "B8", "B9"}}, // hourly: first and last hour, hours without records
        {QStringLiteral("Записи"), {"C8", "D8"}},             // daily: earliest and latest record
    };
    // Matches references to the 'Данные' sheet with or without $ signs, capturing the column
    // letters and row digits. For example, 'Данные'!$B$10 gives B10.
    const QRegularExpression dataRef(QStringLiteral("'Данные'!\\$?([A-Z]+)\\$?([0-9]+)"));
    const QStringList files = QDir(TemplatesDir).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
    ASSERT_GE(files.size(), 20);
    for (const QString &name : files) {
        SCOPED_TRACE(name.toStdString());
        const QString path = TemplatesDir + QLatin1Char('/') + name;
        const XlsxSheet shown = readXlsx(path);
        const QMap<QString, XlsxCell> cells = XlsxRead(path).cells(1);
        QStringList labels;
        // Rows 2..12 of sheet 1. Labels not in the map, and those starting with "Показания", are
        // skipped. Each kept label's column C formula is reduced to its unique, sorted data
        // references.
        for (int row = 2; row <= 12; ++row) {
            const QString label = shown.text(cellName(row, 1).toStdString());
            if (label.isEmpty() || label.startsWith(QLatin1String("Показания")) || !expected.contains(label))
                continue;
            labels << label;
            QStringList refs;
            for (const auto &m : dataRef.globalMatch(cells.value(cellName(row, 3)).formula))
                refs << m.captured(1) + m.captured(2);
            refs.removeDuplicates();
            refs.sort();
            EXPECT_EQ(refs, expected[label]) << label.toStdString();
        }
        // A name containing "_h" counts as hourly. Every template must show six known labels,
        // including the hourly or the daily one.
        const bool hourly = name.contains(QLatin1String("_h"));
        EXPECT_EQ(labels.size(), 6) << labels.join(u',').toStdString();
        EXPECT_TRUE(labels.contains(hourly ? QStringLiteral("Часы отчета") : QStringLiteral("Записи")));
        // No cell in rows 1..14 of column A may read "Потребитель".
        for (int row = 1; row <= 14; ++row)
            EXPECT_NE(shown.text(cellName(row, 1).toStdString()), QStringLiteral("Потребитель"));
    }
}
