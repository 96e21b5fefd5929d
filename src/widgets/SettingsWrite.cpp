/*
 * Collects the result of several settings writes and keeps only the first error; report() then
 * shows that one error in a single box.
 */
#include "widgets/SettingsWrite.h"

#include "base/Settings.h"
#include "base/SettingsKeys.h"

#include <QMessageBox>

namespace kelvo::ui {

void SettingsWriter::note(bool ok, const QString &err)
{
    if (!ok && m_error.isEmpty())
        m_error = err.isEmpty() ? QStringLiteral("Не удалось записать файл настроек.") : err;
}

void SettingsWriter::write(const void *field)
{
    Settings &s = settings();
    for (const SettingKey &k : settingKeys()) {
        // Fields are matched by address, so only a reference into settings() itself finds its key.
        // A reference to a copy falls through to the assertion.
        if (k.field(s) == field) {
            QString err;
            note(writeSettingString(k.section, k.key, settingText(s, k), &err), err);
            return;
        }
    }
    Q_ASSERT_X(false, "SettingsWriter::field", "not a field of settings() in the key table");
    // Builds without the assertion record the miss as a generic write failure.
    note(false, {});
}

void SettingsWriter::port(int n, const QString &device)
{
    QString err;
    note(writeSettingPort(n, device, &err), err);
}

bool SettingsWriter::report(QWidget *parent) const
{
    if (ok())
        return true;
    QMessageBox::critical(parent, QStringLiteral("Ошибка"),
                          QStringLiteral("Настройки не сохранены в файл:\n%1").arg(m_error));
    return false;
}

} // namespace kelvo::ui
