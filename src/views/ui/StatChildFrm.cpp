/*
 * Builds and drives the statistics child window. It shows a StatChild's list of days or months
 * beside two period pickers, system buttons 1..8, the archive kind radios and an optional chart
 * pane. The pickers and the list selection mirror each other: a picker change selects list rows, a
 * list click sets the pickers, and m_quiet suppresses the echo while the code itself changes them.
 * loadImages fills the window; until then the report buttons stay disabled. Report requests are
 * forwarded to m_launch, and the accessor, progress and status methods expose the window's state
 * and the host's progress bar. A Shift-press and a double-click on two group boxes write developer
 * service files.
 */
#include "views/ui/StatChildFrm.h"

#include "base/MessageLog.h"
#include "base/Settings.h"
#include "widgets/ChildHost.h"
#include "widgets/OpenDocument.h"
#include "base/BcdDate.h"
#include "archive/Family.h"
#include "options/FromSettings.h"
#include "reports/ReportPeriod.h"
#include "views/ui/FormPassword.h"
#include "views/ui/ServiceDumps.h"
#include "views/ui/StatChartPane.h"
#include "reports/ChartSeries.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelvo::ui {

namespace {

QString defaultCoefFileName(QWidget *parent)
{
    QFileDialog dlg(parent, QStringLiteral("Сохранить"));
    dlg.setObjectName(QStringLiteral("CoefSaveDialog"));
    dlg.setOption(QFileDialog::DontUseNativeDialog);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilter(QStringLiteral("Текст (*.txt)"));
    dlg.setDefaultSuffix(QStringLiteral("txt"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().first();
}

} // namespace

// Widgets must exist before the pickers are dated and the list is filled. applyMinimumSize comes
// last so that the layout includes every group.
TStatChildFrm::TStatChildFrm(QWidget *parent)
    : QWidget(parent)
    , askCoefFileName(defaultCoefFileName)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("StatChildFrm"));
    buildControls();

    // FormCreate
    const QDate today = QDate::currentDate();
    // The dates are set quietly, so BegDatePickerChange does not select rows before the list
    // exists.
    setPickerDate(BegDatePicker, today);
    setPickerDate(EndDatePicker, today);
    switch (DestinationFromSetting(settings().Printer)) {
    case ReportDestination::Screen: RBScreen->setChecked(true); break;
    case ReportDestination::Printer: RBPrint->setChecked(true); break;
    case ReportDestination::File: RBFile->setChecked(true); break;
    }
    FillList();
    updateReportButtons();
    applyMinimumSize();
}

// Groups are built before layOutGroups adds them. connectControls runs last because it connects
// and filters widgets built in the earlier steps.
void TStatChildFrm::buildControls()
{
    buildListGroup();
    buildPeriodGroup();
    buildSystemGroup();
    buildKindGroup();
    buildChartPane();
    layOutGroups();
    connectControls();
}

// "Статистика": the list of days or months.
void TStatChildFrm::buildListGroup()
{
    GroupBox1 = new QGroupBox(QStringLiteral("Статистика"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    StatListBox = new QListWidget(GroupBox1);
    StatListBox->setObjectName(QStringLiteral("StatListBox"));
    StatListBox->setMinimumWidth(110);
    auto *l1 = new QVBoxLayout(GroupBox1);
    l1->addWidget(StatListBox);
}

// "Период": the two dates, the report buttons and the destination.
void TStatChildFrm::buildPeriodGroup()
{
    GroupBox2 = new QGroupBox(QStringLiteral("Период"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    LabelDateBegin = new QLabel(QStringLiteral("Начальная дата"), GroupBox2);
    Label2 = new QLabel(QStringLiteral("Конечная дата"), GroupBox2);
    auto picker = [this](const char *name) {
        auto *p = new QDateEdit(GroupBox2);
        p->setObjectName(QLatin1String(name));
        p->setDisplayFormat(QStringLiteral("dd/MM/yy"));
        p->setCalendarPopup(true);
        // Two-digit years of the meters are 20YY.
        p->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
        return p;
    };
    BegDatePicker = picker("BegDatePicker");
    EndDatePicker = picker("EndDatePicker");
    ButtonMakeReport = new QPushButton(QStringLiteral("Создать отчет - Excel"), GroupBox2);
    ButtonMakeReport->setObjectName(QStringLiteral("ButtonMakeReport"));
    BReportHTML = new QPushButton(QStringLiteral("Создать отчет - HTML"), GroupBox2);
    BReportHTML->setObjectName(QStringLiteral("BReportHTML"));
    RBScreen = new QRadioButton(QStringLiteral("Экран"), GroupBox2);
    RBScreen->setObjectName(QStringLiteral("RBScreen"));
    RBPrint = new QRadioButton(QStringLiteral("Принтер"), GroupBox2);
    RBPrint->setObjectName(QStringLiteral("RBPrint"));
    RBFile = new QRadioButton(QStringLiteral("Файл"), GroupBox2);
    RBFile->setObjectName(QStringLiteral("RBFile"));
    auto *l2 = new QGridLayout(GroupBox2);
    l2->addWidget(LabelDateBegin, 0, 0);
    l2->addWidget(BegDatePicker, 0, 1);
    l2->addWidget(Label2, 1, 0);
    l2->addWidget(EndDatePicker, 1, 1);
    l2->addWidget(ButtonMakeReport, 2, 0, 1, 2);
    l2->addWidget(BReportHTML, 3, 0, 1, 2);
    auto *dest = new QHBoxLayout;
    dest->addWidget(RBScreen);
    dest->addWidget(RBPrint);
    dest->addWidget(RBFile);
    l2->addLayout(dest, 4, 0, 1, 2);
}

// "Система": buttons 1..8, one down.
void TStatChildFrm::buildSystemGroup()
{
    GroupBox3 = new QGroupBox(QStringLiteral("Система"), this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto *l3 = new QHBoxLayout(GroupBox3);
    // The exclusive group keeps one system checked. Each button's id and "tag" property equal its
    // number 1..8.
    auto *systems = new QButtonGroup(this);
    systems->setExclusive(true);
    for (int i = 1; i <= 8; ++i) {
        auto *b = new QToolButton(GroupBox3);
        b->setObjectName(QStringLiteral("ButtonS%1").arg(i));
        b->setText(QString::number(i));
        b->setCheckable(true);
        b->setAutoRaise(false);
        b->setFixedSize(24, 24);
        b->setProperty("tag", i);
        systems->addButton(b, i);
        l3->addWidget(b);
        // Only indexes 1..8 of ButtonS are filled here, matching system numbers.
        ButtonS[size_t(i)] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { ButtonS1Click(i); });
    }
    l3->addStretch(1);
    // System 1 is checked at start; loadImages selects system 1 again.
    ButtonS[1]->setChecked(true);
}

// "Тип данных": the archive kind and the archive size.
void TStatChildFrm::buildKindGroup()
{
    GroupBox4 = new QGroupBox(QStringLiteral("Тип данных"), this);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    RadioButtonH = new QRadioButton(QStringLiteral("Часовые"), GroupBox4);
    RadioButtonH->setObjectName(QStringLiteral("RadioButtonH"));
    RadioButtonD = new QRadioButton(QStringLiteral("Суточные"), GroupBox4);
    RadioButtonD->setObjectName(QStringLiteral("RadioButtonD"));
    RadioButtonM = new QRadioButton(QStringLiteral("Месячные"), GroupBox4);
    RadioButtonM->setObjectName(QStringLiteral("RadioButtonM"));
    // Day kind is checked initially. RecType is only changed from the radios, in
    // RadioButtonHClick.
    RadioButtonD->setChecked(true);
    LFlash = new QLabel(GroupBox4);
    LFlash->setObjectName(QStringLiteral("LFlash"));
    LFlash->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the widest text, so that filling it never squeezes the kind buttons.
    LFlash->setMinimumWidth(LFlash->fontMetrics().horizontalAdvance(QStringLiteral("1024K")) + 4);
    auto *l4 = new QHBoxLayout(GroupBox4);
    l4->addWidget(RadioButtonH);
    l4->addWidget(RadioButtonD);
    l4->addWidget(RadioButtonM);
    l4->addStretch(1);
    l4->addWidget(LFlash);
}

// "График": the chart pane, hidden until the button shows it.
void TStatChildFrm::buildChartPane()
{
    ButtonChart = new QToolButton(this);
    ButtonChart->setObjectName(QStringLiteral("ButtonChart"));
    ButtonChart->setText(QStringLiteral("График"));
    ButtonChart->setToolTip(QStringLiteral("График выбранных записей: тепло, масса (объем), температуры"));
    ButtonChart->setCheckable(true);
    ChartPane = new StatChartPane(this);
    // The pane stays hidden until ButtonChart is toggled. showChart and updateChart test isHidden.
    ChartPane->hide();
    connect(ButtonChart, &QToolButton::toggled, this, [this](bool on) { showChart(on); });
}

// The list on the left, the other groups stacked on the right, the chart beside them.
void TStatChildFrm::layOutGroups()
{
    auto *right = new QVBoxLayout;
    right->addWidget(GroupBox2);
    right->addWidget(GroupBox3);
    right->addWidget(GroupBox4);
    right->addWidget(ButtonChart, 0, Qt::AlignLeft);
    right->addStretch(1);
    auto *main = new QHBoxLayout(this);
    main->addWidget(GroupBox1, 0);
    main->addLayout(right, 0);
    main->addWidget(ChartPane, 1);
}

void TStatChildFrm::showChart(bool on)
{
    // Returns when the pane is already in the requested state, so the frame is never resized twice
    // by the same amount.
    if (!ChartPane->isHidden() == on)
        return;
    // The window grows (or shrinks) by the pane, so the groups keep their room.
    const int dw = ChartPane->minimumSizeHint().width() + 200;
    ChartPane->setVisible(on);
    // Inside an MDI area the subwindow frame is resized, otherwise this widget is.
    QWidget *frame = qobject_cast<QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    // The width never drops below minimumWidth. The height rises to at least 480 when opening and
    // is left alone when closing: a 700×400 frame opening with a 680 step becomes 1380×480.
    frame->resize(std::max(frame->minimumWidth(), frame->width() + (on ? dw : -dw)),
                  on ? std::max(frame->height(), 480) : frame->height());
    updateChart();
}

void TStatChildFrm::updateChart()
{
    if (ChartPane->isHidden())
        return;
    const QList<int> rows = selectedRows();
    // No selection gives from 1 and to 0, a range with its start above its end.
    const uint32_t from = rows.isEmpty() ? 1 : Stat.RowKey(rows.first());
    const uint32_t to = rows.isEmpty() ? 0 : Stat.RowKey(rows.last());
    // Options are reloaded from settings before each use of Stat, so the chart follows the current
    // settings.
    Stat.Options = archiveOptionsFromSettings();
    ChartPane->showData(BuildChartData(Stat, RecType, SystemNo, from, to), ChartTitle(Stat, SystemNo));
}

void TStatChildFrm::connectControls()
{
    for (QRadioButton *r : {RadioButtonH, RadioButtonD, RadioButtonM})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RadioButtonHClick();
        });
    for (QDateEdit *p : {BegDatePicker, EndDatePicker})
        connect(p, &QDateEdit::dateChanged, this, [this] {
            // Changes made through setPickerDate run with m_quiet set and are ignored here.
            if (!m_quiet)
                BegDatePickerChange();
        });
    connect(StatListBox, &QListWidget::itemSelectionChanged, this, [this] {
        if (!m_quiet)
            StatListBoxClick();
    });
    // Programmatic selections (pickers, kind changes) change the chart too.
    connect(StatListBox, &QListWidget::itemSelectionChanged, this, [this] { updateChart(); });
    connect(StatListBox, &QListWidget::itemDoubleClicked, this, [this] { StatListBoxDblClick(); });
    connect(ButtonMakeReport, &QPushButton::clicked, this,
            [this] { ButtonMakeReportClick(TReportLaunch::Button::Excel); });
    connect(BReportHTML, &QPushButton::clicked, this,
            [this] { ButtonMakeReportClick(TReportLaunch::Button::Html); });
    // These filters carry the hidden developer gestures handled in eventFilter.
    GroupBox3->installEventFilter(this);
    GroupBox4->installEventFilter(this);
}

void TStatChildFrm::applyMinimumSize()
{
    // Right edge of "Тип данных" + 20, its bottom edge + 50.
    resize(minimumSizeHint());
    // The layout is activated so that GroupBox4's geometry is real before it is read.
    layout()->activate();
    const QRect g = GroupBox4->geometry();
    // QRect::right() is left + width - 1, hence the +1. A right edge of 299 and a bottom of 199
    // give a minimum of 320×250.
    setMinimumSize(g.right() + 1 + 20, g.bottom() + 1 + 50);
    resize(minimumSize());
}

// A report period that starts on a day with data: the newest of the list.
void TStatChildFrm::startPeriodAtNewestEntry()
{
    QDate newest;
    for (const StatChild::ListEntry &e : Stat.ListEntries()) {
        const QDate d = BcdKeyToDate(e.DayKey);
        // Keys that do not decode to a valid date are skipped. If none decode, the pickers keep
        // their dates.
        if (d.isValid() && (!newest.isValid() || d > newest))
            newest = d;
    }
    if (!newest.isValid())
        return;
    setPickerDate(BegDatePicker, newest);
    setPickerDate(EndDatePicker, newest);
}

void TStatChildFrm::setPickerDate(QDateEdit *picker, const QDate &date)
{
    // The previous flag is restored rather than cleared, so calls made while m_quiet is already
    // set stay quiet afterwards.
    const bool was = m_quiet;
    m_quiet = true;
    picker->setDate(date);
    m_quiet = was;
}

void TStatChildFrm::loadImages(const QByteArray &rtc, const QByteArray &stat, int devType,
                               bool hasData)
{
    // Order matters: the image is loaded, options refreshed and data sorted before the list is
    // filled. The list must exist before the period selects rows from it.
    Stat.setImage(stat, rtc, devType, hasData);
    Stat.Options = archiveOptionsFromSettings();
    Stat.ISortStatData();
    FillList();
    startPeriodAtNewestEntry();
    // This resets the window to system 1 and refreshes the chart. ButtonS1Click does nothing while
    // a report is being made.
    ButtonS1Click(1);
    updateReportButtons();
}

StatChild &TStatChildFrm::statData()
{
    Stat.Options = archiveOptionsFromSettings();
    return Stat;
}

ReportOptions TStatChildFrm::reportOptions() const
{
    return reportOptionsFromSettings();
}

void TStatChildFrm::FillList()
{
    Stat.Options = archiveOptionsFromSettings();
    Stat.FillList(RecType);

    const int devType = Stat.DevType();
    for (int i = 1; i <= 8; ++i) {
        const TSystemInfo &s = Stat.DevInfo().Systems[size_t(i)];
        // Buttons of absent systems are hidden. Present ones get the kind name from options as
        // tooltip and status tip.
        ButtonS[size_t(i)]->setVisible(s.Present);
        const QString hint = s.Present ? Stat.Options.Names.kindName(devType, s.Kind)
                                       : QString();
        ButtonS[size_t(i)]->setToolTip(hint);
        ButtonS[size_t(i)]->setStatusTip(hint);
    }
    LFlash->setText(Stat.LFlash());

    const bool was = m_quiet;
    // The refill is quiet so that StatListBoxClick does not rewrite the pickers. The unguarded
    // connection still refreshes the chart.
    m_quiet = true;
    StatListBox->clear();
    for (const StatChild::ListEntry &e : Stat.ListEntries())
        StatListBox->addItem(e.Text);
    // In hour kind one row is selectable and only the begin date is used, so the end picker is
    // disabled.
    if (RecType == RecHour) {
        StatListBox->setSelectionMode(QAbstractItemView::SingleSelection);
        EndDatePicker->setEnabled(false);
    } else {
        StatListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
        EndDatePicker->setEnabled(true);
    }
    // The day chosen in day kind is reselected in hour kind by exact item text. Nothing is
    // selected when no item matches.
    if (RecType == RecHour && !PrevSel.isEmpty()) {
        const QList<QListWidgetItem *> same = StatListBox->findItems(PrevSel, Qt::MatchExactly);
        if (!same.isEmpty())
            StatListBox->setCurrentItem(same.first());
    }
    m_quiet = was;
}

void TStatChildFrm::ButtonS1Click(int tag)
{
    // While busy, or for a number outside 1..8, the button of the current system is checked again
    // so the group keeps showing it.
    if (fBusy() || tag < 1 || tag > 8) {
        // A report is being made for the current system.
        ButtonS[size_t(SystemNo)]->setChecked(true);
        return;
    }
    SystemNo = tag;
    ButtonS[size_t(tag)]->setChecked(true);
    const QString caption = Stat.ApartmentCaption(SystemNo);
    // An empty caption keeps the group's previous title.
    if (!caption.isEmpty())
        GroupBox3->setTitle(caption);
    updateChart();
}

void TStatChildFrm::RadioButtonHClick()
{
    // PrevSel is taken only when leaving day kind, before RecType changes and the list is
    // refilled.
    PrevSel.clear();
    if (RecType == RecDay) {
        const QList<int> rows = selectedRows();
        if (!rows.isEmpty())
            PrevSel = StatListBox->item(rows.first())->text();
    }
    // Hour is tested first, then month; otherwise the kind is day.
    RecType = RadioButtonH->isChecked() ? RecHour : RadioButtonM->isChecked() ? RecMonth : RecDay;
    FillList();
    // Rows are reselected for the current pickers in the new kind.
    BegDatePickerChange();
}

void TStatChildFrm::BegDatePickerChange()
{
    const QDate begin = BegDatePicker->date();
    // The end date is corrected for the begin date first. The picker is then read again, so the
    // rows use the corrected end.
    setPickerDate(EndDatePicker, CorrectedEndDate(RecType, begin, EndDatePicker->date()));

    const QList<int> rows = PeriodRows(Stat, RecType, begin, EndDatePicker->date());
    const bool was = m_quiet;
    m_quiet = true;
    StatListBox->clearSelection();
    if (RecType == RecHour) {
        // In single selection, setCurrentRow both selects the row and makes it current.
        if (!rows.isEmpty())
            StatListBox->setCurrentRow(rows.first());
    } else {
        for (int r : rows)
            StatListBox->item(r)->setSelected(true);
        if (!rows.isEmpty())
            StatListBox->scrollToItem(StatListBox->item(rows.first()));
    }
    m_quiet = was;
}

void TStatChildFrm::logLine(const QString &text) { messageLog().AddEvent(text); }

// Rows are collected by index, so the list is in ascending row order, whatever the order in which
// they were selected.
QList<int> TStatChildFrm::selectedRows() const
{
    QList<int> rows;
    for (int r = 0; r < StatListBox->count(); ++r)
        if (StatListBox->item(r)->isSelected())
            rows << r;
    return rows;
}

void TStatChildFrm::StatListBoxClick()
{
    const QList<int> rows = selectedRows();
    if (rows.isEmpty())
        return;
    if (RecType == RecHour) {
        // The row key is a BCD date key. A key that does not decode leaves the picker unchanged.
        const QDate d = BcdKeyToDate(Stat.RowKey(rows.first()));
        if (d.isValid())
            setPickerDate(BegDatePicker, d);
        return;
    }
    // Rows are in ascending date order.
    const QDate first = BcdKeyToDate(Stat.RowKey(rows.first()));
    const QDate last = BcdKeyToDate(Stat.RowKey(rows.last()));
    // Each picker is set quietly, so the list selection the user made stays as it is.
    if (first.isValid())
        setPickerDate(BegDatePicker, first);
    if (last.isValid())
        setPickerDate(EndDatePicker, last);
}

void TStatChildFrm::StatListBoxDblClick()
{
    // A double-click makes an Excel report only in hour kind with a row selected.
    if (RecType == RecHour && !selectedRows().isEmpty())
        ButtonMakeReportClick(TReportLaunch::Button::Excel);
}

void TStatChildFrm::ButtonMakeReportClick(TReportLaunch::Button sender)
{
    // An empty window makes no report.
    if (!Stat.HasData())
        return;
    // The request is forwarded to m_launch with the button that was pressed.
    m_launch.ButtonMakeReportClick(sender);
}

void TStatChildFrm::reportCommand()
{
    ButtonMakeReportClick(TReportLaunch::Button::Excel);
}

void TStatChildFrm::updateReportButtons()
{
    // Each button needs both data and its exporter set on m_launch.
    ButtonMakeReport->setEnabled(Stat.HasData() && m_launch.excelExporter != nullptr);
    BReportHTML->setEnabled(Stat.HasData() && m_launch.htmlExporter != nullptr);
}

ReportDestination TStatChildFrm::destination() const
{
    // File is the result whenever neither Screen nor Printer is checked.
    return RBScreen->isChecked() ? ReportDestination::Screen
           : RBPrint->isChecked() ? ReportDestination::Printer
                                  : ReportDestination::File;
}

QDate TStatChildFrm::beginDate() const
{
    return BegDatePicker->date();
}

QDate TStatChildFrm::endDate() const
{
    return EndDatePicker->date();
}

void TStatChildFrm::setEndDate(const QDate &date)
{
    setPickerDate(EndDatePicker, date);
}

void TStatChildFrm::progressStart(int maximum)
{
    // Without a host, progress and status calls do nothing.
    if (m_host)
        m_host->childProgressStart(maximum);
}

void TStatChildFrm::progressStep()
{
    if (m_host)
        m_host->childProgressStep();
}

void TStatChildFrm::progressEnd()
{
    if (m_host)
        m_host->childProgressEnd();
}

void TStatChildFrm::setFileDestination()
{
    RBFile->setChecked(true);
}

void TStatChildFrm::chooseKind(int recType)
{
    // Any value other than hour or month selects day kind.
    QRadioButton *b = recType == RecHour ? RadioButtonH : recType == RecMonth ? RadioButtonM : RadioButtonD;
    // Checking an already checked button emits no toggle, so the handler is called directly.
    if (b->isChecked())
        RadioButtonHClick();
    else
        b->setChecked(true); // its toggle runs RadioButtonHClick
}

bool TStatChildFrm::systemPresent(int sysNo)
{
    // The number is range-checked before it indexes Systems.
    return sysNo >= 1 && sysNo <= 8 && Stat.DevInfo().Systems[size_t(sysNo)].Present;
}

void TStatChildFrm::setPeriod(const QDate &begin, const QDate &end)
{
    // Both dates are set quietly, so the list selection and chart are not updated here.
    setPickerDate(BegDatePicker, begin);
    setPickerDate(EndDatePicker, end);
}

void TStatChildFrm::statusText(const QString &text)
{
    if (m_host)
        m_host->childStatus(text);
}

void TStatChildFrm::processEvents()
{
    // Lets the window repaint and take input during long report work.
    QApplication::processEvents();
}

bool TStatChildFrm::openDocument(const QString &path)
{
    return kelvo::ui::openDocument(path, this);
}

void TStatChildFrm::reportNotMade(const QString &reason)
{
    // During makeExcelReport no box is shown.
    if (m_unattended)
        return;
    // Not modal to the program: the log holds the line as well.
    auto *box = new QMessageBox(QMessageBox::Information, QStringLiteral("Отчет не создан"), reason,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("ReportNotMadeBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // open() does not block, and WA_DeleteOnClose frees the box when it is closed.
    box->open();
}

ReportResult TStatChildFrm::makeExcelReport()
{
    // m_unattended is set only around this call and cleared before the result is read.
    m_unattended = true;
    if (Stat.HasData())
        m_launch.ButtonMakeReportClick(TReportLaunch::Button::Excel);
    else
        m_launch.noRecords();
    m_unattended = false;
    // The result is whatever m_launch recorded for this run.
    return m_launch.lastResult();
}

bool TStatChildFrm::eventFilter(QObject *obj, QEvent *e)
{
    // The group box leaves its mouse presses to its parents, so the release may
    // never reach it: the press is the click.
    if (obj == GroupBox3 && e->type() == QEvent::MouseButtonPress) {
        const auto *me = static_cast<QMouseEvent *>(e);
        // Only a Shift+left press inside the box writes the dump, and the event is consumed.
        if (me->button() == Qt::LeftButton && (me->modifiers() & Qt::ShiftModifier)
            && GroupBox3->rect().contains(me->position().toPoint())) {
            WriteRtcDump();
            return true;
        }
    } else if (obj == GroupBox4 && e->type() == QEvent::MouseButtonDblClick) {
        // A double-click on the kind group is taken only for families that have coefFileText.
        // Otherwise it goes to the default handling.
        if (const FamilyDescriptor *f = FamilyOf(Stat.DevType()); f && f->coefFileText) {
            DeveloperFiles();
            return true;
        }
    }
    return QWidget::eventFilter(obj, e);
}

void TStatChildFrm::WriteRtcDump()
{
    QString failed;
    // On failure, failed holds the path that could not be written.
    if (!writeRtcDump(rtcDumpPath(), Stat.RTCBuff(), &failed))
        QMessageBox::critical(this, QStringLiteral("Ошибка"), createFileErrorText(failed));
}

void TStatChildFrm::DeveloperFiles()
{
    const FamilyDescriptor *family = FamilyOf(Stat.DevType());
    // The family check is repeated because this method can be called without the filter.
    if (!family || !family->coefFileText)
        return;
    TFormPassword &form = formPassword();
    // The files are written only when the dialog is accepted and the text equals the AccessCode
    // setting.
    if (form.exec() != QDialog::Accepted || form.text() != settings().AccessCode)
        return;
    // A null askCoefFileName or a cancelled dialog writes nothing.
    const QString name = askCoefFileName ? askCoefFileName(this) : QString();
    if (name.isEmpty())
        return;
    QString failed;
    // The device number from the loaded image goes into each file's text.
    if (!writeCoefFiles(name, *family, Stat.RTCBuff(), Stat.DevInfo().DevNumber, &failed))
        QMessageBox::critical(this, QStringLiteral("Ошибка"), createFileErrorText(failed));
}

} // namespace kelvo::ui
