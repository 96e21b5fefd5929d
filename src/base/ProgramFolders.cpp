/*
 * Decides where the settings file, the working folders and the read-only resources live, and
 * answers path queries from that decision. resolveProgramFolders turns a FolderInputs snapshot
 * into a ProgramFolders value without touching global state. current() holds the value for this
 * run; it is resolved from the environment on first use and replaced whole by setProgramFolders.
 * The getters and findResource read current(), match names in any letter case through
 * childInAnyCase, and return folders ending in a slash.
 */
#include "base/ProgramFolders.h"

#include "base/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kelvo {

namespace {

const QString IniName = QStringLiteral("KelvoStat.ini");

QString withSlash(const QString &path)
{
    // cleanPath drops a trailing slash except on the root, so "/" stays "/" and "a/b/" comes back
    // as "a/b/" after the append.
    QString p = QDir::cleanPath(path);
    if (!p.endsWith(u'/'))
        p += u'/';
    return p;
}

// Folders of an installed system, which a root user could write to but which
// must never fill up with Data and Reports.
bool isSystemFolder(const QString &dir)
{
    const QString d = QDir::cleanPath(dir);
    for (const char *p : {"/usr", "/bin", "/sbin", "/lib", "/opt", "/etc"}) {
        const QString root = QString::fromLatin1(p);
        // The separator check keeps a sibling such as /optdata from matching /opt, while /opt
        // itself and /opt/x do match.
        if (d == root || d.startsWith(root + u'/'))
            return true;
    }
    return false;
}

bool isWritableFolder(const QString &dir)
{
    const QFileInfo fi(dir);
    return fi.isDir() && fi.isWritable();
}

QString buildResourceFolder()
{
    // Tests and tools run from the build tree find the resources made there.
    const QString dir = QStringLiteral(KELVO_BUILD_RESOURCES);
    return QFileInfo(dir).isDir() ? withSlash(QDir::cleanPath(dir)) : QString();
}

ProgramFolders &current()
{
    // A function-local static is built on the first call, so a getter used before startProgram
    // still gets folders, resolved without any --home value.
    static ProgramFolders folders = resolveProgramFolders(FolderInputs::fromEnvironment({}));
    return folders;
}

// First existing folder named name (any case) among the resource roots; the
// program folder's when none exists.
QString resourceFolder(const QString &name)
{
    for (const QString &root : current().resourceRoots) {
        const QString p = childInAnyCase(root, name);
        if (QFileInfo(p).isDir())
            return withSlash(p);
    }
    return withSlash(childInAnyCase(current().home, name));
}

} // namespace

FolderInputs FolderInputs::fromEnvironment(const QString &homeOption)
{
    FolderInputs in;
    in.homeOption = homeOption;
    in.envHome = qEnvironmentVariable("KELVOSTAT_HOME");
    in.exeDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    in.userDataDir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    in.userConfigDir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return in;
}

ProgramFolders resolveProgramFolders(const FolderInputs &in)
{
    ProgramFolders f;
    // --home wins over the environment variable. Either one is used as given, whether or not it
    // exists, and a relative path is made absolute against the current folder.
    const QString given = !in.homeOption.isEmpty() ? in.homeOption : in.envHome;
    if (!given.isEmpty()) {
        f.home = withSlash(QFileInfo(given).absoluteFilePath());
        f.iniPath = f.home + IniName;
    } else if (!in.exeDir.isEmpty()
               && (QFileInfo::exists(withSlash(in.exeDir) + IniName)
                   || (!isSystemFolder(in.exeDir) && isWritableFolder(in.exeDir)))) {
        // The executable's folder is taken when it already holds the settings file, even inside a
        // system folder, or when it is a writable folder outside the system roots.
        f.home = withSlash(in.exeDir);
        f.iniPath = f.home + IniName;
    } else {
        f.home = withSlash(in.userDataDir + QStringLiteral("/KelvoStat"));
        f.iniPath = withSlash(in.userConfigDir + QStringLiteral("/KelvoStat")) + IniName;
    }
    f.resourceRoots << f.home;
    // An installed program uses its own share folder only, so that a damaged
    // installation says what is missing instead of borrowing a build tree's.
    const QString share = in.exeDir.isEmpty()
        ? QString() : QDir::cleanPath(in.exeDir + QStringLiteral("/../share/kelvostat"));
    // The build tree's folder is tried only when no share folder is beside the executable;
    // contains() keeps home from being listed twice when the two are the same.
    if (!share.isEmpty() && QFileInfo(share).isDir()) {
        f.resourceRoots << withSlash(share);
    } else {
        const QString build = buildResourceFolder();
        if (!build.isEmpty() && !f.resourceRoots.contains(build))
            f.resourceRoots << build;
    }
    return f;
}

const ProgramFolders &programFolders() { return current(); }

void setProgramFolders(const ProgramFolders &folders) { current() = folders; }

QString programFolder() { return current().home; }

QString settingsFilePath() { return current().iniPath; }

QString childInAnyCase(const QString &dir, const QString &name)
{
    const QString base = withSlash(dir);
    if (QFileInfo::exists(base + name))
        return base + name;
    // The exact name is tried first to avoid a listing. Sorting by name makes the first
    // case-insensitive match the same on every run when several names differ only in case.
    const QStringList entries =
        QDir(base).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QString &e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return base + e;
    }
    return base + name;
}

QString dataFolder()
{
    const Settings &s = settings();
    // An alternative path is used only when its switch is on and the path is non-empty.
    if (s.UseAltPathD && !s.AltPathD.isEmpty())
        return withSlash(s.AltPathD);
    return withSlash(childInAnyCase(current().home, QStringLiteral("Data")));
}

QString reportsFolder()
{
    const Settings &s = settings();
    if (s.UseAltPathR && !s.AltPathR.isEmpty())
        return withSlash(s.AltPathR);
    return withSlash(childInAnyCase(current().home, QStringLiteral("Reports")));
}

QString logsFolder() { return withSlash(childInAnyCase(current().home, QStringLiteral("Logs"))); }

QString templatesFolder() { return resourceFolder(QStringLiteral("Templates")); }

QString htmlFolder() { return resourceFolder(QStringLiteral("html")); }


QString findResource(const QString &relativePath)
{
    const QStringList parts = relativePath.split(u'/', Qt::SkipEmptyParts);
    // Rejecting any ".." part keeps the lookup inside the resource roots; an empty or slash-only
    // path finds nothing.
    if (parts.isEmpty() || parts.contains(QStringLiteral("..")))
        return {};
    for (const QString &root : current().resourceRoots) {
        QString p = root;
        for (const QString &part : parts)
            p = childInAnyCase(p, part);
        if (QFileInfo(p).isFile())
            return p;
    }
    return {};
}

void createWorkingFolders()
{
    for (const char *name : {"Data", "Logs", "Reports"}) {
        const QString p = childInAnyCase(current().home, QString::fromLatin1(name));
        QDir().mkpath(p); // a failure shows up where the folder is needed
    }
}

} // namespace kelvo
