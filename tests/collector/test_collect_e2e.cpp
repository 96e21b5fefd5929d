// Collecting a farm of simulated meters with kelvostat-cli: what the database
// holds equals what the records command decodes from each saved file, a later
// collection stores exactly the new records and a repeat stores nothing;
// failures show in the reads and on the status page.
#include "store/Store.h"
#include "support/Chromium.h"
#include "support/SimProcess.h"
#include "support/TestCli.h"
#include "CollectFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>
#include <gtest/gtest.h>

using namespace kelvo;
using kelvotest::CliRun;
using kelvotest::runCli;
using namespace collecttest;

namespace {

// Parses the command's standard output as JSON and takes its top-level array; output that is not a
// JSON array gives an empty array, so a failed command shows up as missing records instead of
// stopping the test.
QJsonArray jsonArray(const CliRun &r) { return QJsonDocument::fromJson(r.outBytes).array(); }

// The three archive kinds passed as --kind to both records commands; every meter's rings are
// compared once per kind and per present system.
const char *const Kinds[] = {"hour", "day", "month"};

// One meter's newest successful read, as lastFiles assembles it from the meters and reads tables
// and the info command.
struct MeterFile
{
    QString name;
    // The serial the meters table holds for the meter; db records selects the stored rings by this
    // number.
    qint64 serial = 0;
    // Path of the file that read saved; the file-side records, info, events and current commands
    // all decode this path.
    QString file;
    // Numbers of the systems the file's passport marks Present; one ring per kind is compared for
    // each.
    QList<int> systems;
};

// The newest good read's file of every meter, with the systems its passport lists.
QList<MeterFile> lastFiles(const Home &h)
{
    Store s;
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_TRUE(s.open(sqliteStoreUrl(h.db())));
    QList<StoreRow> rows;
    // Rows come grouped by meter name, each meter's newest read first, so the first row of every
    // group is the one kept.
    EXPECT_TRUE(s.select(QStringLiteral("SELECT m.name, m.serial, r.file FROM meters m JOIN reads r ON r.meter = m.name "
                                        "WHERE r.outcome = 'ok' ORDER BY m.name, r.started_ms DESC"),
                         {}, rows));
    QList<MeterFile> files;
    for (const StoreRow &r : rows) {
        // Later rows of the same name are older reads and are skipped; e.g. rows farm-001
        // (newest), farm-001 (older), farm-002 give two entries.
        if (!files.isEmpty() && files.last().name == r[0].toString())
            continue;
        MeterFile f{r[0].toString(), r[1].toLongLong(), r[2].toString(), {}};
        // The info command decodes the saved file's passport; only systems with Present true add
        // their No.
        const CliRun info = h.cli({QStringLiteral("info"), f.file, QStringLiteral("--json")});
        const QJsonArray systems = QJsonDocument::fromJson(info.outBytes).object().value(QStringLiteral("Systems")).toArray();
        for (const QJsonValue &sys : systems)
            if (sys.toObject().value(QStringLiteral("Present")).toBool())
                f.systems << sys.toObject().value(QStringLiteral("No")).toInt();
        // A file with no present system would leave nothing to compare, so it counts as a failure
        // tagged with its path.
        EXPECT_FALSE(f.systems.isEmpty()) << f.file.toStdString();
        files << f;
    }
    return files;
}

// Records by key; a meter may write two under one time stamp.
using Ring = QMap<qint64, QList<QJsonObject>>;

// Groups decoded records by their "key" field, read as a JSON number and truncated to qint64;
// records sharing a key stay in their array order within the list.
Ring byKey(const QJsonArray &a)
{
    Ring r;
    for (const QJsonValue &v : a)
        r[qint64(v.toObject().value(QStringLiteral("key")).toDouble())] << v.toObject();
    return r;
}

// Counts records over all keys, duplicates under one key included; e.g. keys {10: [a, b], 20: [c]}
// give 3.
int recordCount(const Ring &r)
{
    int n = 0;
    for (const QList<QJsonObject> &l : r)
        n += int(l.size());
    return n;
}

// Equal but for the position (which moves as a ring wraps); a null in the
// database is an interval value stored without a predecessor and stands for
// any number. The oldest record of a file has no predecessor in it: its
// interval values there are no measurement (noBase), while the database keeps
// those it had when the record was not yet the oldest.
bool sameRecord(const QJsonObject &db, const QJsonObject &file, bool noBase, QString *why)
{
    // Only the file record's fields are walked, so a field present only in the stored record is
    // never compared.
    for (auto it = file.begin(); it != file.end(); ++it) {
        if (it.key() == QLatin1String("index"))
            continue;
        const QJsonValue d = db.value(it.key());
        // Identical values pass at once; everything below decides whether a difference may be
        // tolerated.
        if (d == it.value())
            continue;
        // The stored value counts as a placeholder when it is null or an array whose elements are
        // all null; an empty array also passes, since the loop leaves nullOk true.
        bool nullOk = d.isNull();
        if (d.isArray()) {
            nullOk = true;
            for (const QJsonValue &x : d.toArray())
                nullOk = nullOk && x.isNull();
        }
        // A difference is tolerated only in fields whose name starts with 'd', and only when the
        // stored value is such a placeholder or the file record is its file's oldest; e.g. dTall
        // stored as null against 12.5 in the file passes, while any other field that differs fails
        // and is reported through why.
        if ((!nullOk && !noBase) || !it.key().startsWith(u'd')) {
            *why = it.key();
            return false;
        }
    }
    return true;
}

struct Compared
{
    int newKeys = 0;
};

// Every record of the file is in the database with the same values; with
// exact, the database holds nothing else. Returns the file's records by
// "serial/kind/system".
QMap<QString, Ring> compareWithFiles(const Home &h, const QList<MeterFile> &files, bool exact)
{
    QMap<QString, Ring> all;
    for (const MeterFile &f : files) {
        for (const char *kind : Kinds) {
            for (int sys : f.systems) {
                // One set of ring-selection arguments for both sides, so file and database output
                // are decoded for the same kind and system.
                const QStringList ringArgs{QStringLiteral("--kind"), QLatin1String(kind), QStringLiteral("--system"),
                                           QString::number(sys), QStringLiteral("--json")};
                // records decodes the saved file itself; db records reads what the database holds
                // for the meter's serial.
                const CliRun fromFile = h.cli(QStringList{QStringLiteral("records"), f.file} + ringArgs);
                const CliRun fromDb = h.cli(QStringList{QStringLiteral("db"), QStringLiteral("records"), QStringLiteral("--meter"),
                                                        QString::number(f.serial)}
                                            + ringArgs);
                EXPECT_EQ(fromFile.rc, 0) << fromFile.err.toStdString();
                EXPECT_EQ(fromDb.rc, 0) << fromDb.err.toStdString();
                const QJsonArray fileRecords = jsonArray(fromFile);
                // The index of the first record the file lists is taken as its oldest; with no
                // records it stays null, and then no record is compared anyway.
                const QJsonValue oldest = fileRecords.isEmpty() ? QJsonValue() : fileRecords.first().toObject().value(QStringLiteral("index"));
                const Ring fileRing = byKey(fileRecords);
                const Ring dbRing = byKey(jsonArray(fromDb));
                const QString where = QStringLiteral("%1 %2 %3 system %4").arg(f.name, f.file, QLatin1String(kind)).arg(sys);
                // With exact, the record totals of the ring must match, duplicates under one key
                // included.
                if (exact) {
                    EXPECT_EQ(recordCount(dbRing), recordCount(fileRing)) << where.toStdString();
                }
                // Counts stored records whose dTall is null; at most one per ring may have been
                // stored without its predecessor.
                int withoutBase = 0;
                for (const QList<QJsonObject> &l : dbRing)
                    for (const QJsonObject &o : l)
                        withoutBase += o.value(QStringLiteral("dTall")).isNull();
                EXPECT_LE(withoutBase, 1) << where.toStdString();
                for (auto it = fileRing.begin(); it != fileRing.end(); ++it) {
                    // Every record of the file has its equal among the stored ones of its key.
                    for (const QJsonObject &fileRec : it.value()) {
                        bool found = false;
                        QString why;
                        for (const QJsonObject &dbRec : dbRing.value(it.key()))
                            found = found || sameRecord(dbRec, fileRec, fileRec.value(QStringLiteral("index")) == oldest, &why);
                        EXPECT_TRUE(found) << where.toStdString() << " key " << it.key() << " field " << why.toStdString();
                    }
                }
                // Keyed "serial/kind/system", e.g. "1234/day/2", so the caller can compare the
                // same ring across two collections.
                all.insert(QStringLiteral("%1/%2/%3").arg(f.serial).arg(QLatin1String(kind)).arg(sys), fileRing);
            }
        }
    }
    return all;
}

// A stored record holds every system: one system's ring per meter and kind.
QMap<QString, Ring> onePerRing(const QMap<QString, Ring> &all)
{
    QMap<QString, Ring> one;
    // QMap walks keys in string order, so for each "serial/kind" prefix the ring of the first
    // system in that order is kept; of "7/day/1" and "7/day/2" only "7/day/1" stays.
    for (auto it = all.begin(); it != all.end(); ++it)
        if (!one.contains(it.key().section(u'/', 0, 1)))
            one.insert(it.key().section(u'/', 0, 1), it.value());
    return one;
}

qint64 newRecordsOf(const CliRun &r)
{
    // Takes the number after the phrase "новых записей" in the command's output; -1 when the
    // phrase is absent, so a missing line never passes a comparison with 0.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("новых записей (\\d+)")).match(r.out);
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

} // namespace

TEST(CollectE2e, FarmRecordsEqualTheFilesAndLaterRunsStoreOnlyWhatIsNew)
{
    Home h;
    // Twenty meters over five variants in turn, four of each, seeds from 100 on; the same
    // arguments start the later farm.
    const QStringList args = farmArgs(h, 20, QStringLiteral("386-short,386-long,382,102,386-kelvo2"), 100);
    QString why;
    QMap<QString, Ring> before;
    {
        // The first farm lives only in this block, so its destructor stops it before the later
        // farm is started on the same CSV.
        Farm farm;
        ASSERT_TRUE(farm.start(args, &why)) << why.toStdString();
        // The list is new to the database: all 20 must be added and none updated.
        const CliRun imp = h.cli({QStringLiteral("meters"), QStringLiteral("import"), h.csv()});
        ASSERT_EQ(imp.rc, 0) << imp.err.toStdString();
        EXPECT_TRUE(imp.out.contains(QStringLiteral("добавлено 20, обновлено 0"))) << imp.out.toStdString();
        const CliRun first = h.cli({QStringLiteral("collect"), QStringLiteral("--once")});
        ASSERT_EQ(first.rc, 0) << first.out.toStdString() << first.err.toStdString();
        EXPECT_TRUE(first.out.contains(QStringLiteral("Опрошено 20 из 20, ошибок 0"))) << first.out.toStdString();
        const QList<MeterFile> files = lastFiles(h);
        // One newest good read per meter is needed for the per-meter comparison below.
        ASSERT_EQ(files.size(), 20);
        QSet<qint64> serials;
        for (const MeterFile &f : files)
            serials.insert(f.serial);
        // Distinct serials, so no two meters' rings share a key in the database.
        EXPECT_EQ(serials.size(), 20);
        // Right after the first collection the database must hold exactly what the files hold.
        before = compareWithFiles(h, files, true);
        qint64 stored = 0;
        // Summed over one system per meter and kind, since a stored record holds every system; the
        // total must equal the count the first collection reports.
        for (const Ring &r : onePerRing(before))
            stored += recordCount(r);
        EXPECT_EQ(newRecordsOf(first), stored);
    }

    // The same meters a day later, on new ports: the list is updated, and
    // the collection adds exactly what the meters wrote since.
    Farm later;
    // The same seeds advanced by 24, on new ports; the farm rewrites the CSV, so it has to be
    // imported again.
    ASSERT_TRUE(later.start(args + QStringList{QStringLiteral("--advance"), QStringLiteral("24")}, &why)) << why.toStdString();
    // Same names as before: all 20 entries are updated and none added.
    const CliRun imp = h.cli({QStringLiteral("meters"), QStringLiteral("import"), h.csv()});
    EXPECT_TRUE(imp.out.contains(QStringLiteral("добавлено 0, обновлено 20"))) << imp.out.toStdString();
    // --only lists all 20 names; the second and third collections use the same arguments.
    const QStringList all = QStringList{QStringLiteral("collect"), QStringLiteral("--once"), QStringLiteral("--only")} + meterNames(20);
    const CliRun second = h.cli(all);
    ASSERT_EQ(second.rc, 0) << second.out.toStdString() << second.err.toStdString();
    // Not exact: the database still keeps records that the meters' rings have overwritten since.
    const QMap<QString, Ring> after = compareWithFiles(h, lastFiles(h), false);
    qint64 expected = 0;
    const QMap<QString, Ring> was = onePerRing(before), is = onePerRing(after);
    // New records per key are the growth in count under that key, clamped at 0; e.g. a key with 1
    // record before and 2 now adds 1, a key new since adds all its records, and keys gone from the
    // ring add nothing, since only the current keys are walked.
    for (auto it = is.begin(); it != is.end(); ++it)
        for (auto k = it.value().begin(); k != it.value().end(); ++k)
            expected += qMax<qsizetype>(0, k.value().size() - was.value(it.key()).value(k.key()).size());
    // The advance must have produced new records, or the equality below would prove nothing.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(newRecordsOf(second), expected) << second.out.toStdString();

    // A repeat right after finds nothing new to store.
    const CliRun third = h.cli(all);
    ASSERT_EQ(third.rc, 0) << third.err.toStdString();
    EXPECT_EQ(newRecordsOf(third), 0) << third.out.toStdString();
}

TEST(CollectE2e, EventsAndCurrentValuesAreStoredAsTheFileShowsThem)
{
    Home h;
    Farm farm;
    QString why;
    // Three meters of three variants in turn, so farm-002 is the 382.
    ASSERT_TRUE(farm.start({QStringLiteral("--count"), QStringLiteral("3"), QStringLiteral("--synth"),
                            QStringLiteral("386-long,382,386-short"), QStringLiteral("--seed"), QStringLiteral("40"),
                            QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters-csv"), h.csv(),
                            QStringLiteral("--idle-exit"), QStringLiteral("300")},
                           &why))
        << why.toStdString();
    // farm-003 asks for no archive: only its timer memory is read.
    setReadColumn(h.csv(), {{QStringLiteral("farm-001"), QStringLiteral("archive,events,current")},
                            {QStringLiteral("farm-002"), QStringLiteral("archive,events,current")},
                            {QStringLiteral("farm-003"), QStringLiteral("events,current")}});
    // The read column is set before import, so the database takes each meter's read choice from
    // the list.
    ASSERT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("import"), h.csv()}).rc, 0);
    const QStringList again = QStringList{QStringLiteral("collect"), QStringLiteral("--once"), QStringLiteral("--only")} + meterNames(3);
    // Two passes, so that each meter's second read can be incremental; neither pass may print a
    // warning.
    for (int pass = 1; pass <= 2; ++pass) {
        const CliRun r = h.cli(again);
        ASSERT_EQ(r.rc, 0) << r.out.toStdString() << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Предупреждение"))) << r.err.toStdString();
    }

    Store s;
    ASSERT_TRUE(s.open(sqliteStoreUrl(h.db())));
    QList<StoreRow> reads;
    // Ordered by meter, then start: each meter has two rows, the first pass at an even index and
    // the second right after it.
    ASSERT_TRUE(s.select(QStringLiteral("SELECT r.meter, r.file, r.bytes, r.started_ms, m.serial, m.last_file FROM reads r "
                                        "JOIN meters m ON m.name = r.meter WHERE r.outcome = 'ok' ORDER BY r.meter, r.started_ms"),
                         {}, reads));
    // Three meters times two passes.
    ASSERT_EQ(reads.size(), 6);
    for (int i = 0; i < reads.size(); i += 2) {
        const QString name = reads[i][0].toString();
        // The second read's file is the one decoded for events and current values below.
        const QString file = reads[i + 1][1].toString();
        const qint64 serial = reads[i][4].toLongLong();
        SCOPED_TRACE(name.toStdString());
        // The first read must have moved bytes, else the incremental comparison below means
        // nothing.
        EXPECT_GT(reads[i][2].toLongLong(), 0);
        QList<StoreRow> n;
        // Sum of the meter's stored archive records; COALESCE gives 0 when it has no blocks.
        ASSERT_TRUE(s.select(QStringLiteral("SELECT COALESCE(SUM(record_count), 0) FROM record_blocks WHERE serial = ?"), {serial}, n));
        // farm-003 asks for no archive: its file must be an events file and no archive records may
        // be stored for it.
        if (name == QLatin1String("farm-003")) {
            EXPECT_TRUE(file.contains(QStringLiteral(".events"))) << file.toStdString();
            EXPECT_TRUE(reads[i][5].isNull()); // no file for an incremental read
            EXPECT_EQ(n.value(0).value(0).toInt(), 0);
        } else {
            // Meters that read the archive must have stored records.
            EXPECT_GT(n.value(0).value(0).toInt(), 0);
            // The second read is incremental: fewer bytes on the wire.
            EXPECT_LT(reads[i + 1][2].toLongLong(), reads[i][2].toLongLong());
        }

        // Events: each record the event window lists with an event, once.
        const QJsonArray cells = QJsonDocument::fromJson(h.cli({QStringLiteral("events"), file, QStringLiteral("--json")}).outBytes)
                                     .object().value(QStringLiteral("Cells")).toArray();
        // Expected events by record index, taken from the events command's grid of the same file.
        QMap<int, QStringList> expected;
        // Row 0 of Cells is skipped; column 0 holds the index, a row whose column 1 is "---" is
        // left out, and columns from 2 give the codes, blank cells dropped.
        for (qsizetype k = 1; k < cells.size(); ++k) {
            const QJsonArray row = cells[k].toArray();
            QStringList events;
            for (qsizetype c = 2; c < row.size(); ++c)
                if (!row[c].toString().trimmed().isEmpty())
                    events << row[c].toString().trimmed();
            if (row[1].toString() != QLatin1String("---") && !events.isEmpty())
                expected.insert(row[0].toString().toInt(), events);
        }
        // Only farm-002 may have no expected events; the other two must list some.
        EXPECT_EQ(expected.isEmpty(), name == QLatin1String("farm-002")) << "the 382 keeps no event archive";
        QList<StoreRow> events;
        ASSERT_TRUE(s.select(QStringLiteral("SELECT ev_index, text, stamp FROM events WHERE serial = ? ORDER BY ev_index"), {serial}, events));
        // One stored event per expected index, no more and no fewer.
        ASSERT_EQ(events.size(), expected.size());
        for (const StoreRow &e : events) {
            // Each stored event's index must be expected, its text must contain every code of that
            // row, and its stamp must be set.
            ASSERT_TRUE(expected.contains(e[0].toInt()));
            for (const QString &code : expected.value(e[0].toInt()))
                EXPECT_TRUE(e[1].toString().contains(code)) << e[1].toString().toStdString();
            EXPECT_GT(e[2].toLongLong(), 0);
        }

        // Current values: every value cell of the grid (not the dash of no value), as the window
        // shows it, for each read.
        const QJsonArray grid = QJsonDocument::fromJson(h.cli({QStringLiteral("current"), file, QStringLiteral("--json")}).outBytes)
                                    .object().value(QStringLiteral("Cells")).toArray();
        QStringList shown;
        // Row 0 and column 0 are skipped as headers; a cell counts only when its row has a label
        // and the cell is neither blank nor "---", taken row by row, left to right.
        for (qsizetype r = 1; r < grid.size(); ++r)
            for (qsizetype c = 1; c < grid[r].toArray().size(); ++c)
                if (const QString v = grid[r].toArray()[c].toString().trimmed();
                    !grid[r].toArray()[0].toString().trimmed().isEmpty() && !v.isEmpty() && v != QLatin1String("---"))
                    shown << v;
        // An empty grid would make the comparison below hold trivially.
        ASSERT_FALSE(shown.isEmpty());
        QList<StoreRow> values;
        // read_at is in seconds: the second read's started_ms divided by 1000; the stored values,
        // in insertion order, must equal the grid's order.
        ASSERT_TRUE(s.select(QStringLiteral("SELECT value FROM current_values WHERE serial = ? AND read_at = ? ORDER BY rowid"),
                             {serial, reads[i + 1][3].toLongLong() / 1000}, values));
        QStringList stored;
        for (const StoreRow &v : values)
            stored << v[0].toString();
        EXPECT_EQ(stored, shown);
        // Kept by the second: two passes within one second leave the later one's values.
        const bool oneSecond = reads[i][3].toLongLong() / 1000 == reads[i + 1][3].toLongLong() / 1000;
        // Both reads fall in one second when their start milliseconds divide to the same value;
        // e.g. 5400 and 5900 both give second 5, so one read_at remains, otherwise two.
        ASSERT_TRUE(s.select(QStringLiteral("SELECT COUNT(DISTINCT read_at) FROM current_values WHERE serial = ?"), {serial}, n));
        EXPECT_EQ(n.value(0).value(0).toInt(), oneSecond ? 1 : 2);
    }
}

TEST(CollectE2e, FailuresShowInReadsAndFirstOnTheStatusPage)
{
    Home h;
    Farm farm;
    QString why;
    // Six meters alternating 386-short and 382; every third is faulty and every fifth is
    // unreachable.
    ASSERT_TRUE(farm.start({QStringLiteral("--count"), QStringLiteral("6"), QStringLiteral("--synth"),
                            QStringLiteral("386-short,382"), QStringLiteral("--seed"), QStringLiteral("70"),
                            QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--fault"),
                            QStringLiteral("bad-checksum:1"), QStringLiteral("--faulty-every"), QStringLiteral("3"),
                            QStringLiteral("--unreachable-every"), QStringLiteral("5"), QStringLiteral("--meters-csv"),
                            h.csv(), QStringLiteral("--idle-exit"), QStringLiteral("300")},
                           &why))
        << why.toStdString();
    ASSERT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("import"), h.csv()}).rc, 0);
    // Three workers read the six meters in parallel.
    const CliRun r = h.cli({QStringLiteral("collect"), QStringLiteral("--once"), QStringLiteral("--workers"), QStringLiteral("3")});
    // Failed meters make the collection exit with 4, and the summary counts three errors of six.
    EXPECT_EQ(r.rc, 4) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Опрошено 6 из 6, ошибок 3"))) << r.out.toStdString();

    Store s;
    ASSERT_TRUE(s.open(sqliteStoreUrl(h.db())));
    QList<StoreRow> rows;
    ASSERT_TRUE(s.select(QStringLiteral("SELECT meter, outcome, error FROM reads ORDER BY meter"), {}, rows));
    ASSERT_EQ(rows.size(), 6);
    // Expected outcomes in name order: farm-003 and farm-006 (every third) "ident", farm-005
    // (every fifth) "open", the rest ok.
    const QStringList outcomes{QStringLiteral("ok"), QStringLiteral("ok"), QStringLiteral("ident"),
                               QStringLiteral("ok"), QStringLiteral("open"), QStringLiteral("ident")};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i][1].toString(), outcomes[i]) << rows[i][0].toString().toStdString();
        // An error text is stored exactly when the outcome is not ok.
        EXPECT_EQ(rows[i][2].toString().isEmpty(), outcomes[i] == QLatin1String("ok")) << rows[i][0].toString().toStdString();
    }
    s.close();

    QFile page(h.page());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("нет соединения")));
    EXPECT_TRUE(html.contains(QStringLiteral("счетчик не опознан")));
    // Failed meters are listed before good ones, so farm-006 comes before farm-001.
    EXPECT_LT(html.indexOf(QStringLiteral(">farm-006<")), html.indexOf(QStringLiteral(">farm-001<"))); // failures first
    // Besides the status page, each meter gets its own page beside it.
    EXPECT_TRUE(QFile::exists(QFileInfo(h.page()).dir().filePath(QStringLiteral("meter-001.html"))));

    const QString browser = kelvotest::chromium();
    // Without Chromium the test ends as skipped, after the database and page checks above have
    // already run.
    if (browser.isEmpty())
        GTEST_SKIP() << "chromium is not installed (scripts/install-deps.sh installs it)";
    const QString pdf = h.dir.filePath(QStringLiteral("status.pdf"));
    QProcess p;
    // Loads the status page with browser logging on stderr and prints the DOM after loading.
    p.start(browser, kelvotest::chromiumArgs(h.dir.filePath(QStringLiteral("profile")))
                         + QStringList{QStringLiteral("--enable-logging=stderr"), QStringLiteral("--dump-dom"),
                                       QUrl::fromLocalFile(h.page()).toString()});
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString dom = QString::fromUtf8(p.readAllStandardOutput());
    // Seven "<tr" in the rendered DOM: one more than the six meters.
    EXPECT_EQ(int(dom.count(QStringLiteral("<tr"))), 7) << dom.left(2000).toStdString();
    // No console lines in the browser log, so the page wrote nothing to the console.
    EXPECT_FALSE(QString::fromUtf8(p.readAllStandardError()).contains(QStringLiteral("CONSOLE")));
    // The same QProcess is reused to print the meter-001 page to PDF without header and footer.
    p.start(browser, kelvotest::chromiumArgs(h.dir.filePath(QStringLiteral("profile")))
                         + QStringList{QStringLiteral("--no-pdf-header-footer"), QStringLiteral("--print-to-pdf=") + pdf,
                                       QUrl::fromLocalFile(QFileInfo(h.page()).dir().filePath(QStringLiteral("meter-001.html"))).toString()});
    ASSERT_TRUE(p.waitForFinished(120000));
    QFile out(pdf);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray pdfBytes = out.readAll();
    // The output must be a PDF file at all before its page box is read.
    EXPECT_TRUE(pdfBytes.startsWith("%PDF"));
    // A4 in points: 595 × 842 (Chromium writes 594.95996 841.91998).
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(QString::fromLatin1(pdfBytes));
    ASSERT_TRUE(box.hasMatch());
    // Width and height within one point of A4.
    EXPECT_NEAR(box.captured(1).toDouble(), 595.0, 1.0);
    EXPECT_NEAR(box.captured(2).toDouble(), 842.0, 1.0);
}

TEST(CollectE2e, ADiskThatFillsFailsTheReadAndKeepsTheDatabaseWhole)
{
    Home h;
    QString why;
    // One 386-short meter, seed 55; the later farm reuses these arguments.
    const QStringList args = farmArgs(h, 1, QStringLiteral("386-short"), 55);
    // The list carries --home for the direct bash run below; h.cli adds --home itself, so it gets
    // collect.mid(2).
    const QStringList collect{QStringLiteral("--home"), h.dir.path(), QStringLiteral("collect"), QStringLiteral("--once"),
                              QStringLiteral("--only"), QStringLiteral("farm-001")};
    // Each call opens its own Store on the database and returns the first column of the first row.
    auto count = [&h](const QString &sql) {
        Store s;
        QList<StoreRow> rows;
        EXPECT_TRUE(s.open(sqliteStoreUrl(h.db())));
        EXPECT_TRUE(s.select(sql, {}, rows));
        return rows.value(0).value(0).toLongLong();
    };
    {
        Farm farm;
        ASSERT_TRUE(farm.start(args, &why)) << why.toStdString();
        ASSERT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("import"), h.csv()}).rc, 0);
        ASSERT_EQ(h.cli(collect.mid(2)).rc, 0);
    }
    // What the first, unhindered collection stored; later counts are compared with it.
    const qint64 stored = count(QStringLiteral("SELECT COALESCE(SUM(record_count), 0) FROM record_blocks"));
    ASSERT_GT(stored, 0);

    // A day later the disk is full: no file may grow past 512 KiB (the
    // statistics file needs 1 MiB). The ignored signal makes a write fail as
    // on a full disk instead of ending the program.
    Farm later;
    ASSERT_TRUE(later.start(args + QStringList{QStringLiteral("--advance"), QStringLiteral("24")}, &why)) << why.toStdString();
    ASSERT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("import"), h.csv()}).rc, 0);
    // bash ignores SIGXFSZ and limits written files to 512 blocks of 1 KiB, then execs the CLI
    // with $0 as its path and the collect arguments as $@.
    const CliRun full = kelvotest::runProcess(
        QStringLiteral("/bin/bash"),
        QStringList{QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 512; exec \"$0\" \"$@\""), kelvotest::cliPath()} + collect);
    // The failed save makes the collection exit with 4.
    EXPECT_EQ(full.rc, 4) << full.out.toStdString() << full.err.toStdString();
    // The record total is unchanged: nothing of the failed save reached the database.
    EXPECT_EQ(count(QStringLiteral("SELECT COALESCE(SUM(record_count), 0) FROM record_blocks")), stored);
    // Exactly one read is recorded with outcome save and an error naming the statistics file.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM reads WHERE outcome = 'save' AND error LIKE '%файла статистики%'")), 1);

    // Room again: the database is whole and the next pass stores the new records.
    const CliRun next = h.cli(collect.mid(2));
    // Without the limit the next pass succeeds.
    EXPECT_EQ(next.rc, 0) << next.err.toStdString();
    Store s;
    ASSERT_TRUE(s.open(sqliteStoreUrl(h.db())));
    QList<StoreRow> rows;
    // SQLite's integrity_check returns the single row "ok" when it finds no damage.
    ASSERT_TRUE(s.select(QStringLiteral("PRAGMA integrity_check"), {}, rows));
    EXPECT_EQ(rows.value(0).value(0).toString(), QStringLiteral("ok"));
    s.close();
    // The pass stores the records the failed one could not.
    EXPECT_GT(count(QStringLiteral("SELECT COALESCE(SUM(record_count), 0) FROM record_blocks")), stored);
}

TEST(CollectE2e, AStopSignalEndsTheReadsAndStoresNothingHalf)
{
    Home h;
    Farm farm;
    QString why;
    // Paced like slow lines: the reads are still running when the signal comes.
    ASSERT_TRUE(farm.start({QStringLiteral("--count"), QStringLiteral("4"), QStringLiteral("--synth"), QStringLiteral("386-long"),
                            QStringLiteral("--baud"), QStringLiteral("9600"), QStringLiteral("--tcp"),
                            QStringLiteral("127.0.0.1:0"), QStringLiteral("--meters-csv"), h.csv(),
                            QStringLiteral("--idle-exit"), QStringLiteral("300")},
                           &why))
        << why.toStdString();
    ASSERT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("import"), h.csv()}).rc, 0);
    // The collector runs in the background, so the test can send it a signal mid-run.
    kelvotest::CliProcess run({QStringLiteral("--home"), h.dir.path(), QStringLiteral("collect"), QStringLiteral("--once")});
    // Waits until stderr announces four meters to read; at 9600 baud the reads are then still
    // under way.
    ASSERT_TRUE(run.waitForErr(QStringLiteral("Счетчиков к опросу: 4")));
    ASSERT_TRUE(run.signal(SIGTERM));
    // Waits up to 60 s for the collector to finish after SIGTERM.
    const CliRun r = run.finish(60000);
    // A stopped collection exits with 4 and says so on stderr.
    EXPECT_EQ(r.rc, 4) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Сбор остановлен"))) << r.err.toStdString();

    Store s;
    ASSERT_TRUE(s.open(sqliteStoreUrl(h.db())));
    QList<StoreRow> rows;
    ASSERT_TRUE(s.select(QStringLiteral("SELECT outcome FROM reads"), {}, rows));
    // Every recorded read must be marked stopped; with no rows at all the loop checks nothing.
    for (const StoreRow &row : rows)
        EXPECT_EQ(row[0].toString(), QStringLiteral("stopped"));
    // No archive record may be stored from a stopped read.
    ASSERT_TRUE(s.select(QStringLiteral("SELECT COALESCE(SUM(record_count), 0) FROM record_blocks"), {}, rows));
    EXPECT_EQ(rows.value(0).value(0).toInt(), 0);
}

TEST(CollectE2e, ASecondCollectorOnTheSameDatabaseRefuses)
{
    Home h;
    // db init creates the database before the lock is taken.
    ASSERT_EQ(h.cli({QStringLiteral("db"), QStringLiteral("init")}).rc, 0);
    // The lock file sits beside the database with the suffix ".collect.lock"; the test holds it as
    // a running collector would.
    QLockFile running(h.db() + QStringLiteral(".collect.lock"));
    // tryLock(0) does not wait; the file is fresh, so it must succeed.
    ASSERT_TRUE(running.tryLock(0));
    const CliRun r = h.cli({QStringLiteral("collect"), QStringLiteral("--once")});
    // The refused collector exits with 1 and names the reason.
    EXPECT_EQ(r.rc, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("занята другим сбором"))) << r.err.toStdString();
    running.unlock();
    // Once the lock is released, the same command runs.
    const CliRun free = h.cli({QStringLiteral("collect"), QStringLiteral("--once")});
    EXPECT_EQ(free.rc, 0) << free.err.toStdString();
    // No meters were imported, so nothing is read: 0 of 0.
    EXPECT_TRUE(free.out.contains(QStringLiteral("Опрошено 0 из 0"))) << free.out.toStdString();
}

TEST(CollectE2e, ADatabaseThatCannotBeUsedIsAnErrorWithItsReason)
{
    Home h;
    const QString missing = h.dir.filePath(QStringLiteral("none.sqlite"));
    // Each case holds the arguments, the expected exit code and a text expected in stderr; an
    // address with an unknown scheme exits with 2, the unusable databases with 1.
    struct Case
    {
        QStringList args;
        int rc;
        const char *message;
    } cases[] = {
        // /proc takes no files, whoever runs the test
        {{QStringLiteral("db"), QStringLiteral("init"), QStringLiteral("--db"), QStringLiteral("sqlite:/proc/kelvo.sqlite")},
         1, "Не удалось открыть базу данных /proc/kelvo.sqlite"},
        {{QStringLiteral("collect"), QStringLiteral("--once"), QStringLiteral("--db"), QStringLiteral("sqlite:/proc/kelvo.sqlite")},
         1, "Невозможно создать файл блокировки"},
        {{QStringLiteral("db"), QStringLiteral("records"), QStringLiteral("--meter"), QStringLiteral("1"), QStringLiteral("--kind"),
          QStringLiteral("day"), QStringLiteral("--system"), QStringLiteral("1"), QStringLiteral("--db"), QStringLiteral("sqlite:") + missing},
         1, "Нет базы данных"},
        {{QStringLiteral("meters"), QStringLiteral("list"), QStringLiteral("--db"), QStringLiteral("mysql://x/y")}, 2,
         "kelvostat-cli: неверный адрес базы данных"},
    };
    for (const Case &c : cases) {
        const CliRun r = h.cli(c.args);
        // The arguments are printed with a failure so the failing case can be told apart.
        EXPECT_EQ(r.rc, c.rc) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(missing)); // a read never creates a database
}

TEST(CollectE2e, ABadMeterListIsRefusedWithItsLineAndChangesNothing)
{
    Home h;
    QFile good(h.csv());
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    // A valid list: header, then A on TCP and B on a serial line.
    good.write("name;link;addr\nA;tcp:127.0.0.1:4001;1\nB;serial:/dev/ttyUSB0;2\n");
    good.close();
    ASSERT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("import"), h.csv()}).rc, 0);
    const QString bad = h.dir.filePath(QStringLiteral("bad.csv"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("name;link;addr\nA;tcp:127.0.0.1:5001;1\nC;tcp:127.0.0.1:5002;300\n");
    f.close();
    const CliRun r = h.cli({QStringLiteral("meters"), QStringLiteral("import"), bad});
    EXPECT_EQ(r.rc, 1);
    // The error names the line and the field, and says nothing was imported.
    EXPECT_TRUE(r.err.contains(QStringLiteral("строка 3, поле addr"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("ничего не импортировано")));
    const CliRun list = h.cli({QStringLiteral("meters"), QStringLiteral("list"), QStringLiteral("--json")});
    const QJsonArray meters = jsonArray(list);
    // Still only A and B, and the first listed meter keeps its old link 4001.
    ASSERT_EQ(meters.size(), 2);
    EXPECT_EQ(meters[0].toObject().value(QStringLiteral("link")).toString(), QStringLiteral("tcp:127.0.0.1:4001"));

    // export → import of the same list changes no meter and adds none
    const QString exported = h.dir.filePath(QStringLiteral("out.csv"));
    // Exports the current list, to import it again unchanged.
    ASSERT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("export"), exported}).rc, 0);
    const CliRun again = h.cli({QStringLiteral("meters"), QStringLiteral("import"), exported});
    // Re-importing the export updates both meters and adds none.
    EXPECT_TRUE(again.out.contains(QStringLiteral("добавлено 0, обновлено 2"))) << again.out.toStdString();
    EXPECT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("remove"), QStringLiteral("B")}).rc, 0);
    // B is gone after the first removal, so removing it again exits with 1.
    EXPECT_EQ(h.cli({QStringLiteral("meters"), QStringLiteral("remove"), QStringLiteral("B")}).rc, 1);
}
