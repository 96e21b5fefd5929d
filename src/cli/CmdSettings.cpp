// kelvostat-cli settings: every setting with its effective value, as INI text.
#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "cli/CliCommand.h"

#include <QDir>

namespace {

// Accepts no arguments. It prints the settings as INI text, then one "; name = value" line for
// each derived value, so the whole output can still be read as a settings file. It always returns
// 0 once past the argument check.
int runSettings(const QStringList &args)
{
    using namespace kelvo;
    if (!args.isEmpty())
        return cli::usageError(QStringLiteral("команда settings не принимает аргументов: %1")
                                   .arg(args.join(u' ')));
    const Settings &s = settings();
    cli::out() << settingsAsIniText(s);
    // What the program derives from the keys, as comments so that the text
    // stays a valid settings file.
    auto note = [](const QString &name, const QString &value) {
        cli::out() << "; " << name << " = " << value << '\n';
    };
    cli::out() << '\n';
    note(QStringLiteral("VersionText"), s.VersionText);
    note(QStringLiteral("VersionTag"), s.VersionTag);
    // The stored BaudRate is a 1-based position in the rate table, which LinkOptions::baudRate
    // also reads that way. This line shows the rate in bit/s instead.
    note(QStringLiteral("BaudRate (bit/s)"), QString::number(effectiveBaudRate(s)));
    // Shows the device name the program makes from the ComPort setting.
    note(QStringLiteral("ComPortDevice"), comPortDevice(s.ComPort));
    note(QStringLiteral("FmtQ"), s.FmtQ);
    note(QStringLiteral("FmtMV"), s.FmtMV);
    note(QStringLiteral("FmtTP"), s.FmtTP);
    note(QStringLiteral("FmtT"), s.FmtT);
    note(QStringLiteral("TemplatePrefix"), s.TemplatePrefix);
    note(QStringLiteral("ShortAddress"), s.ShortAddress);
    // The folders are shown with the platform's own separators, so they read like the paths the
    // user types.
    note(QStringLiteral("SettingsFile"), QDir::toNativeSeparators(settingsFilePath()));
    note(QStringLiteral("ProgramFolder"), QDir::toNativeSeparators(programFolder()));
    note(QStringLiteral("DataFolder"), QDir::toNativeSeparators(dataFolder()));
    note(QStringLiteral("ReportsFolder"), QDir::toNativeSeparators(reportsFolder()));
    note(QStringLiteral("LogsFolder"), QDir::toNativeSeparators(logsFolder()));
    note(QStringLiteral("TemplatesFolder"), QDir::toNativeSeparators(templatesFolder()));
    note(QStringLiteral("HtmlFolder"), QDir::toNativeSeparators(htmlFolder()));
    return 0;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdSettings = {
    "settings", "settings                 все настройки с действующими значениями (текст INI)", &runSettings};
