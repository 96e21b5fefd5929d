/*
 * Implements the connection settings dialog. Radio buttons pick RS-232/485, modem or Ethernet, and
 * tabs hold the serial and modem fields, the TCP address, the Tb/Tp/N delays of each kind and a
 * help text. Each time the dialog is shown, loadFromSettings copies the settings into the widgets;
 * OKClick writes them back and passes each stored field to a SettingsWriter. Index 0, 1, 2 means
 * serial, modem, Ethernet throughout: the mode buttons, the timing rows, timingOf and ConnectMode.
 * The port list has fixed COM1..COM255 positions followed by system serial devices, which OKClick
 * maps to a free COM number.
 */
#include "app/ConnParams.h"

#include "base/Settings.h"
#include "widgets/RangeNotes.h"
#include "widgets/SettingsWrite.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

// Position i is BaudRate i + 1 in the settings: BaudRate 5 selects "9600" and 10 selects "57600".
const char *const kSpeeds[] = {"600",   "1200",  "2400",  "4800",  "9600",
                               "14400", "19200", "28800", "38400", "57600"};
constexpr int MaxTcpPort = 65535;

QSpinBox *spin(int lo, int hi, int step = 1)
{
    auto *s = new QSpinBox;
    s->setRange(lo, hi);
    s->setSingleStep(step);
    s->setMinimumWidth(80);
    return s;
}

// Rich text so the T<sub>b</sub> and T<sub>p</sub> labels draw their subscripts.
QLabel *richLabel(const QString &html)
{
    auto *l = new QLabel(html);
    l->setTextFormat(Qt::RichText);
    return l;
}

TimingSet &timingOf(Settings &s, int kind)
{
    // 0 is RS-232/485, 1 the modem and any other value Ethernet, the same order as the mode
    // buttons and the rows of m_timing.
    return kind == 0 ? s.Serial : kind == 1 ? s.Modem : s.Ethernet;
}

} // namespace

QStringList TConnParForm::helpLines()
{
    return {QStringLiteral("Краткая справка окна настроек"),
            QString(),
            QStringLiteral("Задержки: на этой странице можно задать "),
            QStringLiteral("пользовательские значения тайм-аутов для всех типов "),
            QStringLiteral("соединений."),
            QStringLiteral("Все значения задержек вводятся в миллисекундах."),
            QString(),
            QStringLiteral("Tb - максимально возможный временной интервал "),
            QStringLiteral("между "),
            QStringLiteral("двумя байтами в пакете данных;"),
            QStringLiteral("Tp - максимально возможный временной интервал "),
            QStringLiteral("между "),
            QStringLiteral("посылкой запроса на теплосчетчик и получением "),
            QStringLiteral("первого "),
            QStringLiteral("байта ответного пакета данных;"),
            QStringLiteral("N - число повторных попыток связи с прибором, при "),
            QStringLiteral("превышении которого выдается сообщение об ошибке."),
            QString(),
            QStringLiteral("Значения параметров по умолчанию можно вернуть "),
            QStringLiteral("кнопкой \"Стандартные значения\".\"")};
}

// Returns the COM number already mapped to device in [Ports]. Otherwise it returns the lowest
// number from 1 to 255 that has no [Ports] entry and whose /dev/ttyS(n-1) does not exist, or 0
// when none is left.
int comNumberForDevice(const QString &device)
{
    const Settings &s = settings();
    for (auto it = s.Ports.cbegin(); it != s.Ports.cend(); ++it)
        if (it.value() == device)
            return it.key();
    // Example: with [Ports] holding only 1 and /dev/ttyS0 to /dev/ttyS3 present, 1 is taken, 2 to
    // 4 are skipped for ttyS1 to ttyS3, and 5 is returned.
    for (int n = 1; n <= 255; ++n) {
        if (s.Ports.contains(n))
            continue;
        if (QFileInfo::exists(QStringLiteral("/dev/ttyS%1").arg(n - 1)))
            continue;
        return n;
    }
    return 0;
}

TConnParForm::TConnParForm(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ConnParForm"));
    setWindowTitle(QStringLiteral("Параметры соединения"));

    // The serial and TCP pages and m_help must exist before buildParamBox, which adds them as
    // tabs.
    QGroupBox *kindBox = buildKindBox();
    buildSerialPage();
    buildTcpPage();
    QWidget *delayPage = buildDelayPage();
    m_help = new QPlainTextEdit;
    m_help->setReadOnly(true);
    m_help->setPlainText(helpLines().join(QLatin1Char('\n')));
    QGroupBox *paramBox = buildParamBox(delayPage);

    m_gprs = new QCheckBox(QStringLiteral("Использовать расширенный набор команд (GPRS-модемы)"));
    m_notes = makeNotesLabel();
    QHBoxLayout *buttons = buildButtons();

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(kindBox);
    lay->addWidget(paramBox, 1);
    lay->addWidget(m_gprs);
    lay->addWidget(m_notes);
    lay->addLayout(buttons);
    // The dialog follows its layout's size hint and cannot be resized by hand.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    // The widgets get their values in showEvent, not here.
    fillPorts();
}

QGroupBox *TConnParForm::buildKindBox()
{
    auto *kindBox = new QGroupBox(QStringLiteral(" Тип соединения "));
    auto *kindLay = new QHBoxLayout(kindBox);
    auto *kinds = new QButtonGroup(this);
    const QString kindTexts[3] = {QStringLiteral("RS-232/485"), QStringLiteral("     Модем"),
                                  QStringLiteral("Ethernet (TCP/IP)")};
    for (int i = 0; i < 3; ++i) {
        m_mode[i] = new QRadioButton(kindTexts[i]);
        // Button ids 0..2 match timingOf and ConnectMode.
        kinds->addButton(m_mode[i], i);
        kindLay->addWidget(m_mode[i]);
        connect(m_mode[i], &QRadioButton::clicked, this, &TConnParForm::ModeClick);
    }
    return kindBox;
}

// Page "RS-232/485, модем"
void TConnParForm::buildSerialPage()
{
    m_serialPage = new QWidget;
    m_port = new QComboBox;
    m_port->setObjectName(QStringLiteral("PortBox"));
    m_port->setMinimumContentsLength(12);
    m_speed = new QComboBox;
    for (const char *sp : kSpeeds)
        m_speed->addItem(QString::fromLatin1(sp));
    auto *portRow = new QHBoxLayout;
    portRow->addWidget(new QLabel(QStringLiteral("Порт")));
    portRow->addWidget(m_port, 1);
    portRow->addSpacing(12);
    portRow->addWidget(m_speed);
    portRow->addWidget(new QLabel(QStringLiteral("бит/с")));
    auto *modemBox = new QGroupBox(QStringLiteral(" Модем "));
    m_phone = new QLineEdit;
    m_init = new QLineEdit;
    m_tone = new QRadioButton(QStringLiteral("Тональный набор"));
    m_pulse = new QRadioButton(QStringLiteral("Импульсный набор"));
    // A separate group so tone and pulse exclude each other without touching the link-kind
    // buttons.
    auto *dial = new QButtonGroup(this);
    dial->addButton(m_tone);
    dial->addButton(m_pulse);
    auto *modemLay = new QGridLayout(modemBox);
    modemLay->addWidget(new QLabel(QStringLiteral("Номер телефона")), 0, 0);
    modemLay->addWidget(m_phone, 0, 1);
    modemLay->addWidget(new QLabel(QStringLiteral("Строка инициализации (необязательная)")), 1, 0, 1, 2);
    modemLay->addWidget(m_init, 2, 0, 1, 2);
    auto *dialRow = new QHBoxLayout;
    dialRow->addWidget(m_tone);
    dialRow->addWidget(m_pulse);
    dialRow->addStretch(1);
    modemLay->addLayout(dialRow, 3, 0, 1, 2);
    auto *serialLay = new QVBoxLayout(m_serialPage);
    serialLay->addLayout(portRow);
    serialLay->addWidget(modemBox);
    serialLay->addStretch(1);
}

// Page "TCP/IP"
void TConnParForm::buildTcpPage()
{
    m_tcpPage = new QWidget;
    m_ip = new QLineEdit;
    // 0 can be typed but is refused by "O&K": ports are 1..65535.
    m_tcpPort = spin(0, MaxTcpPort);
    m_tcpPort->setMaximumWidth(90);
    auto *tcpLay = new QFormLayout(m_tcpPage);
    tcpLay->addRow(QStringLiteral("IP адрес"), m_ip);
    tcpLay->addRow(QStringLiteral("TCP порт"), m_tcpPort);
}

// Page "Задержки": Tb, Tp and N of each link kind, and the reconnect count.
QWidget *TConnParForm::buildDelayPage()
{
    auto *delayPage = new QWidget;
    auto *delayLay = new QVBoxLayout(delayPage);
    auto *groups = new QHBoxLayout;
    const QString groupTitles[3] = {QStringLiteral(" RS-232/485 "), QStringLiteral(" Модем "),
                                    QStringLiteral(" Ethernet ")};
    for (int k = 0; k < 3; ++k) {
        auto *g = new QGroupBox(groupTitles[k]);
        auto *f = new QFormLayout(g);
        // Column 0 is Tb (ByteConst), 1 is Tp (PacketConst) and 2 is N (PacketRetry); the two
        // delays are in milliseconds, as the help text says.
        m_timing[k][0] = spin(10, 10000, 10);
        m_timing[k][1] = spin(10, 32000, 10);
        m_timing[k][2] = spin(1, 100);
        f->addRow(richLabel(QStringLiteral("T<sub>b</sub>&nbsp;=")), m_timing[k][0]);
        f->addRow(richLabel(QStringLiteral("T<sub>p</sub>&nbsp;=")), m_timing[k][1]);
        f->addRow(richLabel(QStringLiteral("N&nbsp;&nbsp;=")), m_timing[k][2]);
        groups->addWidget(g);
    }
    delayLay->addLayout(groups);
    auto *recRow = new QHBoxLayout;
    // Reconnect count from 1 to 255; applyStandardValues resets it to 3.
    m_reconnects = spin(1, 255);
    recRow->addWidget(new QLabel(QStringLiteral("Число попыток восстановления связи")));
    recRow->addWidget(m_reconnects);
    recRow->addStretch(1);
    delayLay->addLayout(recRow);
    delayLay->addStretch(1);
    return delayPage;
}

// Group " Параметры соединения ": the four pages.
QGroupBox *TConnParForm::buildParamBox(QWidget *delayPage)
{
    m_pages = new QTabWidget;
    m_pages->addTab(m_serialPage, QStringLiteral("RS-232/485, модем"));
    m_pages->addTab(m_tcpPage, QStringLiteral("TCP/IP"));
    m_pages->addTab(delayPage, QStringLiteral("Задержки"));
    m_pages->addTab(m_help, QStringLiteral("Справка"));
    auto *paramBox = new QGroupBox(QStringLiteral(" Параметры соединения "));
    auto *paramLay = new QVBoxLayout(paramBox);
    paramLay->addWidget(m_pages);
    return paramBox;
}

QHBoxLayout *TConnParForm::buildButtons()
{
    m_ok = new QPushButton(QStringLiteral("O&K"));
    m_ok->setDefault(true);
    m_standard = new QPushButton(QStringLiteral("Стандартные значения"));
    m_cancel = new QPushButton(QStringLiteral("Отмена"));
    connect(m_ok, &QPushButton::clicked, this, &TConnParForm::OKClick);
    connect(m_standard, &QPushButton::clicked, this, &TConnParForm::StandardClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_ok);
    buttons->addStretch(1);
    buttons->addWidget(m_standard);
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    return buttons;
}

void TConnParForm::fillPorts()
{
    // COM1..COM255 keep their positions (position + 1 is the number); the
    // serial devices of this system that no COM number reaches yet follow.
    const QString current = m_port->currentData().toString();
    m_port->clear();
    const Settings &s = settings();
    for (int n = 1; n <= 255; ++n) {
        const QString dev = s.Ports.value(n);
        // Item n - 1 is COMn, with the device from [Ports] shown beside it when one is mapped.
        m_port->addItem(dev.isEmpty() ? QStringLiteral("COM%1").arg(n)
                                      : QStringLiteral("COM%1 (%2)").arg(n).arg(dev),
                        QString());
    }
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &p : ports) {
        const QString dev = p.systemLocation();
        // ttyS devices and devices already mapped in [Ports] are not listed. key() returns the
        // default 0 for an unmapped device, and no COM number is 0.
        if (dev.startsWith(QLatin1String("/dev/ttyS")) || s.Ports.key(dev, 0) != 0)
            continue;
        QString text = dev;
        if (!p.description().isEmpty())
            text += QStringLiteral(" (%1)").arg(p.description());
        m_port->addItem(text, dev);
    }
    if (!current.isEmpty()) {
        const int i = m_port->findData(current);
        if (i >= 0)
            m_port->setCurrentIndex(i);
    }
}

void TConnParForm::loadFromSettings()
{
    const Settings &s = settings();
    // Refilled first, so devices attached since the last show appear and the indices set below are
    // valid.
    fillPorts();
    m_tone->setChecked(s.Tone);
    m_pulse->setChecked(!s.Tone);
    m_init->setText(s.InitString);
    m_phone->setText(s.PhoneNo);
    // Numbers without an entry (port 0, speed position 11) select nothing and
    // are kept as stored.
    m_port->setCurrentIndex(s.ComPort >= 1 ? s.ComPort - 1 : -1);
    // ComPort 3 selects item 2, "COM3"; BaudRate 1..10 selects kSpeeds[BaudRate - 1], anything
    // else no speed.
    m_speed->setCurrentIndex(s.BaudRate >= 1 && s.BaudRate <= 10 ? s.BaudRate - 1 : -1);
    m_gprs->setChecked(s.GPRS);
    QStringList notes;
    // Each call gets the field's label text and the shared notes list, and showRangeNotes shows
    // the collected notes at the end.
    setClamped(m_reconnects, s.Reconnects, QStringLiteral("Число попыток восстановления связи"), notes);
    const QString kindNames[3] = {QStringLiteral("RS-232/485"), QStringLiteral("Модем"),
                                  QStringLiteral("Ethernet")};
    const QString fieldNames[3] = {QStringLiteral("Tb"), QStringLiteral("Tp"), QStringLiteral("N")};
    for (int k = 0; k < 3; ++k) {
        const TimingSet &t = timingOf(settings(), k);
        const int v[3] = {t.ByteConst, t.PacketConst, t.PacketRetry};
        for (int f = 0; f < 3; ++f)
            setClamped(m_timing[k][f], v[f], fieldNames[f] + QStringLiteral(" (") + kindNames[k] + QLatin1Char(')'),
                       notes);
    }
    m_ip->setText(s.SockIP);
    setClamped(m_tcpPort, s.SockPort, QStringLiteral("TCP порт"), notes);
    // A ConnectMode above 2 shows as RS-232/485; the stored value changes only on O&K.
    const int mode = s.ConnectMode <= 2 ? s.ConnectMode : 0;
    m_mode[mode]->setChecked(true);
    // The modem kind shares the serial page, so only Ethernet opens the TCP page.
    m_pages->setCurrentWidget(mode == 2 ? m_tcpPage : m_serialPage);
    showRangeNotes(m_notes, notes);
}

bool TConnParForm::refuseTcpPortZero()
{
    if (m_tcpPort->value() != 0)
        return false;
    // Nothing is stored; the TCP page opens with the port field focused and selected for retyping.
    showRangeNotes(m_notes, {QStringLiteral("TCP порт: 0 не допускается, введите номер от 1 до %1").arg(MaxTcpPort)},
                   QStringLiteral("Значение вне допустимых пределов:\n"));
    m_pages->setCurrentWidget(m_tcpPage);
    m_tcpPort->setFocus();
    m_tcpPort->selectAll();
    return true;
}

void TConnParForm::showEvent(QShowEvent *e)
{
    // Reloaded on every show, so values edited and then cancelled do not reappear the next time.
    loadFromSettings();
    QDialog::showEvent(e);
}

void TConnParForm::ModeClick()
{
    m_pages->setCurrentWidget(m_mode[2]->isChecked() ? m_tcpPage : m_serialPage);
}

void TConnParForm::applyStandardValues()
{
    const RecommendedTimings &r = settings().Recommended;
    const int v[3][3] = {{r.ComB, r.ComP, r.ComR}, {r.ModemB, r.ModemP, r.ModemR},
                         {r.XPortB, r.XPortP, r.XPortR}};
    for (int k = 0; k < 3; ++k)
        for (int f = 0; f < 3; ++f)
            m_timing[k][f]->setValue(v[k][f]);
    // The timings come from Recommended and the reconnect count becomes 3; only the widgets change
    // until O&K.
    m_reconnects->setValue(3);
}

void TConnParForm::StandardClick()
{
    // No is the default button, so Enter does not reset anything.
    if (QMessageBox::question(this, QStringLiteral("KelvoStat"),
                              QStringLiteral("Сбросить значения на стандартные?"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes)
        applyStandardValues();
}

void TConnParForm::OKClick()
{
    // Port 0 keeps the dialog open before any setting is touched.
    if (refuseTcpPortZero())
        return;
    Settings &s = settings();
    SettingsWriter w;
    int mode = 0;
    // The last checked button wins; with none checked the mode is 0.
    for (int i = 0; i < 3; ++i)
        if (m_mode[i]->isChecked())
            mode = i;
    s.ConnectMode = uint8_t(mode);
    w.field(s.ConnectMode);
    s.GPRS = m_gprs->isChecked();
    w.field(s.GPRS);
    s.Tone = m_tone->isChecked();   // this run only
    s.InitString = m_init->text();
    w.field(s.InitString);
    s.PhoneNo = m_phone->text();
    w.field(s.PhoneNo);
    s.SockIP = m_ip->text();
    s.SockPort = uint16_t(m_tcpPort->value());
    w.field(s.SockIP);
    w.field(s.SockPort);

    const int pos = m_port->currentIndex();
    // Positions 0..254 are COM1..COM255; position -1, nothing selected, leaves ComPort as it was.
    if (pos >= 0 && pos < 255) {
        s.ComPort = uint8_t(pos + 1);
    } else if (pos >= 255) {
        // A device of this system: it gets a COM number of its own in [Ports].
        const QString dev = m_port->currentData().toString();
        // This may return the number the device is already mapped to, in which case [Ports] is not
        // written again.
        const int n = comNumberForDevice(dev);
        if (n == 0) {
            QMessageBox::critical(this, QStringLiteral("Ошибка"),
                                  QStringLiteral("Нет свободного номера COM-порта для устройства %1.").arg(dev));
            // Without a free number the dialog stays open, and neither report nor accept is
            // reached.
            return;
        }
        if (!s.Ports.contains(n)) {
            s.Ports.insert(n, dev);
            w.port(n, dev);
        }
        s.ComPort = uint8_t(n);
    }
    w.field(s.ComPort);
    // With no speed selected the stored BaudRate is kept; it is passed to the writer either way.
    if (m_speed->currentIndex() >= 0)
        s.BaudRate = uint8_t(m_speed->currentIndex() + 1);
    w.field(s.BaudRate);
    s.Reconnects = m_reconnects->value();
    w.field(s.Reconnects);
    // All three timing rows go into the settings first, then every timing field is passed to the
    // writer.
    for (int k = 0; k < 3; ++k) {
        TimingSet &t = timingOf(s, k);
        t.ByteConst = m_timing[k][0]->value();
        t.PacketConst = m_timing[k][1]->value();
        t.PacketRetry = m_timing[k][2]->value();
    }
    for (int k = 0; k < 3; ++k) {
        const TimingSet &t = timingOf(s, k);
        w.field(t.ByteConst);
        w.field(t.PacketConst);
        w.field(t.PacketRetry);
    }
    w.report(this);
    accept();
}

} // namespace kelvo::ui
