#pragma once
// The XML protocol block of the HTML report, built line by line while the
// records are walked. No files and no windows here: HtmlReport.cpp feeds it.
#include "archive/RecordDecoder.h"
#include "reports/ReportTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

namespace kelvo {

class StatChild;

enum class ProtocolKind { Hour, Day, Month };

// Texts from the settings and the passport made safe inside the XML block
// (&, <, >; control characters, U+FFFE, U+FFFF and unpaired surrogates, which
// XML forbids, are left out).
QString XmlText(const QString &text);

class HtmlProtocol
{
public:
    // stat must hold a decoded passport (GetDevInfo); sysNo 1..8.
    HtmlProtocol(const StatChild &stat, int sysNo, const TReportHeader &header, const ReportOptions &opt,
                 ProtocolKind kind, const QDate &dateB, const QDate &dateE);

    // Lines up to the opening RECORDS tag.
    void writeHead();
    // One reported record; timeValue goes inside <Time><VALUE>..</VALUE></Time>.
    // Marks are written for the hourly protocol only.
    void addRecord(const QString &timeValue, const TRecData &r);
    // Sums, counters, totals and the digest, to the closing script tag.
    void writeTail(const QString &key);

    const QStringList &lines() const { return m_lines; }
    QString digest() const { return m_digest; }
    int recordCount() const { return int(m_n); }

    // Texts the header uses (exposed for checks).
    QString modelText() const { return m_model; }
    QString systemName() const { return m_name; }
    QString classLabel() const { return m_class; }

private:
    void line(const QString &l) { m_lines << l; }
    QString el(const char *tag, const QString &text) const;
    QString valueEl(const char *tag, const QString &value, const QString &marks) const;
    QString monthText() const;
    QString formulaText() const;
    QString impwText(int k) const;
    void writeParameters();
    void diffPair(const char *plusTag, const char *minusTag, double a, double b,
                  double &plusSum, double &minusSum);

    const StatChild &m_stat;
    int m_sys;
    TReportHeader m_header;
    ReportOptions m_opt;
    ProtocolKind m_kind;
    QDate m_dateB, m_dateE;
    QString m_model, m_name, m_class;
    std::array<bool, 4> m_flow{}, m_temp{}, m_press{};
    QStringList m_lines;
    QString m_fromLine, m_toLine, m_typeEl, m_serialEl, m_digest;

    // accumulators
    double m_n = 0;
    double m_Q = 0, m_M1 = 0, m_V1 = 0, m_M2 = 0, m_V2 = 0, m_M3 = 0, m_V3 = 0;
    double m_dGplus = 0, m_dGminus = 0, m_dVplus = 0, m_dVminus = 0;
    std::array<double, 4> m_T{}, m_P{};
    double m_dTall = 0, m_dTnar = 0, m_dTmin = 0, m_dTmax = 0, m_dTdt = 0, m_dTtn = 0;
    TRecData m_first, m_last;
    bool m_haveFirst = false;
};

} // namespace kelvo
