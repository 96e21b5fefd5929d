#pragma once
// TTestPacketFrm "TestPacket": request frames typed in hex, sent once or on a
// timer over a COM port, the reply dumped with its checksums, counters and
// the "ErrorsCS.log" lines. The exchange runs in a worker thread so that the
// window stays responsive; a send never overlaps the next one.
#include "diagnostics/PacketConsole.h"

#include <QDialog>
#include <QLabel>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QThread;
class QTimer;

namespace kelvo::ui {

class PortChoice;

// A label that reports a double click (the counters reset on it).
class DblClickLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;
};

class TTestPacketFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TTestPacketFrm(QWidget *parent = nullptr);
    ~TTestPacketFrm() override;

    // Where the log goes (the program folder unless a test says otherwise).
    void setLogPath(const QString &path) { m_logPath = path; }
    const diag::PacketConsole &console() const { return m_console; }
    bool busy() const { return m_worker != nullptr; }

    QLineEdit *ECMD;
    QPushButton *Button1;
    QPlainTextEdit *Memo;
    QLineEdit *ECS;
    QLineEdit *ECS2;
    QLabel *LErrors;
    DblClickLabel *Label3;
    QPushButton *Button2;
    PortChoice *m_port; // CBPort and, for TCP, the host and port
    QComboBox *CBPort;
    QComboBox *CBBaud;
    QSpinBox *Edit1; // with UDInterval: the cycle interval in ms
    QPushButton *BT2K;
    QSpinBox *EAddr;
    QSpinBox *ELen;
    QPushButton *BSearch;
    QSpinBox *EArc, *ED, *EM, *EY, *EH;
    QTimer *Timer1;

signals:
    // One exchange (or a refused text) has been shown.
    void exchangeShown();

protected:
    void hideEvent(QHideEvent *e) override;

private:
    void Button1Click();
    void Button2Click();
    void Timer1Timer();
    void Edit1Change(int value);
    void Label3DblClick();
    void BT2KClick();
    void BSearchClick();
    void showResult(const diag::ConsoleResult &r);
    void waitForWorker();

    diag::PacketConsole m_console;
    QString m_logPath;
    QString m_sentTo; // the port of the exchange under way, for its messages
    QThread *m_worker = nullptr;
};

} // namespace kelvo::ui
