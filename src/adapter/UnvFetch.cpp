/*
 * Links the plan runner, the table, conversion and saving into whole operations. UnvRefresh runs
 * the refresh plan and replaces the table image only after a completed run. UnvFetchFile checks
 * the entry, downloads it by its download plan, converts it and saves it through SaveUnvImage.
 * Each runner or conversion outcome becomes a fetch outcome with a Russian message.
 */
#include "adapter/UnvFetch.h"

#include "base/SafeFile.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {

UnvRunResult UnvRefresh(UnvRunner &runner, const UnvEndpoint &ep, UnvTable &table,
                        const std::function<void(int)> &progress)
{
    QByteArray image;
    const UnvRunResult r = runner.run(ep, UnvRefreshPlan(), image, progress);
    // A stopped or failed run leaves the previous table untouched.
    if (r.outcome == UnvOutcome::Done)
        table.setImage(image);
    return r;
}

bool SaveUnvImage(const QString &folder, const QString &name, const UnvImage &img, QString *path,
                  QString *error)
{
    const QString dir = QDir::cleanPath(QDir(folder).absolutePath());
    const QString full = dir + QLatin1Char('/') + name;
    // path is set before validation so that even a refused save can report where it aimed.
    if (path)
        *path = full;
    const QFileInfo fi(full);
    // The name must be a single plain component. A slash, "." or "..", or anything that resolves
    // outside dir is refused.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String("..") || QDir::cleanPath(fi.absolutePath()) != dir) {
        if (error)
            *error = QStringLiteral("недопустимое имя файла \"%1\"").arg(name);
        return false;
    }
    QString why;
    // A failed first create is tried once more, as every save of the program.
    // A name that is taken gives the next free one: a download replaces nothing.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The three parts are written back to back: the archive image, the timer bytes, then the
        // tail.
        const QString written = WriteNewFile(full, img.stat + img.rtc + img.tail, &why);
        if (!written.isEmpty()) {
            if (path)
                *path = written;
            return true;
        }
    }
    // Only the reason from the second attempt is reported.
    if (error)
        *error = why;
    return false;
}

UnvFetchResult UnvFetchFile(UnvRunner &runner, const UnvEndpoint &ep, const UnvTable &table, int file,
                            const QString &folder, const std::function<void(int, int)> &progress)
{
    UnvFetchResult res;
    const UnvEntry e = table.entry(file);
    const UnvDescriptor d = table.descriptor(file);
    const QString word = QStringLiteral("Файл [%1]").arg(file, 3, 10, QLatin1Char('0'));
    // Refused entries stop here, before the port is ever opened.
    if (const QString p = UnvEntryProblem(e, d); !p.isEmpty()) {
        res.error = p;
        return res;
    }
    const UnvPlan plan = UnvDownloadPlan(e);
    QByteArray contents;
    const int total = int(plan.steps.size());
    // The runner reports only the steps done; the wrapper adds the plan's step count for the
    // caller.
    const UnvRunResult r = runner.run(ep, plan, contents, [&](int done) {
        if (progress)
            progress(done, total);
    });
    switch (r.outcome) {
    case UnvOutcome::Done:
        break;
    case UnvOutcome::OpenFailed:
        res.outcome = UnvFetchOutcome::OpenFailed;
        res.detail = r.detail;
        res.error = QStringLiteral("%1: ошибка открытия порта %2: %3").arg(word, ep.text(), r.detail);
        return res;
    case UnvOutcome::ReadFailed:
        res.outcome = UnvFetchOutcome::ReadFailed;
        // The block named is the address of the failed step, and the code is the status of its
        // last try.
        res.error = QStringLiteral("%1: ошибка чтения блока %2 (код %3)")
                        .arg(word)
                        .arg(plan.steps.at(r.step).addr)
                        .arg(r.status);
        return res;
    case UnvOutcome::Stopped:
        res.outcome = UnvFetchOutcome::Stopped;
        res.error = QStringLiteral("%1: чтение прервано").arg(word);
        return res;
    }
    QString why;
    if (!ConvertUnvFile(e, d, contents, res.image, &why)) {
        res.outcome = UnvFetchOutcome::Refused;
        res.error = why;
        return res;
    }
    // SaveUnvImage fills res.path even when writing fails, so the message below can name the
    // target.
    if (!SaveUnvImage(folder, UnvStatFileName(d, res.image.extension, UnvFallbackName(res.image, file)), res.image,
                      &res.path, &why)) {
        res.outcome = UnvFetchOutcome::WriteFailed;
        res.error = QStringLiteral("%1: ошибка записи %2: %3").arg(word, QDir::toNativeSeparators(res.path), why);
        return res;
    }
    res.outcome = UnvFetchOutcome::Saved;
    return res;
}

} // namespace kelvo
