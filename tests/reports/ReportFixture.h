#pragma once
// Small hand-built images for the report tests: a 386 meter (short archive)
// with one or two systems, hourly records of chosen hours and daily records
// of chosen days; a ФЛК-382-1 meter with hourly records. Counters grow by a
// fixed step per record so every interval value is known.
#include "base/MessageLog.h"
#include "base/ProgramFolders.h"
#include "base/Settings.h"
#include "support/TestImages.h"
#include "archive/Families.h"
#include "archive/StatChild.h"
#include "options/FromSettings.h"
#include "reports/ReportPaths.h"
#include "reports/ReportLaunch.h"
#include "reports/ReportPeriod.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <memory>
#include <vector>

namespace kelvotest {

using namespace kelvo;

// A program folder of its own with the installation's html parts, the
// message log cleared and a fixed "today" for the reports of FakeHost.
inline QDate &fixtureToday()
{
    static QDate today;
    return today;
}

struct ReportHome
{
    QTemporaryDir dir;
    explicit ReportHome(bool withParts = true, const QDate &today = QDate(2021, 3, 5))
    {
        QString err;
        startProgram(dir.path(), {}, &err);
        ProgramFolders f = programFolders();
        f.resourceRoots = QStringList{dir.path()};
        setProgramFolders(f);
        if (withParts) {
            writePart(QStringLiteral("header.txt"), "<!DOCTYPE html>\n<html><body>\n");
            writePart(QStringLiteral("footer.txt"), "</body></html>\n");
        }
        messageLog().Clear();
        fixtureToday() = today;
    }
    ~ReportHome() { fixtureToday() = QDate(); }
    void writePart(const QString &name, const QByteArray &text)
    {
        QDir(dir.path()).mkpath(QStringLiteral("html"));
        QFile f(dir.path() + QStringLiteral("/html/") + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }
    QString path() const { return dir.path(); }
};

struct HourRec
{
    int day, month, year, hour;
};

// 386 short archive: system 1 kind `kind` (flows 1, 2; temperatures 1, 2;
// pressure 1); with twoSystems also system 2 (kind 0, flow 3, temperature 3).
// `months` go to the monthly ring, stamped with their own day.
inline void build386(StatChild &c, uint32_t devNumber, const std::vector<HourRec> &hours,
                     const std::vector<QDate> &days, bool twoSystems = false, uint8_t kind = 0,
                     const std::vector<QDate> &months = {})
{
    QByteArray rtc(RTCBuffSize, '\0');
    QByteArray stat(StatBuffSize, '\xFF');
    put8(rtc, 0, twoSystems ? 2 : 1);
    put8(rtc, 1, kind);
    put8(rtc, 7, 0x03);  // flow channels 1, 2
    put8(rtc, 13, 0x03); // temperature channels 1, 2
    put8(rtc, 19, 0x01); // pressure channel 1
    if (twoSystems) {
        put8(rtc, 2, 0);
        put8(rtc, 8, 0x04);
        put8(rtc, 14, 0x04);
    }
    put32(rtc, 338, devNumber);
    put32(rtc, 1272, 0x200000 + 384 * 900); // daily pointer: short archive
    auto record = [&](int p, int d, int m, int y, int h, int n) {
        std::memset(stat.data() + p * 384, 0, 384);
        stamp386(stat, p, d, m, y, h);
        for (int ch = 1; ch <= 3; ++ch) {
            counter386(stat, p, 72 + 4 * ch, 48 + 4 * ch, uint32_t(100 * ch + 2 * n), 0.0f); // mass
            counter386(stat, p, 24 + 4 * ch, 4 * ch, uint32_t(100 * ch + 2 * n), 0.5f);      // volume
            counter386(stat, p, 120 + 4 * ch, 96 + 4 * ch, uint32_t(10 + n), 0.0f);         // energy
        }
        put32(stat, p * 384 + 156, uint32_t(3600 * (n + 1)));       // total time
        put32(stat, p * 384 + 156 + 4, uint32_t(3600 * (n + 1)));   // operating time, system 1
        put32(stat, p * 384 + 156 + 8, uint32_t(3600 * (n + 1)));   // system 2
        for (int t = 1; t <= 3; ++t)
            putF(stat, p * 384 + 282 + 4 * t, 50.0f + float(t));
        putF(stat, p * 384 + 310 + 4, 0.5f);
        seal(stat, 386, p);
    };
    int n = 0;
    for (size_t i = 0; i < hours.size(); ++i, ++n)
        record(int(i), hours[i].day, hours[i].month, hours[i].year, hours[i].hour, n);
    for (size_t i = 0; i < days.size(); ++i, ++n)
        record(864 + int(i), days[i].day(), days[i].month(), days[i].year() % 100, 0, n);
    for (size_t i = 0; i < months.size(); ++i, ++n)
        record(1232 + int(i), months[i].day(), months[i].month(), months[i].year() % 100, 0, n);
    c.setImage(stat, rtc, 386);
    c.ISortStatData();
    c.GetDevInfo();
}

// ФЛК-382-1 with hourly records at the given stamps.
inline void build102(StatChild &c, const std::vector<HourRec> &hours)
{
    QByteArray rtc(RTCBuffSize, '\0');
    QByteArray stat(StatBuffSize, '\xFF');
    putText(rtc, 0, "  77777", 7);
    put8(rtc, 10, 2);
    put8(rtc, 51, 1);
    put8(rtc, 52, 2);
    put8(rtc, 61, 4);
    put8(rtc, 65, 4);
    for (size_t i = 0; i < hours.size(); ++i) {
        const int p = int(i);
        std::memset(stat.data() + p * 64, 0, 64);
        stamp102(stat, p, hours[i].day, hours[i].month, hours[i].year, hours[i].hour);
        put32(stat, p * 64 + 12, uint32_t(10 + i));
        put32(stat, p * 64 + 32, uint32_t(3600 * (i + 1)));
        seal(stat, 102, p);
    }
    c.setImage(stat, rtc, 102);
    c.ISortStatData();
    c.GetDevInfo();
}

// The statistics window as a test drives it.
class FakeHost : public ReportHost
{
public:
    FakeHost(StatChild &stat, int recType, int sys, const QDate &b, const QDate &e)
        : stat(stat), kind(recType), sys(sys), begin(b), end(e)
    {
        stat.FillList(recType);
    }
    StatChild &statData() override { return stat; }
    int recType() const override { return kind; }
    int systemNo() const override { return sys; }
    ReportDestination destination() const override { return dest; }
    ReportOptions reportOptions() const override
    {
        ReportOptions o = reportOptionsFromSettings();
        o.Today = fixtureToday();
        return o;
    }
    QDate beginDate() const override { return begin; }
    QDate endDate() const override { return end; }
    void setEndDate(const QDate &d) override
    {
        end = d;
        ++endDateSets;
    }
    void beginDateChanged() override
    {
        if (selectByPeriod)
            rows = PeriodRows(stat, kind, begin, end);
    }
    QList<int> selectedRows() const override { return rows; }
    void logLine(const QString &text) override { messageLog().AddEvent(text); }
    void progressStart(int max) override { progressMax = max; }
    void progressStep() override { ++steps; }
    void progressEnd() override { ++ends; }
    bool openDocument(const QString &path) override
    {
        opened << path;
        return true;
    }
    void reportNotMade(const QString &reason) override { notMade << reason; }

    StatChild &stat;
    int kind, sys;
    QDate begin, end;
    ReportDestination dest = ReportDestination::Screen;
    bool selectByPeriod = true;
    QList<int> rows;
    int endDateSets = 0, progressMax = 0, steps = 0, ends = 0;
    QStringList opened, notMade;
};

inline QString readText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace kelvotest
