/*
 * Builds report folder and file names and writes report bytes through SafeFile. ReportFolder nests
 * the device number and the date under the reports base; ReportFileName encodes the system number,
 * the kind letter and the dates.
 */
#include "reports/ReportPaths.h"

#include "base/SafeFile.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {

QString ReportFolder(const QString &reportsBase, uint32_t devNumber, const QDate &today)
{
    QString base = reportsBase;
    // The slash is added only when missing, so "r" and "r/" give the same folder.
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // Example: device 42 gives "base/42/YYYY-MM-DD/", with the month and day zero-padded to two
    // digits.
    return base + QString::number(devNumber) + QLatin1Char('/')
           + QString::asprintf("%.4d-%.2d-%.2d", today.year(), today.month(), today.day()) + QLatin1Char('/');
}

QString ReportFileName(ReportFileKind kind, int systemNo, const QDate &b, const QDate &e)
{
    switch (kind) {
    case ReportFileKind::HourExcel:
        // %.1d prints the system number with at least one digit, so system 3 gives "3-h-" followed
        // by the begin date as eight digits.
        return QString::asprintf("%.1d-h-%.4d%.2d%.2d.xlsx", systemNo, b.year(), b.month(), b.day());
    case ReportFileKind::HourHtml:
        return QString::asprintf("%.1d-h-%.4d%.2d%.2d.html", systemNo, b.year(), b.month(), b.day());
    case ReportFileKind::DayExcel:
        return QString::asprintf("%.1d-d-%.4d%.2d%.2d-%4d%.2d%.2d.xlsx", systemNo, b.year(), b.month(),
                                 b.day(), e.year(), e.month(), e.day());
    case ReportFileKind::DayHtml:
        return QString::asprintf("%.1d-d-%.4d%.2d%.2d-%4d%.2d%.2d.html", systemNo, b.year(), b.month(),
                                 b.day(), e.year(), e.month(), e.day());
    case ReportFileKind::MonthExcel:
        return QString::asprintf("%.1d-m-%.4d%.2d%.2d-%4d%.2d%.2d.xlsx", systemNo, b.year(), b.month(),
                                 b.day(), e.year(), e.month(), e.day());
    case ReportFileKind::MonthHtml:
        return QString::asprintf("%.1d-m-%.4d%.2d%.2d-%4d%.2d%.2d.html", systemNo, b.year(), b.month(),
                                 b.day(), e.year(), e.month(), e.day());
    }
    // Reached only for a value outside the enum; the result is then an empty name.
    return {};
}

bool SaveReportFile(const QString &path, const QByteArray &bytes, QString *error, QString *written)
{
    SafeFile f(path, FileName::Own);
    // The file counts as written only after open, write and commit all succeed; the first
    // failure's reason comes from f.error().
    if (!f.open() || !f.write(bytes) || !f.commit()) {
        if (error)
            *error = f.error();
        return false;
    }
    // The path reported is the one SafeFile wrote, taken from f.path().
    if (written)
        *written = f.path();
    return true;
}

} // namespace kelvo
