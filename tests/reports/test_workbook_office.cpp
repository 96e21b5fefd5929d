// Workbook reports made by kelvostat-cli — the hourly report of every family,
// a 31-day daily and a 12-month monthly report — opened and recalculated by a
// real client: LibreOffice headless converts them to CSV (one call for all) and
// one to PDF; the computed sums and readings must match the decoded records.
#include "base/BcdDate.h"
#include "archive/Families.h"
#include "archive/StatChild.h"
#include "archive/StatFile.h"
#include "options/FromSettings.h"
#include "reports/ReportLaunch.h"
#include "reports/SheetHeader.h"
#include "reports/SheetData.h"
#include "reports/SheetValues.h"
#include "sim/Synth.h"
#include "support/TestCli.h"
#include "support/SimProcess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {


// Turns a BCD day key into a QDate, so list entries, row keys and raw record keys are all compared
// as dates below.
QDate keyDate(uint32_t k)
{
    return BcdKeyToDate(k);
}

// Splits one CSV line (comma, double quotes).
QStringList csvFields(const QString &line)
{
    // Walks the line one character at a time with a single in-quotes flag. The doubled quote is
    // the only escape.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one literal quote and both characters are
            // consumed, so "a""b" yields a"b.
            if (c == QLatin1Char('"') && i + 1 < line.size() && line[i + 1] == QLatin1Char('"'))
                cur += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                cur += c;
        } else if (c == QLatin1Char('"')) {
            // Quote marks are never copied into the field. A comma met while quoted stays part of
            // the field.
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            out << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    // The last field is always appended, so "a," gives two fields and an empty line gives one
    // empty field; f.value(0) on such a line is an empty string.
    out << cur;
    return out;
}

// One per report case, filled while the workbook is made and checked after the batch conversion:
// the label, the synthesized archive, the workbook path printed by the CLI, and the totals and
// device number the CSV must show.
struct Expect
{
    QString variant, file, workbook;
    double energy = 0, mass = 0, hours = 0, massReading = 0;
    uint32_t devNumber = 0;
};

} // namespace

TEST(WorkbookOffice, LibreOfficeComputesHourlyDailyAndMonthlyReports)
{
    // Without soffice on the PATH the whole test is skipped rather than failed.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; scripts/install-deps.sh installs libreoffice-calc-nogui";
    QTemporaryDir dir;
    const QString out = dir.path() + QStringLiteral("/out");
    ASSERT_TRUE(QDir().mkpath(out)); // --out makes one folder level, not its parents
    std::vector<Expect> expects;
    // variant names the synthesized meter image and label names the files and outputs, so one
    // image can give several reports; kind selects the record list the report is built from.
    struct Case
    {
        const char *variant, *label;
        int kind;
    } cases[] = {{"386-long", "386-long", RecHour}, {"386-zdk", "386-zdk", RecHour}, {"382", "382", RecHour},
                 {"102", "102", RecHour}, {"386-long", "386-long-day", RecDay}, {"386-long", "386-long-month", RecMonth}};
    for (const Case &c : cases) {
        Expect e;
        e.variant = QString::fromLatin1(c.label);
        sim::SynthImage img;
        QString err;
        // Every case is synthesized with the same seed 7. The synthesizer's error text is printed
        // with the assertion.
        ASSERT_TRUE(sim::synthesize(QString::fromLatin1(c.variant), 7, img, &err)) << err.toStdString();
        e.file = dir.path() + QLatin1Char('/') + e.variant + img.extension;
        ASSERT_TRUE(sim::writeStatFile(img, e.file, &err));

        // The expected figures from the decoded records, as the report picks them.
        StatChild stat;
        // The archive is decoded here, apart from the CLI, to compute the figures the workbook
        // must agree with.
        ASSERT_EQ(LoadStatFile(e.file, stat), StatLoadStatus::Ok);
        stat.FillList(c.kind);
        // At least two entries are needed because the hourly case uses the second-to-last row.
        ASSERT_GE(stat.ListEntries().size(), 2u);
        // The threshold is taken for system 1, the same system the report is asked for with
        // --system 1.
        const float threshold = ZeroThreshold(stat, 1);
        // Adds one record to the expectations. Energy and mass of system 1 are summed only when
        // they do not count as zero under the threshold; running hours are always summed.
        const auto add = [&](uint32_t index) {
            const TRecData r = stat.DecodeRecord(c.kind, index, 1);
            if (!CountsAsZero(r.dEnergy[1], threshold))
                e.energy += r.dEnergy[1];
            if (!CountsAsZero(r.dMass[1], threshold))
                e.mass += r.dMass[1];
            e.hours += r.dTnar;
        };
        QDate from, to;
        if (c.kind == RecHour) {
            const int row = int(stat.ListEntries().size()) - 2; // a whole day
            from = to = keyDate(stat.RowKey(row));
            // SelectHourRecords fills idx[h] and hours[h] for the chosen day. Only slots 1 to 24
            // are read, and an hour is summed only when it was selected and its record passes
            // ValidCS.
            std::array<uint32_t, 257> idx{};
            std::array<bool, 25> hours{};
            SelectHourRecords(stat, stat.RowKey(row), idx, hours);
            for (int h = 1; h <= 24; ++h)
                if (hours[size_t(h)] && stat.ValidCS(stat.Records()[idx[size_t(h)]].Ofs))
                    add(idx[size_t(h)]);
        } else {
            // 31 days, or 12 months, ending at the newest entry; per row the last matching entry.
            const QDate last = keyDate(stat.ListEntries().back().DayKey);
            const bool month = c.kind == RecMonth;
            // Days: from is last minus 30 and to is the day after last, exclusive, giving 31 days.
            // Months: from is the first of last's month moved back 11 months and to is the first
            // of last's month, inclusive, giving 12 months.
            from = month ? QDate(last.year(), last.month(), 1).addMonths(-11) : last.addDays(-30);
            to = month ? QDate(last.year(), last.month(), 1) : last.addDays(1);
            // The loop bound differs by kind to match those ends: months include to, days stop
            // before it.
            for (QDate cur = from; month ? cur <= to : cur < to; cur = month ? cur.addMonths(1) : cur.addDays(1)) {
                int found = -1;
                // Every day date is scanned and later matches overwrite earlier ones. DayDates is
                // indexed relative to ListRange().first, so the record index is that offset plus
                // k.
                for (int k = 0; k < int(stat.DayDates().size()); ++k) {
                    const QDate d = stat.DayDates()[size_t(k)];
                    // A month matches any valid date in the same year and month; a day matches
                    // only its exact date.
                    const bool match = month ? d.isValid() && d.year() == cur.year() && d.month() == cur.month() : d == cur;
                    if (match && stat.ValidCS(stat.Records()[size_t(stat.ListRange().first + k)].Ofs))
                        found = stat.ListRange().first + k;
                }
                if (found >= 0)
                    add(uint32_t(found));
            }
        }
        SheetData head;
        // The header is built with the options read from settings, for system 1. Its cell at (10,
        // 5) supplies the mass reading the Показания row must show.
        FillSheetHeader(head, stat, 1, {}, reportOptionsFromSettings());
        e.massReading = head.at(10, 5).number;
        e.devNumber = stat.DevInfo().DevNumber;

        const char *kindName = c.kind == RecHour ? "hour" : c.kind == RecDay ? "day" : "month";
        // Runs the CLI with its home in the temporary folder. --from and --to are the ISO dates
        // computed above, and each workbook goes to its own path under out.
        const kelvotest::CliRun r = kelvotest::runProcess(
            kelvotest::cliPath(),
            {QStringLiteral("--home"), dir.path(), QStringLiteral("report"), QStringLiteral("xlsx"), e.file,
             QStringLiteral("--kind"), QLatin1String(kindName), QStringLiteral("--system"), QStringLiteral("1"),
             QStringLiteral("--from"), from.toString(Qt::ISODate), QStringLiteral("--to"), to.toString(Qt::ISODate),
             QStringLiteral("--out"), out + QLatin1Char('/') + e.variant});
        ASSERT_EQ(r.rc, 0) << e.variant.toStdString() << r.err.toStdString();
        // Standard output holds the workbook path, and standard error must carry the success
        // message followed by that same path.
        EXPECT_TRUE(r.err.contains(QStringLiteral("Создание отчета успешно завершено: ") + r.out)) << r.err.toStdString();
        e.workbook = r.out;
        expects.push_back(e);
    }

    // One LibreOffice call converts them all; one sheet per CSV file.
    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
                     QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                     QStringLiteral("--outdir"), dir.path() + QStringLiteral("/csv")};
    for (const Expect &e : expects) {
        // Distinct names for the converter's output.
        const QString copy = dir.path() + QStringLiteral("/wb-") + e.variant + QStringLiteral(".xlsx");
        // The converter names each output after its input file, so the copy's name decides which
        // CSV belongs to which case.
        QFile::copy(e.workbook, copy);
        args << copy;
    }
    // One soffice process converts every copy, with a 240000 ms limit for the whole batch.
    const kelvotest::CliRun conv = kelvotest::runProcess(soffice, args, 240000);
    ASSERT_EQ(conv.rc, 0) << conv.err.toStdString();

    for (const Expect &e : expects) {
        // The expected name is the copy's base name followed by -Отчет.
        QFile f(dir.path() + QStringLiteral("/csv/wb-") + e.variant + QStringLiteral("-Отчет.csv"));
        // On failure the message shows the converter's output and the files actually present in
        // the csv folder.
        ASSERT_TRUE(f.open(QIODevice::ReadOnly))
            << f.fileName().toStdString() << " " << conv.out.toStdString() << conv.err.toStdString()
            << QDir(dir.path() + QStringLiteral("/csv")).entryList().join(' ').toStdString();
        const QString text = QString::fromUtf8(f.readAll());
        // The CSV holds values recalculated by LibreOffice, so any formula error text in the sheet
        // fails the case.
        for (const char *bad : {"#DIV/0", "#VALUE", "#REF", "#NAME", "Err:"})
            EXPECT_FALSE(text.contains(QLatin1String(bad))) << e.variant.toStdString() << " " << bad;
        const QStringList lines = text.split(QLatin1Char('\n'));
        QStringList head, sum, readings, readingHead;
        // Rows are recognised only by their first cell: the column header row starts with Час or
        // Дата, the totals with Итого, the readings with Показания. If a label repeats, the last
        // such row wins.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QStringList f = csvFields(lines[i]);
            if (f.value(0) == QStringLiteral("Час") || f.value(0) == QStringLiteral("Дата"))
                head = f;
            else if (f.value(0) == QStringLiteral("Итого"))
                sum = f;
            else if (f.value(0) == QStringLiteral("Показания")) {
                readings = f;
                // The readings have their own column header on the line just above. For a first
                // line, value(-1) yields an empty string.
                readingHead = csvFields(lines.value(i - 1));
            }
        }
        ASSERT_FALSE(head.isEmpty()) << text.toStdString();
        ASSERT_FALSE(sum.isEmpty());
        ASSERT_FALSE(readings.isEmpty());
        // The device number from the decoded archive must appear somewhere in the sheet after the
        // № sign.
        EXPECT_TRUE(text.contains(QStringLiteral("№ %1").arg(e.devNumber))) << e.variant.toStdString();
        // Relative tolerance with a floor of 1: want 2000 allows 0.002, want 0.5 allows 1e-6.
        const auto near = [](double got, double want) { return std::fabs(got - want) <= 1e-6 * std::max(1.0, std::fabs(want)); };
        // Returns the first header index whose text satisfies pick, or -1.
        const auto column = [&](const QStringList &h, const std::function<bool(const QString &)> &pick) {
            for (qsizetype i = 0; i < h.size(); ++i)
                if (pick(h[i]))
                    return int(i);
            return -1;
        };
        // Columns are located by header text, not position: energy starts with "Q, ", mass ends
        // with ", т", and running hours is exactly Tнар, ч.
        const int q = column(head, [](const QString &s) { return s.startsWith(QLatin1String("Q, ")); });
        const int m = column(head, [](const QString &s) { return s.endsWith(QStringLiteral(", т")); });
        const int t = column(head, [](const QString &s) { return s == QStringLiteral("Tнар, ч"); });
        // Index 0 holds the row label, so a real data column is at 1 or beyond.
        ASSERT_GE(m, 1);
        ASSERT_GE(t, 1);
        if (e.variant != QLatin1String("386-zdk")) {
            ASSERT_GE(q, 1) << e.variant.toStdString();
            EXPECT_TRUE(near(sum[q].toDouble(), e.energy)) << e.variant.toStdString() << " " << sum[q].toStdString() << " " << e.energy;
        } else {
            EXPECT_EQ(q, -1); // the flow meter's layout has no energy
        }
        EXPECT_TRUE(near(sum[m].toDouble(), e.mass)) << e.variant.toStdString() << " " << sum[m].toStdString() << " " << e.mass;
        EXPECT_TRUE(near(sum[t].toDouble(), e.hours)) << e.variant.toStdString();
        // The mass column is looked up again in the readings header, which need not match the
        // totals layout.
        const int mr = column(readingHead, [](const QString &s) { return s.endsWith(QStringLiteral(", т")); });
        ASSERT_GE(mr, 1);
        EXPECT_TRUE(near(readings[mr].toDouble(), e.massReading)) << e.variant.toStdString();
    }

    // And one printable page as PDF.
    const kelvotest::CliRun pdf = kelvotest::runProcess(soffice,
                        {QStringLiteral("--headless"),
                         QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
                         QStringLiteral("--convert-to"), QStringLiteral("pdf"), QStringLiteral("--outdir"),
                         dir.path() + QStringLiteral("/pdf"), dir.path() + QStringLiteral("/wb-386-long.xlsx")},
                        240000);
    ASSERT_EQ(pdf.rc, 0) << pdf.err.toStdString();
    QFile p(dir.path() + QStringLiteral("/pdf/wb-386-long.pdf"));
    ASSERT_TRUE(p.open(QIODevice::ReadOnly));
    const QByteArray bytes = p.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The PDF is scanned as Latin-1 text. The lookahead excludes /Pages tree nodes, so only page
    // objects are counted and a report that spills onto a second page fails.
    const qsizetype pages = QString::fromLatin1(bytes).count(QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)")));
    EXPECT_EQ(pages, 1);
    // Setting KELVO_KEEP_PDF to a path keeps a copy of the PDF after the temporary folder is
    // removed.
    if (qEnvironmentVariableIsSet("KELVO_KEEP_PDF"))
        QFile::copy(p.fileName(), qEnvironmentVariable("KELVO_KEEP_PDF"));
}

// The oldest days of wrapped rings (a 386 long archive, a 382, and the oldest
// hourly day): the oldest record's row shows dashes, never the meter's whole
// counter as one day or hour; the totals leave it out; a column of dashes only
// totals to a dash; the subscriber stands on the line labelled "Абонент".
TEST(WorkbookOffice, OldestRecordOfTheRingAddsNothing)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not installed; scripts/install-deps.sh installs libreoffice-calc-nogui";
    QTemporaryDir dir;
    struct Case
    {
        const char *variant, *label;
        int kind;
    } cases[] = {{"386-long", "long-day", RecDay}, {"382", "382-day", RecDay}, {"386-long", "long-hour", RecHour}};
    // Figures expected in the totals row, summed from every record in the period except the
    // oldest.
    struct Want
    {
        QString label;
        double energy = 0, hours = 0;
    };
    std::vector<Want> wants;
    // Same batch CSV conversion arguments as in the first test.
    QStringList args{QStringLiteral("--headless"),
                     QStringLiteral("-env:UserInstallation=file://") + dir.path() + QStringLiteral("/profile"),
                     QStringLiteral("--convert-to"),
                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                     QStringLiteral("--outdir"), dir.path() + QStringLiteral("/csv")};
    for (const Case &c : cases) {
        Want w;
        w.label = QLatin1String(c.label);
        sim::SynthImage img;
        QString err;
        ASSERT_TRUE(sim::synthesize(QLatin1String(c.variant), 7, img, &err)) << err.toStdString();
        const QString file = dir.path() + QLatin1Char('/') + w.label + img.extension;
        ASSERT_TRUE(sim::writeStatFile(img, file, &err));
        StatChild stat;
        ASSERT_EQ(LoadStatFile(file, stat), StatLoadStatus::Ok);
        stat.FillList(c.kind);
        // The front list entry gives the oldest stored day.
        const QDate oldest = keyDate(stat.ListEntries().front().DayKey);
        // The day before the oldest (no record), the oldest and the next one.
        const QDate from = c.kind == RecHour ? oldest : oldest.addDays(-1);
        // The hourly report covers only the oldest day itself, with from and to equal.
        const QDate to = c.kind == RecHour ? oldest : oldest.addDays(2);
        bool sawOldest = false;
        // Walks every raw record in the list range by its own key, so every record of the period
        // is seen, not one per list row.
        for (int p = stat.ListRange().first; p <= stat.ListRange().last; ++p) {
            const QDate d = keyDate(stat.Records()[size_t(p)].Key);
            // For days, to is exclusive, so oldest plus 2 is never summed.
            const bool inPeriod = c.kind == RecHour ? d == oldest : d >= from && d < to;
            if (!inPeriod || !stat.ValidRecord(stat.Records()[size_t(p)].Ofs))
                continue;
            const TRecData rec = stat.DecodeRecord(c.kind, uint32_t(p), 1);
            // A record with no predecessor is the oldest of the ring. Its deltas are not added,
            // since the report shows dashes there instead of a value.
            sawOldest = sawOldest || !rec.HasPrevious;
            if (rec.HasPrevious) {
                w.energy += rec.dEnergy[1];
                w.hours += rec.dTnar;
            }
        }
        // The period must really contain a record without a predecessor, or the dash checks below
        // would test nothing.
        ASSERT_TRUE(sawOldest);
        // --set gives the subscriber text that must appear on the Абонент line of each workbook.
        const kelvotest::CliRun r = kelvotest::runProcess(
            kelvotest::cliPath(), {QStringLiteral("--home"), dir.path(), QStringLiteral("--set"), QStringLiteral("Reports.Abonent=Абонент №7"),
                        QStringLiteral("report"), QStringLiteral("xlsx"), file, QStringLiteral("--kind"),
                        c.kind == RecHour ? QStringLiteral("hour") : QStringLiteral("day"), QStringLiteral("--system"),
                        QStringLiteral("1"), QStringLiteral("--from"), from.toString(Qt::ISODate), QStringLiteral("--to"),
                        to.toString(Qt::ISODate), QStringLiteral("--out"), dir.path() + QStringLiteral("/out-") + w.label});
        ASSERT_EQ(r.rc, 0) << w.label.toStdString() << r.err.toStdString();
        const QString copy = dir.path() + QStringLiteral("/wb-") + w.label + QStringLiteral(".xlsx");
        // Stdout is trimmed before use as a path, so surrounding whitespace such as a trailing
        // newline is dropped.
        ASSERT_TRUE(QFile::copy(r.out.trimmed(), copy)) << r.out.toStdString();
        args << copy;
        wants.push_back(w);
    }
    const kelvotest::CliRun conv = kelvotest::runProcess(soffice, args, 240000);
    ASSERT_EQ(conv.rc, 0) << conv.err.toStdString();

    for (const Want &w : wants) {
        SCOPED_TRACE(w.label.toStdString());
        QFile f(dir.path() + QStringLiteral("/csv/wb-") + w.label + QStringLiteral("-Отчет.csv"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        QStringList head, sum, abonent;
        std::vector<QStringList> rows;
        // Lines after the column header and before the totals row are kept as data rows. Anything
        // before the header or after the totals is ignored.
        for (const QString &line : lines) {
            const QStringList fields = csvFields(line);
            const QString first = fields.value(0);
            if (first == QStringLiteral("Час") || first == QStringLiteral("Дата"))
                head = fields;
            else if (first == QStringLiteral("Итого"))
                sum = fields;
            else if (first == QStringLiteral("Абонент"))
                abonent = fields;
            else if (!head.isEmpty() && sum.isEmpty())
                rows.push_back(fields);
        }
        ASSERT_FALSE(head.isEmpty());
        ASSERT_FALSE(sum.isEmpty());
        // The subscriber text stands in the third cell of its line.
        EXPECT_EQ(abonent.value(2), QStringLiteral("Абонент №7"));
        // A dash cell is exactly three hyphens after trimming.
        const auto dash = [](const QString &s) { return s.trimmed() == QLatin1String("---"); };
        const auto near = [](double got, double want) { return std::fabs(got - want) <= 1e-6 * std::max(1.0, std::fabs(want)); };
        int dashOnly = 0;
        for (qsizetype col = 1; col < head.size(); ++col) {
            const QString h = head[col];
            // Only totalled columns are checked: energy, mass, volume in м³ and running hours.
            const bool total = h.startsWith(QLatin1String("Q, ")) || h.endsWith(QStringLiteral(", т"))
                               || h.endsWith(QStringLiteral("м³")) || h == QStringLiteral("Tнар, ч");
            if (!total)
                continue;
            bool anyNumber = false;
            for (const QStringList &row : rows) {
                bool ok = false;
                // A dash or empty cell fails to parse, so anyNumber stays false only when no data
                // row holds a number in this column.
                row.value(col).toDouble(&ok);
                anyNumber = anyNumber || ok;
            }
            // A column without any number must total to a dash, not to zero.
            if (!anyNumber) {
                ++dashOnly;
                EXPECT_TRUE(dash(sum.value(col))) << h.toStdString() << " " << sum.value(col).toStdString();
            }
            if (h.startsWith(QLatin1String("Q, "))) {
                EXPECT_TRUE(near(sum.value(col).toDouble(), w.energy)) << sum.value(col).toStdString() << " " << w.energy;
            }
            if (h == QStringLiteral("Tнар, ч")) {
                EXPECT_TRUE(near(sum.value(col).toDouble(), w.hours)) << sum.value(col).toStdString() << " " << w.hours;
                // Exactly one row, the oldest record, must show a dash for hours. Any other dash
                // would mean a further record was treated as having no predecessor.
                int dashed = 0;
                for (const QStringList &row : rows)
                    dashed += dash(row.value(col));
                EXPECT_EQ(dashed, 1); // the oldest record, and only it
            }
        }
        EXPECT_GT(dashOnly, 0); // system 1 leaves flow slots unused in every variant here
        // With KELVO_KEEP_CSV set, the header and totals rows are printed pipe-separated for
        // inspection.
        if (qEnvironmentVariableIsSet("KELVO_KEEP_CSV"))
            std::printf("%s\n%s\n", qPrintable(head.join(u'|')), qPrintable(sum.join(u'|')));
    }
}
