#pragma once
// The support bundle: one zip for the service desk with the settings file
// (every secret key's line removed), the newest files of the Logs folder (the
// message logs and the frame traces) and any further traces named by the
// caller. The zip is written whole or not at all: a failure leaves no file.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvo::diag {

struct BundleOptions
{
    QString settingsFile;      // KelvoStat.ini
    QString logsFolder;        // Logs
    QStringList extraFiles;    // traces written elsewhere (--trace FILE)
    int maxLogFiles = 12;      // the newest ones
    qint64 maxLogBytes = 64 * 1024 * 1024; // all logs together; older ones are left out
};

struct BundleResult
{
    bool ok = false;
    QString error;             // Russian, for the user
    QStringList entries;       // names inside the zip, in the order written
    QStringList removedKeys;   // "Section.Key" of every secret line left out
};

// The settings text with the line of every secret key (SettingKey::secret)
// replaced by a comment saying it was removed; every other byte kept.
QByteArray WithoutSecrets(const QByteArray &ini, QStringList *removedKeys = nullptr);

BundleResult WriteSupportBundle(const QString &zipPath, const BundleOptions &o);

} // namespace kelvo::diag
