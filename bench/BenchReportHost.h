#pragma once
// The statistics window as the report benchmarks play it: the period
// selects the list rows, the destination is "Файл".
#include "archive/StatChild.h"
#include "reports/ReportLaunch.h"
#include "reports/ReportPeriod.h"

#include <QDate>

namespace kelvo {

class BenchHost final : public ReportHost
{
public:
    BenchHost(StatChild &s, int kind, QDate b, QDate e) : stat(s), kind(kind), begin(b), end(e) {}
    StatChild &statData() override { return stat; }
    int recType() const override { return kind; }
    int systemNo() const override { return sys; }
    ReportDestination destination() const override { return ReportDestination::File; }
    QDate beginDate() const override { return begin; }
    QDate endDate() const override { return end; }
    void setEndDate(const QDate &d) override { end = d; }
    void beginDateChanged() override { rows = PeriodRows(stat, kind, begin, end); }
    QList<int> selectedRows() const override { return rows; }
    StatChild &stat;
    int kind;
    int sys = 1;
    QDate begin, end;
    QList<int> rows;
};

inline QDate keyDate(uint32_t k)
{
    auto bcd = [](uint32_t b) { return int((b >> 4) * 10 + (b & 15)); };
    return QDate(2000 + bcd((k >> 24) & 0xFF), bcd((k >> 16) & 0xFF), bcd((k >> 8) & 0xFF));
}

} // namespace kelvo
