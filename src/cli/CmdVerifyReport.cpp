// kelvostat-cli verify-report FILE.html [--key KEY]: checks an HTML protocol
// report: its block is well-formed XML, its digest matches, and its records
// add up to its sum line. Exit 0 when both checks pass, 3 when either fails,
// 1 when the file cannot be checked.
#include "base/SafeFile.h"
#include "base/Settings.h"
#include "cli/CliCommand.h"
#include "reports/ReportVerify.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// A report is a few hundred kilobytes; its header and footer may carry scripts.
constexpr qint64 MaxReportSize = 64 * 1024 * 1024;

int runVerifyReport(const QStringList &args)
{
    QString file;
    QString key = settings().HashKey;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--key") && i + 1 < args.size())
            key = args[++i];
        else if (a.startsWith(QLatin1String("--")) || !file.isEmpty())
            return usageError(QStringLiteral("verify-report: неверный аргумент %1").arg(a));
        else
            file = a;
    }
    if (file.isEmpty())
        return usageError(QStringLiteral("verify-report: не задан файл"));
    QByteArray bytes;
    QString why;
    if (!LoadFile(file, MaxReportSize, bytes, &why)) {
        err() << "Невозможно открыть файл " << QDir::toNativeSeparators(file) << ": " << why << Qt::endl;
        return 1;
    }
    const ReportVerification v = VerifyReport(bytes, key);
    if (!v.wellFormed) {
        err() << v.error << Qt::endl;
        return 1;
    }
    const DigestCheck &c = v.digest;
    if (c.matches())
        out() << "Контрольная сумма верна: " << c.stored << '\n';
    else
        out() << "Контрольная сумма НЕ совпадает: в файле " << c.stored << ", вычислено " << c.computed << '\n';
    if (v.sumsAddUp) {
        out() << "Записи сходятся с итоговой строкой (записей: " << v.records << ")\n";
    } else {
        out() << "Записи НЕ сходятся с итоговой строкой (записей: " << v.records << "):\n";
        for (const QString &e : v.sumErrors)
            out() << "  " << e << '\n';
    }
    return v.ok() ? 0 : 3;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdVerifyReport = {
    "verify-report", "verify-report FILE.html [--key KEY]", &runVerifyReport};
