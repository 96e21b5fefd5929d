/*
 * Builds the XML protocol block as a list of text lines. writeHead writes the header, the channels
 * and the parameter list, then opens RECORDS. addRecord is called once per reported record; it
 * writes that record and adds its values to running sums. writeTail closes the records and writes
 * the sums, the work counters, the first and last totals and the digest. The calls must come in
 * that order, since writeTail hashes the date, type and serial elements that writeHead stores. The
 * passport's flow, temperature and pressure flags decide which tags appear in every section.
 */
#include "reports/HtmlProtocol.h"

#include "base/ByteOrder.h"
#include "archive/Families.h"
#include "archive/NumberFormat.h"
#include "archive/StatChild.h"
#include "reports/ReportDigest.h"
#include "reports/ReportFamily.h"
#include "reports/ReportNumbers.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

// Pressures are kept in MPa and reported in technical atmospheres.
constexpr double AtPerMPa = 10.19716213;

} // namespace

// Copies the text in one pass. &, < and > become entities. A tab is kept, but every other
// character below 0x20 is dropped. A high surrogate is copied together with the low surrogate that
// follows it, and i skips past that pair; any lone surrogate is dropped. Quotes pass through
// unchanged.
QString XmlText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else if (c.unicode() < 0x20 && c != QLatin1Char('\t'))
            continue;
        else if (c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) // no XML character
            continue;
        else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.isSurrogate()) // half of a pair
            continue;
        else
            out += c;
    }
    return out;
}

// sysNo is clamped to 1..8 before it indexes Systems, so 0 reads system 1 and 9 reads system 8.
HtmlProtocol::HtmlProtocol(const StatChild &stat, int sysNo, const TReportHeader &header, const ReportOptions &opt,
                           ProtocolKind kind, const QDate &dateB, const QDate &dateE)
    : m_stat(stat), m_sys(std::clamp(sysNo, 1, 8)), m_header(header), m_opt(opt), m_kind(kind), m_dateB(dateB),
      m_dateE(dateE)
{
    const TSystemInfo &S = stat.DevInfo().Systems[size_t(m_sys)];
    // Index 0 of each flag array stays false. Channel k is on when its G, T or P passport entry is
    // nonzero.
    for (int k = 1; k <= 3; ++k) {
        m_flow[k] = S.G[k] != 0;
        m_temp[k] = S.T[k] != 0;
        m_press[k] = S.P[k] != 0;
    }
    m_model = stat.ModelName();
    const ReportOptions &s = m_opt;
    // A Kind at or above KindCount leaves the class label empty. When the meter family is unknown,
    // the 382 table is used.
    const int kind16 = S.Kind < KindCount ? S.Kind : -1;
    m_name = ReportSystemName(stat, S);
    const ReportFamily *f = ReportFamilyOf(stat.DevType());
    const std::array<QString, 16> &classes = f && f->settings386 ? s.SystemClass386 : s.SystemClass382;
    m_class = kind16 >= 0 ? classes[size_t(kind16)] : QString();
}

QString HtmlProtocol::el(const char *tag, const QString &text) const
{
    // The tag and the text go in unescaped, so callers must pass text that has already gone
    // through XmlText.
    const QString t = QLatin1String(tag);
    return QLatin1Char('<') + t + QLatin1Char('>') + text + QLatin1String("</") + t + QLatin1Char('>');
}

QString HtmlProtocol::valueEl(const char *tag, const QString &value, const QString &marks) const
{
    return el(tag, QStringLiteral("<VALUE>") + value + QStringLiteral("</VALUE><ERRORS>") + marks
                       + QStringLiteral("</ERRORS>"));
}

// Hourly: day, genitive month and year of dateB. Daily: month and year of dateB. Monthly: the
// range from dateB's month to dateE's month.
QString HtmlProtocol::monthText() const
{
    const auto my = [](const QDate &d) { return MonthName(d.month()) + QString::number(d.year()); };
    switch (m_kind) {
    case ProtocolKind::Hour:
        return QString::number(m_dateB.day()) + MonthNameGenitive(m_dateB.month()) + QString::number(m_dateB.year());
    case ProtocolKind::Day:
        return my(m_dateB);
    case ProtocolKind::Month:
        return my(m_dateB) + QLatin1Char('-') + my(m_dateE);
    }
    return {};
}

QString HtmlProtocol::formulaText() const
{
    // Without the "Q = " of the standard texts.
    return ReportFormula(m_stat, m_stat.DevInfo().Systems[size_t(m_sys)], m_opt).mid(4);
}

// Empty when the family is unknown, has no protocolWeight hook, or the hook gives no value. An
// empty result leaves IMPW out of the channel element.
QString HtmlProtocol::impwText(int k) const
{
    const ReportFamily *f = ReportFamilyOf(m_stat.DevType());
    if (!f || !f->protocolWeight)
        return {};
    const std::optional<SlotWeight> w = f->protocolWeight(m_stat.RTCBuff(), m_stat.DevInfo().Systems[size_t(m_sys)], k);
    return w ? FormatFixed(3, w->value) : QString();
}

void HtmlProtocol::writeHead()
{
    const TSystemInfo &S = m_stat.DevInfo().Systems[size_t(m_sys)];
    const ReportOptions &s = m_opt;
    line(QStringLiteral("<script id=\"AVProtocol\" type=\"application/xml\">"));
    line(QStringLiteral("<AV_PROTOCOL>"));
    line(QStringLiteral("<AV_HEADER>"));
    line(el("TEMPLATENAME", XmlText(m_class)));
    line(el("PROTOCOLMONTH", XmlText(monthText())));
    const QString &title = m_kind == ProtocolKind::Hour  ? s.RepNameHour
                           : m_kind == ProtocolKind::Day ? s.RepNameDay
                                                          : s.RepNameMonth;
    line(el("PROTOCOLTYPE", XmlText(title)));
    // The from and to elements are kept in members because writeTail hashes their exact text. The
    // hourly protocol uses dateB for both ends.
    m_fromLine = el("DATAFROM", ShortDateText(m_dateB, m_opt.DateLocale));
    m_toLine = el("DATATO", ShortDateText(m_kind == ProtocolKind::Hour ? m_dateB : m_dateE, m_opt.DateLocale));
    line(m_fromLine);
    line(m_toLine);
    line(el("SYSTEM", XmlText(m_name)));
    line(el("CONSUMER", XmlText(m_header.Consumer)));
    line(el("ABONENT", XmlText(m_header.Abonent)));
    line(el("ABONENT_ID", {}));
    line(el("ADDRESS", XmlText(m_header.Address)));
    line(el("ADDRESS_ID", {}));
    line(el("PHONE", XmlText(m_header.Phone)));
    line(el("RESPONSIBLE", XmlText(m_header.OtvMorda)));
    // Type and serial are likewise stored for the digest.
    m_typeEl = el("TYPE", XmlText(m_model));
    m_serialEl = el("SERIAL", QString::number(m_stat.DevInfo().DevNumber));
    line(m_typeEl);
    line(m_serialEl);
    line(el("PRIBOR_ID", {}));
    line(el("VIRTUAL", QString::number(m_sys)));
    line(el("VNAME", XmlText(m_name)));
    line(el("MODEL", XmlText(m_model)));
    line(el("SWVER", {}));
    line(QStringLiteral("<THVCONST>3.0</THVCONST>"));
    line(el("QFORMULA", XmlText(formulaText())));
    line(QStringLiteral("<CHANNELS>"));
    // Only channels with a flow sensor get a CHANNEL element.
    for (int k = 1; k <= 3; ++k) {
        if (!m_flow[k])
            continue;
        QString ch = QStringLiteral("<CHANNEL>") + el("CHANNUMBER", QString::number(k))
                     + el("GMIN", FormatFixed(3, S.Gmin[k])) + el("GMAX", FormatFixed(3, S.Gmax[k]))
                     + el("DU", QString::number(S.Du[k]));
        const QString impw = impwText(k);
        if (!impw.isEmpty())
            ch += el("IMPW", impw);
        line(ch + QStringLiteral("</CHANNEL>"));
    }
    line(QStringLiteral("</CHANNELS>"));
    line(QStringLiteral("</AV_HEADER>"));
    line(QStringLiteral("<AV_DATA>"));
    line(QStringLiteral("<RECORDS_CAP>"));
    writeParameters();
    line(QStringLiteral("</RECORDS_CAP>"));
    line(QStringLiteral("<RECORDS>"));
}

// Writes the PARAMETER list. A class label containing "ГВС" moves the masses after the volumes and
// labels the positive differences as draw; otherwise the masses come first and those differences
// are labelled leak. The negative differences are always labelled mix.
void HtmlProtocol::writeParameters()
{
    // UNITS is left out when empty; TOTAL is written only for summed parameters.
    const auto param = [this](const char *id, const char *name, const QString &units, bool total) {
        QString p = QStringLiteral("<PARAMETER>") + el("ID", QLatin1String(id)) + el("NAME", QString::fromUtf8(name));
        if (!units.isEmpty())
            p += el("UNITS", units);
        if (total)
            p += QStringLiteral("<TOTAL>1</TOTAL>");
        line(p + QStringLiteral("</PARAMETER>"));
    };
    const QString t = QStringLiteral("тонн"), m3 = QStringLiteral("куб.м."), deg = QStringLiteral("°C");
    const QString mix = QStringLiteral("Подмес"), leak = QStringLiteral("Утечка"), draw = QStringLiteral("Разбор");
    const bool W = m_class.contains(QStringLiteral("ГВС"));
    const auto masses = [&](const QString &plusUnits) {
        if (m_flow[1])
            param("G1", "M1", t, true);
        if (m_flow[2]) {
            param("G2", "M2", t, true);
            param("dGminus", "M1-M2", mix, false);
            param("dGplus", "M1-M2", plusUnits, false);
        }
        if (m_flow[3])
            param("G3", "Mподп", t, true);
    };
    param("Time", "Дата/Время", {}, true);
    if (m_flow[1])
        param("Q", "Q", XmlText(EnergyUnitName(m_stat.Options.QUnits)), true);
    if (!W)
        masses(leak);
    if (m_flow[1])
        param("V1", "V1", m3, true);
    if (m_flow[2]) {
        param("V2", "V2", m3, true);
        param("dVminus", "V1-V2", mix, false);
        param("dVplus", "V1-V2", W ? draw : leak, false);
    }
    if (W)
        masses(draw);
    // The null entry at index 0 lets channel number k index these arrays directly.
    const char *tIds[] = {nullptr, "T1", "T2", "Thv"};
    const char *tNames[] = {nullptr, "T1", "T2", "Tхв"};
    for (int k = 1; k <= 3; ++k)
        if (m_temp[k])
            param(tIds[k], tNames[k], deg, false);
    const char *pIds[] = {nullptr, "P1", "P2", "P3"};
    for (int k = 1; k <= 3; ++k)
        if (m_press[k])
            param(pIds[k], pIds[k], QStringLiteral("ат"), false);
    param("Tnar", "Tнар", QStringLiteral("час"), true);
}

// Writes both elements of a difference pair, plus first. A difference that counts as zero writes
// "0" twice and adds nothing. Otherwise it goes to the plus side or, as a magnitude, to the minus
// side. For example, a = 10.5 and b = 10.2 gives d ≈ 0.3, so plus shows 0.3 and minus shows "0".
void HtmlProtocol::diffPair(const char *plusTag, const char *minusTag, double a, double b,
                            double &plusSum, double &minusSum)
{
    const QString &fmt = m_opt.FmtMV;
    // Computed and tested in single precision, as the meter keeps its values.
    const float d = float(a - b);
    QString plus = QStringLiteral("0"), minus = QStringLiteral("0");
    if (!CountsAsZero(d)) {
        if (d > 0) {
            plus = FormatReport(fmt, d);
            plusSum += d;
        } else {
            minus = FormatReport(fmt, std::fabs(d));
            minusSum += std::fabs(d);
        }
    }
    line(valueEl(plusTag, plus, {}));
    line(valueEl(minusTag, minus, {}));
}

void HtmlProtocol::addRecord(const QString &timeValue, const TRecData &r)
{
    const ReportOptions &s = m_opt;
    // Error marks are written only in the hourly protocol; other kinds pass empty marks.
    const bool marks = m_kind == ProtocolKind::Hour;
    const auto mk = [marks](const QString &m) { return marks ? m : QString(); };
    // The first record is kept once and the last is replaced on every call. writeTail reads their
    // cumulative totals.
    if (!m_haveFirst) {
        m_first = r;
        m_haveFirst = true;
    }
    m_last = r;
    // m_n counts every record, including those without intervals. The temperature and pressure
    // averages divide by it.
    m_n += 1;

    // The oldest record of a ring has no interval values: written as absent,
    // left out of the sums.
    const bool intervals = r.HasPrevious;
    const auto interval = [&](const char *tag, const QString &fmt, double v, const QString &m, double &sum) {
        line(valueEl(tag, intervals ? ValueText(fmt, v) : NoValueText, m));
        if (intervals)
            sum += v;
    };
    const auto diff = [&](const char *plusTag, const char *minusTag, double a, double b, double &plus, double &minus) {
        if (intervals) {
            diffPair(plusTag, minusTag, a, b, plus, minus);
            return;
        }
        line(valueEl(plusTag, NoValueText, {}));
        line(valueEl(minusTag, NoValueText, {}));
    };
    line(QStringLiteral("<RECORD>"));
    line(QStringLiteral("<Time><VALUE>") + timeValue + QStringLiteral("</VALUE></Time>"));
    if (m_flow[1]) {
        interval("Q", s.FmtQ, r.dEnergy[1], {}, m_Q);
        interval("G1", s.FmtMV, r.dMass[1], mk(r.ErrG[1]), m_M1);
        interval("V1", s.FmtMV, r.dVol[1], mk(r.ErrG[1]), m_V1);
    }
    if (m_flow[2]) {
        interval("G2", s.FmtMV, r.dMass[2], mk(r.ErrG[2]), m_M2);
        interval("V2", s.FmtMV, r.dVol[2], mk(r.ErrG[2]), m_V2);
        diff("dGplus", "dGminus", r.dMass[1], r.dMass[2], m_dGplus, m_dGminus);
        diff("dVplus", "dVminus", r.dVol[1], r.dVol[2], m_dVplus, m_dVminus);
    }
    if (m_flow[3]) {
        interval("G3", s.FmtMV, r.dMass[3], mk(r.ErrG[3]), m_M3);
        interval("V3", s.FmtMV, r.dVol[3], mk(r.ErrG[3]), m_V3);
    }
    const char *tTags[] = {nullptr, "T1", "T2", "Thv"};
    for (int k = 1; k <= 3; ++k) {
        if (!m_temp[k])
            continue;
        line(valueEl(tTags[k], ValueText(s.FmtTP, r.Temp[k]), mk(r.ErrT[k])));
        // Temperatures are summed even for records without intervals, matching m_n.
        m_T[k] += r.Temp[k];
    }
    const char *pTags[] = {nullptr, "P1", "P2", "P3"};
    for (int k = 1; k <= 3; ++k) {
        if (!m_press[k])
            continue;
        // Pressure is kept in MPa and written in at, so 0.6 MPa shows as about 6.118. The MPa sum
        // is converted only when it is averaged.
        line(valueEl(pTags[k], ValueText(s.FmtTP, r.Press[k] * AtPerMPa), mk(r.ErrP[k])));
        m_P[k] += r.Press[k];
    }
    // The operating-time value carries the channel-1 energy error mark.
    line(valueEl("Tnar", intervals ? FormatReport(s.FmtT, r.dTnar) : NoValueText, mk(r.ErrQ[1])));
    if (intervals) {
        m_dTall += r.dTall;
        m_dTnar += r.dTnar;
        m_dTmin += r.dTmin;
        m_dTmax += r.dTmax;
        m_dTdt += r.dTdt;
        m_dTtn += r.dTtn;
    }
    line(QStringLiteral("</RECORD>"));
}

// writeTail does not check that any record was added. With none, m_first and m_last are default
// records and the averages are 0.
void HtmlProtocol::writeTail(const QString &key)
{
    const ReportOptions &s = m_opt;
    const QString &mv = s.FmtMV;
    line(QStringLiteral("</RECORDS>"));
    line(QStringLiteral("<RECORDS_SUM>"));
    QString sum;
    if (m_flow[1]) {
        sum += el("Q", FormatReport(mv, m_Q)); // the energy sum uses the mass format
        // Only M1 and V1 are rounded half-even to DigitsMV before formatting; the other sums are
        // formatted as they stand.
        sum += el("G1", FormatReport(mv, RoundHalfEven(m_M1, s.DigitsMV)));
        sum += el("V1", FormatReport(mv, RoundHalfEven(m_V1, s.DigitsMV)));
    }
    if (m_flow[2]) {
        sum += el("G2", FormatReport(mv, m_M2)) + el("dGminus", FormatReport(mv, m_dGminus))
               + el("dGplus", FormatReport(mv, m_dGplus)) + el("V2", FormatReport(mv, m_V2))
               + el("dVminus", FormatReport(mv, m_dVminus)) + el("dVplus", FormatReport(mv, m_dVplus));
    }
    if (m_flow[3])
        sum += el("G3", FormatReport(mv, m_M3)) + el("V3", FormatReport(mv, m_V3));
    const char *tTags[] = {nullptr, "T1", "T2", "Thv"};
    for (int k = 1; k <= 3; ++k)
        if (m_temp[k])
            sum += el(tTags[k], FormatReport(s.FmtTP, m_n > 0 ? m_T[k] / m_n : 0.0));
    const char *pTags[] = {nullptr, "P1", "P2", "P3"};
    for (int k = 1; k <= 3; ++k)
        if (m_press[k])
            sum += el(pTags[k], FormatReport(s.FmtTP, m_n > 0 ? m_P[k] / m_n * AtPerMPa : 0.0));
    // The rounded operating time feeds both the sum element and the counters.
    const double tnarR = RoundHalfEven(m_dTnar, s.DigitsT);
    sum += el("Tnar", FormatReport(s.FmtT, tnarR));
    // The leading spaces go only into the written line; the digest receives sum without them.
    line(QStringLiteral("        ") + sum);
    line(QStringLiteral("</RECORDS_SUM>"));

    line(QStringLiteral("<WORKCOUNTERS>"));
    const auto counter = [&](const char *id, const char *name, double value, double qvalue) {
        line(QStringLiteral("<COUNTER>") + el("ID", QLatin1String(id)) + el("NAME", QString::fromUtf8(name))
             + el("VALUE", FormatReport(s.FmtT, value)) + el("QVALUE", FormatReport(mv, qvalue))
             + QStringLiteral("</COUNTER>"));
    };
    // The reporting-period counter takes all of Q with the rounded operating time.
    counter("Twork", "Отч.пер", tnarR, m_Q);
    // No time at all (no record, or a meter without a total counter): shares of one hour.
    if (m_dTall < 1)
        m_dTall = 1;
    // The operating-time share of Q divides by the rounded total time, while the later counters
    // divide by the unrounded one. For example, tnarR 18, dTall 20 and Q 100 give 90.
    counter("Tnar", "Нараб.", tnarR, tnarR / RoundHalfEven(m_dTall, s.DigitsT) * m_Q);
    counter("Tmin", "Gmin", m_dTmin, m_dTmin / m_dTall * m_Q);
    counter("Tmax", "Gmax", m_dTmax, m_dTmax / m_dTall * m_Q);
    counter("Tdt", "dTmin", m_dTdt, m_dTdt / m_dTall * m_Q);
    counter("Tpow", "Эл.пит.", m_dTtn, m_dTtn / m_dTall * m_Q);
    line(QStringLiteral("<COUNTER><ID>Tother</ID><NAME>Проч.ав.</NAME><VALUE>0.00</VALUE>"
                        "<QVALUE>0.00000</QVALUE></COUNTER>"));
    line(QStringLiteral("</WORKCOUNTERS>"));

    line(QStringLiteral("<TOTALS>"));
    const auto total = [&](const QString &when, const TRecData &r) {
        QString t = QStringLiteral("<TOTAL>") + el("Time", when);
        if (m_flow[1])
            t += el("Q", FormatReport(mv, r.Energy[1])) + el("G1", FormatReport(mv, r.Mass[1]))
                 + el("V1", FormatReport(mv, r.Vol[1]));
        if (m_flow[2])
            t += el("G2", FormatReport(mv, r.Mass[2])) + el("V2", FormatReport(mv, r.Vol[2]));
        if (m_flow[3])
            t += el("G3", FormatReport(mv, r.Mass[3])) + el("V3", FormatReport(mv, r.Vol[3]));
        t += el("Tnar", FormatReport(s.FmtT, r.Tnar));
        line(t + QStringLiteral("</TOTAL>"));
    };
    // The hourly totals mark the day's start and end; the other kinds mark the begin and end
    // dates.
    if (m_kind == ProtocolKind::Hour) {
        total(ShortDateText(m_dateB, m_opt.DateLocale) + QStringLiteral(" 00:00"), m_first);
        total(ShortDateText(m_dateB, m_opt.DateLocale) + QStringLiteral(" 24:00"), m_last);
    } else {
        total(ShortDateText(m_dateB, m_opt.DateLocale), m_first);
        total(ShortDateText(m_dateE, m_opt.DateLocale), m_last);
    }
    line(QStringLiteral("</TOTALS>"));
    line(QStringLiteral("</AV_DATA>"));
    line(QStringLiteral("<AV_HASH>"));
    line(QStringLiteral("<VENDOR></VENDOR>"));
    line(QStringLiteral("<VENDOR_SOFT></VENDOR_SOFT>"));
    line(QStringLiteral("<VENDOR_HASH></VENDOR_HASH>"));
    line(QStringLiteral("<SALT></SALT>"));
    // The digest covers the from and to elements, type, serial, the sum text and the key. The
    // vendor and salt elements stay empty.
    m_digest = DigestHex(DigestText(m_fromLine, m_toLine, m_typeEl, m_serialEl, sum, key));
    line(el("HASH", m_digest));
    line(QStringLiteral("</AV_HASH>"));
    line(QStringLiteral("</AV_PROTOCOL>"));
    line(QStringLiteral("</script>"));
}

} // namespace kelvo
