/*
 * The bus scan dialog. start checks the connection mode and the address range, takes what it needs
 * from the settings in the GUI thread, and hands copies to a worker thread. The worker opens a
 * Tmod07 link and runs runBusScan. It posts each hit, each progress step and the end back to the
 * dialog through QMetaObject::invokeMethod, so widgets are touched only in the GUI thread. m_stop
 * is the one shared flag: a second click, hiding the dialog and the destructor all set it, and
 * runBusScan receives it to end early.
 */
#include "diagnostics/ui/BusScanForm.h"

#include "base/Settings.h"
#include "link/Umod07.h"
#include "options/FromSettings.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QThread>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {
// The serial line of the connection settings: its device and speed.
struct SerialLine
{
    QString device;
    uint32_t baud = 0;
};

// The link of the connection settings, configured and opened; the reason when it does not open.
bool openConfiguredLink(Tmod07 &link, const LinkConfig &c, const SerialLine &line, int *timeoutMs, QString *why)
{
    // The receive timeout is read after the config is applied, so the scan waits as long as
    // configured.
    applyLinkConfig(link, c);
    *timeoutMs = int(link.Timeout_PktReceive_ms());
    // For TCP no serial device is passed. The serial branch uses the device and speed taken from
    // the settings.
    const bool ok = c.tcp ? link.OpenPort(uint8_t(0), 0) : link.OpenPort(line.device, line.baud);
    if (!ok) {
        *why = link.LastErrorStr();
        if (!link.OpenErrorDetail().isEmpty())
            *why += QStringLiteral(": ") + link.OpenErrorDetail();
    }
    return ok;
}

QString linkName(const Settings &s)
{
    // TCP shows host:port. Any other mode shows the COM number, its device and the effective
    // speed.
    if (connectModeFromSetting(s.ConnectMode) == ConnectMode::Tcp)
        return QStringLiteral("%1:%2").arg(s.SockIP).arg(s.SockPort);
    return QStringLiteral("COM%1 (%2), %3 бит/с").arg(s.ComPort).arg(comPortDevice(s.ComPort)).arg(effectiveBaudRate(s));
}
} // namespace

TBusScanForm::TBusScanForm(QWidget *parent)
    : QDialog(parent)
    , EFrom(new QSpinBox)
    , ETo(new QSpinBox)
    , BStart(new QPushButton(QStringLiteral("Начать")))
    , Progress(new QProgressBar)
    , Found(new QTreeWidget)
    , LStatus(new QLabel)
{
    setObjectName(QStringLiteral("TBusScanForm"));
    setWindowTitle(QStringLiteral("Поиск приборов на шине"));
    EFrom->setObjectName(QStringLiteral("EFrom"));
    ETo->setObjectName(QStringLiteral("ETo"));
    BStart->setObjectName(QStringLiteral("BStart"));
    Progress->setObjectName(QStringLiteral("Progress"));
    Found->setObjectName(QStringLiteral("Found"));
    LStatus->setObjectName(QStringLiteral("LStatus"));
    // Addresses run from 0 to 127, the whole range by default. The progress range of 128 matches
    // that until start sets the real count.
    EFrom->setRange(0, 127);
    ETo->setRange(0, 127);
    ETo->setValue(127);
    Progress->setRange(0, 128);
    Progress->setValue(0);
    Found->setRootIsDecorated(false);
    Found->setHeaderLabels({QStringLiteral("Адрес"), QStringLiteral("Идентификатор"), QStringLiteral("Прибор")});
    Found->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    Found->setToolTip(QStringLiteral("Двойной щелчок: адрес в поле \"Сетевой адрес\" главного окна"));
    LStatus->setWordWrap(true);

    auto *range = new QHBoxLayout;
    range->addWidget(new QLabel(QStringLiteral("Адреса с")));
    range->addWidget(EFrom);
    range->addWidget(new QLabel(QStringLiteral("по")));
    range->addWidget(ETo);
    range->addStretch(1);
    range->addWidget(BStart);
    auto *close = new QPushButton(QStringLiteral("Закрыть"));
    close->setObjectName(QStringLiteral("BtClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(range);
    lay->addWidget(Progress);
    lay->addWidget(Found, 1);
    lay->addWidget(LStatus);
    lay->addWidget(close, 0, Qt::AlignRight);
    resize(480, 360);

    connect(BStart, &QPushButton::clicked, this, &TBusScanForm::BStartClick);
    // The address comes from the item's UserRole data set in addHit, not from its text.
    connect(Found, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item)
            emit addressChosen(item->data(0, Qt::UserRole).toInt());
    });
    LStatus->setText(QStringLiteral("Соединение: ") + linkName(settings()));
}

TBusScanForm::~TBusScanForm() { stopAndWait(); }

void TBusScanForm::BStartClick()
{
    // While a scan runs the button reads "Стоп". A click then only requests the stop and disables
    // the button until finished enables it again.
    if (m_worker) {
        m_stop.store(true);
        BStart->setEnabled(false);
        return;
    }
    start();
}

void TBusScanForm::start()
{
    const Settings &s = settings();
    const ConnectMode mode = connectModeFromSetting(s.ConnectMode);
    // Modem connections are refused before any thread starts.
    if (mode == ConnectMode::Modem) {
        LStatus->setText(QStringLiteral("Поиск приборов по модемной линии не выполняется: выберите в "
                                        "параметрах соединения COM-порт или TCP/IP."));
        return;
    }
    if (EFrom->value() > ETo->value()) {
        LStatus->setText(QStringLiteral("Начальный адрес больше конечного."));
        return;
    }
    Found->clear();
    diag::ScanOptions o;
    o.from = EFrom->value();
    o.to = ETo->value();
    // The bar takes one step per address, so a range of 10 to 20 gives 11 steps.
    Progress->setRange(0, o.to - o.from + 1);
    Progress->setValue(0);
    LStatus->setText(QStringLiteral("Соединение: %1...").arg(linkName(s)));
    const LinkConfig config = linkConfigFromSettings(mode);
    const SerialLine line{comPortDevice(s.ComPort), uint32_t(effectiveBaudRate(s))};
    // The flag is cleared before the thread starts, so a stop left from an earlier scan or a hide
    // does not end this one at once.
    m_stop.store(false);
    // The worker gets copies of the options, link config and serial line, so it reads no settings
    // or widgets. mutable lets it store the link's timeout into its own copy of o.
    m_worker = QThread::create([this, o, config, line]() mutable {
        Tmod07 link;
        QString why;
        if (!openConfiguredLink(link, config, line, &o.timeoutMs, &why)) {
            // A link that does not open ends the scan as LinkLost, carrying the open reason.
            QMetaObject::invokeMethod(this, [this, why] { finished(diag::ScanEnd::LinkLost, why); });
            return;
        }
        diag::ScanCallbacks cb;
        // Each callback runs in the worker and posts a lambda that runs in the dialog's thread.
        cb.found = [this](const diag::ScanHit &h) { QMetaObject::invokeMethod(this, [this, h] { addHit(h); }); };
        // The third argument of progress is unused, because the bar's range was already set in
        // start.
        cb.progress = [this](int addr, int done, int) {
            QMetaObject::invokeMethod(this, [this, addr, done] {
                Progress->setValue(done);
                LStatus->setText(QStringLiteral("Адрес %1...").arg(addr));
            });
        };
        const diag::ScanEnd end = diag::runBusScan(link, o, m_stop, cb);
        // The link's last error is passed to finished, which shows it only for LinkLost.
        const QString err = link.LastErrorStr();
        link.ClosePort();
        QMetaObject::invokeMethod(this, [this, end, err] { finished(end, err); });
    });
    // The thread object deletes itself when its thread ends, so finished only has to forget the
    // pointer.
    connect(m_worker, &QThread::finished, m_worker, &QObject::deleteLater);
    BStart->setText(QStringLiteral("Стоп"));
    EFrom->setEnabled(false);
    ETo->setEnabled(false);
    m_worker->start();
}

void TBusScanForm::addHit(const diag::ScanHit &h)
{
    auto *item = new QTreeWidgetItem(Found);
    item->setText(0, QString::number(h.BusAddr));
    item->setData(0, Qt::UserRole, h.BusAddr);
    item->setText(1, h.DevID.trimmed());
    item->setText(2, diag::scanFamilyText(h));
}

void TBusScanForm::finished(diag::ScanEnd end, const QString &linkError)
{
    m_worker = nullptr; // deletes itself once its thread has ended
    BStart->setText(QStringLiteral("Начать"));
    BStart->setEnabled(true);
    EFrom->setEnabled(true);
    ETo->setEnabled(true);
    const int n = Found->topLevelItemCount();
    switch (end) {
    case diag::ScanEnd::Done:
        LStatus->setText(QStringLiteral("Поиск завершен, найдено приборов: %1").arg(n));
        break;
    case diag::ScanEnd::Stopped:
        LStatus->setText(QStringLiteral("Поиск остановлен, найдено приборов: %1").arg(n));
        break;
    case diag::ScanEnd::LinkLost:
        LStatus->setText(QStringLiteral("Ошибка соединения: %1").arg(linkError));
        break;
    }
    emit scanFinished();
}

void TBusScanForm::hideEvent(QHideEvent *e)
{
    // Hiding ends the scan between addresses. The thread still runs to its end and posts the
    // result.
    m_stop.store(true);
    QDialog::hideEvent(e);
}

void TBusScanForm::stopAndWait()
{
    // The destructor must not return while the worker still runs, because the worker's callbacks
    // capture this.
    m_stop.store(true);
    if (m_worker) {
        m_worker->wait();
        m_worker = nullptr;
    }
}

} // namespace kelvo::ui
