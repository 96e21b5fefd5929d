#pragma once
// Headless Chromium for tests that check what a real browser makes of our
// files; a test skips with a message when none is installed.
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace kelvotest {

// The browser's path, empty when none is installed.
inline QString chromium()
{
    for (const char *name : {"chromium", "chromium-browser", "google-chrome"}) {
        const QString p = QStandardPaths::findExecutable(QLatin1String(name));
        if (!p.isEmpty())
            return p;
    }
    return {};
}

// Arguments of a quiet headless run with a throw-away profile.
inline QStringList chromiumArgs(const QString &profile)
{
    return {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"), QStringLiteral("--no-first-run"),
            QStringLiteral("--user-data-dir=") + profile};
}

} // namespace kelvotest
