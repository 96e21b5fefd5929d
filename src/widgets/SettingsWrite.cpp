#include "widgets/SettingsWrite.h"

#include "base/Settings.h"

#include <QMessageBox>

namespace kelvo::ui {

void SettingsWriter::note(bool ok, const QString &err)
{
    if (!ok && m_error.isEmpty())
        m_error = err.isEmpty() ? QStringLiteral("Не удалось записать файл настроек.") : err;
}

void SettingsWriter::str(const QString &section, const QString &key, const QString &value)
{
    QString err;
    note(writeSettingString(section, key, value, &err), err);
}

void SettingsWriter::integer(const QString &section, const QString &key, int value)
{
    QString err;
    note(writeSettingInteger(section, key, value, &err), err);
}

void SettingsWriter::boolean(const QString &section, const QString &key, bool value)
{
    QString err;
    note(writeSettingBool(section, key, value, &err), err);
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
