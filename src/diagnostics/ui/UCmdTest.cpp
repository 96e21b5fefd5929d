#include "diagnostics/ui/UCmdTest.h"

#include "base/ComPorts.h"
#include "base/Settings.h"
#include "widgets/PortChoice.h"
#include "diagnostics/FrameText.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace kelvo::ui {

void DblClickLabel::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The signal goes out before the base class handles the event.
    emit doubleClicked();
    QLabel::mouseDoubleClickEvent(e);
}

namespace {
QSpinBox *spin(const char *name, int lo, int hi, int value)
{
    auto *s = new QSpinBox;
    s->setObjectName(QLatin1String(name));
    s->setRange(lo, hi);
    s->setValue(value);
    return s;
}

QLineEdit *shortField(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    e->setMaximumWidth(48);
    return e;
}
} // namespace

TTestPacketFrm::TTestPacketFrm(QWidget *parent)
    : QDialog(parent)
    , ECMD(new QLineEdit)
    , Button1(new QPushButton(QStringLiteral("Send")))
    , Memo(new QPlainTextEdit)
    , ECS(shortField("ECS"))
    , ECS2(shortField("ECS2"))
    , LErrors(new QLabel)
    , Label3(new DblClickLabel)
    , Button2(new QPushButton(QStringLiteral("Start")))
    , m_port(new PortChoice(QStringLiteral("CBPort")))
    , CBPort(m_port->list())
    , CBBaud(new QComboBox)
    , Edit1(spin("Edit1", 200, 10000, 1000))
    , BT2K(new QPushButton(QStringLiteral("T2K")))
    , EAddr(spin("EAddr", 0, 65535, 0))
    , ELen(spin("ELen", 0, 255, 16))
    , BSearch(new QPushButton(QStringLiteral("Srch")))
    , EArc(spin("EArc", 0, 255, 1))
    , ED(spin("ED", 0, 99, 1))
    , EM(spin("EM", 0, 99, 1))
    , EY(spin("EY", 0, 99, 24))
    , EH(spin("EH", 0, 99, 0))
    , Timer1(new QTimer(this))
    , m_logPath(diag::PacketConsole::defaultLogPath())
{
    setObjectName(QStringLiteral("TTestPacketFrm"));
    setWindowTitle(QStringLiteral("TestPacket"));
    ECMD->setObjectName(QStringLiteral("ECMD"));
    Button1->setObjectName(QStringLiteral("Button1"));
    Memo->setObjectName(QStringLiteral("Memo"));
    LErrors->setObjectName(QStringLiteral("LErrors"));
    Label3->setObjectName(QStringLiteral("Label3"));
    Button2->setObjectName(QStringLiteral("Button2"));
    CBBaud->setObjectName(QStringLiteral("CBBaud"));
    BT2K->setObjectName(QStringLiteral("BT2K"));
    BSearch->setObjectName(QStringLiteral("BSearch"));

    // FormCreate
    Memo->setReadOnly(true);
    // Courier New comes first, with the system's fixed font as a fallback, so the dump's columns
    // line up.
    QFont mono(QStringLiteral("Courier New"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFamilies({QStringLiteral("Courier New"), QFontDatabase::systemFont(QFontDatabase::FixedFont).family()});
    Memo->setFont(mono);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The dump is at least 54 digit-widths of that font wide and 270 pixels high.
    Memo->setMinimumSize(QFontMetrics(mono).horizontalAdvance(QLatin1Char('0')) * 54, 270);
    m_port->setComNumber(int(settings().ComPort));
    // Only the table's rates from 600 to 57600 are offered, with 9600 preselected.
    for (int b : BaudRateTable)
        if (b >= 600 && b <= 57600)
            CBBaud->addItem(QString::number(b));
    CBBaud->setCurrentText(QStringLiteral("9600"));
    Edit1->setSingleStep(10);
    // From here on the cycle interval follows Edit1 (200 to 10000 ms, in steps of 10) through
    // Edit1Change.
    Timer1->setInterval(Edit1->value());
    Label3->setText(m_console.counters.text());
    Label3->setToolTip(QStringLiteral("Двойной щелчок сбрасывает счетчики"));

    connect(Button1, &QPushButton::clicked, this, &TTestPacketFrm::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TTestPacketFrm::Button2Click);
    connect(Timer1, &QTimer::timeout, this, &TTestPacketFrm::Timer1Timer);
    connect(Edit1, &QSpinBox::valueChanged, this, &TTestPacketFrm::Edit1Change);
    connect(Label3, &DblClickLabel::doubleClicked, this, &TTestPacketFrm::Label3DblClick);
    connect(BT2K, &QPushButton::clicked, this, &TTestPacketFrm::BT2KClick);
    connect(BSearch, &QPushButton::clicked, this, &TTestPacketFrm::BSearchClick);

    auto *top = new QHBoxLayout;
    top->addWidget(ECMD, 1);
    top->addWidget(Button1);
    auto *sums = new QHBoxLayout;
    sums->addWidget(new QLabel(QStringLiteral("CS")));
    sums->addWidget(ECS);
    sums->addWidget(new QLabel(QStringLiteral("Stored")));
    sums->addWidget(ECS2);
    sums->addWidget(LErrors, 1);
    auto *cycle = new QHBoxLayout;
    cycle->addWidget(m_port);
    cycle->addWidget(CBBaud);
    cycle->addWidget(Edit1);
    cycle->addWidget(new QLabel(QStringLiteral("мс")));
    cycle->addWidget(Button2);
    cycle->addStretch(1);
    cycle->addWidget(Label3);
    auto *compose = new QHBoxLayout;
    compose->addWidget(BT2K);
    compose->addWidget(new QLabel(QStringLiteral("Адрес")));
    compose->addWidget(EAddr);
    compose->addWidget(new QLabel(QStringLiteral("Длина")));
    compose->addWidget(ELen);
    compose->addSpacing(16);
    compose->addWidget(BSearch);
    // Adds labels and boxes for archive, hour, day, month and year, in that order.
    for (auto [text, box] : {std::pair{"Арх", EArc}, {"Ч", EH}, {"Д", ED}, {"М", EM}, {"Г", EY}}) {
        compose->addWidget(new QLabel(QString::fromUtf8(text)));
        compose->addWidget(box);
    }
    compose->addStretch(1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(Memo, 1);
    lay->addLayout(sums);
    lay->addLayout(cycle);
    lay->addLayout(compose);
}

TTestPacketFrm::~TTestPacketFrm() { waitForWorker(); }

void TTestPacketFrm::Button1Click()
{
    if (m_worker)
        return; // the exchange still running answers first
    QString why;
    const QByteArray frame = diag::PacketConsole::prepare(ECMD->text(), &why);
    // An empty frame with an empty reason means there is nothing to send, and it passes silently.
    // With a reason, the error line shows it.
    if (frame.isEmpty()) {
        if (!why.isEmpty()) {
            LErrors->setText(QStringLiteral("Не отправлено: ") + why);
            emit exchangeShown();
        }
        return;
    }
    diag::ConsoleOptions o;
    // TCP takes host and port from the port choice, while serial takes the device of the chosen
    // COM number. The speed applies in both cases.
    if (m_port->isTcp()) {
        o.host = m_port->host();
        o.port = m_port->port();
    } else {
        o.device = comPortDevice(m_port->comNumber());
    }
    o.baud = CBBaud->currentText().toInt();
    // The port text is kept for the error line because the choice can change while the exchange
    // runs.
    m_sentTo = m_port->portText();
    // A negative extra delay in the settings counts as 0.
    o.additionalDelay = uint32_t(std::max(0, settings().AdditionalDelay));
    // The result is shared so that the worker fills it and the finished slot, run in the GUI
    // thread after the thread ends, reads it.
    auto result = std::make_shared<diag::ConsoleResult>();
    m_worker = QThread::create([this, frame, o, result] { *result = m_console.exchange(frame, o); });
    connect(m_worker, &QThread::finished, this, [this, result] {
        // The pointer is cleared before showResult, because showResult emits exchangeShown and its
        // receivers may start another Send.
        m_worker->deleteLater();
        m_worker = nullptr;
        Button1->setEnabled(true);
        showResult(*result);
    });
    // Send stays disabled while the exchange runs.
    Button1->setEnabled(false);
    m_worker->start();
}

void TTestPacketFrm::showResult(const diag::ConsoleResult &r)
{
    // The dump and checksums change only when the port opened. After an open failure, the previous
    // ones stay on screen.
    if (r.opened) {
        Memo->setPlainText(r.dump().join(QLatin1Char('\n')));
        ECS->setText(diag::hexText(QByteArray(1, char(r.ECS()))));
        ECS2->setText(diag::hexText(QByteArray(1, char(r.ECS2()))));
    }
    // The date locale is copied from the settings at every result, so a change applies to the next
    // accounting.
    m_console.DateLocale = settings().DateLocale;
    LErrors->setText(m_console.account(r, m_logPath));
    // When the port did not open, the code and the open reason replace the text from account.
    if (!r.opened)
        LErrors->setText(QStringLiteral("Err Code: %1 ").arg(r.code) + portOpenFailedText(m_sentTo, r.openReason));
    Label3->setText(m_console.counters.text());
    emit exchangeShown();
}

void TTestPacketFrm::Button2Click()
{
    // One button toggles the cycle, and its text names the action the next click will take.
    if (Timer1->isActive()) {
        Timer1->stop();
        Button2->setText(QStringLiteral("Start"));
    } else {
        Timer1->start();
        Button2->setText(QStringLiteral("Stop"));
    }
}

void TTestPacketFrm::Timer1Timer()
{
    // A tick that comes while the last exchange still runs is skipped.
    if (!m_worker)
        Button1Click();
}

void TTestPacketFrm::Edit1Change(int value) { Timer1->setInterval(value); }

void TTestPacketFrm::Label3DblClick()
{
    // Assigning a default-constructed counters object clears them, and the label shows the new
    // text at once.
    m_console.counters = {};
    Label3->setText(m_console.counters.text());
}

void TTestPacketFrm::BT2KClick()
{
    // The composed timer-read frame goes into ECMD as hex, where Send picks it up. The console's
    // FirstPacket is set along with it.
    ECMD->setText(diag::hexText(diag::composeTimerRead(EAddr->value(), ELen->value())));
    m_console.FirstPacket = true;
}

void TTestPacketFrm::BSearchClick()
{
    // Same as T2K for the archive search frame, built from the archive number, hour, day, month
    // and year.
    ECMD->setText(diag::hexText(
        diag::composeArchiveSearch(EArc->value(), EH->value(), ED->value(), EM->value(), EY->value())));
    m_console.FirstPacket = true;
}

void TTestPacketFrm::waitForWorker()
{
    // Used by the destructor: it blocks until an exchange under way ends, then deletes the thread
    // itself instead of leaving that to the finished slot.
    if (m_worker) {
        m_worker->wait();
        delete m_worker;
        m_worker = nullptr;
    }
}

void TTestPacketFrm::hideEvent(QHideEvent *e)
{
    // The cycle ends with the window; an exchange under way finishes first.
    Timer1->stop();
    // The button text is reset to match the stopped timer.
    Button2->setText(QStringLiteral("Start"));
    QDialog::hideEvent(e);
}

} // namespace kelvo::ui
