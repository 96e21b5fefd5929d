#pragma once
// Small file helpers of the hostile-target tests: read, write, and a snapshot
// of a folder (every name with its bytes, link target or kind, links not
// followed) to show that nothing changed.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

namespace kelvotest {

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

inline QMap<QString, QString> folderSnapshot(const QString &dir)
{
    QMap<QString, QString> m;
    for (const QFileInfo &fi : QDir(dir).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                                       | QDir::System)) {
        if (fi.isSymLink())
            m[fi.fileName()] = QStringLiteral("link:") + fi.symLinkTarget();
        else if (fi.isDir())
            m[fi.fileName()] = QStringLiteral("dir");
        else if (fi.isFile())
            m[fi.fileName()] = QString::fromLatin1(fileBytes(fi.filePath()).toHex());
        else
            m[fi.fileName()] = QStringLiteral("other");
    }
    return m;
}

} // namespace kelvotest
