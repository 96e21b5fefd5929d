#pragma once
// The program folder and the working folders found from it. Every folder path
// returned here ends with "/".
//
// The program folder holds KelvoStat.ini, Data, Reports, Logs, Templates and
// html. It is, in this order: --home DIR; the KELVOSTAT_HOME environment
// variable; the executable's folder when it already holds KelvoStat.ini or is
// writable (a portable install; system folders such as /usr/bin are never
// taken for one); else ~/.local/share/KelvoStat with the settings file in
// ~/.config/KelvoStat/KelvoStat.ini. Read-only resources (templates, html
// parts, help) are looked for in the program folder, then in the share folder
// beside the executable (<exe>/../share/kelvostat), or, when there is none,
// in the build tree's share folder (tests and tools run from the build).
#include <QString>
#include <QStringList>

namespace kelvo {

struct ProgramFolders
{
    QString home;          // program folder
    QString iniPath;       // settings file
    QStringList resourceRoots; // folders searched for read-only resources, home first
};

// What the resolution depends on; fromEnvironment() fills it for this process.
struct FolderInputs
{
    QString homeOption;    // --home
    QString envHome;       // KELVOSTAT_HOME
    QString exeDir;        // folder of the executable
    QString userDataDir;   // ~/.local/share (XDG)
    QString userConfigDir; // ~/.config (XDG)
    static FolderInputs fromEnvironment(const QString &homeOption);
};

ProgramFolders resolveProgramFolders(const FolderInputs &in);

// The folders of this run (set by startProgram(); until then resolved from
// the environment without --home).
const ProgramFolders &programFolders();
void setProgramFolders(const ProgramFolders &folders);

QString programFolder();
QString settingsFilePath();
// AltPathD + "/" when UseAltPathD, else the program folder's Data.
QString dataFolder();
// AltPathR + "/" when UseAltPathR, else the program folder's Reports.
QString reportsFolder();
// "Logs" or "logs": whichever exists, in any case; "Logs" when none does.
QString logsFolder();
// Templates of the Excel reports and the HTML parts (first existing folder
// among the resource roots; the program folder's when none exists).
QString templatesFolder();
QString htmlFolder();
// A read-only resource by its path relative to a resource root, e.g.
// "html/header.txt"; the first existing file, names compared without regard
// to case; empty when none exists.
QString findResource(const QString &relativePath);

// Creates Data, Logs and Reports in the program folder; failures are ignored
// (whatever later needs the folder reports its own failure).
void createWorkingFolders();

// The child of dir named name in any letter case, when one exists; else
// dir + "/" + name. dir may or may not end with "/".
QString childInAnyCase(const QString &dir, const QString &name);

} // namespace kelvo
