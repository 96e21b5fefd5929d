#pragma once
// TStatChildFrm: the statistics window. Holds one meter image (StatChild),
// lists the days or months of the chosen ring, lets the user choose the kind,
// the system and the period, and starts the reports.
#include "widgets/StatWindow.h"
#include "archive/StatChild.h"
#include "reports/CommandJob.h"
#include "reports/ReportLaunch.h"

#include <QWidget>
#include <array>
#include <functional>

class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace kelvo::ui {

class ChildHost;
class StatChartPane;

class TStatChildFrm : public QWidget, public StatWindow, public ReportHost, public JobWindow
{
    Q_OBJECT
public:
    explicit TStatChildFrm(QWidget *parent = nullptr);

    // ---- StatWindow
    QWidget *widget() override { return this; }
    void loadImages(const QByteArray &rtc, const QByteArray &stat, int devType,
                    bool hasData) override;
    int devType() const override { return Stat.DevType(); }
    bool hasData() const override { return Stat.HasData(); }
    QByteArray rtcImage() const override { return Stat.RTCBuff(); }
    QByteArray statImage() const override { return Stat.StatBuff(); }
    uint32_t devNumber() const override { return Stat.DevInfo().DevNumber; }
    void reportCommand() override;

    // ---- ReportHost
    StatChild &statData() override; // with the decoding settings as they are now
    ReportOptions reportOptions() const override;
    int recType() const override { return RecType; }
    int systemNo() const override { return SystemNo; }
    ReportDestination destination() const override;
    QDate beginDate() const override;
    QDate endDate() const override;
    void setEndDate(const QDate &date) override;
    void beginDateChanged() override { BegDatePickerChange(); }
    QList<int> selectedRows() const override;
    void logLine(const QString &text) override;
    void progressStart(int maximum) override;
    void progressStep() override;
    void progressEnd() override;
    void statusText(const QString &text) override;
    void processEvents() override;
    bool openDocument(const QString &path) override;
    void reportNotMade(const QString &reason) override;

    // ---- JobWindow (the command-line report job)
    void setFileDestination() override;
    void chooseKind(int recType) override;
    bool systemPresent(int sysNo) override;
    void chooseSystem(int sysNo) override { ButtonS1Click(sysNo); }
    void setPeriod(const QDate &begin, const QDate &end) override;
    ReportResult makeExcelReport() override;

    // ---- handlers
    void FillList();
    void ButtonS1Click(int tag);
    void RadioButtonHClick();
    void BegDatePickerChange();
    void StatListBoxClick();
    void StatListBoxDblClick();
    void ButtonMakeReportClick(TReportLaunch::Button sender);
    // Hidden functions: Shift + click on "Система", double click on "Тип данных".
    void WriteRtcDump();
    void DeveloperFiles();

    // ---- state
    StatChild Stat;           // StatBuff, RTCBuff, DevType, HasData, DevInfo, Records, list data
    int RecType = RecDay;
    int SystemNo = 1;
    QString PrevSel;
    double DateBH = -1, DateBD = -1, DateEH = -1, DateED = -1; // remembered report dates
    bool fBusy() const { return m_launch.fBusy; }
    TReportLaunch &launch() { return m_launch; }

    // The window that shows this one's progress (the main window); may be null.
    void setChildHost(ChildHost *host) { m_host = host; }

    // The save dialog of the developer files; returns the chosen name or empty.
    std::function<QString(QWidget *parent)> askCoefFileName;

    // ---- controls
    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr, *GroupBox3 = nullptr, *GroupBox4 = nullptr;
    QListWidget *StatListBox = nullptr;
    QLabel *LabelDateBegin = nullptr, *Label2 = nullptr, *LFlash = nullptr;
    QDateEdit *BegDatePicker = nullptr, *EndDatePicker = nullptr;
    QPushButton *ButtonMakeReport = nullptr, *BReportHTML = nullptr;
    QRadioButton *RBScreen = nullptr, *RBPrint = nullptr, *RBFile = nullptr;
    std::array<QToolButton *, 9> ButtonS{}; // [1..8]
    QRadioButton *RadioButtonH = nullptr, *RadioButtonD = nullptr, *RadioButtonM = nullptr;
    // The chart of the selected records beside the groups, shown by ButtonChart.
    QToolButton *ButtonChart = nullptr;
    StatChartPane *ChartPane = nullptr;
    void showChart(bool on);
    void updateChart();

protected:
    bool eventFilter(QObject *obj, QEvent *e) override;

private:
    void buildControls();
    void buildListGroup();
    void buildPeriodGroup();
    void buildSystemGroup();
    void buildKindGroup();
    void buildChartPane();
    void layOutGroups();
    void connectControls();
    void applyMinimumSize();
    void updateReportButtons();
    void startPeriodAtNewestEntry();
    void setPickerDate(QDateEdit *picker, const QDate &date);

    TReportLaunch m_launch{*this};
    ChildHost *m_host = nullptr;
    bool m_quiet = false; // programmatic changes of the list and pickers
    bool m_unattended = false; // a report job drives the window: no boxes
};

} // namespace kelvo::ui
