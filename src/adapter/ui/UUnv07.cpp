/*
 * Implements the window that downloads files from the adapter. A refresh reads the file table into
 * m_table and fills the list. Selecting rows shows the details of the topmost selected one. A read
 * fetches each selected file in turn, logs the result and hands the image to the statistics
 * callback. Both transfers go through runOffGui, where a worker thread drives the link while a
 * nested event loop keeps the window live; progress reaches the widgets only through queued calls
 * guarded by a QPointer. m_busy allows one operation at a time, m_stop is handed to the link
 * through SetStopFlag, and a close during a transfer is deferred to finishBusy.
 */
#include "adapter/ui/UUnv07.h"

#include "adapter/UnvFetch.h"
#include "base/ComPorts.h"
#include "base/MessageLog.h"
#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "link/Umod07.h"
#include "widgets/PortChoice.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <thread>

namespace kelvo::ui {

namespace {
// Shown when a refresh fails while reading the EEPROM table; kFlashFailed covers a failed
// descriptor read and every failed file read.
const QString kEepromFailed = QStringLiteral("Ошибка чтения [EEPROM]");
const QString kFlashFailed = QStringLiteral("Ошибка чтения [FLASH]");

// Builds one of the five read-only detail fields; the object name lets findChild locate it by the
// names the header lists.
QLineEdit *detailEdit(const char *name)
{
    auto *e = new QLineEdit;
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    return e;
}
} // namespace

TFormUnv07::TFormUnv07(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormUnv07"));
    setWindowTitle(QStringLiteral("Чтение данных из УНВ-07КС"));
    setModal(true);

    ListBoxFiles = new QListWidget;
    ListBoxFiles->setObjectName(QStringLiteral("ListBoxFiles"));
    // Extended selection lets one BRead pass fetch several files, while the details still follow
    // only the topmost selected row.
    ListBoxFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    BRefresh = new QPushButton(QStringLiteral("Обновить список"));
    BRefresh->setObjectName(QStringLiteral("BRefresh"));
    BRefresh->setToolTip(QStringLiteral("Получить список файлов из адаптера"));
    BRead = new QPushButton(QStringLiteral("Считать выбранные файлы"));
    BRead->setObjectName(QStringLiteral("BRead"));
    BRead->setToolTip(QStringLiteral("Считать из адаптера выбранные файлы"));
    auto *files = new QGroupBox(QStringLiteral(" Файлы УНВ "));
    auto *filesLay = new QVBoxLayout(files);
    filesLay->addWidget(ListBoxFiles);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BRefresh);
    buttons->addWidget(BRead);
    filesLay->addLayout(buttons);

    m_port = new PortChoice(QStringLiteral("CBCOM"));
    CBCOM = m_port->list();
    CBCOM->setToolTip(QStringLiteral("Выберите порт, к которому подключен адаптер"));
    auto *port = new QGroupBox(QStringLiteral("Порт"));
    (new QVBoxLayout(port))->addWidget(m_port);

    EditDev = detailEdit("EditDev");
    EditDate = detailEdit("EditDate");
    EditH = detailEdit("EditH");
    EditD = detailEdit("EditD");
    EditSize = detailEdit("EditSize");
    auto *info = new QGroupBox(QStringLiteral(" Информация "));
    auto *form = new QFormLayout(info);
    form->addRow(QStringLiteral("Прибор"), EditDev);
    form->addRow(QStringLiteral("Дата/вр."), EditDate);
    form->addRow(QStringLiteral("Часовых"), EditH);
    form->addRow(QStringLiteral("Суточных"), EditD);
    form->addRow(QStringLiteral("Размер"), EditSize);

    LabelProgress = new QLabel;
    LabelProgress->setObjectName(QStringLiteral("LabelProgress"));
    Progress = new QProgressBar;
    Progress->setObjectName(QStringLiteral("Progress"));
    // Stays hidden until a transfer reports its first step, and is hidden again by hideProgress.
    Progress->setVisible(false);
    CBClose = new QCheckBox(QStringLiteral("Закрыть окно после считывания"));
    CBClose->setObjectName(QStringLiteral("CBClose"));
    // Checked by default, so a read that finishes without being stopped closes the window.
    CBClose->setChecked(true);
    BClose = new QPushButton(QStringLiteral("Закрыть окно"));
    BClose->setObjectName(QStringLiteral("BClose"));
    BClose->setAutoDefault(false);

    auto *right = new QVBoxLayout;
    right->addWidget(port);
    right->addWidget(info);
    right->addStretch(1);
    right->addWidget(CBClose);
    right->addWidget(BClose);
    auto *top = new QHBoxLayout;
    top->addWidget(files, 3);
    top->addLayout(right, 2);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addWidget(LabelProgress);
    lay->addWidget(Progress);
    resize(620, 400);

    connect(BRefresh, &QPushButton::clicked, this, &TFormUnv07::BRefreshClick);
    connect(BRead, &QPushButton::clicked, this, &TFormUnv07::BReadClick);
    // Wired to the overridden reject, so this button stops a running transfer before anything
    // closes.
    connect(BClose, &QPushButton::clicked, this, &TFormUnv07::reject);
    connect(ListBoxFiles, &QListWidget::itemSelectionChanged, this, &TFormUnv07::ListBoxFilesClick);
}

TFormUnv07::~TFormUnv07()
{
    // A worker still running holds references into this window; the modal loop
    // never lets it get here, but stop it to be sure.
    if (m_busy)
        m_stop.store(true);
}

void TFormUnv07::Init()
{
    ListBoxFiles->clear();
    m_map.clear();
    for (QLineEdit *e : {EditDev, EditDate, EditH, EditD, EditSize})
        e->clear();
    // With the flag false, the next BRead runs a refresh instead of reading files.
    m_tableRead = false;
}

UnvEndpoint TFormUnv07::endpoint() const
{
    // A source set with setEndpointSource replaces the port choice entirely.
    if (m_endpoint)
        return m_endpoint();
    UnvEndpoint ep;
    const Settings &s = settings();
    if (m_port->isTcp()) {
        ep.host = m_port->host();
        ep.port = m_port->port();
        // Tries are retries plus one, with negative settings taken as zero: PacketRetry 2 gives 3
        // tries, -1 gives 1.
        ep.tries = std::max(0, s.Ethernet.PacketRetry) + 1;
        ep.firstByteWaitMs = std::max(0, s.Ethernet.PacketConst);
        return ep;
    }
    ep.device = comPortDevice(m_port->comNumber());
    // The serial link always runs at 115200 bit/s; the BaudRate setting is not consulted here.
    ep.baud = 115200;
    ep.tries = std::max(0, s.Serial.PacketRetry) + 1;
    return ep;
}

QString TFormUnv07::portText(const UnvEndpoint &ep) const
{
    // A nonzero TCP port marks a network endpoint whatever its source; serial endpoints use the
    // port choice's own text unless an endpoint source is set.
    if (ep.port != 0)
        return QStringLiteral("TCP ") + ep.text();
    if (!m_endpoint)
        return m_port->portText();
    return ep.text();
}

void TFormUnv07::failure(const QString &text)
{
    messageLog().AddEvent(text);
    message(text);
}

void TFormUnv07::runOffGui(const std::function<void()> &work)
{
    // The nested loop keeps this thread handling events, such as queued progress updates and close
    // requests, while work runs; work itself must not touch widgets.
    QEventLoop loop;
    std::thread worker([&]() {
        work();
        // The quit is posted to the GUI thread and handled only once exec is running, so it is not
        // lost even if work returns at once; join then waits for the thread to end.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

void TFormUnv07::setProgress(int done, int max)
{
    // The maximum is set first, because QProgressBar ignores a value outside the current range.
    Progress->setMaximum(max);
    Progress->setValue(done);
    Progress->setVisible(true);
}

void TFormUnv07::hideProgress()
{
    Progress->setVisible(false);
    Progress->setValue(0);
}

void TFormUnv07::message(const QString &text)
{
    // A sink set with setMessageSink receives the text instead of a modal box.
    if (m_message)
        m_message(text);
    else
        QMessageBox::warning(this, QStringLiteral("KelvoStat"), text);
}

void TFormUnv07::requestStop()
{
    // The link sees the same flag through SetStopFlag; the close itself waits for finishBusy,
    // after the worker has returned.
    m_stop.store(true);
    m_closeWhenDone = true;
}

void TFormUnv07::finishBusy()
{
    // Runs on the GUI thread after runOffGui has returned, so a close asked for during the
    // transfer happens only here, with the worker already joined.
    m_busy = false;
    m_stop.store(false);
    if (m_closeWhenDone) {
        m_closeWhenDone = false;
        QDialog::reject();
    }
}

void TFormUnv07::BRefreshClick()
{
    if (m_busy)
        return;
    // Set before the nested loop starts, so a second click during it is refused by the check
    // above.
    m_busy = true;
    m_stop.store(false);
    BRefresh->setEnabled(false);
    LabelProgress->setText(QStringLiteral("Чтение списка файлов..."));
    setProgress(0, 8);
    QPointer<TFormUnv07> self(this);
    // Filled locally and copied into m_table only on success, so a failed refresh leaves m_table
    // unchanged.
    UnvTable table;
    UnvRunResult r;
    const UnvEndpoint ep = endpoint();
    runOffGui([&]() {
        UniUnv link;
        link.SetStopFlag(&m_stop);
        UnvRunner runner(link);
        r = UnvRefresh(runner, ep, table, [&](int done) {
            // The callback runs in the worker; the queued call moves the update to the GUI thread,
            // and the QPointer check drops it if the window is gone.
            QMetaObject::invokeMethod(self, [self, done]() {
                if (self)
                    self->setProgress(done < 8 ? done : done - 8, done < 8 ? 8 : 256);
            }, Qt::QueuedConnection);
        });
    });
    hideProgress();
    LabelProgress->clear();
    BRefresh->setEnabled(true);
    // Any outcome other than Done clears the flag, so BRead refreshes again; outcomes other than
    // the three handled here show no message.
    m_tableRead = r.outcome == UnvOutcome::Done;
    if (m_tableRead) {
        m_table = table;
        UpdateUnvFat();
        messageLog().AddEvent(QStringLiteral("УНВ-07КС (%1): список файлов прочитан, файлов: %2")
                                  .arg(portText(ep))
                                  .arg(m_map.size()));
    } else if (r.outcome == UnvOutcome::OpenFailed) {
        failure(portOpenFailedText(portText(ep), r.detail));
    } else if (r.outcome == UnvOutcome::ReadFailed) {
        // r.cmd tells which read failed; only the log line carries r.status.
        const QString text = r.cmd == UniUnv::CmdEeprom ? kEepromFailed : kFlashFailed;
        messageLog().AddEvent(QStringLiteral("УНВ-07КС (%1): %2, код %3").arg(portText(ep), text).arg(r.status));
        message(text);
    }
    finishBusy();
}

void TFormUnv07::UpdateUnvFat()
{
    ListBoxFiles->clear();
    // m_map is rebuilt in the order the rows are added, so row p holds file m_map[p].
    m_map = m_table.listedFiles();
    for (int j : m_map)
        ListBoxFiles->addItem(m_table.listText(j));
}

void TFormUnv07::ListBoxFilesClick()
{
    const QList<QListWidgetItem *> sel = ListBoxFiles->selectedItems();
    // The lowest selected row picks the file, not the clicked one: with rows 4 and 2 selected, row
    // 2's details show. With nothing selected the fields keep their text.
    int first = -1;
    for (QListWidgetItem *it : sel) {
        const int row = ListBoxFiles->row(it);
        if (first < 0 || row < first)
            first = row;
    }
    if (first < 0 || first >= m_map.size())
        return;
    const int j = m_map.at(first);
    const UnvDescriptor d = m_table.descriptor(j);
    EditDev->setText(m_table.deviceText(j));
    EditDate->setText(m_table.dateText(j));
    EditH->setText(QString::number(d.hourCount));
    EditD->setText(QString::number(d.dayCount));
    EditSize->setText(QString::number(m_table.sizeValue(j)));
}

void TFormUnv07::BReadClick()
{
    if (m_busy)
        return;
    // Without a table the click only refreshes; files are then selected and read with a second
    // click.
    if (!m_tableRead) {
        BRefreshClick();
        return;
    }
    m_busy = true;
    m_stop.store(false);
    BRefresh->setEnabled(false);
    BRead->setEnabled(false);
    QList<int> files;
    // Files are taken in list order, and the bound on m_map keeps each row matched to its file
    // number.
    for (int p = 0; p < ListBoxFiles->count() && p < m_map.size(); ++p)
        if (ListBoxFiles->item(p)->isSelected())
            files << m_map.at(p);
    const UnvEndpoint ep = endpoint();
    const QString folder = dataFolder();
    QPointer<TFormUnv07> self(this);
    for (int j : files) {
        // A stop requested during a file is seen here, and the remaining files are skipped.
        if (m_stop.load())
            break;
        LabelProgress->setText(QStringLiteral("Чтение файла #%1").arg(j));
        QElapsedTimer took;
        took.start();
        UnvFetchResult r;
        // The worker reads its own copy of the table, not m_table.
        const UnvTable table = m_table;
        runOffGui([&]() {
            // A new link is created for every file.
            UniUnv link;
            link.SetStopFlag(&m_stop);
            UnvRunner runner(link);
            // r, table, j and folder are captured by reference; runOffGui returns only after the
            // worker ends, so these locals outlive it.
            r = UnvFetchFile(runner, ep, table, j, folder, [&](int done, int total) {
                QMetaObject::invokeMethod(self, [self, done, total]() {
                    if (self)
                        self->setProgress(done, total);
                }, Qt::QueuedConnection);
            });
        });
        hideProgress();
        const QString file = m_table.listText(j);
        // Saved and WriteFailed break out of the switch and reach the m_open call below; every
        // other outcome continues with the next file, opening nothing. A failed file does not end
        // the loop.
        switch (r.outcome) {
        case UnvFetchOutcome::Saved:
            messageLog().AddEvent(QStringLiteral("УНВ-07КС (%1): файл %2 считан за %3 с, %4 байт. "
                                                 "Загрузка файла адаптера #%5 успешно завершена: %6")
                                      .arg(portText(ep), file)
                                      .arg(double(took.elapsed()) / 1000.0, 0, 'f', 1)
                                      .arg(QFileInfo(r.path).size())
                                      .arg(j)
                                      .arg(QDir::toNativeSeparators(r.path)));
            break;
        case UnvFetchOutcome::WriteFailed:
            failure(r.error); // the image still opens, for "Сохранить..."
            break;
        case UnvFetchOutcome::OpenFailed:
            failure(portOpenFailedText(portText(ep), r.detail));
            continue;
        case UnvFetchOutcome::ReadFailed:
            messageLog().AddEvent(QStringLiteral("УНВ-07КС (%1): %2").arg(portText(ep), r.error));
            message(kFlashFailed);
            continue;
        case UnvFetchOutcome::Refused:
            failure(r.error);
            continue;
        case UnvFetchOutcome::Stopped:
            messageLog().AddEvent(QStringLiteral("УНВ-07КС (%1): чтение файла %2 прервано").arg(portText(ep), file));
            continue;
        }
        if (m_open)
            m_open(r.image.devType, r.image.rtc, r.image.stat, m_table.listText(j));
    }
    LabelProgress->clear();
    BRefresh->setEnabled(true);
    BRead->setEnabled(true);
    // Read before finishBusy clears the flag: a stopped run never accepts, and any close it asked
    // for comes from finishBusy as a reject.
    const bool stopped = m_stop.load();
    finishBusy();
    // isVisible keeps accept from running on a window already closed or never shown.
    if (!stopped && CBClose->isChecked() && isVisible())
        accept();
}

void TFormUnv07::closeEvent(QCloseEvent *e)
{
    // The close is refused and turned into a stop request; finishBusy closes the window once the
    // worker has returned.
    if (m_busy) {
        requestStop();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void TFormUnv07::reject()
{
    // Escape, the close box and "Закрыть окно": a running operation stops first.
    if (m_busy) {
        requestStop();
        return;
    }
    QDialog::reject();
}

} // namespace kelvo::ui
