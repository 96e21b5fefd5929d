// kelvostat-cli settings, end to end: the printout of an empty folder and of
// a settings file holding the values the loader corrects.
#include "base/IniFile.h"
#include "support/TestCli.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using kelvo::IniFile;
using kelvotest::CliRun;
using kelvotest::runCli;

namespace {

IniFile parse(const QByteArray &text)
{
    // Reads the CLI's printed settings back as INI text, so keys can be checked by section.
    IniFile ini;
    ini.loadFromBytes(text);
    return ini;
}

// "; Name = value" notes after the keys.
QString note(const QByteArray &out, const QString &name)
{
    for (const QString &line : QString::fromUtf8(out).split(u'\n')) {
        const QString prefix = QStringLiteral("; ") + name + QStringLiteral(" = ");
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    }
    // "<missing>" makes an absent note show up as a plain mismatch in the test output.
    return QStringLiteral("<missing>");
}

TEST(CliSettings, EmptyFolderPrintsTheDefaults)
{
    QTemporaryDir home;
    const CliRun r = runCli({"--home", home.path(), "settings"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    // The defaults are printed on stdout as INI, and every value is compared as a string.
    const IniFile ini = parse(r.outBytes);
    struct Expect
    {
        const char *section, *key, *value;
    };
    const Expect expected[] = {
        {"Settings", "ConnectMode", "0"},     {"Settings", "ComPort", "1"},
        {"Settings", "BaudRate", "4"},        {"Settings", "NetAddress", "0"},
        {"Settings", "Reconnects", "3"},      {"Settings", "PacketSize", "64"},
        {"Settings", "CycleInterval", "12"},  {"Settings", "AutoSave", "1"},
        {"Settings", "SaveToFolder", "1"},    {"Settings", "SockPort", "10001"},
        {"Settings", "3Magistral386", "0"},   {"Serial", "ByteConst", "100"},
        {"Serial", "PacketConst", "400"},     {"Serial", "PacketRetry", "5"},
        {"Modem", "ByteConst", "400"},        {"Modem", "PacketConst", "1500"},
        {"Modem", "Tone", "1"},               {"Ethernet", "PacketConst", "150"},
        {"Ethernet", "PacketRetry", "10"},    {"Recommended", "XPortR", "10"},
        {"Reports", "Consumer", ""},          {"Reports", "PrefixCount", "1"},
        {"Reports", "DigitsQ", "4"},          {"Templates386", "15", "flk386"},
        {"Templates386ZDK", "0", "flk386aux"}, {"Templates382", "3", "flk382"},
    };
    for (const Expect &e : expected) {
        EXPECT_TRUE(ini.contains(e.section, e.key)) << e.section << "." << e.key;
        EXPECT_EQ(ini.readString(e.section, e.key), QString::fromLatin1(e.value)) << e.section << "." << e.key;
    }
    EXPECT_EQ(ini.readString("Reports", "Zdk09Predst"), QStringLiteral("Представитель поставщика ______________"));
    EXPECT_EQ(ini.readString("SystemNames", "382_13"), QStringLiteral("Р-Подача+ЖДК"));
    // BaudRate 4 is an index, and the note beside it gives the rate, 4800 bit/s.
    EXPECT_EQ(note(r.outBytes, "BaudRate (bit/s)"), QStringLiteral("4800"));
    EXPECT_EQ(note(r.outBytes, "ComPortDevice"), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(note(r.outBytes, "DataFolder"), QDir::cleanPath(home.path()) + QStringLiteral("/Data/"));

    // The run creates the Data, Logs and Reports folders but does not write a settings file.
    for (const char *name : {"Data", "Logs", "Reports"})
        EXPECT_TRUE(QFileInfo(home.filePath(name)).isDir()) << name;
    EXPECT_FALSE(QFile::exists(home.filePath("KelvoStat.ini")));
}

TEST(CliSettings, EdgeValuesArePrintedCorrectedAndTheFileIsUntouched)
{
    struct Case
    {
        QByteArray file;
        QList<std::pair<const char *, const char *>> keys; // "Section.Key", value
        QList<std::pair<const char *, const char *>> notes;
    };
    const QList<Case> cases = {
        {"[Settings]\r\nConnectMode=2\r\nReconnects=0\r\nDevIDRetryCount=1\r\nRH1=864\r\nRD2=400\r\n"
         "UseAltPathD=1\r\nAltPathD=\r\n[Reports]\r\nPrefixCount=0\r\nDigitsQ=0\r\n",
         {{"Settings.ConnectMode", "2"}, {"Settings.Reconnects", "3"}, {"Settings.DevIDRetryCount", "2"},
          {"Settings.RH1", "864"}, {"Settings.RD2", "383"}, {"Settings.UseAltPathD", "0"},
          {"Reports.PrefixCount", "1"}, {"Reports.DigitsQ", "4"}},
         {{"FmtQ", "%.4f"}}},
        {"[Settings]\nConnectMode=7\nReconnects=300\nRH1=865\n[Reports]\nPrefixCount=11\nDigitsQ=9\n",
         {{"Settings.ConnectMode", "0"}, {"Settings.Reconnects", "255"}, {"Settings.RH1", "863"},
          {"Reports.PrefixCount", "1"}},
         {{"FmtQ", "%.4f"}}},
        {"[settings]\nreconnects=-1\n[Reports]\nPrefixCount=3\nPrefixIndex=5\nPrefix2=obj_\nDigitsQ=3\n",
         {{"Settings.Reconnects", "255"}, {"Reports.PrefixCount", "3"}, {"Reports.PrefixIndex", "2"}},
         {{"FmtQ", "%.3f"}, {"TemplatePrefix", "obj_"}}},
    };
    for (const Case &c : cases) {
        QTemporaryDir home;
        {
            QFile f(home.filePath("KelvoStat.ini"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.file);
        }
        const CliRun r = runCli({"--home", home.path(), "settings"});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        const IniFile ini = parse(r.outBytes);
        for (const auto &[name, value] : c.keys) {
            const QStringList sk = QString::fromLatin1(name).split(u'.');
            // The "<missing>" default keeps an absent key from matching an empty expected value.
            EXPECT_EQ(ini.readString(sk[0], sk[1], "<missing>"), QString::fromLatin1(value)) << c.file.constData() << name;
        }
        for (const auto &[name, value] : c.notes)
            EXPECT_EQ(note(r.outBytes, QString::fromLatin1(name)), QString::fromLatin1(value)) << name;
        EXPECT_EQ(note(r.outBytes, "DataFolder"), QDir::cleanPath(home.path()) + QStringLiteral("/Data/"));
        // A corrected value is said on stderr.
        EXPECT_TRUE(r.err.contains(QStringLiteral("Параметр настроек Settings.Reconnects="))) << r.err.toStdString();

        QFile f(home.filePath("KelvoStat.ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The settings file must still hold exactly the bytes written, so corrections apply only
        // to what is printed.
        EXPECT_EQ(f.readAll(), c.file);
    }
}

TEST(CliSettings, OverridesApplyForOneRun)
{
    QTemporaryDir home;
    // The --set values last for this run only; Ports.COM3 gives the device that ComPort 3 uses.
    CliRun r = runCli({"--home", home.path(), "--set", "Settings.ComPort=3", "--set", "Ports.COM3=/dev/pts/8",
                    "--set", "Settings.ConnectMode=2", "settings"});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    EXPECT_EQ(parse(r.outBytes).readString("Settings", "ComPort"), QStringLiteral("3"));
    EXPECT_EQ(parse(r.outBytes).readString("Settings", "ConnectMode"), QStringLiteral("2"));
    EXPECT_EQ(note(r.outBytes, "ComPortDevice"), QStringLiteral("/dev/pts/8"));
    // Overrides are never saved, so no settings file appears.
    EXPECT_FALSE(QFile::exists(home.filePath("KelvoStat.ini")));

    // An unknown key fails the run, prints nothing on stdout and names the key on stderr.
    r = runCli({"--home", home.path(), "--set", "Settings.Bogus=1", "settings"});
    EXPECT_NE(r.rc, 0);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("неизвестный параметр настроек Settings.Bogus")))
        << r.err.toStdString();
}

TEST(CliSettings, HomeFromTheEnvironment)
{
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without --home, the KELVOSTAT_HOME variable gives the program folder; KELVO_CLI is the
    // binary's path, and the run may take up to 30 seconds.
    env.insert("KELVOSTAT_HOME", home.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KELVO_CLI), {"settings"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_EQ(note(p.readAllStandardOutput(), "ProgramFolder"), QDir::cleanPath(home.path()) + u'/');
}

} // namespace
