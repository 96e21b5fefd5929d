/*
 * Builds the support zip in two stages. First every entry is collected in memory: the settings
 * text passed through WithoutSecrets, the newest logs, the extra traces, and a README manifest
 * noting what was included or could not be read. Then libzip writes them into the temporary file
 * of a SafeFile, which takes the final name only after zip_close succeeds. Any failure returns
 * with ok false, an error text and an empty entry list.
 */
#include "diagnostics/SupportBundle.h"

#include "base/SafeFile.h"
#include "base/SettingsKeys.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <zip.h>

namespace kelvo::diag {

QByteArray WithoutSecrets(const QByteArray &ini, QStringList *removedKeys)
{
    // Splitting on '\n' alone leaves the '\r' of CRLF line ends inside each line, and the join
    // below restores the '\n'. Untouched lines therefore come back byte for byte.
    QList<QByteArray> lines = ini.split('\n');
    QString section;
    for (QByteArray &line : lines) {
        const QByteArray t = line.trimmed();
        // Each key belongs to the last header seen. Keys before any header are looked up with an
        // empty section.
        if (t.startsWith('[') && t.endsWith(']')) {
            section = QString::fromLatin1(t.mid(1, t.size() - 2)).trimmed();
            continue;
        }
        const int eq = t.indexOf('=');
        // Lines with no '=', with '=' first (no key), or starting with ';' stay as they are.
        if (eq <= 0 || t.startsWith(';'))
            continue;
        const QString key = QString::fromLatin1(t.left(eq)).trimmed();
        // Only keys the settings registry marks secret are replaced. Unknown keys are kept.
        const SettingKey *k = findSettingKey(section, key);
        if (!k || !k->secret)
            continue;
        // The '\r' is checked on the untrimmed line, so "Key=abc\r" of a secret key becomes ";
        // Key: значение удалено\r" and keeps its line end.
        const bool cr = line.endsWith('\r');
        line = "; " + key.toLatin1() + ": значение удалено";
        if (cr)
            line += '\r';
        if (removedKeys)
            removedKeys->append(k->section + QLatin1Char('.') + k->key);
    }
    return lines.join('\n');
}

namespace {

struct Entry
{
    QString name;
    QByteArray data;
};

// The newest files of the folder, newest first, within the limits.
QList<QFileInfo> newestLogs(const BundleOptions &o)
{
    QList<QFileInfo> picked;
    if (o.logsFolder.isEmpty())
        return picked;
    qint64 total = 0;
    // QDir::Time sorts newest first. Symlinks are left out.
    const QFileInfoList all = QDir(o.logsFolder).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Time);
    for (const QFileInfo &fi : all) {
        if (picked.size() >= o.maxLogFiles)
            break;
        // A file that would overflow the byte budget is skipped, but later, smaller ones can still
        // fit. With a 100-byte limit and sizes 60, 50, 30, the files of 60 and 30 are taken.
        if (total + fi.size() > o.maxLogBytes)
            continue;
        total += fi.size();
        picked << fi;
    }
    return picked;
}

QString zipError(zip_t *za)
{
    return QString::fromLocal8Bit(zip_strerror(za));
}

} // namespace

BundleResult WriteSupportBundle(const QString &zipPath, const BundleOptions &o)
{
    BundleResult r;
    QList<Entry> entries;
    QString manifest = QStringLiteral("Пакет для службы поддержки KelvoStat, собран %1\n")
                           .arg(QDateTime::currentDateTime().toString(Qt::ISODate));

    QByteArray iniBytes;
    if (LoadFile(o.settingsFile, o.maxLogBytes, iniBytes, nullptr)) {
        entries.append({QStringLiteral("KelvoStat.ini"), WithoutSecrets(iniBytes, &r.removedKeys)});
        manifest += QStringLiteral("Файл настроек: %1\n").arg(QDir::toNativeSeparators(o.settingsFile));
        if (!r.removedKeys.isEmpty())
            manifest += QStringLiteral("Удалены секретные ключи: %1\n").arg(r.removedKeys.join(QStringLiteral(", ")));
    } else {
        manifest += QStringLiteral("Файла настроек нет: %1\n").arg(QDir::toNativeSeparators(o.settingsFile));
    }

    auto addFile = [&](const QFileInfo &fi, const QString &folder) {
        QByteArray bytes;
        QString why;
        if (!LoadFile(fi.absoluteFilePath(), o.maxLogBytes, bytes, &why)) {
            manifest += QStringLiteral("Не прочитан %1: %2\n").arg(QDir::toNativeSeparators(fi.absoluteFilePath()), why);
            return;
        }
        QString name = folder + fi.fileName();
        // A clashing name gets a number in front: a second "Logs/a.log" becomes "Logs/2-a.log",
        // and a third becomes "Logs/3-a.log".
        for (int n = 2; std::any_of(entries.begin(), entries.end(), [&](const Entry &e) { return e.name == name; });
             ++n)
            name = folder + QStringLiteral("%1-%2").arg(n).arg(fi.fileName());
        entries.append({name, bytes});
    };
    for (const QFileInfo &fi : newestLogs(o))
        addFile(fi, QStringLiteral("Logs/"));
    for (const QString &path : o.extraFiles)
        addFile(QFileInfo(path), QStringLiteral("traces/"));
    // The manifest is added last because addFile appends its notes to it, yet it goes first in the
    // zip.
    entries.prepend({QStringLiteral("README.txt"), manifest.toUtf8()});

    // libzip fills the temporary file of SafeFile, which then takes the name.
    SafeFile file(zipPath, FileName::Given);
    // The target folder must exist before the file is opened.
    if (!MakeProgramFolder(QFileInfo(zipPath).absolutePath(), &r.error))
        return r;
    if (!file.open()) {
        r.error = file.error();
        return r;
    }
    int ze = 0;
    // ZIP_TRUNCATE makes libzip start a fresh archive whatever the temporary file holds.
    zip_t *za = zip_open(QFile::encodeName(file.tempPath()).constData(), ZIP_CREATE | ZIP_TRUNCATE, &ze);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, ze);
        r.error = QStringLiteral("не удалось создать %1: %2").arg(QDir::toNativeSeparators(zipPath),
                                                                 QString::fromLocal8Bit(zip_error_strerror(&e)));
        zip_error_fini(&e);
        return r;
    }
    for (const Entry &e : entries) {
        // With freep 0, libzip does not own the bytes and reads them only at zip_close. The
        // entries list therefore has to stay alive until then, which it does as a local of this
        // function.
        zip_source_t *src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        if (!src || zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            // A source that zip_file_add rejected is still the caller's to free. zip_discard then
            // drops the archive without writing it.
            if (src)
                zip_source_free(src);
            r.error = QStringLiteral("не удалось добавить %1: %2").arg(e.name, zipError(za));
            zip_discard(za);
            return r;
        }
        r.entries << e.name;
    }
    // zip_close is where the data is actually written. On failure the archive is still open and
    // has to be discarded.
    if (zip_close(za) != 0) {
        r.error = QStringLiteral("не удалось записать %1: %2").arg(QDir::toNativeSeparators(zipPath), zipError(za));
        zip_discard(za);
        r.entries.clear();
        return r;
    }
    // Only commit gives the file its final name. Before this, the zip exists only under the
    // temporary path.
    if (!file.commit()) {
        r.error = file.error();
        r.entries.clear();
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace kelvo::diag
