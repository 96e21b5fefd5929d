#pragma once
// Converts a workbook to CSV with LibreOffice headless, the real client the
// tests check workbooks with: one CSV per sheet of stored (not shown) values,
// in a throw-away profile. Tests skip with a message when soffice is absent.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace kelvo::test {

inline QString sofficePath()
{
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// The rows of the first sheet of `xlsx` as CSV fields (quotes removed); empty
// with a reason in *error when the conversion failed.
inline QList<QStringList> workbookCsv(const QString &xlsx, const QString &workDir, QString *error)
{
    const QString profile = QDir(workDir).filePath(QStringLiteral("lo-profile"));
    const QString outDir = QDir(workDir).filePath(QStringLiteral("lo-out"));
    QDir().mkpath(outDir);
    QProcess p;
    p.start(sofficePath(),
            {QStringLiteral("--headless"),
             QStringLiteral("-env:UserInstallation=file://") + profile,
             QStringLiteral("--convert-to"),
             QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
             QStringLiteral("--outdir"), outDir, xlsx});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        p.kill();
        *error = QStringLiteral("soffice: ") + QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QDir out(outDir);
    const QStringList csvs = out.entryList({QFileInfo(xlsx).completeBaseName() + QStringLiteral("*.csv")});
    if (csvs.isEmpty()) {
        *error = QStringLiteral("soffice wrote no CSV: ") + QString::fromUtf8(p.readAllStandardOutput());
        return {};
    }
    QFile f(out.filePath(csvs.first()));
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return {};
    }
    QList<QStringList> rows;
    for (const QString &line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'))) {
        QStringList fields;
        QString cur;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar ch = line[i];
            if (ch == QLatin1Char('"')) {
                if (quoted && i + 1 < line.size() && line[i + 1] == QLatin1Char('"')) {
                    cur += ch;
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else if (ch == QLatin1Char(',') && !quoted) {
                fields << cur;
                cur.clear();
            } else if (ch != QLatin1Char('\r')) {
                cur += ch;
            }
        }
        fields << cur;
        rows << fields;
    }
    return rows;
}

} // namespace kelvo::test
