/*
 * Implements the current readings window: a grid of the meter's current values built from a timer
 * image, a toolbar for cyclic reading, stopping, progress and export, and a label showing the last
 * read. The image reaches the window from the constructor, LoadData or a finished read session.
 * Each path sizes the image with fitted and goes through UpdateInfo, which rebuilds the grid model
 * and the table. A CurrentCycle owned by the window starts read sessions through makeSession and
 * reports state changes and read ends. Those reports re-enable the controls and decide whether the
 * read's held log lines are kept. The second constructor makes a window without reading controls.
 */
#include "current/ui/CurrForm.h"

#include "base/MessageLog.h"
#include "base/Settings.h"
#include "widgets/Icons.h"
#include "widgets/OpenDocument.h"
#include "archive/RtcDump.h"
#include "current/CurrentSheet.h"
#include "options/FromSettings.h"
#include "reports/ReportTypes.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <new>

namespace kelvo::ui {

using current::CurrentCycle;
using current::CurrentGrid;
using current::CurrentOptions;

namespace {

constexpr int kRtcSize = 8192;
constexpr int kClientWidth = 580;
constexpr int kClientHeight = 341;
constexpr int kProgressMax = 2048;
constexpr int kStatWindowInterval = 12000;

QByteArray fitted(const QByteArray &src)
{
    // The image always has exactly kRtcSize bytes: a longer one is cut and a shorter one is padded
    // with zeros, so 100 bytes gain 8092 zero bytes.
    QByteArray out = src.left(kRtcSize);
    if (out.size() < kRtcSize)
        out.append(QByteArray(kRtcSize - out.size(), '\0'));
    return out;
}

} // namespace

TTekForm::TTekForm(int devType, const QByteArray &rtc, int devAddr, const TekContext &ctx,
                   QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
    , m_grid(currentOptionsFromSettings())
{
    DevType = devType;
    // Addresses outside 0..127 are clamped, so 200 becomes 127.
    DevAddr = uint8_t(qBound(0, devAddr, 127));
    build(true);
    m_cycle->setInterval(CurrentCycle::intervalFromSetting(settings().CycleInterval));
    m_cycle->linkBusy = m_ctx.linkBusy;
    m_cycle->logRaw = [](const QString &line) { messageLog().AddRawLine(line); };
    // Called by the cycle for each read. It returns nullptr when building the link or the session
    // throws; otherwise it gives the session a fresh QuietLogHost, which is deleted when the
    // session is destroyed.
    m_cycle->makeSession = [this]() -> current::CurrentSession * {
        current::CurrentSession *s = nullptr;
        try {
            ReadRequest link;
            fillLinkFromSettings(link);
            s = new current::CurrentSession(DevAddr, link);
        } catch (const std::exception &) {
            return nullptr;
        }
        auto *log = new current::QuietLogHost(m_ctx.host, [](const QString &line) { messageLog().AddRawLine(line); });
        connect(s, &QObject::destroyed, [log] { delete log; });
        // Remembered so that onReadEnded can keep or drop this read's held lines.
        m_readLog = log;
        s->setHost(log);
        s->setTekForm(this);
        return s;
    };
    RTCBuff = fitted(rtc);
    UpdateInfo();
}

// A window that only shows data: it has no read buttons, and the cycle's interval is fixed at
// kStatWindowInterval.
TTekForm::TTekForm(QWidget *parent)
    : QWidget(parent)
    , m_grid(currentOptionsFromSettings())
{
    build(false);
    m_cycle->setInterval(kStatWindowInterval);
    RTCBuff = fitted(QByteArray());
}

TTekForm::~TTekForm()
{
    // Detaches the cycle when the window is destroyed, whether or not closeEvent already did.
    m_cycle->detach();
}

void TTekForm::build(bool canRead)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("TTekForm"));
    setWindowTitle(QStringLiteral("Текущие показания"));
    CellInc = m_grid.CellInc();
    m_cycle = new CurrentCycle(this);
    connect(m_cycle, &CurrentCycle::stateChanged, this, &TTekForm::onStateChanged);
    connect(m_cycle, &CurrentCycle::readEnded, this, &TTekForm::onReadEnded);

    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName(QStringLiteral("toolBar"));
    m_toolBar->setIconSize(QSize(16, 16));
    m_cyclic = m_toolBar->addAction(toolIcon(QStringLiteral("readcurr")),
                                    QStringLiteral("Запуск/останов циклического чтения текущих"));
    m_cyclic->setObjectName(QStringLiteral("actCyclic"));
    m_cyclic->setCheckable(true);
    connect(m_cyclic, &QAction::toggled, this, [this](bool on) { m_cycle->setCyclic(on); });
    m_stop = m_toolBar->addAction(toolIcon(QStringLiteral("stop")), QStringLiteral("Остановить чтение"));
    m_stop->setObjectName(QStringLiteral("actStopRead"));
    connect(m_stop, &QAction::triggered, this, [this] { m_cycle->stopRead(); });
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setRange(0, kProgressMax);
    m_progress->setTextVisible(false);
    m_progress->setMaximumWidth(120);
    m_progressAction = m_toolBar->addWidget(m_progress);
    m_progressAction->setVisible(false);
    m_export = m_toolBar->addAction(toolIcon(QStringLiteral("excel")), QString());
    m_export->setObjectName(QStringLiteral("actExportCurrent"));
    connect(m_export, &QAction::triggered, this, &TTekForm::ToolButton1Click);
    m_lastRead = new QLabel;
    m_lastRead->setObjectName(QStringLiteral("lastRead"));
    m_lastRead->setContentsMargins(8, 0, 4, 0);
    m_toolBar->addWidget(m_lastRead);
    // Without reading, the cyclic and stop buttons are hidden, but export stays.
    m_cyclic->setVisible(canRead);
    m_stop->setVisible(canRead);

    m_table = new QTableWidget(CurrentGrid::RowCount, CurrentGrid::ColCount, this);
    m_table->setObjectName(QStringLiteral("StringGrid"));
    m_table->horizontalHeader()->hide();
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setDefaultSectionSize(CurrentGrid::ColWidth);
    m_table->verticalHeader()->setDefaultSectionSize(CurrentGrid::RowHeight);
    m_table->horizontalHeader()->setMinimumSectionSize(1);
    m_table->verticalHeader()->setMinimumSectionSize(1);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setShowGrid(true);
    m_table->setWordWrap(false);
    m_table->setTextElideMode(Qt::ElideNone); // a narrow cell clips, as the meter's service tools do
    const QBrush fixedBrush = palette().button();
    for (int r = 0; r < CurrentGrid::RowCount; ++r)
        for (int c = 0; c < CurrentGrid::ColCount; ++c) {
            auto *item = new QTableWidgetItem;
            // Row 0 and column 0 hold the fixed labels: they are button-coloured and enabled but
            // not selectable.
            if (r == 0 || c == 0) {
                item->setBackground(fixedBrush);
                item->setFlags(Qt::ItemIsEnabled); // fixed cells: never the current cell
            }
            m_table->setItem(r, c, item);
        }
    // A double click anywhere writes the raw timer image to a service dump file.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { writeServiceDump(); });

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(m_toolBar);
    lay->addWidget(m_table);
    showGrid();
    // The size comes from sizeHint after showGrid has fitted the columns, and is at least
    // kClientWidth × kClientHeight.
    resize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
}

void TTekForm::LoadData(const QByteArray &rtc, int devType)
{
    RTCBuff = fitted(rtc);
    DevType = devType;
    UpdateInfo();
}

void TTekForm::GetDevInfo()
{
    // Reads the device description afresh from the current settings without touching the grid.
    const DevInfoResult r = current::CurrentDevInfo(RTCBuff, DevType, currentOptionsFromSettings());
    DevInfo = r.info;
    fMagistral = r.fMagistral;
}

void TTekForm::UpdateInfo()
{
    // The grid model decodes the image first; DevInfo and fMagistral are then copied from it.
    m_grid.UpdateInfo(RTCBuff, DevType, currentOptionsFromSettings());
    DevInfo = m_grid.DevInfo();
    fMagistral = m_grid.fMagistral();
    showGrid();
}

void TTekForm::showGrid()
{
    setWindowTitle(m_grid.Caption());
    for (int r = 0; r < CurrentGrid::RowCount; ++r)
        for (int c = 0; c < CurrentGrid::ColCount; ++c)
            m_table->item(r, c)->setText(m_grid.Cell(r, c));
    fitColumns();
}

// Every column as wide as its widest text (never narrower than the usual
// 80 pixels); a column that shows nothing of the meter (a system it does not
// have) is hidden.
void TTekForm::fitColumns()
{
    const QString empty = QStringLiteral("---");
    const QFontMetrics fm(m_table->font());
    constexpr int kCellPadding = 12;
    for (int c = 0; c < CurrentGrid::ColCount; ++c) {
        // Column 0 always shows; any other column shows when a row below the caption row holds
        // text other than empty or "---".
        bool shows = c == 0;
        int width = CurrentGrid::ColWidth;
        for (int r = 0; r < CurrentGrid::RowCount; ++r) {
            const QString &t = m_grid.Cell(r, c);
            // Each width is the text's advance plus 12 pixels, never below ColWidth; for example,
            // a 100-pixel text gives a width of 112.
            width = qMax(width, fm.horizontalAdvance(t) + kCellPadding);
            shows = shows || (r > 0 && !t.isEmpty() && t != empty);
        }
        m_table->setColumnHidden(c, !shows);
        if (shows)
            m_table->setColumnWidth(c, width);
    }
}

QSize TTekForm::sizeHint() const
{
    // The whole grid when it fits; the MDI area limits it further.
    int width = 2 * m_table->frameWidth();
    for (int c = 0; c < CurrentGrid::ColCount; ++c)
        if (!m_table->isColumnHidden(c))
            width += m_table->columnWidth(c);
    const int height = m_toolBar->sizeHint().height() + 2 * m_table->frameWidth()
                       + CurrentGrid::RowCount * CurrentGrid::RowHeight;
    // Room for the vertical scroll bar is added to the width.
    return {width + m_table->verticalScrollBar()->sizeHint().width(), height};
}

void TTekForm::EnableControls()
{
    m_progressAction->setVisible(false);
    m_cyclic->setEnabled(true);
}

void TTekForm::DisableControls()
{
    m_progress->setValue(0);
    m_progressAction->setVisible(true);
    m_cyclic->setEnabled(false);
}

void TTekForm::onStateChanged()
{
    // The read's own buttons follow the cycle even when its session ended
    // before it could say so.
    if (m_cycle->state() != CurrentCycle::State::Reading)
        EnableControls();
}

void TTekForm::onReadEnded(kelvo::ReadOutcome outcome)
{
    const bool success = outcome == ReadOutcome::Success;
    if (m_readLog)
        m_readLog->endRead(!success || !m_hadSuccess);
    // Cleared so that a read end without a new session touches no earlier log host.
    m_readLog = nullptr;
    m_hadSuccess = m_hadSuccess || success;
    if (outcome == ReadOutcome::Success)
        m_lastRead->setText(QStringLiteral("Прочитано: ")
                            + QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")));
    EnableControls();
}

// A negative maximum becomes 0.
void TTekForm::sessionProgressMax(int max) { m_progress->setMaximum(qMax(0, max)); }
void TTekForm::sessionProgressPos(int pos)
{
    // Positions are clamped into the bar's current range.
    m_progress->setValue(qBound(m_progress->minimum(), pos, m_progress->maximum()));
}
void TTekForm::sessionDisableUI() { DisableControls(); }
void TTekForm::sessionEnableUI() { EnableControls(); }

void TTekForm::sessionTakeCurrent(int devType, const QByteArray &rtc)
{
    RTCBuff = fitted(rtc);
    DevType = devType;
    UpdateInfo();
}

void TTekForm::sessionRelease()
{
    // The cycle re-arms its timer when the session has ended.
}

void TTekForm::writeServiceDump()
{
    // The dump name comes from ServiceDumpPath with the .xxx suffix; when the write fails, the
    // message names the file reported in failed.
    const QString path = ServiceDumpPath(QStringLiteral(".xxx"));
    QString failed;
    if (!writeRtcDump(path, RTCBuff, &failed))
        QMessageBox::critical(this, QStringLiteral("Ошибка"),
                              QStringLiteral("Ошибка создания файла ") + failed);
}

void TTekForm::ToolButton1Click()
{
    // Refreshes DevInfo and fMagistral before exporting. The empty path makes ExportCurrent choose
    // the default path under the reports folder, and a failure is only logged.
    GetDevInfo();
    const current::CurrentExport r = current::ExportCurrent(
        RTCBuff, DevType, currentOptionsFromSettings(), QString(), QDateTime::currentDateTime());
    if (!r.ok) {
        messageLog().AddEvent(ReportErrorText(r.error));
        return;
    }
    m_lastExport = r.path;
    messageLog().AddEvent(ReportDoneText(r.path));
    openDocument(r.path, this);
}

void TTekForm::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        // Escape closes the MDI sub-window when the form sits in one, and otherwise closes the
        // form itself.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TTekForm::closeEvent(QCloseEvent *e)
{
    // A read of this window stops at once; its session ends alone and drops
    // its result.
    m_cycle->detach();
    QWidget::closeEvent(e);
}

} // namespace kelvo::ui
