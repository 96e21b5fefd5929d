#pragma once
// Headless Chromium for tests that check generated HTML in a real browser.
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace kelvotest {

// The browser's path, or empty when none is installed (the test skips).
inline QString chromium()
{
    for (const char *name : {"chromium", "chromium-browser", "google-chrome"}) {
        const QString p = QStandardPaths::findExecutable(QLatin1String(name));
        if (!p.isEmpty())
            return p;
    }
    return {};
}

// Headless, offline, with a throw-away profile folder.
inline QStringList chromiumArgs(const QString &profile)
{
    return {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
            QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
            QStringLiteral("--disable-sync"), QStringLiteral("--no-first-run"),
            QStringLiteral("--user-data-dir=") + profile};
}

} // namespace kelvotest
