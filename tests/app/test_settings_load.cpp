// Loading the settings: defaults, load-time corrections, overrides, derived
// values and the INI printout.
#include "base/IniFile.h"
#include "base/Settings.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using kelvo::IniFile;
using kelvo::Settings;

namespace {

// Loads bytes into a fresh store and then into default settings. EXPECT rather than ASSERT is used
// so the settings are returned even when loading fails.
Settings load(const QByteArray &ini, const QStringList &sets = {})
{
    IniFile f;
    f.loadFromBytes(ini);
    Settings s;
    QString error;
    EXPECT_TRUE(kelvo::loadSettings(s, f, sets, &error)) << error.toStdString();
    return s;
}

TEST(SettingsDefaults, EmptyFileGivesTheTableDefaults)
{
    const Settings s = load({});
    EXPECT_EQ(s.ComPort, 1);
    EXPECT_EQ(s.BaudRate, 4);
    // BaudRate holds a position in a list of rates; position 4 gives 4800.
    EXPECT_EQ(kelvo::effectiveBaudRate(s), 4800);
    EXPECT_EQ(s.ConnectMode, 0);
    EXPECT_EQ(s.NetAddress, 0);
    EXPECT_EQ(s.Reconnects, 3);
    EXPECT_EQ(s.SockPort, 10001);
    EXPECT_EQ(s.PacketSize, 64);
    EXPECT_EQ(s.DevIDRetryCount, 10);
    EXPECT_EQ(s.CycleInterval, 12);
    EXPECT_EQ(s.RH1, 25);
    EXPECT_EQ(s.RD2, 32);
    EXPECT_TRUE(s.AutoSave);
    EXPECT_TRUE(s.SaveToFolder);
    EXPECT_TRUE(s.FlashSizeOverride);
    EXPECT_TRUE(s.OutputW);
    EXPECT_TRUE(s.Shkap);
    EXPECT_TRUE(s.Tone);
    EXPECT_TRUE(s.UseP);
    EXPECT_EQ(s.LWeb, QStringLiteral("WWW"));
    EXPECT_EQ(s.LMail, QStringLiteral("mail"));
    EXPECT_EQ(s.Serial.ByteConst, 100);
    EXPECT_EQ(s.Serial.PacketConst, 400);
    EXPECT_EQ(s.Serial.PacketRetry, 5);
    EXPECT_EQ(s.Modem.ByteConst, 400);
    EXPECT_EQ(s.Modem.PacketConst, 1500);
    EXPECT_EQ(s.Modem.PacketRetry, 5);
    EXPECT_EQ(s.Ethernet.ByteConst, 100);
    EXPECT_EQ(s.Ethernet.PacketConst, 150);
    EXPECT_EQ(s.Ethernet.PacketRetry, 10);
    EXPECT_TRUE(s.Consumer.isEmpty());
    EXPECT_TRUE(s.Address.isEmpty());
    EXPECT_EQ(s.PrefixCount, 1);
    EXPECT_EQ(s.PrefixIndex, 0);
    // Only the first name set has a default; index 14 of SystemNames386 below is empty.
    EXPECT_EQ(s.PName[0], QStringLiteral("Стандартные"));
    EXPECT_EQ(s.Zdk09Consumption, QStringLiteral("водопотребления"));
    EXPECT_EQ(s.Zdk09Predst, QStringLiteral("Представитель поставщика ______________"));
    EXPECT_EQ(s.RepNameHour, QStringLiteral("Суточный"));
    EXPECT_EQ(s.RepNameDay, QStringLiteral("Месячный"));
    EXPECT_EQ(s.RepNameMonth, QStringLiteral("Годовой"));
    EXPECT_EQ(s.SystemNames386[4], QStringLiteral("Открытая система"));
    EXPECT_EQ(s.SystemNames382[1], QStringLiteral("Расходомер M"));
    EXPECT_TRUE(s.SystemNames386[14].isEmpty());
    // The formats are derived from the default digit counts.
    EXPECT_EQ(s.FmtQ, QStringLiteral("%.4f"));
    EXPECT_EQ(s.FmtMV, QStringLiteral("%.4f"));
    EXPECT_EQ(s.FmtTP, QStringLiteral("%.2f"));
    EXPECT_EQ(s.FmtT, QStringLiteral("%.2f"));
    EXPECT_TRUE(s.TemplatePrefix.isEmpty());
    EXPECT_TRUE(s.OpenCommand.isEmpty());
}

TEST(SettingsCorrections, EdgeValuesAreCorrectedOnLoading)
{
    struct Case
    {
        const char *ini;
        std::function<int(const Settings &)> field;
        int expected;
    };
    auto connect = [](const Settings &s) { return int(s.ConnectMode); };
    auto reconnects = [](const Settings &s) { return s.Reconnects; };
    auto prefixCount = [](const Settings &s) { return int(s.PrefixCount); };
    auto prefixIndex = [](const Settings &s) { return int(s.PrefixIndex); };
    auto rh1 = [](const Settings &s) { return s.RH1; };
    // Reconnects 0 takes the default 3, while above 255 or negative gives 255. DevIDRetryCount
    // below 2 becomes 2. RH above 864 becomes 863, and RD above 384 becomes 383. PrefixCount
    // outside 1..10 becomes 1. PrefixIndex beyond the last set becomes count-1, so 5 with count 3
    // gives 2. An alternative path switch with an empty path is dropped. SockPort 65537 takes the
    // default rather than wrapping to 1.
    const Case cases[] = {
        {"[Settings]\nConnectMode=1", connect, 1},
        {"[Settings]\nConnectMode=2", connect, 2},
        {"[Settings]\nConnectMode=7", connect, 0},
        {"[Settings]\nReconnects=0", reconnects, 3},
        {"[Settings]\nReconnects=255", reconnects, 255},
        {"[Settings]\nReconnects=300", reconnects, 255},
        {"[Settings]\nReconnects=-1", reconnects, 255},
        {"[Settings]\nDevIDRetryCount=0", [](const Settings &s) { return s.DevIDRetryCount; }, 2},
        {"[Settings]\nDevIDRetryCount=1", [](const Settings &s) { return s.DevIDRetryCount; }, 2},
        {"[Settings]\nDevIDRetryCount=3", [](const Settings &s) { return s.DevIDRetryCount; }, 3},
        {"[Settings]\nRH1=864", rh1, 864},
        {"[Settings]\nRH1=865", rh1, 863},
        {"[Settings]\nRH2=5000", [](const Settings &s) { return s.RH2; }, 863},
        {"[Settings]\nRD1=384", [](const Settings &s) { return s.RD1; }, 384},
        {"[Settings]\nRD1=385", [](const Settings &s) { return s.RD1; }, 383},
        {"[Settings]\nRD2=400", [](const Settings &s) { return s.RD2; }, 383},
        {"[Reports]\nPrefixCount=0", prefixCount, 1},
        {"[Reports]\nPrefixCount=10", prefixCount, 10},
        {"[Reports]\nPrefixCount=11", prefixCount, 1},
        {"[Reports]\nPrefixCount=3\nPrefixIndex=5", prefixIndex, 2},
        {"[Reports]\nPrefixCount=3\nPrefixIndex=2", prefixIndex, 2},
        // The index follows the corrected count.
        {"[Reports]\nPrefixCount=11\nPrefixIndex=4", prefixIndex, 0},
        {"[Settings]\nUseAltPathD=1", [](const Settings &s) { return int(s.UseAltPathD); }, 0},
        {"[Settings]\nUseAltPathD=1\nAltPathD=/srv/d", [](const Settings &s) { return int(s.UseAltPathD); }, 1},
        {"[Settings]\nUseAltPathR=1\nAltPathR=", [](const Settings &s) { return int(s.UseAltPathR); }, 0},
        // BaudRate outside 1..11 is kept; the link uses position 4.
        {"[Settings]\nBaudRate=20", [](const Settings &s) { return int(s.BaudRate); }, 20},
        {"[Settings]\nBaudRate=20", [](const Settings &s) { return kelvo::effectiveBaudRate(s); }, 4800},
        {"[Settings]\nBaudRate=0", [](const Settings &s) { return kelvo::effectiveBaudRate(s); }, 4800},
        {"[Settings]\nBaudRate=11", [](const Settings &s) { return kelvo::effectiveBaudRate(s); }, 115200},
        // Values that do not parse keep the default.
        {"[Settings]\nComPort=abc", [](const Settings &s) { return int(s.ComPort); }, 1},
        {"[Settings]\nPacketSize=", [](const Settings &s) { return s.PacketSize; }, 64},
        {"[Settings]\nAutoSave=yes", [](const Settings &s) { return int(s.AutoSave); }, 1},
        {"[Settings]\nAutoSave=0", [](const Settings &s) { return int(s.AutoSave); }, 0},
        {"[Settings]\nShowStats=-5", [](const Settings &s) { return int(s.ShowStats); }, 1},
        // Never wrapped into 16 bits.
        {"[Settings]\nSockPort=65537", [](const Settings &s) { return int(s.SockPort); }, 10001},
    };
    // Each case loads from scratch, so corrections never stack.
    for (const Case &c : cases)
        EXPECT_EQ(c.field(load(c.ini)), c.expected) << c.ini;
}

// Load-time results and log lines of values outside their limits: the link
// kind, the TCP port and the other keys by the range of their type.
TEST(SettingsCorrections, OutOfRangeValuesTakeTheDefaultOrTheLimitWithALogLine)
{
    struct Case
    {
        const char *ini;
        std::function<int(const Settings &)> field;
        int expected;
        const char *note; // the log line, or nullptr for none
    };
    auto mode = [](const Settings &s) { return int(s.ConnectMode); };
    auto port = [](const Settings &s) { return int(s.SockPort); };
    // A value outside its type's range gets the "вне пределов" line; a value within range but not
    // allowed gets "недопустим". So ConnectMode -1 is out of range and 3 is not allowed. Some keys
    // fall back to the default (SockPort 0 gives 10001) and others to the nearer limit (ByteConst
    // 20000 gives 10000). Recommended.ComR reaches Serial.PacketRetry because the serial timings
    // default to the recommended values.
    const Case cases[] = {
        {"[Settings]\nConnectMode=-1", mode, 0, "Settings.ConnectMode=-1 вне пределов 0..255, используется 0"},
        {"[Settings]\nConnectMode=0", mode, 0, nullptr},
        {"[Settings]\nConnectMode=1", mode, 1, nullptr},
        {"[Settings]\nConnectMode=2", mode, 2, nullptr},
        {"[Settings]\nConnectMode=3", mode, 0, "Settings.ConnectMode=3 недопустим, используется 0"},
        {"[Settings]\nConnectMode=7", mode, 0, "Settings.ConnectMode=7 недопустим, используется 0"},
        {"[Settings]\nConnectMode=255", mode, 0, "Settings.ConnectMode=255 недопустим, используется 0"},
        {"[Settings]\nSockPort=0", port, 10001, "Settings.SockPort=0 вне пределов 1..65535, используется 10001"},
        {"[Settings]\nSockPort=1", port, 1, nullptr},
        {"[Settings]\nSockPort=32700", port, 32700, nullptr},
        {"[Settings]\nSockPort=32701", port, 32701, nullptr},
        {"[Settings]\nSockPort=65535", port, 65535, nullptr},
        {"[Settings]\nSockPort=65536", port, 10001, "Settings.SockPort=65536 вне пределов 1..65535, используется 10001"},
        {"[Settings]\nSockPort=70000", port, 10001, "Settings.SockPort=70000 вне пределов 1..65535, используется 10001"},
        {"[Settings]\nComPort=-3", [](const Settings &s) { return int(s.ComPort); }, 1,
         "Settings.ComPort=-3 вне пределов 0..255, используется 1"},
        {"[Settings]\nComPort=256", [](const Settings &s) { return int(s.ComPort); }, 1,
         "Settings.ComPort=256 вне пределов 0..255, используется 1"},
        {"[Settings]\nQUnits=258", [](const Settings &s) { return int(s.QUnits); }, 0,
         "Settings.QUnits=258 вне пределов 0..255, используется 0"},
        {"[Settings]\nNetAddress=200", [](const Settings &s) { return s.NetAddress; }, 0,
         "Settings.NetAddress=200 вне пределов 0..127, используется 0"},
        {"[Settings]\nCycleInterval=99999999999", [](const Settings &s) { return s.CycleInterval; }, 12,
         "Settings.CycleInterval=99999999999 вне пределов -2147483648..2147483647, используется 12"},
        {"[Settings]\nRH1=-5", [](const Settings &s) { return s.RH1; }, 0,
         "Settings.RH1=-5 вне пределов 0..2147483647, используется 0"},
        {"[Serial]\nPacketRetry=0", [](const Settings &s) { return s.Serial.PacketRetry; }, 1,
         "Serial.PacketRetry=0 вне пределов 1..100, используется 1"},
        {"[Modem]\nPacketRetry=-7", [](const Settings &s) { return s.Modem.PacketRetry; }, 1,
         "Modem.PacketRetry=-7 вне пределов 1..100, используется 1"},
        {"[Ethernet]\nPacketConst=-1", [](const Settings &s) { return s.Ethernet.PacketConst; }, 10,
         "Ethernet.PacketConst=-1 вне пределов 10..32000, используется 10"},
        {"[Serial]\nByteConst=20000", [](const Settings &s) { return s.Serial.ByteConst; }, 10000,
         "Serial.ByteConst=20000 вне пределов 10..10000, используется 10000"},
        {"[Recommended]\nComR=0", [](const Settings &s) { return s.Serial.PacketRetry; }, 1,
         "Recommended.ComR=0 вне пределов 1..100, используется 1"},
        {"[Reports]\nDigitsMV=0", [](const Settings &s) { return s.DigitsMV; }, 4,
         "Reports.DigitsMV=0 вне пределов 1..9, используется 4"},
        {"[Reports]\nPrefixCount=300", [](const Settings &s) { return int(s.PrefixCount); }, 1,
         "Reports.PrefixCount=300 вне пределов 0..255, используется 1"},
        {"[Settings]\nReconnects=0", [](const Settings &s) { return s.Reconnects; }, 3,
         "Settings.Reconnects=0 недопустим, используется 3"},
        {"[Settings]\nUseAltPathD=1", [](const Settings &s) { return int(s.UseAltPathD); }, 0,
         "Settings.UseAltPathD=1 недопустим, используется 0"},
        // Booleans take any integer; a text that is no number keeps the default quietly.
        {"[Settings]\nShowStats=70000", [](const Settings &s) { return int(s.ShowStats); }, 1, nullptr},
        {"[Settings]\nSockPort=x", port, 10001, nullptr},
    };
    for (const Case &c : cases) {
        IniFile f;
        f.loadFromBytes(c.ini);
        Settings s;
        QStringList notes;
        // No error text is wanted; notes collects the log lines.
        ASSERT_TRUE(kelvo::loadSettings(s, f, {}, nullptr, &notes)) << c.ini;
        EXPECT_EQ(c.field(s), c.expected) << c.ini;
        if (c.note) {
            ASSERT_EQ(notes.size(), 1) << c.ini;
            // Each line starts with the same fixed phrase.
            EXPECT_EQ(notes[0], QStringLiteral("Параметр настроек ") + QString::fromUtf8(c.note)) << c.ini;
        } else {
            EXPECT_TRUE(notes.isEmpty()) << c.ini << " " << notes.join(u'|').toStdString();
        }
    }
    // An override is checked the same way.
    QStringList notes;
    Settings s;
    // An out-of-range override is corrected with a note rather than failing the load.
    ASSERT_TRUE(kelvo::loadSettings(s, IniFile(), {QStringLiteral("Settings.SockPort=70000")}, nullptr, &notes));
    EXPECT_EQ(s.SockPort, 10001);
    EXPECT_EQ(notes.size(), 1);
}

TEST(SettingsDerived, ReportFormatsFollowTheDigits)
{
    struct Case
    {
        const char *ini;
        const char *q, *mv, *tp, *t;
    };
    // Digit counts 1 to 8 give "%.Nf". Zero, 9, negative counts and text that is no number keep
    // the default format.
    const Case cases[] = {
        {"DigitsQ=0\nDigitsTP=0", "%.4f", "%.4f", "%.2f", "%.2f"},
        {"DigitsQ=9\nDigitsT=9", "%.4f", "%.4f", "%.2f", "%.2f"},
        {"DigitsQ=3\nDigitsMV=1\nDigitsTP=8\nDigitsT=5", "%.3f", "%.1f", "%.8f", "%.5f"},
        {"DigitsQ=-1\nDigitsMV=x", "%.4f", "%.4f", "%.2f", "%.2f"},
    };
    for (const Case &c : cases) {
        const Settings s = load(QByteArray("[Reports]\n") + c.ini);
        EXPECT_EQ(s.FmtQ, QString::fromLatin1(c.q)) << c.ini;
        EXPECT_EQ(s.FmtMV, QString::fromLatin1(c.mv)) << c.ini;
        EXPECT_EQ(s.FmtTP, QString::fromLatin1(c.tp)) << c.ini;
        EXPECT_EQ(s.FmtT, QString::fromLatin1(c.t)) << c.ini;
    }
    // The stored digits stay as they are.
    EXPECT_EQ(load("[Reports]\nDigitsQ=9").DigitsQ, 9);
}

TEST(SettingsDerived, VersionPrefixAndShortAddress)
{
    const QString address = QString(200, QChar(u'д'));
    const Settings s = load(QStringLiteral("[Reports]\nPrefixCount=3\nPrefixIndex=2\nPrefix1=a_\n"
                                           "Prefix2=Б_\nAddress=%1\n").arg(address).toUtf8());
    // PrefixIndex 2 picks Prefix2.
    EXPECT_EQ(s.TemplatePrefix, QStringLiteral("Б_"));
    // The short form keeps the first 128 characters; Address keeps all 200.
    EXPECT_EQ(s.ShortAddress, address.left(128));
    EXPECT_EQ(s.Address, address);
    EXPECT_EQ(s.VersionTag, QStringLiteral("VSTAT v5.16b"));
    // Russian short date (the tests pin the Russian locale).
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^KelvoStat v5\\.16b от \\d\\d\\.\\d\\d\\.\\d{4}$"))
                    .match(s.VersionText).hasMatch())
        << s.VersionText.toStdString();

    // Set 0 has the empty prefix whatever Prefix0 might say.
    EXPECT_TRUE(load("[Reports]\nPrefixCount=2\nPrefixIndex=0\nPrefix1=a_").TemplatePrefix.isEmpty());
}

TEST(SettingsLoad, TimingSectionsDefaultToTheRecommendedValues)
{
    // Recommended values become the timing defaults: ComB feeds Serial.ByteConst, ModemR feeds
    // Modem.PacketRetry and XPortP feeds Ethernet.PacketConst. The explicit Serial.PacketConst
    // wins over its default, and with no ComR the serial retries stay 5.
    const Settings s = load("[Recommended]\nComB=250\nModemR=9\nXPortP=700\n[Serial]\nPacketConst=1000\n");
    EXPECT_EQ(s.Serial.ByteConst, 250);
    EXPECT_EQ(s.Serial.PacketConst, 1000);
    EXPECT_EQ(s.Serial.PacketRetry, 5);
    EXPECT_EQ(s.Modem.PacketRetry, 9);
    EXPECT_EQ(s.Ethernet.PacketConst, 700);
    EXPECT_EQ(s.Recommended.ComB, 250);
}

TEST(SettingsLoad, KeysWithDigitsAndKindNames)
{
    // The keys start with digits or carry kind names and indexes. Port names match COMn in any
    // case, while "COMx" and the empty COM7 are dropped, leaving two ports.
    const Settings s = load(QStringLiteral("[Settings]\n3magistral386=1\n[SystemNames]\n386_4=Своя\n382_Letters=1\n"
                                           "[SystemClass]\n382_15=K\n[Templates386ZDK]\n0=zdk0\n15=zdk15\n"
                                           "[Ports]\nCOM3=/dev/ttyUSB0\ncom5=/dev/pts/4\nCOMx=bad\nCOM7=\n")
                                .toUtf8());
    EXPECT_TRUE(s.Magistral3_386);
    EXPECT_EQ(s.SystemNames386[4], QStringLiteral("Своя"));
    // Indexes not given keep their defaults.
    EXPECT_EQ(s.SystemNames386[5], QStringLiteral("Расходомер"));
    EXPECT_TRUE(s.Letters382);
    EXPECT_FALSE(s.Letters386);
    EXPECT_EQ(s.SystemClass382[15], QStringLiteral("K"));
    EXPECT_EQ(s.Templates386ZDK[0], QStringLiteral("zdk0"));
    EXPECT_EQ(s.Templates386ZDK[15], QStringLiteral("zdk15"));
    EXPECT_EQ(s.Ports.size(), 2);

    // comPortDevice reads the global settings, so they are swapped in for the check and restored
    // afterwards.
    const Settings saved = kelvo::settings();
    kelvo::settings() = s;
    EXPECT_EQ(kelvo::comPortDevice(3), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(kelvo::comPortDevice(5), QStringLiteral("/dev/pts/4"));
    // A port without its own entry maps to /dev/ttyS with n-1, so COM1 gives ttyS0 and COM7 gives
    // ttyS6.
    EXPECT_EQ(kelvo::comPortDevice(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(kelvo::comPortDevice(7), QStringLiteral("/dev/ttyS6"));
    kelvo::settings() = saved;
}

TEST(SettingsOverrides, TakeThePlaceOfTheFileAndAreCorrected)
{
    // Overrides are "Section.Key=value" with names in any case. They are applied over the file and
    // corrected afterwards, so index 5 with count 3 gives 2. The value is trimmed and split at the
    // first "=", so "a=b" survives.
    const Settings s = load("[Settings]\nOneSystem=0\nConnectMode=1\n[Reports]\nPrefixCount=3\n",
                            {"settings.onesystem=1", "Settings.ConnectMode=2", "Reports.PrefixIndex=5",
                             "Recommended.ComB=300", "Ports.COM2=/dev/pts/9", "Reports.Consumer= a=b "});
    EXPECT_TRUE(s.OneSystem);
    EXPECT_EQ(s.ConnectMode, 2);
    EXPECT_EQ(s.PrefixIndex, 2);
    EXPECT_EQ(s.Serial.ByteConst, 300);
    EXPECT_EQ(s.Ports.value(2), QStringLiteral("/dev/pts/9"));
    EXPECT_EQ(s.Consumer, QStringLiteral("a=b"));
}

TEST(SettingsOverrides, BadOverridesAreErrors)
{
    // Refused forms: unknown key or section, text that does not parse as number or boolean, no
    // section, no "=", an empty section or key, a port name other than COMn, and a value holding
    // line ends.
    const char *bad[] = {
        "Settings.NoSuchKey=1", "Nowhere.ComPort=1", "Settings.ComPort=abc", "Settings.AutoSave=yes",
        "ComPort=1", "Settings.ComPort", ".ComPort=1", "Settings.=1", "Ports.LPT1=/dev/lp0",
        "Reports.Consumer=a\n[Settings]\nComPort=2",
    };
    for (const char *b : bad) {
        IniFile f;
        Settings s;
        // A failed load must leave the settings object as it was before.
        s.ComPort = 9;
        QString error;
        EXPECT_FALSE(kelvo::loadSettings(s, f, {QString::fromLatin1(b)}, &error)) << b;
        EXPECT_FALSE(error.isEmpty()) << b;
        EXPECT_EQ(s.ComPort, 9) << b;
    }
}

TEST(SettingsText, PrintsEveryKeyInTableOrderAndReadsBackTheSame)
{
    // Corrected values are printed after correction, while BaudRate is printed as stored.
    const Settings s = load(QStringLiteral("[Settings]\nConnectMode=7\nReconnects=-1\nBaudRate=20\n"
                                           "[Reports]\nPrefixCount=3\nPrefixIndex=5\nPName2=Вторые\n"
                                           "[Ports]\nCOM2=/dev/pts/1\n")
                                .toUtf8());
    const QString text = kelvo::settingsAsIniText(s);
    qsizetype last = -1;
    for (const char *sec : {"[Settings]", "[Modem]", "[Serial]", "[Ethernet]", "[Recommended]", "[Reports]",
                            "[SystemNames]", "[SystemClass]", "[Templates386]", "[Templates386ZDK]",
                            "[Templates382]", "[Ports]"}) {
        // Each header must appear, end in LF and come after the one before it.
        const qsizetype at = text.indexOf(QLatin1String(sec) + u'\n');
        EXPECT_GT(at, last) << sec;
        last = at;
    }
    // Keys are printed in the table's spelling, including those left empty such as Prefix9 and
    // OpenCommand.
    for (const char *line : {"\nConnectMode=0\n", "\nReconnects=255\n", "\nBaudRate=20\n", "\n3Magistral386=0\n",
                             "\n386_Letters=0\n", "\nPrefix9=\n", "\nPrefixIndex=2\n", "\nOpenCommand=\n",
                             "\nXPortR=10\n", "\nCOM2=/dev/pts/1\n"})
        EXPECT_TRUE(text.contains(QLatin1String(line))) << line;
    EXPECT_TRUE(text.contains(QStringLiteral("\n386_4=Открытая система\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[Templates382]\n0=flk382\n1=flk382\n")));

    // The printout is itself a settings file giving the same values.
    const Settings again = load(text.toUtf8());
    // Loading the printout and printing again gives the same text.
    EXPECT_EQ(kelvo::settingsAsIniText(again), text);
}

TEST(SettingsText, CodesAndKeysAreNamedButNotShown)
{
    const Settings s = load(QByteArrayLiteral("[Settings]\nAccessCode=112233\nAssWord=112233\n"
                                              "[Reports]\nHashKey=SECRETKEY0123456789X\n"
                                              "WorkbookPassword=SECRETBOOK\n"));
    EXPECT_EQ(s.AccessCode, QStringLiteral("112233"));
    const QString text = kelvo::settingsAsIniText(s);
    // None of the secret values appear in the printout.
    EXPECT_FALSE(text.contains(QLatin1String("112233")));
    EXPECT_FALSE(text.contains(QLatin1String("SECRETKEY")));
    EXPECT_FALSE(text.contains(QLatin1String("SECRETBOOK")));
    EXPECT_EQ(s.WorkbookPassword, QStringLiteral("SECRETBOOK"));
    // A default object has its own non-empty workbook password.
    EXPECT_EQ(Settings().WorkbookPassword, QStringLiteral("QUIBLOX"));
    // Each hidden key still appears, as a ";" comment line with a placeholder, so reading the
    // printout back sets none of them.
    for (const char *key : {"AccessCode", "AssWord", "HashKey", "WorkbookPassword"})
        EXPECT_TRUE(text.contains(QStringLiteral("; %1=<не показывается>\n").arg(QLatin1String(key)))) << key;
}

} // namespace
