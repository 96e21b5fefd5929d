// The XML protocol block: parameter list, record lines, sums, counters,
// totals, the digest and the escaping of texts from the settings.
#include "reports/HtmlProtocol.h"
#include "reports/ReportDigest.h"
#include "reports/ReportFixture.h"
#include "support/StatChildAccess.h"

#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace kelvo;
using namespace kelvotest;

namespace {

// A 386 image whose passport is set by hand: system 1 of `kind` with the
// given flow, temperature and pressure slots present.
struct Proto
{
    // Declared before stat, so it is constructed first and destroyed last; make() reads the report
    // options from the settings while the fixture lives.
    ReportHome home;
    StatChild stat;
    Proto(int flows, int temps, int press, uint8_t kind = 0)
    {
        // Marks the image as a 386 that holds data; the serial 123456 is what later checks expect
        // in SERIAL and what goes into the digest.
        kelvotest::edit::devType(stat) = DevType386;
        kelvotest::edit::hasData(stat) = true;
        kelvotest::edit::devInfo(stat).DevNumber = 123456;
        // Only system 1 is filled, and make() always asks for system 1, so the other systems stay
        // absent.
        TSystemInfo &s = kelvotest::edit::devInfo(stat).Systems[1];
        s.Present = true;
        s.Kind = kind;
        // Flow slot k points at channel k, e.g. flows = 2 gives G[1] = 1 and G[2] = 2; the Gmin,
        // Gmax and Du values are what the CHANNEL line later shows as 0,125, 6,000 and 32.
        for (int k = 1; k <= flows; ++k) {
            s.G[k] = uint8_t(k);
            s.Gmin[k] = 0.125f;
            s.Gmax[k] = 6.0f;
            s.Du[k] = 32;
        }
        // Temperature and pressure slots follow the same slot-to-channel pattern; a count of zero
        // leaves them all unset.
        for (int k = 1; k <= temps; ++k)
            s.T[k] = uint8_t(k);
        for (int k = 1; k <= press; ++k)
            s.P[k] = uint8_t(k);
    }
    // The defaults give an hourly protocol with an empty header for the single day 5 March 2021,
    // used as both begin and end.
    HtmlProtocol make(ProtocolKind kind = ProtocolKind::Hour, TReportHeader h = {},
                      QDate b = QDate(2021, 3, 5), QDate e = QDate(2021, 3, 5))
    {
        // The options are taken from the settings at each call, so a setting changed before make()
        // reaches this protocol; the 1 selects system 1.
        return HtmlProtocol(stat, 1, h, reportOptionsFromSettings(), kind, b, e);
    }
};

// Collects IDs in head order: 15 is the length of the "<PARAMETER><ID>" prefix, so
// "<PARAMETER><ID>Q</ID>..." yields "Q"; all other lines are skipped.
QStringList parameterIds(const QStringList &lines)
{
    QStringList ids;
    for (const QString &l : lines)
        if (l.startsWith(QLatin1String("<PARAMETER><ID>")))
            ids << l.mid(15, l.indexOf(QLatin1String("</ID>")) - 15);
    return ids;
}

// The protocol writes all sums on the single line after the RECORDS_SUM marker; an empty string
// comes back when the marker is missing or is the last line.
QString sumLine(const QStringList &lines)
{
    const int i = lines.indexOf(QStringLiteral("<RECORDS_SUM>"));
    return i >= 0 && i + 1 < lines.size() ? lines[i + 1] : QString();
}

// The text of element `tag` inside `line`.
QString elementText(const QString &line, const QString &tag)
{
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const int a = line.indexOf(open);
    // The search for the closing tag starts at the opening one, so an earlier closing tag of the
    // same name is not taken.
    const int b = line.indexOf(QLatin1String("</") + tag + QLatin1Char('>'), a);
    // Only the first occurrence counts: for "<G1>12,120</G1>" and tag G1, a = 0, the close is
    // found at 10, and mid(4, 6) gives "12,120".
    return a < 0 || b < 0 ? QString() : line.mid(a + open.size(), b - a - open.size());
}

// The block without the script tags, parsed as XML; an empty string when well formed.
QString xmlError(const QStringList &lines)
{
    // The first and last lines are the script tags; without them the rest must form one XML
    // document, and the reader reports the first error it meets.
    QStringList inner = lines.mid(1, lines.size() - 2);
    QXmlStreamReader r(inner.join(QLatin1Char('\n')));
    // Reading runs to the end, since an error only shows once the reader reaches it.
    while (!r.atEnd())
        r.readNext();
    return r.hasError() ? r.errorString() : QString();
}

// Mass and volume get the same values, so the G and V columns show the same numbers; energy,
// operating time and total time are 1 per record.
TRecData rec(double dm1, double dm2)
{
    TRecData r;
    r.dMass[1] = dm1;
    r.dMass[2] = dm2;
    r.dVol[1] = dm1;
    r.dVol[2] = dm2;
    r.dEnergy[1] = 1.0;
    r.dTnar = 1.0;
    r.dTall = 1.0;
    return r;
}

} // namespace

TEST(HtmlProtocol, ParameterListByFlowsAndHotWaterClass)
{
    struct Case
    {
        int flows, temps, press;
        const char *cls;
        QStringList ids;
    } cases[] = {
        {3, 3, 3, "", {"Time", "Q", "G1", "G2", "dGminus", "dGplus", "G3", "V1", "V2", "dVminus", "dVplus",
                       "T1", "T2", "Thv", "P1", "P2", "P3", "Tnar"}},
        {2, 2, 0, "Закрытая ГВС", {"Time", "Q", "V1", "V2", "dVminus", "dVplus", "G1", "G2", "dGminus", "dGplus",
                                   "T1", "T2", "Tnar"}},
        // flow 1 only: no differences
        {1, 2, 1, "ГВС", {"Time", "Q", "V1", "G1", "T1", "T2", "P1", "Tnar"}},
        {0, 1, 0, "", {"Time", "T1", "Tnar"}},
    };
    // Each case builds a new fixture; the expected lists show that the class text reorders masses
    // and volumes, that one flow gives no difference columns, and that no flows leaves only Time,
    // temperatures and Tnar.
    for (const Case &c : cases) {
        Proto p(c.flows, c.temps, c.press);
        // The class is looked up by system kind, and Proto leaves system 1 at kind 0, so index 0
        // is the entry read.
        settings().SystemClass386[0] = QString::fromUtf8(c.cls);
        HtmlProtocol h = p.make();
        h.writeHead();
        EXPECT_EQ(parameterIds(h.lines()), c.ids) << c.cls;
    }
    // A separate two-flow run checks whole PARAMETER lines: under class "ГВС", dGplus is named
    // M1-M2 with a units text, and Time carries TOTAL 1.
    Proto p(2, 0, 0);
    settings().SystemClass386[0] = QStringLiteral("ГВС");
    HtmlProtocol h = p.make();
    h.writeHead();
    EXPECT_TRUE(h.lines().contains(QStringLiteral(
        "<PARAMETER><ID>dGplus</ID><NAME>M1-M2</NAME><UNITS>Разбор</UNITS></PARAMETER>")));
    EXPECT_TRUE(h.lines().contains(
        QStringLiteral("<PARAMETER><ID>Time</ID><NAME>Дата/Время</NAME><TOTAL>1</TOTAL></PARAMETER>")));
    // Settings are shared between tests, so the class is cleared again.
    settings().SystemClass386[0].clear();
}

TEST(HtmlProtocol, SmallDifferenceCountsAsZero)
{
    // Two flows and no temperatures or pressures give 11 parameters: Time, Q, four mass columns,
    // four volume columns and Tnar.
    Proto p(2, 0, 0);
    HtmlProtocol h = p.make();
    h.writeHead();
    // The difference 10.0 - 10.0005 = -0.0005 lies inside the zero band, so this record's dGplus
    // and dGminus are both written as "0".
    h.addRecord(QStringLiteral("01:00"), rec(10.0, 10.0005));
    // 10.5 - 10.0 = 0.5 goes to dGplus as 0,5000; the next record's 10.0 - 10.25 = -0.25 goes to
    // dGminus as 0,2500.
    h.addRecord(QStringLiteral("02:00"), rec(10.5, 10.0));
    h.addRecord(QStringLiteral("03:00"), rec(10.0, 10.25));
    h.writeTail(QStringLiteral("KEY"));
    const QStringList &l = h.lines();
    const int first = l.indexOf(QStringLiteral("<Time><VALUE>01:00</VALUE></Time>"));
    ASSERT_GE(first, 0);
    // The 11 lines starting at the first Time element cover only the first record, so the zero
    // marks cannot come from a later one.
    const QStringList rec1 = l.mid(first, 11);
    EXPECT_TRUE(rec1.contains(QStringLiteral("<dGplus><VALUE>0</VALUE><ERRORS></ERRORS></dGplus>")));
    EXPECT_TRUE(rec1.contains(QStringLiteral("<dGminus><VALUE>0</VALUE><ERRORS></ERRORS></dGminus>")));
    EXPECT_TRUE(l.contains(QStringLiteral("<dGplus><VALUE>0,5000</VALUE><ERRORS></ERRORS></dGplus>")));
    EXPECT_TRUE(l.contains(QStringLiteral("<dGminus><VALUE>0,2500</VALUE><ERRORS></ERRORS></dGminus>")));
    // The sums hold just 0.5 and 0.25, since the first record added nothing; the sum line starts
    // with eight spaces and Q, the first column after Time.
    const QString sum = sumLine(l);
    EXPECT_EQ(elementText(sum, QStringLiteral("dGplus")), QStringLiteral("0,5000"));
    EXPECT_EQ(elementText(sum, QStringLiteral("dGminus")), QStringLiteral("0,2500"));
    EXPECT_TRUE(sum.startsWith(QStringLiteral("        <Q>")));
}

TEST(HtmlProtocol, SumsRoundHalfEvenOnlyForFlowOne)
{
    Proto p(2, 1, 1);
    // Three digits for mass and volume with a matching format; both are restored at the end for
    // later tests.
    settings().DigitsMV = 3;
    settings().FmtMV = QStringLiteral("%.3f");
    HtmlProtocol h = p.make();
    h.writeHead();
    // 12.125 in both flows: flow 1 sums round half to even to one decimal fewer than DigitsMV, so
    // 12.125 becomes 12.12 and prints as 12,120, while flow 2 keeps 12,125.
    TRecData r = rec(12.125, 12.125);
    r.Temp[1] = 60.0;
    r.Press[1] = 0.5;
    h.addRecord(QStringLiteral("01:00"), r);
    r.Temp[1] = 50.0;
    r.Press[1] = 0.3;
    // The second record adds no mass or volume, so the sums equal the first record; only
    // temperature and pressure change.
    r.dMass[1] = r.dMass[2] = r.dVol[1] = r.dVol[2] = 0;
    h.addRecord(QStringLiteral("02:00"), r);
    h.writeTail(QStringLiteral("KEY"));
    // Temperature sums are averages, (60 + 50) / 2 = 55,00; pressure is averaged the same way to
    // 0.4 and shown converted, just as a single record's 0.5 shows as 5,10.
    const QString sum = sumLine(h.lines());
    EXPECT_EQ(elementText(sum, QStringLiteral("G1")), QStringLiteral("12,120"));
    EXPECT_EQ(elementText(sum, QStringLiteral("V1")), QStringLiteral("12,120"));
    EXPECT_EQ(elementText(sum, QStringLiteral("G2")), QStringLiteral("12,125"));
    EXPECT_EQ(elementText(sum, QStringLiteral("T1")), QStringLiteral("55,00")); // average
    EXPECT_EQ(elementText(sum, QStringLiteral("P1")), QStringLiteral("4,08"));  // 0.4 MPa in at
    EXPECT_TRUE(h.lines().contains(QStringLiteral("<P1><VALUE>5,10</VALUE><ERRORS></ERRORS></P1>")));
    settings().DigitsMV = 4;
    settings().FmtMV = QStringLiteral("%.4f");
}

TEST(HtmlProtocol, EmptyPeriodGivesCompleteProtocolWithZeroCounters)
{
    Proto p(1, 1, 0);
    HtmlProtocol h = p.make();
    h.writeHead();
    // No record lies between head and tail, yet the block must still parse, with an empty RECORDS
    // element and every counter at zero.
    h.writeTail(QStringLiteral("KEY"));
    const QStringList &l = h.lines();
    EXPECT_EQ(xmlError(l), QString());
    EXPECT_EQ(l.first(), QStringLiteral("<script id=\"AVProtocol\" type=\"application/xml\">"));
    EXPECT_EQ(l.last(), QStringLiteral("</script>"));
    // The closing RECORDS tag must follow the opening one on the very next line.
    EXPECT_EQ(l.indexOf(QStringLiteral("<RECORDS>")) + 1, l.indexOf(QStringLiteral("</RECORDS>")));
    EXPECT_TRUE(l.contains(QStringLiteral("<COUNTER><ID>Tnar</ID><NAME>Нараб.</NAME><VALUE>0,00</VALUE>"
                                          "<QVALUE>0,0000</QVALUE></COUNTER>")));
    EXPECT_TRUE(l.contains(QStringLiteral("<COUNTER><ID>Tother</ID><NAME>Проч.ав.</NAME><VALUE>0.00</VALUE>"
                                          "<QVALUE>0.00000</QVALUE></COUNTER>")));
    // The TOTAL line has Time at midnight of the begin date and zeros for Q, G1, V1 and Tnar; T1
    // is not among them.
    EXPECT_TRUE(l.contains(QStringLiteral("<TOTAL><Time>05.03.2021 00:00</Time><Q>0,0000</Q><G1>0,0000</G1>"
                                          "<V1>0,0000</V1><Tnar>0,00</Tnar></TOTAL>")));
    EXPECT_TRUE(l.contains(QStringLiteral("<PROTOCOLMONTH>5 марта 2021</PROTOCOLMONTH>")));
    EXPECT_TRUE(l.contains(QStringLiteral("<DATAFROM>05.03.2021</DATAFROM>")));
    // The CHANNEL line repeats the passport values set in Proto, with IMPW 0,000 while nothing is
    // written into the rtc bytes.
    EXPECT_TRUE(l.contains(QStringLiteral("<CHANNEL><CHANNUMBER>1</CHANNUMBER><GMIN>0,125</GMIN><GMAX>6,000</GMAX>"
                                          "<DU>32</DU><IMPW>0,000</IMPW></CHANNEL>")));
}

TEST(HtmlProtocol, CountersShareTheHeatByTime)
{
    Proto p(1, 0, 0);
    HtmlProtocol h = p.make();
    h.writeHead();
    // Both records carry 2 of heat, 1 of total time, 0.5 of operating time and 0.25 below Gmin.
    TRecData r = rec(1, 0);
    r.dEnergy[1] = 2.0;
    r.dTall = 1.0;
    r.dTnar = 0.5;
    r.dTmin = 0.25;
    h.addRecord(QStringLiteral("01:00"), r);
    h.addRecord(QStringLiteral("02:00"), r);
    h.writeTail(QStringLiteral("KEY"));
    const QStringList &l = h.lines();
    // Heat totals 4 and dTall totals 2; each counter's QVALUE is 4 times its time over 2, e.g.
    // Tnar 1,00 gives 2,0000 and Tmin 0,50 gives 1,0000.
    EXPECT_TRUE(l.contains(QStringLiteral("<COUNTER><ID>Twork</ID><NAME>Отч.пер</NAME><VALUE>1,00</VALUE>"
                                          "<QVALUE>4,0000</QVALUE></COUNTER>")));
    EXPECT_TRUE(l.contains(QStringLiteral("<COUNTER><ID>Tnar</ID><NAME>Нараб.</NAME><VALUE>1,00</VALUE>"
                                          "<QVALUE>2,0000</QVALUE></COUNTER>")));
    EXPECT_TRUE(l.contains(QStringLiteral("<COUNTER><ID>Tmin</ID><NAME>Gmin</NAME><VALUE>0,50</VALUE>"
                                          "<QVALUE>1,0000</QVALUE></COUNTER>")));
}

TEST(HtmlProtocol, MarksOnlyInTheHourlyProtocol)
{
    // The same record goes into an hourly and a daily protocol; only the hourly one must show the
    // marks.
    for (ProtocolKind kind : {ProtocolKind::Hour, ProtocolKind::Day}) {
        Proto p(1, 1, 0);
        HtmlProtocol h = p.make(kind);
        h.writeHead();
        TRecData r = rec(1, 0);
        // The flow mark is already a character reference and must reach ERRORS unchanged while the
        // block stays well formed; the heat mark shows under Tnar.
        r.ErrG[1] = QStringLiteral("&#60;");
        r.ErrQ[1] = QStringLiteral("#");
        h.addRecord(QStringLiteral("01:00"), r);
        h.writeTail(QStringLiteral("KEY"));
        EXPECT_EQ(xmlError(h.lines()), QString());
        const bool hourly = kind == ProtocolKind::Hour;
        EXPECT_EQ(h.lines().contains(QStringLiteral("<G1><VALUE>1,0000</VALUE><ERRORS>&#60;</ERRORS></G1>")), hourly);
        EXPECT_EQ(h.lines().contains(QStringLiteral("<Tnar><VALUE>1,00</VALUE><ERRORS>#</ERRORS></Tnar>")), hourly);
    }
}

TEST(HtmlProtocol, DigestCoversSumsDatesModelAndSerialOnly)
{
    // Builds one single-record protocol after change() has edited the fixture, header, date or
    // record, and returns its digest; the date serves as both begin and end.
    const auto digest = [](auto change) {
        Proto p(2, 1, 0);
        TReportHeader hdr{QStringLiteral("Потребитель"), QStringLiteral("Адрес"), QStringLiteral("Лицо"),
                          QStringLiteral("Абонент"), QStringLiteral("123")};
        QDate b(2021, 3, 5);
        TRecData r = rec(3.0, 2.0);
        change(p, hdr, b, r);
        HtmlProtocol h = p.make(ProtocolKind::Hour, hdr, b, b);
        h.writeHead();
        h.addRecord(QStringLiteral("01:00"), r);
        h.writeTail(QStringLiteral("K5V7S2T9Q4R1M8H3P6D0"));
        return h.digest();
    };
    const QString base = digest([](Proto &, TReportHeader &, QDate &, TRecData &) {});
    // The digest is 32 characters long and has no lower-case letters.
    EXPECT_EQ(base.size(), 32);
    EXPECT_EQ(base, base.toUpper());
    // unchanged
    EXPECT_EQ(digest([](Proto &, TReportHeader &h, QDate &, TRecData &) { h.Consumer = QStringLiteral("Другой"); }), base);
    EXPECT_EQ(digest([](Proto &, TReportHeader &h, QDate &, TRecData &) { h.Address = QStringLiteral("ул. Новая"); }), base);
    EXPECT_EQ(digest([](Proto &, TReportHeader &h, QDate &, TRecData &) { h.Phone = QStringLiteral("000"); }), base);
    EXPECT_EQ(digest([](Proto &, TReportHeader &, QDate &, TRecData &r) { r.ErrG[1] = QStringLiteral("&#62;"); }), base);
    // changed
    EXPECT_NE(digest([](Proto &, TReportHeader &, QDate &, TRecData &r) { r.dMass[1] = 3.5; }), base);
    EXPECT_NE(digest([](Proto &, TReportHeader &, QDate &b, TRecData &) { b = QDate(2021, 3, 6); }), base);
    EXPECT_NE(digest([](Proto &p, TReportHeader &, QDate &, TRecData &) { kelvotest::edit::devInfo(p.stat).DevNumber = 123457; }), base);
    EXPECT_NE(digest([](Proto &p, TReportHeader &, QDate &, TRecData &) {
                  // Model and modification codes in the rtc bytes change the model name that goes
                  // into the digest.
                  kelvotest::edit::rtc(p.stat)[ModelCodeOffset] = 4;
                  kelvotest::edit::rtc(p.stat)[ModCodeOffset] = char(0x3D);
              }),
              base);
}

TEST(HtmlProtocol, DigestHashesModelNameAsQuestionMarks)
{
    Proto p(1, 0, 0);
    // With these model bytes, modelText() holds letters above 127.
    kelvotest::edit::rtc(p.stat)[ModelCodeOffset] = 4;
    kelvotest::edit::rtc(p.stat)[ModCodeOffset] = char(0x3D);
    HtmlProtocol h = p.make();
    h.writeHead();
    h.writeTail(QStringLiteral("K5V7S2T9Q4R1M8H3P6D0"));
    EXPECT_EQ(h.modelText(), QStringLiteral("КЕЛВО-386/1 "));
    // The expected text is built from the header elements, the sum line and the key; the model
    // name's non-ASCII letters appear as question marks, just as DigestBytes maps each character
    // above 127.
    const QString text = DigestText(QStringLiteral("<DATAFROM>05.03.2021</DATAFROM>"),
                                    QStringLiteral("<DATATO>05.03.2021</DATATO>"),
                                    QStringLiteral("<TYPE>\u003F\u003F\u003F\u003F\u003F-386/1 </TYPE>"), QStringLiteral("<SERIAL>123456</SERIAL>"),
                                    sumLine(h.lines()), QStringLiteral("K5V7S2T9Q4R1M8H3P6D0"));
    EXPECT_EQ(h.digest(), DigestHex(text));
    // the key is never written into the file
    EXPECT_FALSE(h.lines().join(QString()).contains(QStringLiteral("K5V7S2T9Q4R1M8H3P6D0")));
    // The SALT element is written empty, so the key appears nowhere in the lines.
    EXPECT_TRUE(h.lines().contains(QStringLiteral("<SALT></SALT>")));
}

TEST(HtmlProtocol, TextsFromSettingsAreEscaped)
{
    Proto p(1, 0, 0);
    // Markup in the report name from the settings must not break the XML.
    settings().RepNameHour = QStringLiteral("<b>Суточный</b>");
    // The ampersand and the tags in consumer and address become entities, and the control
    // character in the phone is dropped, leaving "1".
    TReportHeader hdr{QStringLiteral("Тепло & Ко"), QStringLiteral("</script><x>"), {}, {}, QStringLiteral("1\x02")};
    HtmlProtocol h = p.make(ProtocolKind::Hour, hdr);
    h.writeHead();
    h.writeTail(QStringLiteral("KEY"));
    EXPECT_EQ(xmlError(h.lines()), QString());
    EXPECT_TRUE(h.lines().contains(QStringLiteral("<CONSUMER>Тепло &amp; Ко</CONSUMER>")));
    EXPECT_TRUE(h.lines().contains(QStringLiteral("<ADDRESS>&lt;/script&gt;&lt;x&gt;</ADDRESS>")));
    EXPECT_TRUE(h.lines().contains(QStringLiteral("<PHONE>1</PHONE>")));
    // Restores the name that other tests expect.
    settings().RepNameHour = QStringLiteral("Суточный");
}

TEST(HtmlProtocol, MonthTextsOfDailyAndMonthlyProtocols)
{
    Proto p(1, 0, 0);
    // A daily protocol names the begin month and year; the end date still shows in DATATO.
    HtmlProtocol d = p.make(ProtocolKind::Day, {}, QDate(2021, 3, 1), QDate(2021, 3, 20));
    d.writeHead();
    EXPECT_TRUE(d.lines().contains(QStringLiteral("<PROTOCOLMONTH>Март 2021</PROTOCOLMONTH>")));
    EXPECT_TRUE(d.lines().contains(QStringLiteral("<DATATO>20.03.2021</DATATO>")));
    // A monthly protocol over several months names the first and last months with their years, and
    // its type text reads as yearly.
    HtmlProtocol m = p.make(ProtocolKind::Month, {}, QDate(2020, 11, 1), QDate(2021, 2, 1));
    m.writeHead();
    EXPECT_TRUE(m.lines().contains(QStringLiteral("<PROTOCOLMONTH>Ноябрь 2020-Февраль 2021</PROTOCOLMONTH>")));
    EXPECT_TRUE(m.lines().contains(QStringLiteral("<PROTOCOLTYPE>Годовой</PROTOCOLTYPE>")));
}

TEST(HtmlProtocol, PulseWeightsByFamilyModelAndChannel)
{
    struct Case
    {
        int devType;
        uint8_t model, kind, channel;
        bool pulse;
        uint8_t byte1;
        const char *impw; // nullptr: no element
    } cases[] = {
        {DevType386, 0, 0, 1, true, 0, "1,500"},    // single at 204 + 4c
        {DevType386, 0, 0, 1, false, 0, "0,250"},   // single at 256 + 4c, per 1000
        {DevType386, 3, 0, 2, true, 0, nullptr},    // newer models: channels 1, 2 carry none
        {DevType386, 3, 0, 3, true, 0, "1,500"},
        {DevType386, 4, 13, 7, true, 0, "2,500"},   // КЕЛВО-386/2 flow meter: second register set
        {DevType386, 4, 13, 7, false, 0, "0,750"},
        {DevType382, 0, 0, 3, false, 1, "1,500"},   // single at 224 + 4c
        {DevType382, 0, 0, 3, false, 0, "0,250"},   // single at 216 + 4c, per 1000
        {DevType382, 0, 0, 2, false, 1, nullptr},
        {DevType102, 0, 0, 1, true, 0, nullptr},
    };
    // Each case sets the family, model byte, system kind, channel of flow 1, pulse flag and rtc
    // byte 1, then checks the IMPW of the one CHANNEL line.
    for (const Case &c : cases) {
        Proto p(1, 0, 0, c.kind);
        kelvotest::edit::devType(p.stat) = c.devType;
        TSystemInfo &s = kelvotest::edit::devInfo(p.stat).Systems[1];
        s.G[1] = c.channel;
        s.Pulse[1] = c.pulse;
        QByteArray &r = kelvotest::edit::rtc(p.stat);
        r[ModelCodeOffset] = char(c.model);
        // Byte 1 decides, for the 382 cases, which of the two weights is read.
        r[1] = char(c.byte1);
        const int ch = c.channel;
        // The register sets are filled with distinct values, so the expected text shows which one
        // was read: 1.5 and 2.5 appear as they are, while 250 and 750 are divided by 1000.
        if (c.devType == DevType386) {
            putF(r, 204 + 4 * ch, 1.5f);
            putF(r, 256 + 4 * ch, 250.0f);
            putF(r, 180 + 4 * ch, 2.5f);
            putF(r, 232 + 4 * ch, 750.0f);
        } else {
            putF(r, 224 + 4 * ch, 1.5f);
            putF(r, 216 + 4 * ch, 250.0f);
        }
        HtmlProtocol h = p.make();
        h.writeHead();
        // value(0) gives an empty string when no CHANNEL line exists, which the assertion turns
        // into a failure.
        const QString channel = h.lines().filter(QStringLiteral("<CHANNEL>")).value(0);
        ASSERT_FALSE(channel.isEmpty());
        if (c.impw)
            EXPECT_TRUE(channel.contains(QStringLiteral("<IMPW>") + QString::fromUtf8(c.impw) + QStringLiteral("</IMPW>")))
                << channel.toStdString();
        else
            EXPECT_FALSE(channel.contains(QStringLiteral("IMPW"))) << channel.toStdString();
    }
}
