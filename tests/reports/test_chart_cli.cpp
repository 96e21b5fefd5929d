// kelvostat-cli chart on a synthesized meter: one SVG point per record and
// series with the values records --json gives, gaps where it gives none (or
// the reports show a dash), the PNG of the same size, the exit codes, and a
// real browser drawing the SVG.
#include "support/Chromium.h"
#include "support/TestCli.h"

#include <QDate>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

using kelvotest::CliRun;
using kelvotest::runCli;

namespace {

// Holds a temporary folder and a meter file the simulator synthesizes there from the 386-long
// variant with seed 7; file is cleared when the simulator fails, and each test asserts on that
// before going on.
struct ChartFile
{
    QTemporaryDir dir;
    QString file;
    ChartFile()
    {
        file = dir.path() + QStringLiteral("/meter.386");
        const CliRun r = kelvotest::runProcess(QStringLiteral(KELVO_SIM),
                                               {QStringLiteral("synth"), QStringLiteral("386-long"),
                                                QStringLiteral("--seed"), QStringLiteral("7"),
                                                QStringLiteral("--out"), file});
        if (r.rc != 0)
            file.clear();
    }
    // Every CLI call gets --home set to the fixture's folder, so each run uses it as its home.
    QStringList home() const { return {QStringLiteral("--home"), dir.path()}; }
    // Builds a chart call for system 1 with dates in ISO form (2021-03-05), each end of the period
    // given separately.
    QStringList chart(const QString &kind, const QDate &from, const QDate &to, const QString &out) const
    {
        return home() + QStringList{QStringLiteral("chart"), file, QStringLiteral("--kind"), kind,
                                    QStringLiteral("--system"), QStringLiteral("1"),
                                    QStringLiteral("--from"), from.toString(Qt::ISODate),
                                    QStringLiteral("--to"), to.toString(Qt::ISODate), QStringLiteral("--out"), out};
    }
};

// Reads a date from the top three bytes of a record key, each a BCD pair: key 0x21030512 gives
// 2021-03-05, and the lowest byte is ignored.
QDate keyDate(uint32_t key)
{
    auto bcd = [](uint32_t b) { return int((b >> 4) * 10 + (b & 0xF)); };
    return QDate(2000 + bcd(key >> 24), bcd((key >> 16) & 0xFF), bcd((key >> 8) & 0xFF));
}

// The newest entry of a days --json list.
QDate newestDay(const CliRun &days)
{
    // Output that is not a JSON object, or has no Entries, gives an empty array and so an invalid
    // QDate, which the callers assert on.
    const QJsonArray list = QJsonDocument::fromJson(days.outBytes).object().value(QStringLiteral("Entries")).toArray();
    return list.isEmpty() ? QDate() : QDate::fromString(list.last().toObject().value(QStringLiteral("Date")).toString(), Qt::ISODate);
}

// One kelvo-point element: its data-index and the raw data-value text, which is empty where the
// chart leaves a gap.
struct SvgPoint
{
    int index = -1;
    QString value;
};

// data-series → its points in document order; false when the SVG is not well-formed.
bool readPoints(const QString &path, std::map<QString, std::vector<SvgPoint>> &points)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Streams the SVG and collects every element whose class attribute is exactly kelvo-point,
    // whatever its tag; a class attribute naming other classes as well would not match.
    QXmlStreamReader r(&f);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement
            && r.attributes().value(QLatin1String("class")) == QLatin1String("kelvo-point")) {
            const auto a = r.attributes();
            points[a.value(QLatin1String("data-series")).toString()].push_back(
                {a.value(QLatin1String("data-index")).toInt(), a.value(QLatin1String("data-value")).toString()});
        }
    }
    // An XML error may come only near the end, so the points gathered so far do not count when the
    // stream then fails.
    return !r.hasError();
}

// The value records --json gives for a series id ("dMass1"), null when absent.
QJsonValue jsonValue(const QJsonObject &rec, const QString &id)
{
    // Splits a series id at its last character into a field and a 1-based slot: "dMass1" means
    // field dMass, array element 0, so ids must end in a single digit.
    const QString field = id.left(id.size() - 1);
    const int slot = id.right(1).toInt();
    const QJsonValue v = rec.value(field);
    // A field that is not an array is returned whole, so "Temp1" matches whether the record gives
    // one value or a list.
    return v.isArray() ? v.toArray().at(slot - 1) : v;
}

} // namespace

// For hours and for days, the chart's points for system 1 must match records --json one for one
// and in order, both over the oldest record's period and over the newest one.
TEST(ChartCli, PointsAndValuesEqualTheRecordsOfThePeriod)
{
    ChartFile f;
    ASSERT_FALSE(f.file.isEmpty());
    for (const char *kind : {"hour", "day"}) {
        const CliRun rec = runCli(f.home() + QStringList{QStringLiteral("records"), f.file, QStringLiteral("--kind"),
                                                         QLatin1String(kind), QStringLiteral("--system"),
                                                         QStringLiteral("1"), QStringLiteral("--json")});
        ASSERT_EQ(rec.rc, 0) << rec.err.toStdString();
        const QJsonArray all = QJsonDocument::fromJson(rec.outBytes).array();
        ASSERT_GT(all.size(), 3);
        // The key comes back as a JSON number, a double, which holds any 32-bit key exactly before
        // the cast back.
        const QDate oldest = keyDate(uint32_t(all.first().toObject().value(QStringLiteral("key")).toDouble()));
        const QDate newest = keyDate(uint32_t(all.last().toObject().value(QStringLiteral("key")).toDouble()));
        // Hour charts cover 1 day and day charts 6, counted from `from` to `to` with both ends
        // included, as in the filter below.
        const int span = QLatin1String(kind) == QLatin1String("hour") ? 1 : 6;
        // The oldest record's period (its interval values are gaps) and the newest one.
        for (const auto &[from, to] : {std::pair{oldest, oldest.addDays(span)}, std::pair{newest.addDays(-span), newest}}) {
            const QString out = f.dir.path() + QStringLiteral("/chart-%1-%2.svg").arg(QLatin1String(kind), from.toString(Qt::ISODate));
            const CliRun r = runCli(f.chart(QLatin1String(kind), from, to, out));
            ASSERT_EQ(r.rc, 0) << r.err.toStdString();
            EXPECT_EQ(r.out, out);
            // The expected records are those whose key date lies in [from, to], in the JSON's
            // order, which the points must follow.
            std::vector<QJsonObject> expected;
            for (const QJsonValue &v : all) {
                const QDate d = keyDate(uint32_t(v.toObject().value(QStringLiteral("key")).toDouble()));
                if (d >= from && d <= to)
                    expected.push_back(v.toObject());
            }
            ASSERT_FALSE(expected.empty());
            std::map<QString, std::vector<SvgPoint>> points;
            ASSERT_TRUE(readPoints(out, points)) << "not well-formed: " << out.toStdString();
            // System 1 of the meter has one flow and one temperature channel.
            ASSERT_EQ(int(points.size()), 3);
            for (const auto &[series, pts] : points) {
                const std::string id = series.toStdString();
                ASSERT_TRUE(series == QLatin1String("dEnergy1") || series == QLatin1String("dMass1")
                            || series == QLatin1String("Temp1")) << id;
                ASSERT_EQ(pts.size(), expected.size()) << kind << " " << id;
                for (size_t i = 0; i < pts.size(); ++i) {
                    EXPECT_EQ(pts[i].index, expected[i].value(QStringLiteral("index")).toInt()) << id << " " << i;
                    const QJsonValue v = jsonValue(expected[i], series);
                    // null in the JSON, or a value the reports show as a dash: a gap.
                    if (v.isNull() || std::fabs(float(v.toDouble())) <= 0.000999f)
                        EXPECT_TRUE(pts[i].value.isEmpty()) << kind << " " << id << " " << i;
                    else
                        EXPECT_EQ(pts[i].value.toDouble(), v.toDouble()) << kind << " " << id << " " << i;
                }
            }
            if (from == oldest) {
                EXPECT_TRUE(points["dEnergy1"].front().value.isEmpty()) << "the oldest record has no interval heat";
            }
        }
    }
}

// A PNG gets the asked pixel size; an empty period exits 3, a file that cannot be written exits 1,
// and usage errors exit 2 naming the option at fault.
TEST(ChartCli, PngOfTheAskedSizeAndExitCodes)
{
    ChartFile f;
    ASSERT_FALSE(f.file.isEmpty());
    const CliRun days = runCli(f.home() + QStringList{QStringLiteral("days"), f.file, QStringLiteral("--kind"),
                                                      QStringLiteral("day"), QStringLiteral("--json")});
    ASSERT_EQ(days.rc, 0);
    const QDate newest = newestDay(days);
    ASSERT_TRUE(newest.isValid()) << days.out.toStdString();

    const QString png = f.dir.path() + QStringLiteral("/week.png");
    // The period is the newest day and the 7 days before it, drawn at 900 × 450 pixels.
    CliRun r = runCli(f.chart(QStringLiteral("day"), newest.addDays(-7), newest, png)
                      + QStringList{QStringLiteral("--width"), QStringLiteral("900"), QStringLiteral("--height"),
                                    QStringLiteral("450")});
    ASSERT_EQ(r.rc, 0) << r.err.toStdString();
    const QImage img(png);
    EXPECT_EQ(img.size(), QSize(900, 450));

    const QString none = f.dir.path() + QStringLiteral("/none.svg");
    // The test expects no records in early 2001 for this meter, so the call must give exit 3 and
    // write no file.
    r = runCli(f.chart(QStringLiteral("hour"), QDate(2001, 1, 1), QDate(2001, 1, 2), none));
    EXPECT_EQ(r.rc, 3);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Нет записей за выбранный период"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(none));

    // A file that cannot be written: the reason, exit 1, nothing left behind.
    const QString unwritable = f.dir.path() + QStringLiteral("/no-such-folder/c.svg");
    r = runCli(f.chart(QStringLiteral("day"), newest.addDays(-7), newest, unwritable));
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Ошибка записи файла ") + unwritable)) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(unwritable));

    const QStringList base{QStringLiteral("chart"), f.file, QStringLiteral("--kind"), QStringLiteral("day"),
                           QStringLiteral("--system"), QStringLiteral("1"), QStringLiteral("--from"),
                           newest.toString(Qt::ISODate)};
    // The bad calls: no --out, an --out ending in .txt, a --to before --from, a --width that is
    // not a number, and an unknown --kind.
    const struct
    {
        QStringList args;
        const char *text;
    } bad[] = {
        {base, "--out"},
        {base + QStringList{QStringLiteral("--out"), f.dir.path() + QStringLiteral("/c.txt")}, "--out"},
        {base + QStringList{QStringLiteral("--to"), QStringLiteral("2000-01-01"), QStringLiteral("--out"), none}, "--to"},
        {base + QStringList{QStringLiteral("--out"), none, QStringLiteral("--width"), QStringLiteral("wide")}, "--width"},
        {QStringList{QStringLiteral("chart"), f.file, QStringLiteral("--kind"), QStringLiteral("week"),
                     QStringLiteral("--system"), QStringLiteral("1")}, "--kind"},
    };
    // Each call must exit 2 and name in its error text the option given beside it.
    for (const auto &b : bad) {
        r = runCli(f.home() + b.args);
        EXPECT_EQ(r.rc, 2) << b.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(b.text))) << r.err.toStdString();
    }
}

// Skipped when no Chromium is found; otherwise draws the newest day of hourly records and the day
// before to SVG, screenshots it at 1200 × 600 and counts pixels of the chart's colours.
TEST(ChartBrowser, ChromiumDrawsTheSvg)
{
    const QString browser = kelvotest::chromium();
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    ChartFile f;
    ASSERT_FALSE(f.file.isEmpty());
    const QString svg = f.dir.path() + QStringLiteral("/chart.svg");
    const CliRun days = runCli(f.home() + QStringList{QStringLiteral("days"), f.file, QStringLiteral("--kind"),
                                                      QStringLiteral("hour"), QStringLiteral("--json")});
    const QDate day = newestDay(days);
    ASSERT_TRUE(day.isValid()) << days.out.toStdString();
    ASSERT_EQ(runCli(f.chart(QStringLiteral("hour"), day.addDays(-1), day, svg)).rc, 0);

    const QString shot = f.dir.path() + QStringLiteral("/shot.png");
    QProcess p;
    // The browser's profile folder lies inside the temporary folder, so it is removed with it.
    p.start(browser, kelvotest::chromiumArgs(f.dir.path() + QStringLiteral("/profile"))
                         + QStringList{QStringLiteral("--window-size=1200,600"), QStringLiteral("--screenshot=") + shot,
                                       QUrl::fromLocalFile(svg).toString()});
    ASSERT_TRUE(p.waitForFinished(120000)) << "chromium did not finish";
    const QImage img(shot);
    ASSERT_FALSE(img.isNull()) << QString::fromUtf8(p.readAllStandardError()).toStdString();
    // The bars' orange and the first line's blue are drawn.
    int orange = 0, blue = 0;
    // Samples every second pixel in both directions, a quarter of the image, and counts those
    // within a loose orange range and a loose blue range.
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            const QColor c = img.pixelColor(x, y);
            orange += c.red() > 200 && c.green() > 110 && c.green() < 160 && c.blue() < 80;
            blue += c.red() < 60 && c.green() > 90 && c.green() < 130 && c.blue() > 160;
        }
    // The counts are of sampled pixels only: 50 orange samples stand for roughly 200 orange pixels
    // in the full screenshot.
    EXPECT_GT(orange, 50);
    EXPECT_GT(blue, 10);
}
