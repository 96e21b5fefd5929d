#pragma once
// The statistics window as the command line plays it: the kind, the system
// and the period given by the caller, the list rows the period selects, the
// file as the destination. Used by "report" and by "job".
#include "archive/StatChild.h"
#include "base/MessageLog.h"
#include "options/FromSettings.h"
#include "reports/ReportLaunch.h"
#include "reports/ReportPeriod.h"

namespace kelvo::cli {

class CliReportHost final : public ReportHost
{
public:
    CliReportHost(StatChild &stat, int recType, int sys, const QDate &b, const QDate &e)
        : m_stat(stat), m_recType(recType), m_sys(sys), m_begin(b), m_end(e) {}

    StatChild &statData() override { return m_stat; }
    int recType() const override { return m_recType; }
    int systemNo() const override { return m_sys; }
    ReportDestination destination() const override { return ReportDestination::File; }
    ReportOptions reportOptions() const override { return reportOptionsFromSettings(); }
    QDate beginDate() const override { return m_begin; }
    QDate endDate() const override { return m_end; }
    void setEndDate(const QDate &d) override { m_end = d; }
    void beginDateChanged() override
    {
        m_end = CorrectedEndDate(m_recType, m_begin, m_end);
        m_rows = PeriodRows(m_stat, m_recType, m_begin, m_end);
    }
    QList<int> selectedRows() const override { return m_rows; }
    void logLine(const QString &text) override { messageLog().AddEvent(text); }

    void setKind(int recType) { m_recType = recType; }
    void setSystem(int sys) { m_sys = sys; }
    void setPeriod(const QDate &b, const QDate &e)
    {
        m_begin = b;
        m_end = e;
    }

private:
    StatChild &m_stat;
    int m_recType, m_sys;
    QDate m_begin, m_end;
    QList<int> m_rows;
};

} // namespace kelvo::cli
