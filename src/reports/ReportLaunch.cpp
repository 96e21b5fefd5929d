/*
 * Runs one report press and picks hourly records. ButtonMakeReportClick rejects a second press
 * while fBusy is set. It refreshes the options, corrects the end date, and fills RecIndex/Hours
 * through SelectHourRecords or sets DateB/DateE. makeJob then copies this state into a ReportJob
 * for the exporter. Afterwards the job's SavedPath, NotMadeReason or LastLogLine decides m_last,
 * which lastResult reports.
 */
#include "reports/ReportLaunch.h"

#include "base/BcdDate.h"
#include "base/ByteOrder.h"
#include "archive/Families.h"
#include "archive/Family.h"
#include "archive/StatChild.h"
#include "reports/ReportRun.h"

#include <exception>

namespace kelvo {

namespace {

// RAII: fBusy is reset on every return and on exceptions, so a failed report cannot leave the
// buttons locked.
struct BusyGuard
{
    bool &flag;
    explicit BusyGuard(bool &f) : flag(f) { flag = true; }
    ~BusyGuard() { flag = false; }
};

} // namespace

void SelectHourRecords(StatChild &stat, uint32_t dayKey, std::array<uint32_t, 257> &recIndex,
                       std::array<bool, 25> &hours)
{
    // The long-archive choice must be settled before the layout is looked up, because the layout
    // depends on it.
    stat.syncLongArchive();
    const ArchiveLayout *layout = ArchiveLayoutOf(stat.DevType(), stat.FLongArchive());
    if (!layout)
        return;
    const int count = layout->hour.records;
    const FamilyDescriptor *family = FamilyOf(stat.DevType());
    const bool atEnd = family && family->hourStampedAtEnd;
    const int so = layout->stampOffset;
    uint32_t nextDay = dayKey;
    BcdNextDay(nextDay);
    const bool hideFirst = stat.Options.HideFirst;

    for (int i = 0; i < count; ++i) {
        // Each record's stamp is four bytes at the record offset plus stampOffset: byte 0 is the
        // BCD hour, bytes 1 to 3 are the date checked below.
        const qsizetype at = qsizetype(stat.Records()[i].Ofs) + so;
        if (!InBounds(stat.StatBuff(), at, 4))
            continue;
        const uint8_t *p = BytePtr(stat.StatBuff(), at);
        if (!ValidBcdDate(p[1], p[2], p[3]))
            continue;
        const uint32_t stamp = StampKey(p);
        // Such a family closes a day with the record stamped 00 h of the next one.
        if (atEnd && stamp == nextDay) {
            hours[24] = true;
            recIndex[24] = uint32_t(i);
        }
        // Masking off the low byte compares the date only, against dayKey, whose low byte is 0.
        if ((stamp & 0xFFFFFF00u) != dayKey)
            continue;
        // For end-stamped families, a 00 h record of the selected day closes the previous day.
        if (atEnd && p[0] == 0)
            continue;
        // Else a record is stamped with the hour it starts; it closes hour hh + 1.
        const int h = BcdToBin(p[0]) + (atEnd ? 0 : 1);
        // A repeated hour keeps the first record in ring order.
        if (h < 1 || h > 24 || hours[h])
            continue;
        // HideFirst drops ring index 0 from the hourly hours.
        if (hideFirst && i == 0)
            continue;
        hours[h] = true;
        recIndex[h] = uint32_t(i);
    }
}

ReportJob TReportLaunch::makeJob()
{
    ReportJob job;
    job.Stat = &m_host.statData();
    job.Host = &m_host;
    job.SystemNo = m_host.systemNo();
    job.ReportHeader = ReportHeader;
    job.Options = m_options;
    job.DateB = DateB;
    job.DateE = DateE;
    job.RecIndex = RecIndex;
    job.Hours = Hours;
    job.Destination = m_host.destination();
    job.Folder = outputFolder;
    return job;
}

bool TReportLaunch::ButtonMakeReportClick(Button sender)
{
    ReportExporter *exporter = sender == Button::Excel ? excelExporter : htmlExporter;
    if (sender == Button::Excel && !exporter) {
        m_host.logLine(QStringLiteral("Создание отчета невозможно (не найден Microsoft Excel)"));
        return false;
    }
    // Exporters call processEvents, so another press can arrive during an export; fBusy turns it
    // away.
    if (fBusy || !exporter)
        return false;
    BusyGuard busy(fBusy);

    m_options = m_host.reportOptions();
    ReportHeader = m_options.Header;

    const int recType = m_host.recType();
    // Runs the window's own date correction before the pickers are read.
    m_host.beginDateChanged();
    const QDate begin = m_host.beginDate();
    QDate end = m_host.endDate();
    // Example: an end before the begin becomes the begin. Daily records span at most 31 days: a
    // 45-day span is cut to begin + 31.
    if (end < begin) {
        end = begin;
        m_host.setEndDate(end);
    }
    if (recType == RecDay && begin.daysTo(end) > 31) {
        end = begin.addDays(31);
        m_host.setEndDate(end);
    }

    // Cleared so hours from a previous report cannot leak into this one.
    RecIndex.fill(0);
    Hours.fill(false);
    StatChild &stat = m_host.statData();
    const QList<int> rows = m_host.selectedRows();
    // Cleared before the early returns, so lastResult never shows an earlier press.
    m_last = {};
    if (recType < RecHour || recType > RecMonth)
        return false;
    if (rows.isEmpty()) {
        noRecords();
        return false;
    }

    if (recType == RecHour) {
        // Hourly reports use only the first selected row's day.
        SelectHourRecords(stat, stat.RowKey(rows.first()), RecIndex, Hours);
    } else {
        DateB = begin;
        DateE = end;
    }

    ReportJob job = makeJob();
    if (recType == RecHour && rows.first() >= 0 && size_t(rows.first()) < stat.ListEntries().size())
        job.EntryText = stat.ListEntries()[size_t(rows.first())].Text;
    bool ok = false;
    // A thrown error becomes a log line, and the outcome below is still recorded.
    try {
        ok = recType == RecHour  ? exporter->ExportHourData(job)
             : recType == RecDay ? exporter->ExportDayData(job)
                                 : exporter->ExportMonthData(job);
    } catch (const std::exception &e) {
        LogReportError(job, QString::fromLocal8Bit(e.what()));
        ok = false;
    }
    // The exporter may move the begin date; the launch keeps its value.
    DateB = job.DateB;
    if (!job.SavedPath.isEmpty()) {
        m_last = {ReportResult::Kind::Written, job.SavedPath, {}};
    } else if (!job.NotMadeReason.isEmpty()) {
        m_last = {ReportResult::Kind::NothingToReport, {}, job.NotMadeReason};
        m_host.reportNotMade(job.NotMadeReason);
    } else {
        // The reason of a failure, as the exporter logged it.
        const QString &lastLine = job.LastLogLine;
        // The reason is the text after the first "]  " (three characters). Example: "x]  no data"
        // gives "no data"; a line without that mark is used whole.
        const qsizetype text = lastLine.indexOf(QLatin1String("]  "));
        m_last = {ReportResult::Kind::Failed, {}, text < 0 ? lastLine : lastLine.mid(text + 3)};
    }
    // Failure is logged, but true is returned because a report was started.
    if (!ok)
        m_host.logLine(sender == Button::Html ? QStringLiteral("Невозможно создать отчет HTML")
                                              : QStringLiteral("Невозможно передать данные в Excel"));
    return true;
}

ReportResult TReportLaunch::noRecords()
{
    m_host.logLine(NoRecordsText());
    m_last = {ReportResult::Kind::NothingToReport, {}, NoRecordsText()};
    m_host.reportNotMade(NoRecordsText());
    return m_last;
}

} // namespace kelvo
