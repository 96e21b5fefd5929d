// Reports from the database: for the records a statistics file holds, the
// report made from what the collector stored is the report made from the
// file, byte for byte (the same digest); records the meter has since
// overwritten still make their report; a meter the database does not know
// is an error naming it.
#include "CollectFixture.h"
#include "support/XlsxRead.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using namespace collecttest;

namespace {

// The one report a run wrote: its bytes, the workbook's parts unpacked.
QMap<QString, QByteArray> reportIn(const QString &folder)
{
    // The folder must hold exactly one file. An .xlsx is unpacked so its parts are compared one by
    // one rather than as zip bytes. Any other file is kept under its own name, so two runs also
    // have to choose the same file name.
    QMap<QString, QByteArray> parts;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    EXPECT_EQ(names.size(), 1) << folder.toStdString();
    for (const QString &n : names) {
        const QString path = QDir(folder).filePath(n);
        if (n.endsWith(QLatin1String(".xlsx"))) {
            const kelvotest::XlsxRead book(path);
            EXPECT_TRUE(book.ok) << path.toStdString();
            parts = book.parts;
        } else {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            parts.insert(n, f.readAll());
        }
    }
    return parts;
}

struct Stored
{
    QString name, file;
    qint64 serial = 0;
};

// Reads the meter list from the home's default store as JSON, keeping the name, the last file read
// and the serial.
QList<Stored> storedMeters(const Home &h)
{
    const CliRun r = h.cli({QStringLiteral("meters"), QStringLiteral("list"), QStringLiteral("--json")});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    QList<Stored> out;
    for (const QJsonValue &v : QJsonDocument::fromJson(r.outBytes).array()) {
        const QJsonObject o = v.toObject();
        out << Stored{o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("lastFile")).toString(),
                      o.value(QStringLiteral("serial")).toInteger()};
    }
    return out;
}

// "dd.mm.yy" or "dd/mm/yy" of the days list → a date.
QDate listDate(const QString &text)
{
    // A two-digit year yy becomes 2000 + yy. A line that does not split into three parts gives an
    // invalid QDate, which listedDays drops.
    const QStringList p = text.trimmed().split(QRegularExpression(QStringLiteral("[./]")));
    return p.size() == 3 ? QDate(2000 + p[2].toInt(), p[1].toInt(), p[0].toInt()) : QDate();
}

QList<QDate> listedDays(const Home &h, const QString &file, const char *kind)
{
    // Keeps only the lines of the days command's output that parse as dates, so any heading lines
    // are skipped.
    const CliRun r = h.cli({QStringLiteral("days"), file, QStringLiteral("--kind"), QLatin1String(kind)});
    EXPECT_EQ(r.rc, 0) << r.err.toStdString();
    QList<QDate> days;
    for (const QString &line : r.out.split(u'\n', Qt::SkipEmptyParts))
        if (const QDate d = listDate(line); d.isValid())
            days << d;
    return days;
}

} // namespace

TEST(ReportFromDb, EqualsTheReportFromTheFileForEveryFamily)
{
    Home h;
    Farm farm;
    QString why;
    // Three meters of different families, collected into the home's default store, supply both the
    // file and the database side of each report.
    ASSERT_TRUE(farm.start(farmArgs(h, 3, QStringLiteral("386-long,382,102"), 31), &why)) << why.toStdString();
    ASSERT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("import"), h.csv()}).rc, 0);
    ASSERT_EQ(h.cli({QStringLiteral("collect"), QStringLiteral("--once")}).rc, 0);
    const QList<Stored> meters = storedMeters(h);
    ASSERT_EQ(meters.size(), 3);
    int compared = 0;
    for (const Stored &m : meters) {
        const QList<QDate> hours = listedDays(h, m.file, "hour"), days = listedDays(h, m.file, "day"),
                           months = listedDays(h, m.file, "month");
        // These minimums make the indexed and shifted cases below valid: ten days for
        // days.first().addDays(9), and at least two months for months[1].
        ASSERT_GE(hours.size(), 3) << m.name.toStdString();
        ASSERT_GE(days.size(), 10) << m.name.toStdString();
        ASSERT_GE(months.size(), 3) << m.name.toStdString();
        struct Case { const char *format, *kind; QDate from, to; };
        const Case cases[] = {
            {"html", "hour", hours.last(), hours.last()},
            {"html", "hour", hours.first(), hours.first()}, // the ring's oldest hours: no base for the first
            {"html", "day", days.first(), days.first().addDays(9)},
            {"html", "month", months.first(), months.last()},
            {"xlsx", "hour", hours[hours.size() / 2], hours[hours.size() / 2]},
            {"xlsx", "day", days.last().addDays(-20), days.last()},
            {"xlsx", "month", months[1], months.last()},
        };
        for (const Case &c : cases) {
            const QString where = QStringLiteral("%1 %2 %3 %4").arg(m.name, QLatin1String(c.format), QLatin1String(c.kind),
                                                                      c.from.toString(Qt::ISODate));
            SCOPED_TRACE(where.toStdString());
            const QStringList common{QStringLiteral("--kind"), QLatin1String(c.kind), QStringLiteral("--system"), QStringLiteral("1"),
                                     QStringLiteral("--from"), c.from.toString(Qt::ISODate), QStringLiteral("--to"),
                                     c.to.toString(Qt::ISODate), QStringLiteral("--out")};
            // Output folders are numbered by case, so no run writes into a folder that already
            // holds a report.
            const QString a = h.dir.filePath(QStringLiteral("a%1").arg(compared)), b = h.dir.filePath(QStringLiteral("b%1").arg(compared));
            const CliRun fromFile = h.cli(QStringList{QStringLiteral("report"), QLatin1String(c.format), m.file} + common + QStringList{a});
            const CliRun fromDb = h.cli(QStringList{QStringLiteral("report"), QLatin1String(c.format), QStringLiteral("--meter"),
                                                    QString::number(m.serial)}
                                        + common + QStringList{b});
            ASSERT_EQ(fromFile.rc, 0) << fromFile.err.toStdString();
            ASSERT_EQ(fromDb.rc, 0) << fromDb.err.toStdString();
            // The database report prints the path it wrote to first, so that is checked as well as
            // the contents.
            EXPECT_TRUE(fromDb.out.trimmed().startsWith(b)) << fromDb.out.toStdString();
            const QMap<QString, QByteArray> x = reportIn(a), y = reportIn(b);
            EXPECT_FALSE(x.isEmpty());
            EXPECT_EQ(x.keys(), y.keys());
            for (auto it = x.cbegin(); it != x.cend(); ++it)
                EXPECT_EQ(it.value(), y.value(it.key())) << it.key().toStdString();
            ++compared;
        }
    }
    // Three meters × seven cases.
    EXPECT_EQ(compared, 21);
}

TEST(ReportFromDb, RecordsTheMeterOverwroteStillMakeTheirReport)
{
    Home h;
    QString why;
    const QStringList args = farmArgs(h, 1, QStringLiteral("386-short"), 8);
    QString firstFile;
    qint64 serial = 0;
    {
        // The first farm lives only in this block. A second farm then serves the same seeded
        // meter, advanced by 72 h.
        Farm farm;
        ASSERT_TRUE(farm.start(args, &why)) << why.toStdString();
        ASSERT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("import"), h.csv()}).rc, 0);
        ASSERT_EQ(h.cli({QStringLiteral("collect"), QStringLiteral("--once")}).rc, 0);
        firstFile = storedMeters(h).value(0).file;
        serial = storedMeters(h).value(0).serial;
    }
    // Three days later the meter's hourly ring no longer holds the oldest day.
    Farm later;
    ASSERT_TRUE(later.start(args + QStringList{QStringLiteral("--advance"), QStringLiteral("72")}, &why)) << why.toStdString();
    ASSERT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("import"), h.csv()}).rc, 0);
    // --only limits the second collection to the single advanced meter.
    ASSERT_EQ(h.cli({QStringLiteral("collect"), QStringLiteral("--once"), QStringLiteral("--only"), QStringLiteral("farm-001")}).rc, 0);
    const QString newFile = storedMeters(h).value(0).file;
    ASSERT_NE(newFile, firstFile);
    // Takes the second hour day the first file lists, which the new file must no longer hold. The
    // report for that day can then only come from what was stored earlier.
    const QDate gone = listedDays(h, firstFile, "hour").value(1);
    ASSERT_TRUE(gone.isValid());
    ASSERT_FALSE(listedDays(h, newFile, "hour").contains(gone));

    const QStringList common{QStringLiteral("--kind"), QStringLiteral("hour"), QStringLiteral("--system"), QStringLiteral("1"),
                             QStringLiteral("--from"), gone.toString(Qt::ISODate), QStringLiteral("--out")};
    const QString a = h.dir.filePath(QStringLiteral("a")), b = h.dir.filePath(QStringLiteral("b"));
    // No --to is given, so both reports take whatever range the command uses by default from that
    // day on.
    ASSERT_EQ(h.cli(QStringList{QStringLiteral("report"), QStringLiteral("html"), firstFile} + common + QStringList{a}).rc, 0);
    const CliRun fromDb = h.cli(QStringList{QStringLiteral("report"), QStringLiteral("html"), QStringLiteral("--meter"),
                                            QString::number(serial)} + common + QStringList{b});
    ASSERT_EQ(fromDb.rc, 0) << fromDb.err.toStdString();
    EXPECT_EQ(reportIn(a), reportIn(b));

    // The hourly records stored outnumber the meter's ring: each is decoded
    // as in a file that held it with the one before it.
    const QStringList ring{QStringLiteral("--kind"), QStringLiteral("hour"), QStringLiteral("--system"), QStringLiteral("1"),
                           QStringLiteral("--json")};
    const auto byKey = [](const CliRun &r) {
        QMap<qint64, QJsonObject> m;
        for (const QJsonValue &v : QJsonDocument::fromJson(r.outBytes).array()) {
            QJsonObject o = v.toObject();
            // Without "index", records from the two files compare by content alone.
            o.remove(QStringLiteral("index")); // a stored record keeps the index of the first file
            m.insert(o.value(QStringLiteral("key")).toInteger(), o);
        }
        return m;
    };
    const QMap<qint64, QJsonObject> stored = byKey(h.cli(QStringList{QStringLiteral("db"), QStringLiteral("records"),
                                                                     QStringLiteral("--meter"), QString::number(serial)} + ring));
    int checked = 0;
    for (const QString &file : {firstFile, newFile}) {
        const QMap<qint64, QJsonObject> inFile = byKey(h.cli(QStringList{QStringLiteral("records"), file} + ring));
        ASSERT_GT(inFile.size(), 800);
        // The first record of each file is skipped, because the file has nothing before it to
        // decode it against.
        for (auto it = std::next(inFile.begin()); it != inFile.end(); ++it, ++checked) // the oldest has no base there
            ASSERT_EQ(stored.value(it.key()), it.value()) << it.key();
    }
    // The stored count must exceed what either file alone holds, showing that records from both
    // reads were kept.
    EXPECT_GT(stored.size(), 864);
    EXPECT_GT(checked, 1700);
}

TEST(ReportFromDb, WhatCannotBeReportedIsSaid)
{
    Home h;
    // Only the default store is initialised. It holds no meters, so any serial asked for is
    // unknown.
    ASSERT_EQ(h.cli({QStringLiteral("db"), QStringLiteral("init")}).rc, 0);
    struct Case { QStringList args; int rc; const char *message; } cases[] = {
        {{QStringLiteral("--meter"), QStringLiteral("12345")}, 1, "нет записей прибора 12345"},
        {{QStringLiteral("--meter"), QStringLiteral("x1")}, 2, "--meter должен быть заводским номером"},
        {{QStringLiteral("--db"), QStringLiteral("sqlite:") + h.db()}, 2, "не задан --meter"},
        {{QStringLiteral("some.386"), QStringLiteral("--meter"), QStringLiteral("1")}, 2, "файл и база данных вместе не задаются"},
    };
    for (const Case &c : cases) {
        const CliRun r = h.cli(QStringList{QStringLiteral("report"), QStringLiteral("html")} + c.args
                               + QStringList{QStringLiteral("--kind"), QStringLiteral("day"), QStringLiteral("--system"),
                                             QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("2025-01-01")});
        // Argument mistakes exit with 2, while a well-formed serial the database does not know
        // exits with 1 and names that serial.
        EXPECT_EQ(r.rc, c.rc) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
}
