// Program folder resolution, working folders and the start-up step.
#include "base/IniFile.h"
#include "base/ProgramFolders.h"
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {

// Normalises the path and adds one trailing slash, the form in which the folder functions return
// folders.
QString slash(const QString &p) { return QDir::cleanPath(p) + u'/'; }

// Creates or truncates the file, empty unless bytes are given.
void touch(const QString &path, const QByteArray &bytes = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ProgramFolderResolution, ChoosesByTheDocumentedOrder)
{
    QTemporaryDir tmp;
    // Only exe and exeini are created below. opt and env never exist, yet they still win when
    // given.
    const QString opt = tmp.filePath("opt"), env = tmp.filePath("env"), exe = tmp.filePath("exe");
    const QString exeIni = tmp.filePath("exeini"), data = tmp.filePath("data"), conf = tmp.filePath("conf");
    QDir(tmp.path()).mkdir("exe");
    QDir(tmp.path()).mkdir("exeini");
    // exeini differs from exe only by already holding the settings file.
    touch(exeIni + "/KelvoStat.ini");

    struct Case
    {
        const char *name;
        FolderInputs in;
        QString home, ini;
    };
    // Fields run option, environment, executable folder, data location, config location. A given
    // option or environment folder is used as is, and so is an existing executable folder.
    // Otherwise the home folder goes under the data location and the INI file under the config
    // location. "/usr/bin" never becomes a home even though it exists.
    const Case cases[] = {
        {"--home wins", {opt, env, exe, data, conf}, slash(opt), slash(opt) + "KelvoStat.ini"},
        {"environment", {{}, env, exe, data, conf}, slash(env), slash(env) + "KelvoStat.ini"},
        {"writable executable folder", {{}, {}, exe, data, conf}, slash(exe), slash(exe) + "KelvoStat.ini"},
        {"executable folder with its file", {{}, {}, exeIni, data, conf}, slash(exeIni),
         slash(exeIni) + "KelvoStat.ini"},
        {"missing executable folder", {{}, {}, tmp.filePath("gone"), data, conf}, slash(data + "/KelvoStat"),
         slash(conf + "/KelvoStat") + "KelvoStat.ini"},
        {"system folder is never portable", {{}, {}, "/usr/bin", data, conf}, slash(data + "/KelvoStat"),
         slash(conf + "/KelvoStat") + "KelvoStat.ini"},
    };
    for (const Case &c : cases) {
        const ProgramFolders f = resolveProgramFolders(c.in);
        EXPECT_EQ(f.home, c.home) << c.name;
        EXPECT_EQ(f.iniPath, c.ini) << c.name;
        ASSERT_FALSE(f.resourceRoots.isEmpty()) << c.name;
        // The home folder always heads the resource roots.
        EXPECT_EQ(f.resourceRoots.first(), c.home) << c.name;
    }
}

// An installed program reads its own share folder and nothing else; a program
// without one (a test, a tool in the build tree) reads the build tree's.
TEST(ProgramFolderResolution, AnInstalledShareFolderIsTheOnlyFallback)
{
    QTemporaryDir tmp;
    // installed sits in usr/bin beside usr/share/kelvostat; bare has no share folder beside it.
    const QString home = tmp.filePath("home"), installed = tmp.filePath("usr/bin"), bare = tmp.filePath("bare/bin");
    ASSERT_TRUE(QDir().mkpath(tmp.filePath("usr/share/kelvostat")) && QDir().mkpath(installed) && QDir().mkpath(bare));
    const QStringList withShare =
        resolveProgramFolders({home, {}, installed, tmp.filePath("data"), tmp.filePath("conf")}).resourceRoots;
    // With a share folder beside the executable's parent, the roots are exactly the home folder
    // and then that folder.
    EXPECT_EQ(withShare, (QStringList{slash(home), slash(tmp.filePath("usr/share/kelvostat"))}));
    const QStringList without =
        resolveProgramFolders({home, {}, bare, tmp.filePath("data"), tmp.filePath("conf")}).resourceRoots;
    // Without one, the second root is another share/kelvostat folder, which must already hold a
    // known resource file.
    ASSERT_EQ(without.size(), 2);
    EXPECT_EQ(without.first(), slash(home));
    EXPECT_TRUE(without.last().endsWith("/share/kelvostat/")) << without.last().toStdString();
    EXPECT_TRUE(QFileInfo(without.last() + "html/footer.txt").isFile()) << "the build tree's resources are complete";
}

class StartedProgram : public ::testing::Test
{
protected:
    QTemporaryDir home;
    void start(const QByteArray &ini = {}, const QStringList &sets = {})
    {
        // Empty bytes mean no file is written at all, rather than an empty file.
        if (!ini.isEmpty())
            touch(home.filePath("KelvoStat.ini"), ini);
        QString error;
        // A failed ASSERT here returns only from start, not from the test.
        ASSERT_TRUE(startProgram(home.path(), sets, &error)) << error.toStdString();
    }
    // startProgram fills global settings, so they are reset to stop values leaking into the next
    // test.
    void TearDown() override { settings() = Settings(); }
};

TEST_F(StartedProgram, CreatesTheWorkingFoldersAndNoSettingsFile)
{
    start();
    EXPECT_EQ(programFolder(), slash(home.path()));
    for (const char *name : {"Data", "Logs", "Reports"})
        EXPECT_TRUE(QFileInfo(home.filePath(name)).isDir()) << name;
    // Starting creates the working folders but never the settings file.
    EXPECT_FALSE(QFile::exists(home.filePath("KelvoStat.ini")));
    EXPECT_EQ(dataFolder(), slash(home.filePath("Data")));
    EXPECT_EQ(reportsFolder(), slash(home.filePath("Reports")));
    EXPECT_EQ(logsFolder(), slash(home.filePath("Logs")));
}

TEST_F(StartedProgram, AnExistingLogsFolderIsUsedWhateverItsCase)
{
    // Folders that exist in another letter case are reused as they are.
    QDir(home.path()).mkdir("logs");
    QDir(home.path()).mkdir("DATA");
    start();
    EXPECT_EQ(logsFolder(), slash(home.filePath("logs")));
    EXPECT_EQ(dataFolder(), slash(home.filePath("DATA")));
    const QStringList entries = QDir(home.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The listing shows three folders, so no second folder in the usual spelling was made.
    EXPECT_EQ(entries, (QStringList{"DATA", "Reports", "logs"}));
}

TEST_F(StartedProgram, AlternativeFoldersFollowTheirSwitches)
{
    // An alternative data path that is switched on and set is used, with a slash added. An empty
    // AltPathR drops its switch, so Reports stays in the home folder.
    start(QByteArray("[Settings]\nUseAltPathD=1\nAltPathD=/srv/stat\nUseAltPathR=1\nAltPathR=\n"));
    EXPECT_EQ(dataFolder(), QStringLiteral("/srv/stat/"));
    EXPECT_EQ(reportsFolder(), slash(home.filePath("Reports")));
    // Each start replaces the settings of the previous one.
    start(QByteArray("[Settings]\nUseAltPathD=1\nAltPathD=\n"));
    EXPECT_EQ(dataFolder(), slash(home.filePath("Data")));
}

TEST_F(StartedProgram, ResourcesComeFromTheProgramFolderFirst)
{
    QDir(home.path()).mkpath("HTML");
    touch(home.filePath("HTML/Header.txt"), "mine");
    start();
    // The lookup ignores case and returns the path as it is spelled on disk.
    EXPECT_EQ(findResource("html/header.txt"), home.filePath("HTML/Header.txt"));
    EXPECT_EQ(htmlFolder(), slash(home.filePath("HTML")));
    // A name that climbs out of the resource roots with ".." finds nothing.
    EXPECT_TRUE(findResource("../KelvoStat.ini").isEmpty());
    EXPECT_TRUE(findResource("html/nothing-here.txt").isEmpty());
}

TEST_F(StartedProgram, DialogWritesGoStraightToTheFile)
{
    start(QByteArray("; mine\r\n[Settings]\r\nNetAddress=3\r\n"));
    EXPECT_EQ(settings().NetAddress, 3);
    QString error;
    // Each of these write functions changes the file at once.
    ASSERT_TRUE(writeSettingInteger("Settings", "NetAddress", 17, &error)) << error.toStdString();
    ASSERT_TRUE(writeSettingBool("Settings", "TopMost", true, &error)) << error.toStdString();
    ASSERT_TRUE(writeSettingString("Reports", "Consumer", QStringLiteral("ООО"), &error)) << error.toStdString();
    QFile f(home.filePath("KelvoStat.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Existing lines stay, and new keys and the new section follow the file's CRLF. The text is
    // compared as UTF-8, the encoding taken for a file that held only ASCII.
    EXPECT_EQ(f.readAll(), QStringLiteral("; mine\r\n[Settings]\r\nNetAddress=17\r\nTopMost=1\r\n"
                                          "[Reports]\r\nConsumer=ООО\r\n")
                               .toUtf8());
    // Starting again reads the written values back into the global settings.
    start();
    EXPECT_EQ(settings().NetAddress, 17);
    EXPECT_TRUE(settings().TopMost);
}

TEST_F(StartedProgram, BadOverrideFailsTheStart)
{
    QString error;
    // An unknown override key makes the start fail, and the error names the key.
    EXPECT_FALSE(startProgram(home.path(), {"Settings.Bogus=1"}, &error));
    EXPECT_TRUE(error.contains("Settings.Bogus")) << error.toStdString();
}

TEST_F(StartedProgram, UnusableProgramFolderStillStartsWithDefaults)
{
    // The program folder is a plain file: nothing can be created in it.
    touch(home.filePath("plain"));
    QString error;
    // Starting in an unusable folder still succeeds, with default settings.
    ASSERT_TRUE(startProgram(home.filePath("plain"), {}, &error)) << error.toStdString();
    EXPECT_EQ(settings().PacketSize, 64);
    // Writes there fail and report why.
    EXPECT_FALSE(writeSettingInteger("Settings", "NetAddress", 1, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
