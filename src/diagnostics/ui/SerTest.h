#pragma once
// TTestFrm "Тест порта": the loop test of a COM port, one round every 700 ms
// while the window is shown. The port comes from the list in the window (the
// configured one at first); choosing another reopens the test on it. GUI thread only; the pause between
// send and receive lets the window process its events.
#include "diagnostics/PortLoopTest.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTimer;

namespace kelvo::ui {

class TTestFrm : public QDialog
{
    Q_OBJECT
public:
    explicit TTestFrm(QWidget *parent = nullptr);

    static QString openErrorText() { return QStringLiteral("Ошибка открытия порта.     "); }

    QLineEdit *sendField() const { return EdSend; }
    QLineEdit *receiveField() const { return EdRecv; }
    bool portOpen() const { return fPortOpen; }
    QTimer *timer() const { return Timer1; }
    QComboBox *portList() const { return CBPort; }
    // The COM number chosen in the list.
    int comPort() const;

protected:
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void FormShow();
    void Timer1Timer();
    void closePort();

    QLineEdit *EdSend;
    QLineEdit *EdRecv;
    QComboBox *CBPort;
    QTimer *Timer1;
    diag::PortLoopTest m_test;
    bool fPortOpen = false;
};

} // namespace kelvo::ui
