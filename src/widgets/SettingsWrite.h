#pragma once
// Writes a dialog's keys one by one, in the caller's order, and tells the user
// once when the settings file could not be written.
#include <QString>

class QWidget;

namespace kelvo::ui {

class SettingsWriter
{
public:
    void str(const QString &section, const QString &key, const QString &value);
    void integer(const QString &section, const QString &key, int value);
    void boolean(const QString &section, const QString &key, bool value);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Shows the first failure in an error box; true when every write succeeded.
    bool report(QWidget *parent) const;

private:
    void note(bool ok, const QString &err);
    QString m_error;
};

} // namespace kelvo::ui
