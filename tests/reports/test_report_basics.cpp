// Report file names and folders, number texts, the digest and the two
// settings dialogs' writing.
#include "base/IniFile.h"
#include "archive/Families.h"
#include "archive/family386/Family386.h"
#include "reports/ReportDigest.h"
#include "reports/ReportNumbers.h"
#include "reports/ReportPaths.h"
#include "reports/ReportVerify.h"
#include "options/ReportSettings.h"
#include "reports/ReportFixture.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvotest;

TEST(ReportNames, FileNamesByKind)
{
    struct Case
    {
        ReportFileKind kind;
        int sys;
        QDate b, e;
        const char *name;
    } cases[] = {
        {ReportFileKind::HourHtml, 2, {2021, 3, 1}, {2021, 3, 1}, "2-h-20210301.html"},
        {ReportFileKind::HourExcel, 1, {2021, 12, 31}, {}, "1-h-20211231.xlsx"},
        {ReportFileKind::DayHtml, 3, {2021, 3, 1}, {2021, 3, 31}, "3-d-20210301-20210331.html"},
        {ReportFileKind::DayExcel, 1, {2021, 3, 1}, {2021, 4, 1}, "1-d-20210301-20210401.xlsx"},
        {ReportFileKind::MonthExcel, 4, {2020, 1, 1}, {2021, 1, 1}, "4-m-20200101-20210101.xlsx"},
        // daily and monthly HTML reports of the same dates keep two files
        {ReportFileKind::MonthHtml, 3, {2021, 3, 1}, {2021, 3, 31}, "3-m-20210301-20210331.html"},
        // the end year is printed with "%4d": blanks, not zeros, before a short year
        {ReportFileKind::DayHtml, 1, {999, 1, 2}, {999, 1, 5}, "1-d-09990102- 9990105.html"},
    };
    // Names follow the system, the kind letter h, d or m, the begin date and, except for hourly
    // ones, the end date, then html or xlsx; the hourly cases show the end date unused.
    for (const Case &c : cases)
        EXPECT_EQ(ReportFileName(c.kind, c.sys, c.b, c.e), QLatin1String(c.name));
}

TEST(ReportNames, FolderIsDeviceThenToday)
{
    ReportHome home;
    // By default the reports folder lies under the home's Reports; the device number and the date
    // as yyyy-MM-dd follow, with a trailing slash.
    EXPECT_EQ(ReportFolder(reportOptionsFromSettings().ReportsFolder, 123456, QDate(2021, 3, 5)), home.path() + QStringLiteral("/Reports/123456/2021-03-05/"));
    settings().AltPathR = home.path() + QStringLiteral("/alt");
    // With the alternative path switched on, its folder replaces home/Reports.
    settings().UseAltPathR = true;
    EXPECT_EQ(ReportFolder(reportOptionsFromSettings().ReportsFolder, 7, QDate(2021, 3, 5)), home.path() + QStringLiteral("/alt/7/2021-03-05/"));
    // Switched off again for later tests.
    settings().UseAltPathR = false;
}

TEST(ReportNames, SaveReplacesExistingFileAndCreatesParents)
{
    ReportHome home;
    const QString path = home.path() + QStringLiteral("/a/b/c/r.html");
    QString err;
    ASSERT_TRUE(SaveReportFile(path, "one", &err)) << err.toStdString();
    // Saving to the same path again replaces the content rather than failing.
    ASSERT_TRUE(SaveReportFile(path, "two", &err));
    EXPECT_EQ(readText(path), QStringLiteral("two"));
    // A folder that cannot be made: a file stands where it should be.
    QFile blocker(home.path() + QStringLiteral("/x"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(SaveReportFile(home.path() + QStringLiteral("/x/y/r.html"), "z", &err));
    // The error text starts with the phrase for a folder that cannot be created.
    EXPECT_TRUE(err.startsWith(QStringLiteral("Невозможно создать папку"))) << err.toStdString();
}

TEST(ReportPaths, LinkAtTheReportNameIsReplacedNotFollowed)
{
    ReportHome home;
    const QString victim = home.path() + QStringLiteral("/victim.txt");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep");
    v.close();
    const QString path = home.path() + QStringLiteral("/r.html");
    // A link to victim now stands at the report path.
    ASSERT_TRUE(QFile::link(victim, path));
    QString err;
    // Saving removes the link and writes a new file, so the target still holds "keep".
    ASSERT_TRUE(SaveReportFile(path, "report", &err)) << err.toStdString();
    EXPECT_EQ(readText(victim), QStringLiteral("keep"));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readText(path), QStringLiteral("report"));
}

TEST(ReportNumbers, ZeroThresholdInSinglePrecision)
{
    struct Case
    {
        double v;
        bool zero;
    } cases[] = {{0.0, true}, {0.000999, true}, {-0.000999, true}, {-0.0005, true},
                 {0.00099901, false}, {0.001, false}, {-0.0011, false}};
    // The cases pin the edge of the zero band between 0.000999 and 0.00099901, on both signs.
    for (const Case &c : cases)
        EXPECT_EQ(CountsAsZero(c.v), c.zero) << c.v;
    // A value that counts as zero is written as a bare "0", not as 0,0000.
    EXPECT_EQ(ValueText(QStringLiteral("%.4f"), 0.0004), QStringLiteral("0"));
    EXPECT_EQ(ValueText(QStringLiteral("%.4f"), 1.5), QStringLiteral("1,5000"));
}

TEST(ReportNumbers, FormatsUseTheLocaleSeparatorWithoutGroups)
{
    // The default locale in these tests uses a comma and no group separators, so 12345.125 with
    // %.3f gives "12345,125".
    EXPECT_EQ(FormatReport(QStringLiteral("%.3f"), 12345.125), QStringLiteral("12345,125"));
    EXPECT_EQ(FormatReport(QStringLiteral("%.2f"), -3.5), QStringLiteral("-3,50"));
    // With the C locale the separator becomes a point.
    QLocale::setDefault(QLocale::c());
    // an exact half goes away from zero, as the formats always did
    EXPECT_EQ(FormatReport(QStringLiteral("%.1f"), 2.25), QStringLiteral("2.3"));
    // Back to the Russian default that the other expectations assume.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

TEST(ReportNumbers, RoundHalfEvenToDigitsMinusOne)
{
    struct Case
    {
        double x;
        int digits;
        double r;
    } cases[] = {{12.125, 3, 12.12}, {12.375, 3, 12.38}, {2.5, 1, 2.0}, {3.5, 1, 4.0},
                 {-2.5, 1, -2.0}, {1.23456, 4, 1.235}, {7.0, 0, 7.0}};
    // The result has digits - 1 decimals with halves going to even: 12.125 with 3 gives 12.12, 2.5
    // with 1 gives 2.0, 1.23456 with 4 gives 1.235 without a half, and digits 0 leaves 7.0 as it
    // is.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(RoundHalfEven(c.x, c.digits), c.r) << c.x << " " << c.digits;
    // Printed with %.3f, this gives the 12,120 that the protocol's flow-1 sums show.
    EXPECT_EQ(FormatReport(QStringLiteral("%.3f"), RoundHalfEven(12.125, 3)), QStringLiteral("12,120"));
}

TEST(ReportDigest, CharactersAbove127AreQuestionMarks)
{
    EXPECT_EQ(DigestBytes(ModelName386(4, 0x3D)), QByteArray("?????" "-386/1 "));
    EXPECT_EQ(DigestBytes(QStringLiteral("a\u00e9\U0001F600z")), QByteArray("a??z"));
    // DigestHex returns 32 upper-case hex digits.
    EXPECT_EQ(DigestHex(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
    EXPECT_EQ(DigestHex(QStringLiteral("abc")), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

TEST(ReportDigest, KeyIsASettingOfTwentyCharacters)
{
    ReportHome home;
    // The key comes from the home's settings: 20 upper-case letters or digits.
    const QString key = settings().HashKey;
    EXPECT_EQ(key.size(), 20);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Z0-9]{20}$")).match(key).hasMatch());
    Settings s;
    IniFile ini;
    // A key in the Reports section is loaded as written.
    ini.loadFromBytes("[Reports]\nHashKey=ABCDEFGHIJ0123456789\n");
    ASSERT_TRUE(loadSettings(s, ini));
    EXPECT_EQ(s.HashKey, QStringLiteral("ABCDEFGHIJ0123456789"));
}

namespace {
QStringList keysOf(const QString &iniPath, const QString &section)
{
    IniFile ini;
    // Keys of one section in the order the file holds them.
    ini.load(iniPath);
    return ini.keys(section);
}
} // namespace

TEST(ReportParams, ApplyWritesEveryKeyInOrderAndRebuildsFormats)
{
    ReportHome home;
    // Three template prefixes with the third set to big_; PrefixIndex 2 below selects it.
    settings().PrefixCount = 3;
    settings().Prefix[2] = QStringLiteral("big_");
    ReportParamValues v = ReportParamsFromSettings();
    v.Consumer = QStringLiteral("Тепло & Ко");
    v.DigitsQ = 3;
    v.DigitsMV = 9; // stored, but masses keep the format they had
    v.DigitsT = 1;
    v.PrefixIndex = 2;
    v.Printer = 2;
    v.QUnits = 2;
    // Applying stores every value, rebuilds the Q and T formats as "%.<digits>f", and sets the
    // template prefix from PrefixIndex.
    ASSERT_TRUE(ApplyReportParams(v));
    const Settings &s = settings();
    EXPECT_EQ(s.DigitsMV, 9);
    // FmtMV keeps %.4f even though DigitsMV is now 9.
    EXPECT_EQ(s.FmtMV, QStringLiteral("%.4f"));
    EXPECT_EQ(s.FmtQ, QStringLiteral("%.3f"));
    EXPECT_EQ(s.FmtT, QStringLiteral("%.1f"));
    EXPECT_EQ(s.TemplatePrefix, QStringLiteral("big_"));
    EXPECT_EQ(s.Consumer, QStringLiteral("Тепло & Ко"));
    EXPECT_EQ(s.Printer, 2);
    const QString ini = settingsFilePath();
    // Both sections list their keys in a fixed order.
    EXPECT_EQ(keysOf(ini, QStringLiteral("Settings")),
              (QStringList{"ForceZpt", "SlowExport", "Combine382", "QUnits", "OutputW"}));
    EXPECT_EQ(keysOf(ini, QStringLiteral("Reports")),
              (QStringList{"RepNameHour", "RepNameDay", "RepNameMonth", "Consumer", "Abonent", "Address", "Phone",
                           "OtvMorda", "DigitsQ", "DigitsMV", "DigitsTP", "DigitsT", "UseP", "PrefixIndex",
                           "Printer", "Zdk09Consumption", "Zdk09Predst"}));
    IniFile f;
    f.load(ini);
    EXPECT_EQ(f.readInteger(QStringLiteral("Reports"), QStringLiteral("DigitsMV"), 0), 9);
    EXPECT_EQ(f.readString(QStringLiteral("Reports"), QStringLiteral("Consumer")), QStringLiteral("Тепло & Ко"));
    // The template set list follows PrefixCount.
    EXPECT_EQ(TemplateSetNames().size(), 3);
}

TEST(OptionsFromSettings, TakeTheSettingsThatDecideTheirFields)
{
    ReportHome home;
    Settings &s = settings();
    struct Case
    {
        int assWord;
        const char *accessCode;
        bool protect;
    } cases[] = {{0, "580374", true}, {580374, "580374", false}, {580374, "zz9", true}, {7, "7", false}};
    // In these cases Protect is false exactly when AssWord equals the number written in
    // AccessCode.
    for (const Case &c : cases) {
        s.AssWord = c.assWord;
        s.AccessCode = QString::fromLatin1(c.accessCode);
        EXPECT_EQ(reportOptionsFromSettings().Protect, c.protect) << c.assWord << " " << c.accessCode;
    }
    s.PrefixCount = 3;
    s.Prefix[2] = QStringLiteral("big_");
    s.PrefixIndex = 2;
    // The template prefix of the options follows PrefixIndex.
    EXPECT_EQ(reportOptionsFromSettings().Templates.Prefix, QStringLiteral("big_"));

    // The current readings never merge systems by "Combine382" nor decode as an old 386.
    s.Combine382 = true;
    s.Old386 = 1;
    s.OneSystem = true;
    s.HideFirst = 2;
    // The current readings keep OneSystem but drop Combine382 and Old386; archive options take
    // Combine382 and Old386, and HideFirst 2 becomes true.
    const current::CurrentOptions cur = currentOptionsFromSettings();
    EXPECT_FALSE(cur.devInfo.Combine382);
    EXPECT_FALSE(cur.devInfo.Old386);
    EXPECT_TRUE(cur.devInfo.OneSystem);
    const ArchiveOptions arc = archiveOptionsFromSettings();
    EXPECT_TRUE(arc.DevInfo.Combine382);
    EXPECT_TRUE(arc.DevInfo.Old386);
    EXPECT_TRUE(arc.HideFirst);
}

TEST(OptionsFromSettings, ReadingSessionTakesTheTimingsOfItsLinkKind)
{
    ReportHome home;
    Settings &s = settings();
    // Each link kind has its own triple of timings, numbered so that a wrong pick shows.
    s.Serial = {11, 12, 13};
    s.Modem = {21, 22, 23};
    s.Ethernet = {31, 32, 33};
    // Out-of-range values: a negative delay, a 200-character address and a negative packet size.
    s.AdditionalDelay = -5;
    s.Address = QString(200, QChar(u'д'));
    s.PacketSize = -5;
    s.AutoSave = false;
    s.SaveToFolder = true;
    const struct { int setting; ConnectMode mode; int byteConst, packetConst, packetRetry; } cases[] = {
        {0, ConnectMode::Serial, 11, 12, 13}, {1, ConnectMode::Modem, 21, 22, 23},
        {2, ConnectMode::Tcp, 31, 32, 33}, {7, ConnectMode::Serial, 11, 12, 13}};
    // Settings 0, 1 and 2 pick serial, modem and TCP; an unknown 7 falls back to serial.
    for (const auto &c : cases) {
        s.ConnectMode = uint8_t(c.setting);
        ReadRequest r;
        fillLinkFromSettings(r);
        EXPECT_EQ(r.connectMode, c.mode) << c.setting;
        EXPECT_EQ(r.session.timing.ByteConst, c.byteConst) << c.setting;
        EXPECT_EQ(r.session.timing.PacketConst, c.packetConst) << c.setting;
        EXPECT_EQ(r.session.timing.PacketRetry, c.packetRetry) << c.setting;
        // The negative delay becomes 0, and the address is cut to 128 characters as the status
        // text.
        EXPECT_EQ(r.session.additionalDelay, 0u);
        EXPECT_EQ(r.session.statusText, QString(128, QChar(u'д')));
        EXPECT_EQ(r.packetSize, 0u); // the session rounds it up to its smallest packet
        EXPECT_FALSE(r.session.save.autoSave);
        EXPECT_TRUE(r.session.save.saveToFolder);
    }
}

TEST(SystemNames, SaveWritesNamesLettersAndTheNextOptionsTakeThem)
{
    ReportHome home;
    SystemNameValues v = SystemNamesFromSettings();
    EXPECT_EQ(v.Names386[0], QStringLiteral("Подача"));
    v.Names386[0] = QStringLiteral("Ввод 1");
    v.Names382[5] = QString(); // an emptied cell stores an empty name
    v.Letters386 = true;
    // The flow label before the save, for comparison afterwards.
    const QString numbered = archiveOptionsFromSettings().Names.flowLabel(DevType386, 7, 1);
    ASSERT_TRUE(SaveSystemNames(v));
    const FamilyNames names = archiveOptionsFromSettings().Names;
    EXPECT_EQ(names.kindName(DevType386, 0), QStringLiteral("Ввод 1"));
    // Turning Letters386 on changes the flow label that the archive options give.
    EXPECT_NE(names.flowLabel(DevType386, 7, 1), numbered);
    EXPECT_EQ(currentOptionsFromSettings().Names.kindName(DevType386, 0), QStringLiteral("Ввод 1"));
    IniFile f;
    f.load(settingsFilePath());
    EXPECT_EQ(f.readString(QStringLiteral("SystemNames"), QStringLiteral("386_0")), QStringLiteral("Ввод 1"));
    // The emptied name is stored as a key with an empty value, not removed, so the default "x" is
    // not returned.
    EXPECT_TRUE(f.contains(QStringLiteral("SystemNames"), QStringLiteral("382_5")));
    EXPECT_EQ(f.readString(QStringLiteral("SystemNames"), QStringLiteral("382_5"), QStringLiteral("x")), QString());
    EXPECT_TRUE(f.readBool(QStringLiteral("SystemNames"), QStringLiteral("386_Letters"), false));
    EXPECT_FALSE(f.readBool(QStringLiteral("SystemNames"), QStringLiteral("382_Letters"), true));
    // Letters are switched off again for later tests.
    v.Letters386 = false;
    SaveSystemNames(v);
}

namespace {

// A protocol block with the given record values and sum line (element, text).
QByteArray blockWith(const QList<QList<QPair<QString, QString>>> &records, const QList<QPair<QString, QString>> &sums)
{
    // Builds a full HTML page around the protocol with CRLF line ends; each record gets a Time
    // element plus the given elements, and the sums go on one line after eight spaces, as the
    // protocol writes them.
    QString t = QStringLiteral("<html>\r\n<script id=\"AVProtocol\" type=\"application/xml\">\r\n<AV_PROTOCOL>\r\n"
                               "<AV_HEADER>\r\n<DATAFROM>01.03.2021</DATAFROM>\r\n<DATATO>02.03.2021</DATATO>\r\n"
                               "<TYPE>M</TYPE>\r\n<SERIAL>1</SERIAL>\r\n</AV_HEADER>\r\n<AV_DATA>\r\n<RECORDS>\r\n");
    for (const auto &r : records) {
        t += QStringLiteral("<RECORD>\r\n<Time><VALUE>01.03.2021</VALUE></Time>\r\n");
        for (const auto &[tag, value] : r)
            t += QStringLiteral("<%1><VALUE>%2</VALUE><ERRORS></ERRORS></%1>\r\n").arg(tag, value);
        t += QStringLiteral("</RECORD>\r\n");
    }
    t += QStringLiteral("</RECORDS>\r\n<RECORDS_SUM>\r\n        ");
    for (const auto &[tag, value] : sums)
        t += QStringLiteral("<%1>%2</%1>").arg(tag, value);
    // The HASH is a fixed 00; these checks look only at form and sums.
    t += QStringLiteral("\r\n</RECORDS_SUM>\r\n</AV_DATA>\r\n<AV_HASH>\r\n<HASH>00</HASH>\r\n</AV_HASH>\r\n"
                        "</AV_PROTOCOL>\r\n</script>\r\n</html>\r\n");
    return t.toUtf8();
}

} // namespace

TEST(ReportVerify, RecordsMustAddUpToTheSumLineWithinTheRounding)
{
    using P = QPair<QString, QString>;
    // The cases show that a comma and a point both read as decimal separators, that an average
    // column adds up to the mean, that "-----" in a record makes "-----" the expected sum, that an
    // element missing from a record fails, and that "---" adds nothing.
    struct Case
    {
        const char *what;
        QList<QList<P>> records;
        QList<P> sums;
        bool addsUp;
    } cases[] = {
        // M1 sums are rounded to one decimal fewer than written: 12.125 -> 12.12
        {"rounded sum", {{P("G1", "6,062")}, {P("G1", "6,063")}}, {P("G1", "12,120")}, true},
        {"rounded sum off", {{P("G1", "6,062")}, {P("G1", "6,063")}}, {P("G1", "12,140")}, false},
        {"plain sum", {{P("Q", "1,0000")}, {P("Q", "2.0000")}}, {P("Q", "3,0000")}, true},
        {"plain sum off", {{P("Q", "1,0000")}, {P("Q", "2,0000")}}, {P("Q", "3,0010")}, false},
        {"average", {{P("T1", "50,00")}, {P("T1", "60,00")}}, {P("T1", "55,00")}, true},
        {"average off", {{P("T1", "50,00")}, {P("T1", "60,00")}}, {P("T1", "56,00")}, false},
        {"zero rule", {{P("dGplus", "0")}, {P("dGplus", "0,0020")}}, {P("dGplus", "0,0020")}, true},
        {"not finite", {{P("V2", "-----")}, {P("V2", "1,0000")}}, {P("V2", "-----")}, true},
        {"not finite sum", {{P("V2", "-----")}}, {P("V2", "1,0000")}, false},
        {"element missing", {{P("G2", "1,0000")}, {P("V2", "1,0000")}}, {P("G2", "1,0000")}, false},
        {"no records", {}, {P("T1", "0,00"), P("Tnar", "0,00")}, true},
        // The oldest record of a ring has no interval value: it adds nothing.
        {"record without a value", {{P("Q", "---")}, {P("Q", "2,0000")}}, {P("Q", "2,0000")}, true},
        {"record without a value counted", {{P("Q", "---")}, {P("Q", "2,0000")}}, {P("Q", "5,0000")}, false},
    };
    for (const Case &c : cases) {
        // records must equal the number of RECORD blocks the case built.
        const ReportVerification v = VerifyReport(blockWith(c.records, c.sums), QStringLiteral("K"));
        ASSERT_TRUE(v.wellFormed) << c.what << " " << v.error.toStdString();
        EXPECT_EQ(v.sumsAddUp, c.addsUp) << c.what << " " << v.sumErrors.join(u'|').toStdString();
        EXPECT_EQ(v.records, c.records.size()) << c.what;
    }
}
