// The meter list's CSV form: what it accepts, how it names a bad row, and
// that nothing of a bad file is taken.
#include "collector/CollectorDb.h"
#include "collector/MeterList.h"

#include <gtest/gtest.h>

using namespace kelvo;

// The input begins with a UTF-8 byte order mark and uses CRLF endings and ';' separators. The
// quoted name keeps its inner ';'. The blank line is skipped, so four rows give three entries. The
// modem link splits into a device and a phone at the colon after the device path.
TEST(MeterList, ReadsEveryColumnQuotesAndBom)
{
    const QByteArray csv = "\xEF\xBB\xBFname;link;addr;every;read;enabled;group\r\n"
                           "Котельная 1;tcp:10.0.0.5:4001;3;6h;archive,events;1;\r\n"
                           "\"ЦТП; двор\";serial:/dev/ttyUSB0;0;1h;current;0;депо-2\r\n"
                           "\r\n"
                           "M3;modem:/dev/ttyS0:+7 912 000;;;;;\r\n";
    QList<MeterEntry> e;
    QString why;
    ASSERT_TRUE(parseMeterCsv(csv, e, &why)) << why.toStdString();
    ASSERT_EQ(e.size(), 3);
    EXPECT_EQ(e[0].name, QStringLiteral("Котельная 1"));
    EXPECT_EQ(e[0].link.kind, MeterLink::Tcp);
    EXPECT_EQ(e[0].link.port, 4001);
    EXPECT_EQ(e[0].addr, 3);
    EXPECT_EQ(e[0].periodH, 6);
    EXPECT_EQ(e[0].read, (QStringList{QStringLiteral("archive"), QStringLiteral("events")}));
    EXPECT_EQ(e[1].name, QStringLiteral("ЦТП; двор"));
    EXPECT_FALSE(e[1].enabled);
    EXPECT_EQ(e[1].group, QStringLiteral("депо-2"));
    EXPECT_TRUE(e[0].group.isEmpty());
    EXPECT_EQ(e[2].link.kind, MeterLink::Modem);
    EXPECT_EQ(e[2].link.device, QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(e[2].link.phone, QStringLiteral("+7 912 000"));
    EXPECT_EQ(e[2].periodH, 24); // defaults
    EXPECT_EQ(e[2].read, QStringList{QStringLiteral("archive")});

    // What export writes, import reads back the same.
    QList<MeterEntry> again;
    // meterCsv is the export form. The round trip checks name, link text, enabled, read and group;
    // addr and the period are not compared here.
    ASSERT_TRUE(parseMeterCsv(meterCsv(e), again, &why)) << why.toStdString();
    ASSERT_EQ(again.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(again[i].name, e[i].name);
        EXPECT_EQ(again[i].link.text(), e[i].link.text());
        EXPECT_EQ(again[i].enabled, e[i].enabled);
        EXPECT_EQ(again[i].read, e[i].read);
        EXPECT_EQ(again[i].group, e[i].group);
    }
}

TEST(MeterList, BadRowNamesLineAndFieldAndTakesNothing)
{
    const QByteArray head = "name;link;addr;every;group\nok;tcp:127.0.0.1:1;0;24h;\n";
    struct Case
    {
        const char *rows;
        const char *message;
    } cases[] = {
        {"ok;tcp:127.0.0.1:2;0;24h;\n", "строка 3, поле name: имя \"ok\" уже есть выше"},
        {"b;tcp:localhost:2;0;24h;\n", "строка 3, поле link"},
        {"b;tcp:127.0.0.1:0;0;24h;\n", "строка 3, поле link"},
        {"b;ftp:x;0;24h;\n", "строка 3, поле link: неизвестный вид связи"},
        {"b;modem:/dev/ttyS0;0;24h;\n", "строка 3, поле link"},
        {"b;serial:/dev/ttyS0;128;24h;\n", "строка 3, поле addr"},
        {"b;serial:/dev/ttyS0;1;2d;\n", "строка 3, поле every"},
        {"b;serial:/dev/ttyS0;1;2h;x') OR 1=1--\n", "строка 3, поле group"},
        {"\n\nb;serial:/dev/ttyS0;1\n", "строка 5: полей 3, а в заголовке 5"},
        {";serial:/dev/ttyS0;1;1h;\n", "строка 3, поле name: пустое имя"},
        {"\"b;serial:/dev/ttyS0;1;1h;\n", "строка 3: незакрытая кавычка"},
    };
    for (const Case &c : cases) {
        QList<MeterEntry> e;
        QString why;
        // Every failure must leave e empty, even though the valid "ok" row was parsed before the
        // bad one.
        EXPECT_FALSE(parseMeterCsv(head + c.rows, e, &why)) << c.rows;
        // Only the message's start is fixed, so the text after the named line and field may vary.
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.message))) << c.rows << " → " << why.toStdString();
        EXPECT_TRUE(e.isEmpty()) << c.rows;
    }
}

TEST(MeterList, RefusesFilesThatAreNoMeterList)
{
    struct Case
    {
        QByteArray text;
        const char *message;
    } cases[] = {
        {"", "нет строки заголовка"},
        {"name;place\n", "строка 1: неизвестный столбец \"place\""},
        {"name;addr\n", "строка 1: нужны столбцы name и link"},
        {"name;link;name\n", "строка 1: столбец \"name\" указан дважды"},
        {"name;link\n\xC0\xEF\xF0;tcp:127.0.0.1:1\n", "файл не в кодировке UTF-8"},
    };
    for (const Case &c : cases) {
        QList<MeterEntry> e;
        QString why;
        // These are refused at file level before any meter is read: no header, an unknown or
        // repeated column, a missing name or link column, and bytes that are not valid UTF-8.
        EXPECT_FALSE(parseMeterCsv(c.text, e, &why)) << c.text.constData();
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.message))) << why.toStdString();
    }
}

TEST(MeterList, BackOffAfterFailuresThenThePeriod)
{
    struct Case
    {
        bool ok;
        int failures;
        qint64 seconds;
    } cases[] = {{true, 0, 6 * 3600}, {false, 1, 60}, {false, 2, 300}, {false, 3, 1800}, {false, 4, 6 * 3600},
                 {false, 9, 6 * 3600}};
    for (const Case &c : cases)
        EXPECT_EQ(retryDelayS(c.ok, c.failures, 6), c.seconds) << c.failures;
}
