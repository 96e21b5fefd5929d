/*
 * The port test window drives a PortLoopTest from the GUI thread. Showing the window queues
 * FormShow, which opens the chosen COM port at the configured speed and starts Timer1. Each tick
 * then runs one send, pause and receive and colours the two fields. Hiding the window or choosing
 * another port calls closePort, which stops the timer and closes the test. fPortOpen is the flag
 * every step checks.
 */
#include "diagnostics/ui/SerTest.h"

#include "base/ComPorts.h"
#include "base/Settings.h"
#include "diagnostics/ui/StateColor.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

namespace kelvo::ui {

TTestFrm::TTestFrm(QWidget *parent)
    : QDialog(parent)
    , EdSend(new QLineEdit)
    , EdRecv(new QLineEdit)
    , CBPort(new QComboBox)
    , Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("TTestFrm"));
    setWindowTitle(QStringLiteral("Тест порта"));
    EdSend->setObjectName(QStringLiteral("EdSend"));
    EdRecv->setObjectName(QStringLiteral("EdRecv"));
    for (QLineEdit *e : {EdSend, EdRecv}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus); // a focused field would show its text selected
        e->setAlignment(Qt::AlignCenter);
        e->setMinimumWidth(160);
    }
    CBPort->setObjectName(QStringLiteral("CBPort"));
    CBPort->setToolTip(QStringLiteral("Порт, который проверяется"));
    // A configured number of 0 or below counts as COM1.
    const int configured = std::max(1, int(settings().ComPort));
    // COM1 to COM16 are always listed, and a configured port above 16 is added after them. With
    // COM20 configured, the list is COM1 to COM16, then COM20.
    for (int n = 1; n <= std::max(16, configured); ++n)
        if (n <= 16 || n == configured)
            CBPort->addItem(QStringLiteral("COM%1").arg(n), n);
    CBPort->setCurrentIndex(CBPort->findData(configured));
    // The old port is closed first because FormShow returns without doing anything while a port is
    // open.
    connect(CBPort, &QComboBox::currentIndexChanged, this, [this] {
        closePort();
        FormShow();
    });
    auto *close = new QPushButton(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("BtClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Порт")), 0, 0);
    grid->addWidget(CBPort, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Передача")), 1, 0);
    grid->addWidget(EdSend, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Прием")), 2, 0);
    grid->addWidget(EdRecv, 2, 1);
    grid->addWidget(close, 3, 0, 1, 2, Qt::AlignCenter);

    Timer1->setInterval(diag::PortLoopTest::kPeriodMs);
    connect(Timer1, &QTimer::timeout, this, &TTestFrm::Timer1Timer);
}

void TTestFrm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // After the window is up, so that the error box has it as its owner.
    QMetaObject::invokeMethod(this, &TTestFrm::FormShow, Qt::QueuedConnection);
}

int TTestFrm::comPort() const
{
    return CBPort->currentData().toInt();
}

void TTestFrm::FormShow()
{
    // A queued call that arrives after the window was hidden does nothing, and an open port is
    // never opened twice.
    if (!isVisible() || fPortOpen)
        return;
    const int speed = effectiveBaudRate(settings());
    const int n = comPort();
    QString why;
    // On failure the box is shown and the timer is not started. The test stays idle until another
    // port is chosen or the window is shown again.
    if (!m_test.open(comPortDevice(n), uint32_t(speed), &why)) {
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              openErrorText() + QLatin1Char('\n') + portOpenFailedText(comPortText(n), why));
        return;
    }
    fPortOpen = true;
    setWindowTitle(QStringLiteral("Тест: COM%1, %2 bps").arg(n).arg(speed));
    Timer1->start();
}

void TTestFrm::Timer1Timer()
{
    // The timer is stopped for the round because the pause processes events, and a tick must not
    // start a second round inside it. It restarts after the receive, so the 700 ms lie between
    // rounds.
    Timer1->stop();
    if (!fPortOpen)
        return;
    const bool sendOk = m_test.send();
    EdSend->setText(sendOk ? QStringLiteral("SEND OK") : QStringLiteral("ERROR"));
    setStateColor(EdSend, sendOk);
    m_test.pause([] { QCoreApplication::processEvents(); });
    if (!fPortOpen)
        return; // closed during the pause
    const bool recvOk = m_test.receive();
    EdRecv->setText(recvOk ? QStringLiteral("RECEIVE OK") : QStringLiteral("ERROR"));
    setStateColor(EdRecv, recvOk);
    Timer1->start();
}

void TTestFrm::hideEvent(QHideEvent *e)
{
    closePort();
    QDialog::hideEvent(e);
}

void TTestFrm::closePort()
{
    Timer1->stop();
    m_test.close();
    fPortOpen = false;
}

} // namespace kelvo::ui
