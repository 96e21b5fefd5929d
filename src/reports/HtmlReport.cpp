/*
 * Drives the HTML report. Each exporter checks the job, loads the header and footer part files,
 * and walks the archive records, feeding each reported one to HtmlProtocol. It then writes the
 * header, the protocol block and the footer to the job folder through SaveReportFile. The work
 * runs inside GuardedRun. A missing part file is logged and still returns true, a run with no
 * records goes to NothingToReport, and save ends the progress bar on success and on failure.
 * HtmlExporter maps the ReportExporter interface onto these functions, with monthly reports going
 * through the daily one.
 */
#include "reports/HtmlReport.h"

#include "base/ProgramFolders.h"
#include "base/SafeFile.h"
#include "archive/Families.h"
#include "archive/StatChild.h"
#include "reports/HtmlProtocol.h"
#include "reports/ReportExporter.h"
#include "reports/ReportLaunch.h"
#include "reports/ReportPaths.h"
#include "reports/ReportRun.h"

#include <QDir>
#include <QFile>
#include <exception>
#include <optional>

namespace kelvo {

namespace {

class HtmlExporter final : public ReportExporter
{
public:
    bool ExportHourData(ReportJob &job) override { return ExportHourDataToHTML(job); }
    bool ExportDayData(ReportJob &job) override { return ExportDayDataToHTML(job, false); }
    bool ExportMonthData(ReportJob &job) override { return ExportDayDataToHTML(job, true); }
};

constexpr qint64 MaxHtmlPartBytes = 16 * 1024 * 1024;

// Reads html/NAME; logs the expected path when it is missing.
std::optional<QStringList> readPart(ReportJob &job, const QString &name)
{
    // An empty path means the resource was not found. The log then names where the file is
    // expected under htmlFolder.
    const QString path = findResource(QStringLiteral("html/") + name);
    QByteArray bytes;
    if (path.isEmpty() || !LoadFile(path, MaxHtmlPartBytes, bytes, nullptr)) {
        const QString expected = path.isEmpty() ? QDir(htmlFolder()).filePath(name) : path;
        JobLog(job, FileOpenErrorText(QDir::toNativeSeparators(expected)));
        return std::nullopt;
    }
    return TextLines(bytes);
}

struct Parts
{
    QStringList header, footer;
};

// Steps common to both exporters up to the progress bar. Empty when a part
// file is missing (already logged).
std::optional<Parts> prepare(ReportJob &job)
{
    // Decodes the passport that HtmlProtocol's constructor requires. A host's begin date then
    // replaces DateB.
    job.Stat->GetDevInfo();
    if (job.Host)
        job.DateB = job.Host->beginDate();
    Parts p;
    // The footer is read before the header, so when both are missing only the footer's path is
    // logged.
    auto footer = readPart(job, QStringLiteral("footer.txt"));
    if (!footer)
        return std::nullopt;
    auto header = readPart(job, QStringLiteral("header.txt"));
    if (!header)
        return std::nullopt;
    p.footer = *footer;
    p.header = *header;
    return p;
}

bool save(ReportJob &job, const Parts &parts, const HtmlProtocol &proto, const QString &fileName, bool open)
{
    // SaveReportFile may change path through its last argument. The final path is what gets
    // recorded, logged and opened.
    QString path = JobFolder(job) + fileName;
    QString error;
    if (!SaveReportFile(path, HtmlReportBytes(parts.header, proto.lines(), parts.footer), &error, &path)) {
        LogReportError(job, error);
        RunProgressEnd(job);
        return false;
    }
    job.SavedPath = path;
    JobLog(job, ReportDoneText(path));
    if (open && job.Host)
        job.Host->openDocument(path);
    RunProgressEnd(job);
    return true;
}

} // namespace

ReportExporter &HtmlReportExporter()
{
    // A single static instance serves every caller.
    static HtmlExporter exporter;
    return exporter;
}

// Turns bytes into lines. CR LF is replaced before a lone CR, since replacing CR first would turn
// each CR LF into two line ends. "a\r\nb\n" gives ["a", "b"], and empty bytes give an empty list.
QStringList TextLines(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line end of the last line opens no new line
    return lines;
}

// Every line, including the two empty separator lines, ends with CR LF.
QByteArray HtmlReportBytes(const QStringList &header, const QStringList &block, const QStringList &footer)
{
    QString text;
    const auto add = [&text](const QString &l) {
        text += l;
        text += QLatin1String("\r\n");
    };
    for (const QString &l : header)
        add(l);
    for (const QString &l : block)
        add(l);
    add({});
    for (const QString &l : footer)
        add(l);
    add({});
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

bool ExportHourDataToHTML(ReportJob &job)
{
    // Without Stat or a valid system the function returns false and nothing runs.
    if (!job.Stat || !ValidJobSystem(job))
        return false;
    return GuardedRun(job, [&job] {
        const auto parts = prepare(job);
        // A missing part file has already been logged, so it counts as handled.
        if (!parts)
            return true;
        const StatChild &stat = *job.Stat;
        const QString fileName = ReportFileName(ReportFileKind::HourHtml, job.SystemNo, job.DateB, job.DateB);
        RunProgressStart(job, 24);

        HtmlProtocol proto(stat, job.SystemNo, job.ReportHeader, job.Options, ProtocolKind::Hour, job.DateB,
                           job.DateB);
        proto.writeHead();
        for (int h = 1; h <= 24; ++h) {
            const uint32_t idx = job.RecIndex[size_t(h)];
            // This is the same reported-hour test HourSheet uses.
            if (job.Hours[size_t(h)] && idx < stat.Records().size() && stat.ValidCS(stat.Records()[idx].Ofs)) {
                proto.addRecord(QString::asprintf("%.2d:00", h), stat.DecodeRecord(RecHour, idx, job.SystemNo));
                ++job.RecordCount;
            }
            RunProgressStep(job);
        }
        if (job.RecordCount == 0)
            return NothingToReport(job, NoRecordsText(), NoRecordsText());
        proto.writeTail(job.Options.HashKey);
        // The hourly report opens the saved file unless the destination is File; the daily and
        // monthly reports always ask to open it.
        return save(job, *parts, proto, fileName, job.Destination != ReportDestination::File);
    });
}

bool ExportDayDataToHTML(ReportJob &job, bool IsMonth)
{
    if (!job.Stat || !ValidJobSystem(job))
        return false;
    return GuardedRun(job, [&job, IsMonth] {
        const auto parts = prepare(job);
        if (!parts)
            return true;
        const StatChild &stat = *job.Stat;
        const QString fileName = ReportFileName(IsMonth ? ReportFileKind::MonthHtml : ReportFileKind::DayHtml,
                                                job.SystemNo, job.DateB, job.DateE);
        RunProgressStart(job, 31);

        HtmlProtocol proto(stat, job.SystemNo, job.ReportHeader, job.Options,
                           IsMonth ? ProtocolKind::Month : ProtocolKind::Day,
                           job.DateB, job.DateE);
        proto.writeHead();
        // The list's positions of the ring: entry k is ring position first + k.
        const RingRange scan = ListRing(stat.DevType(), stat.FLongArchive(), IsMonth ? RecMonth : RecDay);
        // HideFirst skips list entry 0.
        const int from = stat.Options.HideFirst ? 1 : 0;
        // Only entries present in both the ring and the date list are scanned.
        const int entries = std::min<int>(scan.count(), int(stat.DayDates().size()));
        QDate cursor = job.DateB;
        // Each round handles one day or month from DateB and scans every list entry, so entries
        // with the same date each add a record with the same time label. The round with DateE is
        // never reached unless DateE equals DateB, because the loop stops once the cursor is not
        // before DateE. For example, DateB 1 Mar and DateE 3 Mar cover 1 and 2 Mar.
        for (int round = 0; round < 31 && cursor.isValid(); ++round) {
            RunProgressStep(job);
            for (int k = from; k < entries; ++k) {
                const QDate d = stat.DayDates()[size_t(k)];
                if (!d.isValid())
                    continue;
                // Monthly matching compares only year and month, so a cut day changes the time
                // label but not which records match.
                const bool match = IsMonth ? (d.year() == cursor.year() && d.month() == cursor.month())
                                           : d == cursor;
                const uint32_t idx = uint32_t(scan.first + k);
                if (!match || idx >= stat.Records().size() || !stat.ValidCS(stat.Records()[idx].Ofs))
                    continue;
                proto.addRecord(QString::asprintf("%.2d.%.2d.%.4d", cursor.day(), cursor.month(), cursor.year()),
                                stat.DecodeRecord(IsMonth ? RecMonth : RecDay, idx, job.SystemNo));
                ++job.RecordCount;
            }
            // A month step cuts a day past a shorter month's end, and it stays cut.
            cursor = IsMonth ? cursor.addMonths(1) : cursor.addDays(1);
            if (!(cursor < job.DateE))
                break;
        }
        if (job.RecordCount == 0)
            return NothingToReport(job, NoRecordsText(), NoRecordsText());
        proto.writeTail(job.Options.HashKey);
        return save(job, *parts, proto, fileName, true);
    });
}

} // namespace kelvo
