/*
 * Builds the static HTML status pages from the store. loadViews reads every meter with its latest
 * read, its latest good read and its stored record count, and sorts failures first.
 * writeStatusPage writes one page per meter and then the index, which links to them, and stops at
 * the first failure. A meter page draws daily heat from the stored daily records, which the
 * StoredRecords functions decode, as an SVG chart. It also lists the meter's recent reads. All
 * texts that come from the database or the meter list are HTML-escaped before they go into the
 * page.
 */
#include "collector/StatusPage.h"

#include "base/DateTexts.h"
#include "base/SafeFile.h"

#include "archive/ArchiveRings.h"
#include "base/BcdDate.h"
#include "collector/CollectorDb.h"
#include "collector/StoredRecords.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <cmath>
#include <limits>

namespace kelvo {

namespace {

// The chart window in days, ending on the newest day: first = last - 30.
constexpr int ChartDays = 31;

QString dateTimeText(const DateTexts &dates, qint64 secs)
{
    // Zero or negative seconds show a dash: a meter with no good read (MAX over no rows is 0) or
    // no next due time.
    if (secs <= 0)
        return QStringLiteral("—");
    return dates.shortDateTime(QDateTime::fromSecsSinceEpoch(secs));
}

QString esc(const QString &s) { return s.toHtmlEscaped(); }

// Maps a read outcome code to its Russian text; an unknown code is shown as it is, and an empty
// one means the meter has no read row yet.
QString outcomeText(const QString &code)
{
    static const QList<QPair<QString, QString>> texts{
        {QStringLiteral("ok"), QStringLiteral("прочитан")},
        {QStringLiteral("stopped"), QStringLiteral("остановлено")},
        {QStringLiteral("link"), QStringLiteral("ошибка связи")},
        {QStringLiteral("open"), QStringLiteral("нет соединения")},
        {QStringLiteral("ident"), QStringLiteral("счетчик не опознан")},
        {QStringLiteral("refused"), QStringLiteral("отказ")},
        {QStringLiteral("save"), QStringLiteral("файл не сохранен")},
        {QStringLiteral("decode"), QStringLiteral("файл не разобран")}};
    for (const auto &t : texts)
        if (t.first == code)
            return t.second;
    return code.isEmpty() ? QStringLiteral("не опрашивался") : code;
}

// Failed rows get a pink background; for print, links lose their colour and table rows are not
// split across pages.
const char *const PageStyle =
    "body{font-family:'DejaVu Sans',sans-serif;font-size:10pt;margin:1em}"
    "table{border-collapse:collapse;width:100%}th,td{border:1px solid #999;padding:2px 4px;text-align:left;"
    "vertical-align:top}th{background:#eee}tr.fail td{background:#fde8e8}td.n{text-align:right}"
    "p.note{color:#a40}svg{max-width:100%;height:auto}"
    "@page{size:A4;margin:12mm}@media print{a{color:inherit;text-decoration:none}tr{page-break-inside:avoid}}";

QString pageHead(const QString &title)
{
    // The escaped title fills both the title element and the h1 heading (%1 is used twice).
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\"><title>%1</title>"
                          "<style>%2</style></head><body>\n<h1>%1</h1>\n")
        .arg(esc(title), QLatin1String(PageStyle));
}

bool savePage(const QString &path, const QString &html, QString *error)
{
    // error must not be null; it gets the SafeFile reason when opening, writing or committing
    // fails.
    SafeFile f(path, FileName::Own);
    if (!f.open() || !f.write(html.toUtf8()) || !f.commit()) {
        *error = f.error();
        return false;
    }
    return true;
}

// lastGood is in seconds; page is the file name of this meter's page, fixed before sorting.
struct MeterView
{
    MeterState m;
    QString lastOutcome, lastError;
    qint64 lastGood = 0;
    qint64 records = 0;
    QString page;
};

// Runs three queries per meter; any failed query returns false and leaves the reason in the store
// for the caller.
bool loadViews(Store &s, QList<MeterView> &views)
{
    QList<MeterState> meters;
    if (!loadMeters(s, meters))
        return false;
    for (int i = 0; i < meters.size(); ++i) {
        MeterView v;
        v.m = meters.at(i);
        // Pages are numbered by load order, padded to three digits: the first meter gives
        // meter-001.html, and the 1000th gives meter-1000.html.
        v.page = QStringLiteral("meter-%1.html").arg(i + 1, 3, 10, QLatin1Char('0'));
        QList<StoreRow> rows;
        if (!s.select(QStringLiteral("SELECT outcome, error FROM reads WHERE meter = ? ORDER BY started_ms DESC LIMIT 1"),
                      {v.m.entry.name}, rows))
            return false;
        if (!rows.isEmpty()) {
            v.lastOutcome = rows[0][0].toString();
            v.lastError = rows[0][1].toString();
        }
        if (!s.select(QStringLiteral("SELECT MAX(ended_ms) FROM reads WHERE meter = ? AND outcome = 'ok'"), {v.m.entry.name},
                      rows))
            return false;
        // NULL from MAX becomes 0 here, and ms become seconds.
        v.lastGood = rows.value(0).value(0).toLongLong() / 1000;
        // A meter without a known serial has no blocks to count and shows 0 records.
        if (v.m.serial) {
            if (!s.select(QStringLiteral("SELECT SUM(record_count) FROM record_blocks WHERE serial = ? AND family = ?"),
                          {v.m.serial, v.m.family}, rows))
                return false;
            v.records = rows.value(0).value(0).toLongLong();
        }
        views << v;
    }
    // Failures first, then by name.
    std::stable_sort(views.begin(), views.end(), [](const MeterView &a, const MeterView &b) {
        // Any outcome other than "ok", including a meter never read, counts as a failure and sorts
        // before successes.
        const bool fa = a.lastOutcome != QLatin1String("ok"), fb = b.lastOutcome != QLatin1String("ok");
        return fa != fb ? fa : a.m.entry.name < b.m.entry.name;
    });
    return true;
}

QString indexPage(const QList<MeterView> &views, qint64 nowS, const DateTexts &dates)
{
    // This count uses the same rule as the sort, so never-read meters count as failed.
    int failed = 0;
    for (const MeterView &v : views)
        failed += v.lastOutcome != QLatin1String("ok");
    QString h = pageHead(QStringLiteral("Сбор данных: состояние счетчиков"));
    h += QStringLiteral("<p>Обновлено %1. Счетчиков: %2, с ошибкой последнего опроса: %3.</p>\n")
             .arg(dateTimeText(dates, nowS))
             .arg(views.size())
             .arg(failed);
    h += QStringLiteral("<table><tr><th>Счетчик</th><th>Заводской номер</th><th>Последнее успешное чтение</th>"
                        "<th>Последний опрос</th><th>Ошибка</th><th>Следующий опрос</th><th>Записей</th></tr>\n");
    for (const MeterView &v : views) {
        const bool fail = v.lastOutcome != QLatin1String("ok");
        // A serial of 0 shows as a dash; a replaced meter's former number is added below the
        // serial.
        QString serial = v.m.serial ? QString::number(v.m.serial) : QStringLiteral("—");
        if (v.m.replacedSerial)
            serial += QStringLiteral("<br><span class=\"note\">заменен, прежний номер %1</span>").arg(v.m.replacedSerial);
        h += QStringLiteral("<tr%1><td><a href=\"%2\">%3</a></td><td>%4</td><td>%5</td><td>%6</td><td>%7</td>"
                            "<td>%8</td><td class=\"n\">%9</td></tr>\n")
                 .arg(fail ? QStringLiteral(" class=\"fail\"") : QString(), v.page, esc(v.m.entry.name), serial,
                      dateTimeText(dates, v.lastGood), esc(outcomeText(v.lastOutcome)), esc(v.lastError),
                      v.m.entry.enabled ? dateTimeText(dates, v.m.nextDue) : QStringLiteral("отключен"),
                      QString::number(v.records));
    }
    h += QStringLiteral("</table>\n</body></html>\n");
    return h;
}

// Returns false only when a store query fails; a passport that does not decode just leaves the
// chart empty.
bool meterPage(Store &s, const MeterView &v, qint64 nowS, const DateTexts &dates, const ArchiveOptions &options, QString &h)
{
    h = pageHead(QStringLiteral("Счетчик %1").arg(v.m.entry.name));
    h += QStringLiteral("<p><a href=\"index.html\">Все счетчики</a></p>\n<p>Связь: %1. Заводской номер: %2.</p>\n")
             .arg(esc(v.m.entry.link.text()), v.m.serial ? QString::number(v.m.serial) : QStringLiteral("—"));
    if (v.m.replacedSerial)
        h += QStringLiteral("<p class=\"note\">Счетчик заменен: данные прежнего счетчика (номер %1) сохранены под его номером.</p>\n")
                 .arg(v.m.replacedSerial);
    // Daily heat of the first system the meter stores, for the 31 days up to
    // its newest daily record: stamps are the meter's clock, which need not
    // be ours.
    QDate last = QDateTime::fromSecsSinceEpoch(nowS).date();
    QList<StoreRow> rows;
    StoredMeter stored;
    bool found = false;
    // Without a serial the lookup is skipped: found stays false, the window ends today and the
    // chart has no bars.
    if (v.m.serial && !loadStoredMeter(s, v.m.serial, stored, &found))
        return false;
    if (found) {
        if (!s.select(QStringLiteral("SELECT MAX(last_stamp) FROM record_blocks WHERE serial = ? AND family = ? AND ring = ?"),
                      {stored.serial, stored.family, RecDay}, rows))
            return false;
        // With no daily blocks MAX is NULL, and the window keeps ending on today's date.
        if (!rows.value(0).value(0).isNull())
            last = QDateTime::fromSecsSinceEpoch(rows[0][0].toLongLong(), Qt::UTC).date();
    }
    const QDate first = last.addDays(-(ChartDays - 1));
    // NaN marks a day as a gap, and each day starts as a gap.
    QList<double> days(ChartDays, std::nan(""));
    // Only the first system that the passport marks present is charted.
    const QList<int> systems = found ? storedSystems(stored, options) : QList<int>();
    if (!systems.isEmpty()) {
        const qint64 from = QDateTime(first, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
        QList<RawRecord> records;
        bool base = false;
        QString why;
        // The predecessor lets the first day of the window be counted from the day before it; the
        // period has no upper end.
        if (!loadStoredRecords(s, stored, RecDay, from, std::numeric_limits<qint64>::max(), true, records, &base))
            return false;
        // A page that cannot decode the passport shows no bars, not an error.
        decodeStoredRecords(stored, options, RecDay, records, base, systems.first(),
                            [&](const RawRecord &r, const TRecData &d) {
                                // Each record's date picks its slot; records outside the window
                                // are dropped, and so are those the decoder could not count from a
                                // previous record.
                                const int i = int(first.daysTo(BcdKeyToDate(r.key)));
                                if (i >= 0 && i < ChartDays && d.HasPrevious)
                                    days[i] = d.dEnergy[1];
                            },
                            &why);
    }
    h += QStringLiteral("<h2>Тепловая энергия по суткам: %1 – %2</h2>\n")
             .arg(dates.shortDate(first), dates.shortDate(last));
    h += heatChartSvg(days, first);
    h += QStringLiteral("<h2>Последние опросы</h2>\n<table><tr><th>Начало</th><th>Окончание</th><th>Результат</th>"
                        "<th>Новых записей</th><th>Файл</th><th>Ошибка</th></tr>\n");
    QList<StoreRow> reads;
    // The 20 newest reads, newest first; times are stored in ms and shown to the second.
    if (!s.select(QStringLiteral("SELECT started_ms, ended_ms, outcome, records_new, file, error FROM reads WHERE meter = ? "
                                 "ORDER BY started_ms DESC LIMIT 20"),
                  {v.m.entry.name}, reads))
        return false;
    for (const StoreRow &r : reads)
        h += QStringLiteral("<tr%1><td>%2</td><td>%3</td><td>%4</td><td class=\"n\">%5</td><td>%6</td><td>%7</td></tr>\n")
                 .arg(r[2].toString() == QLatin1String("ok") ? QString() : QStringLiteral(" class=\"fail\""),
                      dateTimeText(dates, r[0].toLongLong() / 1000), dateTimeText(dates, r[1].toLongLong() / 1000),
                      esc(outcomeText(r[2].toString())), r[3].toString(), esc(QDir::toNativeSeparators(r[4].toString())),
                      esc(r[5].toString()));
    h += QStringLiteral("</table>\n</body></html>\n");
    return true;
}

} // namespace

// Scales bars so that the largest value fills the plot height of 220 - 30 - 10 = 180 px. Example:
// with a maximum of 90 the scale is 2, so 45 draws a 90 px bar whose top is at y = 190 - 90 = 100.
// With 31 days each slot is 580 / 31 ≈ 18.7 px wide.
QString heatChartSvg(const QList<double> &dayValues, const QDate &firstDay)
{
    const int w = 640, hgt = 220, left = 50, bottom = 30, top = 10;
    const int n = int(dayValues.size());
    double maxV = 0;
    for (double x : dayValues)
        if (!std::isnan(x))
            maxV = qMax(maxV, x);
    // When all values are gaps or none is above 0, the scale is 0: bars are flat and the top label
    // reads 0.
    const double scale = maxV > 0 ? (hgt - bottom - top) / maxV : 0;
    // qMax keeps an empty list from dividing by zero.
    const double slot = double(w - left - 10) / qMax(1, n);
    // The Russian locale gives the decimal comma in numbers and the day.month order in dates.
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    QString s = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\" "
                               "role=\"img\" aria-label=\"Тепловая энергия по суткам\">\n")
                    .arg(w)
                    .arg(hgt);
    const int base = hgt - bottom;
    s += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#333\"/>\n").arg(left).arg(base).arg(w - 10);
    s += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"10\" text-anchor=\"end\">%3</text>\n")
             .arg(left - 4)
             .arg(top + 10)
             .arg(ru.toString(maxV, 'g', 4));
    s += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"10\" text-anchor=\"end\">0</text>\n").arg(left - 4).arg(base);
    for (int i = 0; i < n; ++i) {
        const double x = left + i * slot;
        const QDate d = firstDay.addDays(i);
        if (std::isnan(dayValues[i])) {
            // A gap: no record, or one without a predecessor to count from.
            s += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"4\" fill=\"#ccc\"><title>%4: нет данных</title></rect>\n")
                     .arg(x + 1, 0, 'f', 1)
                     .arg(base - 4)
                     .arg(slot - 2, 0, 'f', 1)
                     .arg(ru.toString(d, QStringLiteral("dd.MM.yyyy")));
        } else {
            // A negative value draws as a zero-height bar, but its title still shows the value.
            const double bh = qMax(0.0, dayValues[i]) * scale;
            s += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" fill=\"#c0392b\"><title>%5: %6</title></rect>\n")
                     .arg(x + 1, 0, 'f', 1)
                     .arg(base - bh, 0, 'f', 1)
                     .arg(slot - 2, 0, 'f', 1)
                     .arg(bh, 0, 'f', 1)
                     .arg(ru.toString(d, QStringLiteral("dd.MM.yyyy")), ru.toString(dayValues[i], 'g', 6));
        }
        // Every fifth day (0, 5, ... 30) gets a date label under the axis.
        if (i % 5 == 0)
            s += QStringLiteral("<text x=\"%1\" y=\"%2\" font-size=\"9\">%3</text>\n")
                     .arg(x, 0, 'f', 1)
                     .arg(base + 14)
                     .arg(ru.toString(d, QStringLiteral("dd.MM")));
    }
    s += QStringLiteral("</svg>\n");
    return s;
}

// The folder is created if missing. The meter pages are written before the index, so its links
// point at files already written. path and error must not be null; path is set only when every
// page is written.
bool writeStatusPage(Store &store, const QString &folder, qint64 nowS, const DateTexts &dates,
                     const ArchiveOptions &options, QString *path, QString *error)
{
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("не удалось создать папку %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QList<MeterView> views;
    if (!loadViews(store, views)) {
        *error = store.error();
        return false;
    }
    const QDir dir(folder);
    for (const MeterView &v : views) {
        QString html;
        if (!meterPage(store, v, nowS, dates, options, html)) {
            *error = store.error();
            return false;
        }
        // A failed save stops the run; the pages already written stay in place.
        if (!savePage(dir.filePath(v.page), html, error))
            return false;
    }
    const QString index = dir.filePath(QStringLiteral("index.html"));
    if (!savePage(index, indexPage(views, nowS, dates), error))
        return false;
    *path = index;
    return true;
}

} // namespace kelvo
