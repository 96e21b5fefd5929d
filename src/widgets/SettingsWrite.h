#pragma once
// Writes a dialog's keys one by one, in the caller's order, and tells the user
// once when the settings file could not be written.
#include <QString>

class QWidget;

namespace kelvo::ui {

class SettingsWriter
{
public:
    // Writes the key behind this field of settings() with the field's value,
    // section, key and spelling as the key table has them.
    template <typename T>
    void field(const T &f)
    {
        write(static_cast<const void *>(&f));
    }
    // COM number n of a serial device (a key of [Ports]).
    void port(int n, const QString &device);

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    // Shows the first failure in an error box; true when every write succeeded.
    bool report(QWidget *parent) const;

private:
    void write(const void *field);
    void note(bool ok, const QString &err);
    QString m_error;
};

} // namespace kelvo::ui
