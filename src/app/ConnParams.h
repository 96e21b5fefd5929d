#pragma once
// TConnParForm, "Параметры соединения": link kind, port, speed, modem, TCP/IP
// address and the timings of each link kind.
#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace kelvo::ui {

class TConnParForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConnParForm(QWidget *parent = nullptr);

    // Every control from the settings in memory (done on every show).
    void loadFromSettings();
    // "Стандартные значения" after the user said yes.
    void applyStandardValues();

    // Controls, for the main window's tests.
    QRadioButton *modeButton(int mode) const { return m_mode[mode]; }
    QTabWidget *pages() const { return m_pages; }
    QComboBox *portBox() const { return m_port; }
    QComboBox *speedBox() const { return m_speed; }
    QLineEdit *phoneEdit() const { return m_phone; }
    QLineEdit *initEdit() const { return m_init; }
    QRadioButton *toneButton() const { return m_tone; }
    QRadioButton *pulseButton() const { return m_pulse; }
    QLineEdit *ipEdit() const { return m_ip; }
    QSpinBox *tcpPortBox() const { return m_tcpPort; }
    // kind 0 serial, 1 modem, 2 Ethernet; field 0 Tb, 1 Tp, 2 N
    QSpinBox *timingBox(int kind, int field) const { return m_timing[kind][field]; }
    QSpinBox *reconnectsBox() const { return m_reconnects; }
    QCheckBox *gprsBox() const { return m_gprs; }
    QPlainTextEdit *helpText() const { return m_help; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *standardButton() const { return m_standard; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The help page, line by line.
    static QStringList helpLines();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The constructor's pieces, top to bottom.
    QGroupBox *buildKindBox();
    void buildSerialPage();
    void buildTcpPage();
    QWidget *buildDelayPage();
    QGroupBox *buildParamBox(QWidget *delayPage);
    QHBoxLayout *buildButtons();

    void ModeClick();
    void StandardClick();
    void OKClick();
    void fillPorts();
    // Port 0 in "TCP порт": the range note, the field in focus, true.
    bool refuseTcpPortZero();

    QRadioButton *m_mode[3];
    QTabWidget *m_pages;
    QWidget *m_serialPage;
    QWidget *m_tcpPage;
    QComboBox *m_port;
    QComboBox *m_speed;
    QLineEdit *m_phone;
    QLineEdit *m_init;
    QRadioButton *m_tone;
    QRadioButton *m_pulse;
    QLineEdit *m_ip;
    QSpinBox *m_tcpPort;
    QSpinBox *m_timing[3][3];
    QSpinBox *m_reconnects;
    QCheckBox *m_gprs;
    QPlainTextEdit *m_help;
    QLabel *m_notes;
    QPushButton *m_ok;
    QPushButton *m_standard;
    QPushButton *m_cancel;
};

// COM number for a serial device path: the number [Ports] already gives it,
// else the first number that is neither a [Ports] key nor has its default
// device /dev/ttyS<n-1> present; 0 when all 255 are taken.
int comNumberForDevice(const QString &device);

} // namespace kelvo::ui
