// kelvostat-cli bundle FILE.zip [--add FILE]...: the support bundle (settings
// without secrets, the newest logs and traces of Logs, and the files added).
#include "base/ProgramFolders.h"
#include "base/SafeFile.h"
#include "cli/CliCommand.h"
#include "diagnostics/SupportBundle.h"

#include <QDir>
#include <QFileInfo>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// Reads the zip path and any --add files, writes the bundle from the settings file and Logs
// folder, and prints the absolute path of the zip.
int runBundle(const QStringList &argsIn)
{
    QStringList args = argsIn;
    diag::BundleOptions o;
    QString zipPath;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--add")) {
            // An --add without a word after it, or followed by an empty word, is a usage error.
            if (args.isEmpty() || args.first().isEmpty())
                return usageError(QStringLiteral("--add ожидает имя файла"));
            const QString f = args.takeFirst();
            // Every added file must exist as a regular file before anything is written.
            if (!QFileInfo(f).isFile())
                return usageError(QStringLiteral("--add: нет файла %1").arg(f));
            o.extraFiles << f;
        } else if (a.startsWith(QLatin1String("--")) || !zipPath.isEmpty()) {
            return usageError(QStringLiteral("bundle: неверный аргумент %1").arg(a));
        } else {
            zipPath = a;
        }
    }
    if (zipPath.isEmpty())
        return usageError(QStringLiteral("bundle: не задан файл .zip"));
    // The output path is checked before the bundle is built, so an unwritable target fails as bad
    // usage.
    if (const QString bad = OutputFileProblem(zipPath); !bad.isEmpty())
        return usageError(bad);
    o.settingsFile = settingsFilePath();
    o.logsFolder = logsFolder();
    const diag::BundleResult r = diag::WriteSupportBundle(zipPath, o);
    if (!r.ok) {
        err() << "Ошибка: " << r.error << Qt::endl;
        return 1;
    }
    // Each key left out of the settings copy is named on stderr, while stdout carries only the
    // path.
    for (const QString &k : r.removedKeys)
        err() << "Секретный ключ не включен: " << k << Qt::endl;
    out() << QDir::toNativeSeparators(QFileInfo(zipPath).absoluteFilePath()) << Qt::endl;
    return 0;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdBundle = {"bundle", "bundle FILE.zip [--add FILE]...", &runBundle};
