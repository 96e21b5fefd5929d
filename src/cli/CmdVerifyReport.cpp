// kelvostat-cli verify-report FILE.html [--key KEY]: recomputes the digest of
// an HTML protocol report and says whether it matches the one in the file.
#include "base/Settings.h"
#include "cli/CliCommand.h"
#include "reports/ReportDigest.h"

#include <QFile>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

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
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        err() << "Невозможно открыть файл " << file << Qt::endl;
        return 1;
    }
    const DigestCheck c = CheckReportDigest(f.readAll(), key);
    if (!c.parsed) {
        err() << c.error << Qt::endl;
        return 1;
    }
    if (c.matches()) {
        out() << "Контрольная сумма верна: " << c.stored << '\n';
        return 0;
    }
    out() << "Контрольная сумма НЕ совпадает: в файле " << c.stored << ", вычислено " << c.computed << '\n';
    return 3;
}

const bool registered = registerCommand(
    {"verify-report", "verify-report FILE.html [--key KEY]", &runVerifyReport});

} // namespace
