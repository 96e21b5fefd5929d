/*
 * Declares the dialog of service settings. Its controls are reached through read-only accessors,
 * and the check boxes through box() by settings key, not through one member each. showEvent
 * refreshes the controls each time the dialog is shown.
 */
#pragma once
// TFormHiddenOpt, "Скрытые настройки": service settings the ordinary dialogs
// do not show.
#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace kelvo::ui {

class TFormHiddenOpt : public QDialog
{
    Q_OBJECT
public:
    explicit TFormHiddenOpt(QWidget *parent = nullptr);

    void loadFromSettings();
    // The entry of the packet size list shown for a stored PacketSize.
    static QString packetSizeEntry(int packetSize);

    QCheckBox *box(const QString &key) const;   // by the setting's key
    QLineEdit *altPathD() const { return m_altD; }
    QLineEdit *altPathR() const { return m_altR; }
    QLineEdit *formula() const { return m_formula; }
    QComboBox *packetSize() const { return m_packet; }
    QSpinBox *rh1() const { return m_rh1; }
    QSpinBox *rd1() const { return m_rd1; }
    QSpinBox *rh2() const { return m_rh2; }
    QSpinBox *rd2() const { return m_rd2; }
    QSpinBox *devIdRetry() const { return m_devId; }
    QSpinBox *cycle() const { return m_cycle; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *editButton() const { return m_edit; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    QCheckBox *addBox(const QString &key, const QString &text);
    void browse(QLineEdit *field);
    void OKClick();
    void EditClick();

    // Maps each settings key to its check box. It is filled only by addBox during construction.
    QHash<QString, QCheckBox *> m_boxes;
    QLineEdit *m_altD;
    QLineEdit *m_altR;
    QLineEdit *m_formula;
    QComboBox *m_packet;
    // Hours and days for the two quick-read buttons, in the order of their rows.
    QSpinBox *m_rh1, *m_rd1, *m_rh2, *m_rd2;
    QSpinBox *m_devId;
    QSpinBox *m_cycle;
    QLabel *m_notes;
    QPushButton *m_ok;
    QPushButton *m_edit;
};

} // namespace kelvo::ui
