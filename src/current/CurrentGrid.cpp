#include "current/CurrentGrid.h"

#include "base/BcdDate.h"
#include "base/ByteOrder.h"
#include "archive/DevInfo.h"
#include "archive/Families.h"
#include "archive/NumberFormat.h"
#include "current/CurrentRegisters.h"

#include <cmath>

namespace kelvo::current {

namespace {

// Labels of rows r + 5 .. r + 28, in order.
const char *const kValueLabels[] = {
    "M1, тонн", "M2, тонн", "M3, тонн", "T1, град.", "T2, град.", "T3, град.",
    "P1, МПа", "P2, МПа", "P3, МПа", "Tнар, ч", "Tmax, ч", "Tmin, ч", "Tdt, ч", "Tтех.н, ч",
    "G1, т/ч", "G2, т/ч", "G3, т/ч", "G1, м3/ч", "G2, м3/ч", "G3, м3/ч",
    "V1, м3", "V2, м3", "V3, м3", "Ошибки"};

// Base rows (before CellInc) of the value kinds.
constexpr int RowKind = 1, RowDate = 2, RowTime = 3, RowEnergy = 4, RowPower = 5;
constexpr int RowMass = 5, RowTemp = 8, RowPress = 11, RowTimes = 14, RowMassFlow = 19,
              RowVolFlow = 22, RowVolume = 25, RowErrors = 28, RowCounters = 29;

constexpr int DecEnergy = 3, DecMass = 3, DecFlow = 2, DecTemp = 2, DecPower = 5;

} // namespace

DevInfoResult CurrentDevInfo(const QByteArray &rtc, int devType, const CurrentOptions &o)
{
    DevInfoOptions opt = o.devInfo;
    opt.Combine382 = false;
    opt.Old386 = false;
    QByteArray image = rtc; // shared, never written without Combine382
    return DecodeDevInfo(image, devType, opt);
}

QString BcdDateText(const QByteArray &rtc, int dayAt, int monthAt, int yearAt)
{
    return BcdDigits(ByteAt(rtc, dayAt)) + QLatin1Char('.') + BcdDigits(ByteAt(rtc, monthAt))
           + QLatin1Char('.') + BcdDigits(ByteAt(rtc, yearAt));
}

QString BcdTimeText(const QByteArray &rtc, int hourAt, int minuteAt, int secondAt)
{
    return BcdDigits(ByteAt(rtc, hourAt)) + QLatin1Char(':') + BcdDigits(ByteAt(rtc, minuteAt))
           + QLatin1Char(':') + BcdDigits(ByteAt(rtc, secondAt));
}

QString CurrentCaption386(const QByteArray &rtc)
{
    uint32_t number = 0;
    ReadDevNumber(rtc, DevType386, number);
    return QStringLiteral("Текущие показания - ")
           + GetModelName(ByteAt(rtc, ModelCodeOffset), ByteAt(rtc, ModCodeOffset))
           + QStringLiteral(" № ") + QString::number(number);
}

QString CurrentCaption382(const QByteArray &rtc)
{
    uint32_t number = 0;
    ReadDevNumber(rtc, DevType382, number);
    return QStringLiteral("Текущие показания - ФЛК-382 № ") + QString::number(number);
}

QString CurrentCaption102(uint32_t devNumber)
{
    return QStringLiteral("Текущие показания - ФЛК-382 № ") + QString::number(devNumber);
}

CurrentGrid::CurrentGrid(int cellInc, uint8_t qUnits)
    : m_cellInc(cellInc ? 1 : 0)
    , m_caption(QStringLiteral("Текущие показания"))
{
    m_cells[0][0] = QStringLiteral("Система");
    for (int c = 1; c < ColCount; ++c)
        m_cells[0][c] = QString::number(c);
    m_cells[RowKind][0] = QStringLiteral("Тип");
    m_cells[RowDate][0] = QStringLiteral("Дата");
    m_cells[RowTime][0] = QStringLiteral("Время");
    m_cells[RowEnergy][0] = QStringLiteral("Q, ") + EnergyUnitName(qUnits);
    if (m_cellInc)
        m_cells[RowPower][0] = QStringLiteral("W, МВт");
    int row = rowOf(RowMass);
    for (const char *l : kValueLabels)
        m_cells[row++][0] = QString::fromUtf8(l);
}

void CurrentGrid::setText(int row, int col, const QString &t)
{
    m_cells[row][col] = t;
    m_values[row][col].reset();
}

void CurrentGrid::setNumber(int row, int col, int decimals, double v)
{
    m_cells[row][col] = FormatDecoded(uint8_t(decimals), v);
    if (std::isfinite(v))
        m_values[row][col] = v;
    else
        m_values[row][col].reset();
}

void CurrentGrid::clearValues()
{
    // Rows 1..r+28 hold "---"; the counters' row below them starts empty.
    for (int row = 1; row <= rowOf(RowErrors); ++row)
        for (int c = 1; c < ColCount; ++c)
            setText(row, c, EmptyCellText);
    for (int c = 1; c < ColCount; ++c) {
        setText(rowOf(RowCounters), c, QString());
        setText(0, c, QString::number(c));
    }
}

QString NoCurrentValuesReason(const QByteArray &rtc, int devType)
{
    const QString head = QStringLiteral("В файле нет текущих показаний: ");
    if (devType != DevType386 && devType != DevType382 && devType != DevType102)
        return head + QStringLiteral("неизвестное семейство прибора");
    if (const QString bad = DevNumberProblem(rtc, devType); !bad.isEmpty())
        return head + bad;
    // The meter's clock: day, month, year in BCD.
    const int at = devType == DevType386 ? 1157 : devType == DevType382 ? 1527 : 516;
    if (!ValidBcdDate(ByteAt(rtc, at), ByteAt(rtc, at + 1), ByteAt(rtc, at + 2)))
        return head + QStringLiteral("дата часов прибора %1 не является датой").arg(BcdDateText(rtc, at, at + 1, at + 2));
    return {};
}

void CurrentGrid::UpdateInfo(const QByteArray &rtc, int devType, const CurrentOptions &o)
{
    const DevInfoResult r = CurrentDevInfo(rtc, devType, o);
    m_devInfo = r.info;
    m_fMagistral = r.fMagistral;
    clearValues();
    const float unitFactor = EnergyUnitFactor(devType, o.QUnits);
    switch (devType) {
    case DevType386: fill386(rtc, o, unitFactor); break;
    case DevType382: fill382(rtc, unitFactor, o.Names); break;
    case DevType102: fill102(rtc, unitFactor, o.Names); break;
    default: m_caption = QStringLiteral("Текущие показания"); break;
    }
}

// ---- 386

void CurrentGrid::fill386(const QByteArray &rtc, const CurrentOptions &o, float unitFactor)
{
    m_caption = CurrentCaption386(rtc);
    if (HasApartments(rtc, DevType386))
        for (int k = 1; k <= 6; ++k)
            setText(0, k, ApartmentLabel(rtc, k));
    setText(RowDate, 1, BcdDateText(rtc, 1157, 1158, 1159));
    setText(RowTime, 1, BcdTimeText(rtc, 1156, 1155, 1154));
    // Two counters of the meter, shown under the grid without a label.
    setText(rowOf(RowCounters), 1, QString::number(BeU32At(rtc, 992)));
    setText(rowOf(RowCounters), 2, QString::number(BeU32At(rtc, 996)));
    if (ByteAt(rtc, 0) == 0)
        return;
    for (int k = 1; k < ColCount; ++k)
        if (m_devInfo.Systems[k].Present)
            fill386System(rtc, k, o, unitFactor);
}

void CurrentGrid::fill386System(const QByteArray &rtc, int k, const CurrentOptions &o, float unitFactor)
{
    const TSystemInfo &s = m_devInfo.Systems[k];
    const QString kindName = o.Names.kindName(DevType386, s.Kind);
    if (s.Kind == 13) {
        if (o.Shkap && s.Sensor != 0 && (ByteAt(rtc, 449) & 0xC0) == 0) {
            setText(RowKind, k, QStringLiteral("Датчик ") + QString::number(s.Sensor));
            setText(RowDate, k, GetSensorStateText(ByteAt(rtc, 453 + s.Sensor)));
            return;
        }
        setText(RowKind, k, kindName);
        setNumber(rowOf(RowVolume), k, DecMass, r386::MeterVolume(rtc, s.G[1]));
        setText(rowOf(RowTimes), k, SecondsText(r386::Seconds(rtc, 1, SystemTime::Tnar)));
        setNumber(rowOf(RowVolFlow), k, DecFlow, r386::MeterFlow(rtc, s.G[1]));
        return;
    }
    setText(RowKind, k, kindName);
    if (s.Kind == 9) {
        setNumber(rowOf(RowTemp), k, DecTemp, r386::Temperature(rtc, s.T[1]));
        setText(rowOf(RowTimes), k, SecondsText(r386::Seconds(rtc, 1, SystemTime::Tnar)));
        return;
    }
    if (s.G[1] != 0 && s.Kind != 5)
        setNumber(RowEnergy, k, DecEnergy, r386::SystemEnergy(rtc, s, m_fMagistral, unitFactor, o.ForceZpt));
    for (int j = 1; j <= 3; ++j) {
        const int c = s.G[j];
        if (c == 0)
            continue;
        setNumber(rowOf(RowMass) + j - 1, k, DecMass, r386::Mass(rtc, c));
        setNumber(rowOf(RowMassFlow) + j - 1, k, DecFlow, r386::MassFlow(rtc, c));
        setNumber(rowOf(RowVolFlow) + j - 1, k, DecFlow, r386::VolumeFlow(rtc, c));
        setNumber(rowOf(RowVolume) + j - 1, k, DecMass, r386::Volume(rtc, c));
    }
    for (int j = 1; j <= 3; ++j)
        if (s.T[j] != 0)
            setNumber(rowOf(RowTemp) + j - 1, k, DecTemp, r386::Temperature(rtc, s.T[j]));
    if (s.T[2] != 0 && s.Kind == 0 && m_cellInc == 1) {
        const double t1 = r386::Temperature(rtc, s.T[1]);
        const double t2 = r386::Temperature(rtc, s.T[2]);
        const double g1 = r386::MassFlow(rtc, s.G[1]);
        setNumber(RowPower, k, DecPower, (t1 - t2) * g1 * 1.163 / 1000.0);
    }
    for (int j = 1; j <= 3; ++j)
        if (s.P[j] != 0)
            setNumber(rowOf(RowPress) + j - 1, k, DecTemp, r386::Pressure(rtc, s.P[j]));
    int row = rowOf(RowTimes);
    for (SystemTime t : AllTimes)
        setText(row++, k, SecondsText(r386::Seconds(rtc, k, t)));
    setText(rowOf(RowErrors), k, r386::ErrorText(r386::ErrorByte(rtc, k)));
}

// ---- 382

void CurrentGrid::fill382(const QByteArray &rtc, float unitFactor, const FamilyNames &names)
{
    m_caption = CurrentCaption382(rtc);
    setText(RowDate, 1, BcdDateText(rtc, 1527, 1528, 1529));
    setText(RowTime, 1, BcdTimeText(rtc, 1524, 1522, 1520));
    for (int k = 1; k <= 4; ++k) {
        const TSystemInfo &s = m_devInfo.Systems[k];
        if (!s.Present)
            continue;
        setText(RowKind, k, names.kindName(DevType382, ByteAt(rtc, 1472 + 64 * k)));
        setNumber(RowEnergy, k, DecEnergy, r382::Energy(rtc, k, unitFactor));
        const int flows = qMax(1, FlowChannelCount382(s.Kind));
        for (int j = 1; j <= qMin(3, flows); ++j) {
            setNumber(rowOf(RowMass) + j - 1, k, DecMass, r382::Mass(rtc, s.G[j]));
            setNumber(rowOf(RowMassFlow) + j - 1, k, DecFlow, r382::MassFlow(rtc, k, j));
            setNumber(rowOf(RowVolFlow) + j - 1, k, DecFlow, r382::VolumeFlow(rtc, k, j));
            setNumber(rowOf(RowVolume) + j - 1, k, DecMass, r382::Volume(rtc, s.G[j]));
        }
        const int temps = qMax(1, TempChannelCount382(s.Kind));
        for (int j = 1; j <= qMin(3, temps); ++j) {
            setNumber(rowOf(RowTemp) + j - 1, k, DecTemp, r382::Temperature(rtc, k, j));
            setNumber(rowOf(RowPress) + j - 1, k, DecTemp, r382::Pressure(rtc, k, j));
        }
        int row = rowOf(RowTimes);
        for (SystemTime t : AllTimes)
            setText(row++, k, SecondsText(r382::Seconds(rtc, k, t)));
        setText(rowOf(RowErrors), k, r382::ErrorText(rtc, k));
    }
}

// ---- ФЛК-382-1

void CurrentGrid::fill102(const QByteArray &rtc, float unitFactor, const FamilyNames &names)
{
    m_caption = CurrentCaption102(m_devInfo.DevNumber);
    setText(RowDate, 1, BcdDigits(ByteAt(rtc, 516)) + QLatin1Char('.') + BcdDigits(ByteAt(rtc, 517))
                            + QStringLiteral(".20") + BcdDigits(ByteAt(rtc, 518)));
    setText(RowTime, 1, BcdDigits(ByteAt(rtc, 514)) + QLatin1Char(':') + BcdDigits(ByteAt(rtc, 513)));
    const TSystemInfo &s = m_devInfo.Systems[1];
    if (!s.Present)
        return;
    setText(RowKind, 1, names.kindName(DevType102, r102::KindNumber(rtc)));
    setNumber(RowEnergy, 1, DecEnergy, r102::Energy(rtc, unitFactor));
    setNumber(rowOf(RowMass), 1, DecMass, r102::Mass(rtc));
    setNumber(rowOf(RowMassFlow), 1, DecFlow, r102::MassFlow(rtc));
    setNumber(rowOf(RowVolFlow), 1, DecFlow, r102::VolumeFlow(rtc));
    setNumber(rowOf(RowVolume), 1, DecMass, r102::Volume(rtc));
    const int temps = TempChannelCount382(s.Kind) > 1 ? 2 : 1;
    for (int j = 1; j <= temps; ++j) {
        setNumber(rowOf(RowTemp) + j - 1, 1, DecTemp, r102::Temperature(rtc, j));
        setNumber(rowOf(RowPress) + j - 1, 1, DecTemp, r102::Pressure(rtc, j));
    }
    int row = rowOf(RowTimes);
    for (SystemTime t : AllTimes)
        setText(row++, 1, SecondsText(r102::Seconds(rtc, t)));
    setText(rowOf(RowErrors), 1, r102::ErrorText(rtc));
}

} // namespace kelvo::current
