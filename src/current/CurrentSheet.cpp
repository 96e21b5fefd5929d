#include "current/CurrentSheet.h"

#include "base/ByteOrder.h"
#include "archive/Families.h"
#include "current/CurrentGrid.h"
#include "current/CurrentRegisters.h"
#include "reports/ReportPaths.h"
#include "reports/SheetWriter.h"

#include <QDir>
#include <QFileInfo>
#include <cmath>

namespace kelvo::current {

namespace {

// Sheet rows (1-based, as the layout counts them).
constexpr int RowCaption = 2, RowNumbers = 5, RowKind = 6, RowDate = 7, RowTime = 8,
              RowEnergy = 9, RowMass = 10, RowTemp = 13, RowPress = 16, RowTimes = 19,
              RowMassFlow = 24, RowVolFlow = 27, RowVolume = 30, RowErrors = 33, RowNotes = 35;

const char *const kLabels[] = {
    "M1, тонн", "M2, тонн", "M3, тонн", "T1, град.", "T2, град.", "T3, град.",
    "P1, МПа", "P2, МПа", "P3, МПа", "Tнар, ч", "Tmax, ч", "Tmin, ч", "Tdt, ч", "Tтех.н, ч",
    "G1, т/ч", "G2, т/ч", "G3, т/ч", "G1, м3/ч", "G2, м3/ч", "G3, м3/ч",
    "V1, м3", "V2, м3", "V3, м3", "Ошибки"};

const char *const kNotes[] = {
    "        ошибка 1 - расход меньше минимального",
    "        ошибка 2 - расход больше максимального",
    "        ошибка 3 - разность температур меньше минимальной",
    "        ошибка 4 - техническая неисправность"};

// Writes by the layout's 1-based row and column.
struct Sheet
{
    SheetWriter &w;
    void text(int row, int col, const QString &t) { w.setText(row - 1, col - 1, t); }
    // A value that is not a finite number shows as the grid shows it.
    void number(int row, int col, double v)
    {
        if (std::isfinite(v))
            w.setNumber(row - 1, col - 1, v);
        else
            w.setText(row - 1, col - 1, QStringLiteral("-----"));
    }
};

SheetRange range(int row1, int col1, int row2, int col2)
{
    return SheetRange{row1 - 1, col1 - 1, row2 - 1, col2 - 1};
}

int systemCount(const QByteArray &rtc, int devType)
{
    return devType == DevType102 ? 1 : ByteAt(rtc, 0);
}

void labels(Sheet &s, const QString &unitName)
{
    s.text(RowNumbers, 1, QStringLiteral("Система"));
    s.text(RowKind, 1, QStringLiteral("Тип"));
    s.text(RowDate, 1, QStringLiteral("Дата"));
    s.text(RowTime, 1, QStringLiteral("Время"));
    s.text(RowEnergy, 1, QStringLiteral("Q, ") + unitName);
    int row = RowMass;
    for (const char *l : kLabels)
        s.text(row++, 1, QString::fromUtf8(l));
    row = RowNotes;
    for (const char *l : kNotes)
        s.text(row++, 1, QString::fromUtf8(l));
}

void fill386(Sheet &s, const QByteArray &rtc, const DevInfoResult &d, int n, float unitFactor, bool forceZpt,
             const FamilyNames &names)
{
    s.text(RowCaption, 1, CurrentCaption386(rtc));
    s.text(RowDate, 2, BcdDateText(rtc, 1157, 1158, 1159));
    s.text(RowTime, 2, BcdTimeText(rtc, 1156, 1155, 1154));
    for (int k = 1; k <= n; ++k) {
        const TSystemInfo &sys = d.info.Systems[k];
        if (!sys.Present)
            continue;
        const int col = k + 1;
        if (HasApartments(rtc, DevType386))
            s.text(RowNumbers, col, ApartmentLabel(rtc, k));
        s.text(RowKind, col, names.kindName(DevType386, ByteAt(rtc, k)));
        if (sys.G[1] != 0 && sys.Kind != 5)
            s.number(RowEnergy, col, r386::SystemEnergy(rtc, sys, d.fMagistral, unitFactor, forceZpt));
        for (int j = 1; j <= 3; ++j) {
            const int c = sys.G[j];
            if (c == 0)
                continue;
            s.number(RowMass + j - 1, col, r386::Mass(rtc, c));
            s.number(RowVolume + j - 1, col, r386::Volume(rtc, c));
            s.number(RowMassFlow + j - 1, col, r386::MassFlow(rtc, c));
            s.number(RowVolFlow + j - 1, col, r386::VolumeFlow(rtc, c));
        }
        for (int j = 1; j <= 3; ++j) {
            if (sys.T[j] != 0)
                s.number(RowTemp + j - 1, col, r386::Temperature(rtc, sys.T[j]));
            if (sys.P[j] != 0)
                s.number(RowPress + j - 1, col, r386::Pressure(rtc, sys.P[j]));
        }
        int row = RowTimes;
        for (SystemTime t : AllTimes)
            s.text(row++, col, SecondsText(r386::Seconds(rtc, k, t)));
        s.text(RowErrors, col, r386::ErrorText(r386::ErrorByte(rtc, k)));
    }
}

void fill382(Sheet &s, const QByteArray &rtc, const DevInfoResult &d, float unitFactor, const FamilyNames &names)
{
    s.text(RowCaption, 1, CurrentCaption382(rtc));
    s.text(RowDate, 2, BcdDateText(rtc, 1527, 1528, 1529));
    s.text(RowTime, 2, BcdTimeText(rtc, 1524, 1522, 1520));
    for (int k = 1; k <= 4; ++k) {
        const TSystemInfo &sys = d.info.Systems[k];
        if (!sys.Present)
            continue;
        const int col = k + 1;
        s.text(RowKind, col, names.kindName(DevType382, ByteAt(rtc, 1472 + 64 * k)));
        s.number(RowEnergy, col, r382::Energy(rtc, k, unitFactor));
        const int flows = qMin(3, qMax(1, FlowChannelCount382(sys.Kind)));
        for (int j = 1; j <= flows; ++j) {
            s.number(RowMass + j - 1, col, r382::Mass(rtc, sys.G[j]));
            s.number(RowMassFlow + j - 1, col, r382::MassFlow(rtc, k, j));
            s.number(RowVolFlow + j - 1, col, r382::VolumeFlow(rtc, k, j));
            s.number(RowVolume + j - 1, col, r382::Volume(rtc, sys.G[j]));
        }
        const int temps = qMin(3, qMax(1, TempChannelCount382(sys.Kind)));
        for (int j = 1; j <= temps; ++j) {
            s.number(RowTemp + j - 1, col, r382::Temperature(rtc, k, j));
            s.number(RowPress + j - 1, col, r382::Pressure(rtc, k, j));
        }
        int row = RowTimes;
        for (SystemTime t : AllTimes)
            s.text(row++, col, SecondsText(r382::Seconds(rtc, k, t)));
        s.text(RowErrors, col, r382::ErrorText(rtc, k));
    }
}

void fill102(Sheet &s, const QByteArray &rtc, const DevInfoResult &d, float unitFactor, const FamilyNames &names)
{
    QString number;
    for (int i = 0; i < 7 && ByteAt(rtc, i) != 0; ++i)
        number += QChar(ByteAt(rtc, i));
    s.text(RowCaption, 1, QStringLiteral("Текущие показания - ФЛК-382 № ") + number);
    s.text(RowDate, 2, BcdDateText(rtc, 516, 517, 518));
    s.text(RowTime, 2, BcdTimeText(rtc, 514, 513, 512));
    const TSystemInfo &sys = d.info.Systems[1];
    if (!sys.Present)
        return;
    s.text(RowKind, 2, names.kindName(DevType102, r102::KindNumber(rtc)));
    s.number(RowEnergy, 2, r102::Energy(rtc, unitFactor));
    s.number(RowMass, 2, r102::Mass(rtc));
    s.number(RowMassFlow, 2, r102::MassFlow(rtc));
    s.number(RowVolFlow, 2, r102::VolumeFlow(rtc));
    s.number(RowVolume, 2, r102::Volume(rtc));
    const int temps = TempChannelCount382(sys.Kind) > 1 ? 2 : 1;
    for (int j = 1; j <= temps; ++j) {
        s.number(RowTemp + j - 1, 2, r102::Temperature(rtc, j));
        s.number(RowPress + j - 1, 2, r102::Pressure(rtc, j));
    }
    int row = RowTimes;
    for (SystemTime t : AllTimes)
        s.text(row++, 2, SecondsText(r102::Seconds(rtc, t)));
    s.text(RowErrors, 2, r102::ErrorText(rtc));
}

// The formatting steps, in their order; X is column n + 1 (1-based).
void format(SheetWriter &w, int n, const TDevInfo &info)
{
    const int x = n + 1;
    const bool systems = n > 0;
    SheetFormat number;
    number.numberFormat = QStringLiteral("0.00");
    if (systems) {
        w.format(range(9, 2, 18, x), number);
        w.format(range(24, 2, 32, x), number);
    }
    SheetFormat title;
    title.bold = true;
    title.align = SheetAlign::Center;
    if (systems)
        w.merge(range(RowCaption, 1, RowCaption, x));
    w.format(range(RowCaption, 1, RowCaption, x), title);
    if (systems)
        for (int row = RowNotes; row < RowNotes + 4; ++row)
            w.merge(range(row, 1, row, x));
    w.autoFitColumns(0, x - 1);
    int present = 0;
    for (int k = 1; k <= 6; ++k)
        present += info.Systems[k].Present ? 1 : 0;
    if (present > 1) {
        double width = 0;
        for (int col = 1; col <= present; ++col)
            width = qMax(width, w.columnWidth(col));
        for (int col = 1; col <= present; ++col)
            w.setColumnWidth(col, width);
    }
    const SheetRange table = range(RowNumbers, 1, RowErrors, x);
    w.frame(table, SheetLine::Medium);
    w.insideLines(table, SheetLine::Thin);
    SheetFormat left;
    left.align = SheetAlign::Left;
    w.format(table, left);
    SheetFormat bold;
    bold.bold = true;
    w.edge(range(RowNumbers, 1, RowNumbers, x), SheetEdge::Bottom, SheetLine::Medium);
    w.format(range(RowNumbers, 1, RowNumbers, x), bold);
    w.edge(range(RowNumbers, 1, RowErrors, 1), SheetEdge::Right, SheetLine::Medium);
    w.format(range(RowNumbers, 1, RowErrors, 1), bold);
    w.setColumnWidth(0, w.columnWidth(0) * 1.2);
}

} // namespace

bool BuildCurrentSheet(const QByteArray &rtc, int devType, const CurrentOptions &o,
                       SheetWriter &sheet, QString *error)
{
    const int n = systemCount(rtc, devType);
    if (!IsKnownDevType(devType)) {
        if (error)
            *error = QStringLiteral("неизвестный тип прибора %1").arg(devType);
        return false;
    }
    if (n > SheetMaxSystems) {
        if (error)
            *error = QStringLiteral("в образе прибора указано систем: %1; на листе помещается не более %2")
                         .arg(n)
                         .arg(SheetMaxSystems);
        return false;
    }
    const DevInfoResult d = CurrentDevInfo(rtc, devType, o);
    const float unitFactor = EnergyUnitFactor(devType, o.QUnits);
    Sheet s{sheet};
    labels(s, EnergyUnitName(o.QUnits));
    for (int k = 1; k <= n; ++k)
        s.text(RowNumbers, k + 1, QString::number(k));
    switch (devType) {
    case DevType386: fill386(s, rtc, d, n, unitFactor, o.ForceZpt, o.Names); break;
    case DevType382: fill382(s, rtc, d, unitFactor, o.Names); break;
    default: fill102(s, rtc, d, unitFactor, o.Names); break;
    }
    format(sheet, n, d.info);
    sheet.print.title = QStringLiteral("Текущие - прибор №") + QString::number(d.info.DevNumber);
    return true;
}

QString CurrentExportPath(const QString &reportsBase, uint32_t devNumber, const QDateTime &now)
{
    return ReportFolder(reportsBase, devNumber, now.date()) + QStringLiteral("current-")
           + now.toString(QStringLiteral("HHmmss")) + QStringLiteral(".xlsx");
}

CurrentExport ExportCurrent(const QByteArray &rtc, int devType, const CurrentOptions &o,
                            const QString &outPath, const QDateTime &now)
{
    CurrentExport r;
    SheetWriter sheet;
    if (!BuildCurrentSheet(rtc, devType, o, sheet, &r.error))
        return r;
    const uint32_t number = CurrentDevInfo(rtc, devType, o).info.DevNumber;
    const QString wanted = QFileInfo(outPath.isEmpty() ? CurrentExportPath(o.ReportsFolder, number, now) : outPath).absoluteFilePath();
    r.path = wanted;
    r.ok = sheet.save(wanted, &r.error, outPath.isEmpty() ? FileName::New : FileName::Given, &r.path);
    return r;
}

} // namespace kelvo::current
