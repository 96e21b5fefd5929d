// kelvostat-cli setup, events and export events: against the library and
// info --json on every synthesized variant, a full read from the simulated
// meter, and the event workbook as LibreOffice reads it.
#include "archive/DevInfo.h"
#include "archive/EventArchive.h"
#include "archive/Families.h"
#include "archive/family386/Family386.h"
#include "archive/NumberFormat.h"
#include "archive/SetupTable.h"
#include "sim/Synth.h"
#include "support/SimProcess.h"
#include "support/TestCli.h"
#include "support/XlsxRead.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace kelvo;

namespace {

using kelvotest::CliRun;

// Each test gets a fresh temporary directory: cli runs the command line in it, synth writes the
// input files into it, and QTemporaryDir removes it all when the fixture is destroyed.
class EventsCli : public ::testing::Test
{
protected:
    QTemporaryDir dir;

    // The command line runs in a Russian locale: the same decimal separator here.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    // Restores the C locale so that later tests in the same process do not inherit the Russian
    // one.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // The default timeout is 60 s; the full read from the simulated meter passes 240 s.
    CliRun cli(const QStringList &args, int timeoutMs = 60000)
    {
        return kelvotest::runCli(dir.path(), args, timeoutMs);
    }

    // Failures are recorded as non-fatal expectations, so the path is still returned and later
    // checks report their own failures; keep receives a copy of the image so the tests can decode
    // the same timer bytes through the library.
    QString synth(const QString &variant, sim::SynthImage *keep = nullptr)
    {
        sim::SynthImage img;
        QString error;
        EXPECT_TRUE(sim::synthesize(variant, 3, img, &error)) << error.toStdString();
        const QString path = dir.filePath(variant + img.extension);
        EXPECT_TRUE(sim::writeStatFile(img, path, &error)) << error.toStdString();
        if (keep)
            *keep = img;
        return path;
    }

    // A non-zero exit is reported, but the output is still parsed; output that is not a JSON
    // object yields an empty QJsonObject, so later lookups fail by value rather than crash.
    QJsonObject json(const QStringList &args)
    {
        const CliRun r = cli(args);
        EXPECT_EQ(r.rc, 0) << r.err.toStdString();
        return QJsonDocument::fromJson(r.outBytes).object();
    }
};

// Turns an array of rows into string lists; a non-string JSON value becomes an empty string, as
// QJsonValue::toString gives for it.
QList<QStringList> cellsOf(const QJsonArray &a)
{
    QList<QStringList> out;
    for (const QJsonValue &row : a) {
        QStringList l;
        for (const QJsonValue &v : row.toArray())
            l << v.toString();
        out << l;
    }
    return out;
}

// Lists the non-zero channel numbers, each followed by a space: [1, 0, 3] gives "1 3 ", and all
// zeros give "".
QString channelText(const QJsonArray &channels)
{
    QString s;
    for (const QJsonValue &v : channels)
        if (v.toInt() != 0)
            s += QString::number(v.toInt()) + QLatin1Char(' ');
    return s;
}

// A simple CSV reader: commas, fields in double quotes with "" inside.
QList<QStringList> parseCsv(const QString &text)
{
    // One pass with a quoted flag: a,"b""c" followed by a newline gives the row [a, b"c]; commas
    // and newlines inside quotes stay in the field, and CR outside quotes is dropped.
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (quoted) {
            // A doubled quote inside a quoted field stands for one quote and consumes both
            // characters.
            if (ch == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (ch == u'"') {
                quoted = false;
            } else {
                field += ch;
            }
        } else if (ch == u'"') {
            quoted = true;
        } else if (ch == u',') {
            row << field;
            field.clear();
        } else if (ch == u'\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
        } else if (ch != u'\r') {
            field += ch;
        }
    }
    // The last row is kept only if it has content, so a trailing newline adds no empty row.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

} // namespace

TEST_F(EventsCli, SetupAgreesWithTheLibraryAndThePassport)
{
    // Every synthesized variant goes through both the setup command and the info command.
    for (const QString &variant : sim::synthVariants()) {
        SCOPED_TRACE(variant.toStdString());
        sim::SynthImage img;
        const QString path = synth(variant, &img);
        const QJsonObject setup = json({QStringLiteral("setup"), path, QStringLiteral("--json")});
        // The library decodes the same timer bytes written to the file, which gives the reference
        // the JSON must match.
        const TSetupTable t = DecodeSetupTable(img.timer, img.devType);
        EXPECT_EQ(setup[QStringLiteral("DevType")].toInt(), img.devType);
        EXPECT_EQ(setup[QStringLiteral("Caption")].toString(), t.Caption);
        EXPECT_EQ(setup[QStringLiteral("ColCount")].toInt(), t.ColCount);
        const QList<QStringList> cells = cellsOf(setup[QStringLiteral("Cells")].toArray());
        // The setup grid always has 30 rows; columns are compared only up to ColCount, and
        // value(c) yields "" for a missing one.
        ASSERT_EQ(cells.size(), 30);
        for (int r = 0; r < 30; ++r)
            for (int c = 0; c < t.ColCount; ++c)
                EXPECT_EQ(cells[r].value(c), t.Cells[r][c]) << r << "," << c;
        const QJsonArray pictures = setup[QStringLiteral("Pictures")].toArray();
        ASSERT_EQ(pictures.size(), 6);
        // The JSON writes null for a missing picture, and the table holds -1 for it.
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(pictures[i].isNull() ? -1 : pictures[i].toInt(), t.Picture[i]);

        // The passport, decoded without options, names the same kinds, channels and limits.
        const QJsonObject info = json({QStringLiteral("info"), path, QStringLiteral("--json")});
        const QJsonArray systems = info[QStringLiteral("Systems")].toArray();
        int checked = 0;
        // Column 0 of the grid holds the row labels, so grid column i corresponds to passport
        // system i - 1.
        for (int i = 1; i < t.ColCount; ++i) {
            const QJsonObject s = systems[i - 1].toObject();
            // Systems the passport builds beyond the stored ones (joined
            // channels, merged sources, the КЕЛВО-386/2 flow meters) differ by design.
            bool merged = s[QStringLiteral("AuxSystem")].toInt() != 0 || s[QStringLiteral("Sensor")].toInt() != 0;
            for (const QJsonValue &v : s[QStringLiteral("Sources")].toArray())
                merged = merged || v.toInt() != 0;
            // Only present systems that the passport did not merge or add are compared; the others
            // have no matching stored column.
            if (!s[QStringLiteral("Present")].toBool() || merged)
                continue;
            ++checked;
            SCOPED_TRACE(i);
            EXPECT_EQ(cells[1][i], s[QStringLiteral("KindName")].toString());
            const QJsonArray g = s[QStringLiteral("G")].toArray();
            if (img.devType != DevType102) {
                // Channel numbers are compared as text: trimmed, because the grid cell and
                // channelText may differ in trailing spaces.
                EXPECT_EQ(cells[2][i].trimmed(), channelText(g).trimmed());
            }
            if (img.devType != DevType102) { // the ФЛК-382-1 table lists other bytes than the passport
                EXPECT_EQ(cells[3][i], channelText(s[QStringLiteral("T")].toArray()));
            }
            // Each of the three flow slots owns rows 6+5k, 7+5k and 10+5k: slot 2 (k = 1) uses
            // rows 11, 12 and 15 for the minimum, the maximum and the diameter.
            for (int k = 0; k < 3; ++k) {
                if (g[k].toInt() == 0)
                    continue;
                const float gmin = float(s[QStringLiteral("Gmin")].toArray()[k].toDouble());
                const float gmax = float(s[QStringLiteral("Gmax")].toArray()[k].toDouble());
                // The limits are formatted with three decimals under the Russian locale set in
                // SetUp, the same locale the command line uses.
                EXPECT_EQ(cells[6 + 5 * k][i], FormatFixed(3, gmin)) << "slot " << k + 1;
                EXPECT_EQ(cells[7 + 5 * k][i], FormatFixed(3, gmax)) << "slot " << k + 1;
                EXPECT_EQ(cells[10 + 5 * k][i],
                          QString::number(s[QStringLiteral("Du")].toArray()[k].toInt())) << "slot " << k + 1;
            }
        }
        // Guards against a variant in which every system was skipped, which would otherwise pass
        // without checking anything.
        EXPECT_GT(checked, 0);
    }
}

TEST_F(EventsCli, EventsJsonTextAndUsage)
{
    sim::SynthImage img;
    const QString path = synth(QStringLiteral("386-long"), &img);
    const QJsonObject o = json({QStringLiteral("events"), path, QStringLiteral("--json")});
    const QJsonObject info = json({QStringLiteral("info"), path, QStringLiteral("--json")});
    // The device number is read from info as a double; the caption writes it as an integer.
    const double number = info[QStringLiteral("DevNumber")].toDouble();
    EXPECT_EQ(o[QStringLiteral("DevType")].toInt(), 386);
    EXPECT_EQ(o[QStringLiteral("DevNum")].toDouble(), number);
    EXPECT_EQ(o[QStringLiteral("Caption")].toString(),
              QStringLiteral("Архив событий - прибор №") + QString::number(qint64(number)));
    // The JSON cells must equal the library's event grid for the same bytes.
    EXPECT_EQ(cellsOf(o[QStringLiteral("Cells")].toArray()), EventGrid(img.timer));

    const CliRun text = cli({QStringLiteral("events"), path});
    ASSERT_EQ(text.rc, 0);
    // Text output: the caption, the tab-joined header, then the grid rows starting from grid row
    // 1.
    const QStringList lines = text.out.split(u'\n');
    EXPECT_EQ(lines[0], o[QStringLiteral("Caption")].toString());
    EXPECT_EQ(lines[1], EventHeader().join(u'\t'));
    EXPECT_EQ(lines[2], EventGrid(img.timer)[1].join(u'\t'));

    // No file argument gives exit code 2, while a missing file gives some other non-zero code and
    // a message.
    const CliRun none = cli({QStringLiteral("events")});
    EXPECT_EQ(none.rc, 2);
    const CliRun missing = cli({QStringLiteral("events"), dir.filePath(QStringLiteral("nope.386"))});
    EXPECT_NE(missing.rc, 0);
    EXPECT_FALSE(missing.err.isEmpty());
    // export with any kind other than events gives exit code 2, and the message names the kind
    // that is accepted.
    const CliRun kind = cli({QStringLiteral("export"), QStringLiteral("hours"), path});
    EXPECT_EQ(kind.rc, 2);
    EXPECT_TRUE(kind.err.contains(QStringLiteral("events")));
}

TEST_F(EventsCli, ExportWritesTheGridAndLibreOfficeReadsIt)
{
    sim::SynthImage img;
    const QString path = synth(QStringLiteral("386-short"), &img);
    // A second file whose records but the first fail their check (with none
    // fitting, the file holds no event archive: see below).
    sim::SynthImage failed = img;
    // Everything after the first record of the event area, up to the end of the timer, is set to
    // 0xFF, so only that first record stays intact.
    std::fill(failed.timer.begin() + EventArchive::Offset + EventArchive::RecordSize, failed.timer.end(), char(0xFF));
    const QString failedPath = dir.filePath(QStringLiteral("failed.386"));
    QString error;
    ASSERT_TRUE(sim::writeStatFile(failed, failedPath, &error));

    struct Case { QString file; QByteArray timer; QString out; };
    const Case cases[] = {
        {path, img.timer, dir.filePath(QStringLiteral("out/ev.xlsx"))},
        {failedPath, failed.timer, dir.filePath(QStringLiteral("out/failed.xlsx"))},
    };
    for (const Case &c : cases) {
        // On success, export prints only the path it wrote.
        const CliRun r = cli({QStringLiteral("export"), QStringLiteral("events"), c.file, QStringLiteral("--out"), c.out});
        ASSERT_EQ(r.rc, 0) << r.err.toStdString();
        EXPECT_EQ(r.out, c.out);
        const kelvotest::XlsxSheet x = kelvotest::readXlsx(c.out);
        ASSERT_TRUE(x.ok);
        // Cells on the outer edge of the grid carry medium borders, and a cell inside carries a
        // thin one.
        EXPECT_EQ(x.style("A1").top, "medium");
        EXPECT_EQ(x.style("J258").right, "medium");
        EXPECT_EQ(x.style("E100").left, "thin");
    }
    // In the export of the damaged file, row B257 shows "---" where a record failed its check.
    EXPECT_EQ(kelvotest::readXlsx(cases[1].out).text("B257"), QStringLiteral("---"));

    // Without --out: the report folder, events-HHMMSS.xlsx.
    const CliRun def = cli({QStringLiteral("export"), QStringLiteral("events"), path});
    ASSERT_EQ(def.rc, 0) << def.err.toStdString();
    const QString defPath = def.out;
    // Either form is accepted: the path made absolute, or the directory path as given.
    EXPECT_TRUE(defPath.startsWith(QDir(dir.path()).absolutePath() + QStringLiteral("/Reports/")) ||
                defPath.startsWith(dir.path() + QStringLiteral("/Reports/")))
        << defPath.toStdString();
    // The default name is events- followed by six digits (HHMMSS) and .xlsx.
    EXPECT_TRUE(QFileInfo(defPath).fileName().contains(QRegularExpression(QStringLiteral("^events-\\d{6}\\.xlsx$"))));

    // Unwritable destinations: the reason, no file and no temporary left.
    QFile plain(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const CliRun bad = cli({QStringLiteral("export"), QStringLiteral("events"), path, QStringLiteral("--out"),
                            dir.filePath(QStringLiteral("plain/x.xlsx"))});
    EXPECT_EQ(bad.rc, 1);
    EXPECT_TRUE(bad.err.startsWith(QStringLiteral("Невозможно создать папку"))) << bad.err.toStdString();
    EXPECT_TRUE(bad.out.isEmpty());

    // LibreOffice converts both workbooks to CSV equal to the grid.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Without soffice, the test is skipped at this point; every check above has already run.
    if (soffice.isEmpty())
        GTEST_SKIP() << "soffice not found: the LibreOffice check is skipped";
    const QString csvDir = dir.filePath(QStringLiteral("csv"));
    QProcess lo;
    // A separate LibreOffice user profile inside the temporary directory keeps the conversion away
    // from any existing profile.
    lo.start(soffice, {QStringLiteral("--headless"),
                       QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("lo-profile")),
                       QStringLiteral("--convert-to"),
                       QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
                       QStringLiteral("--outdir"), csvDir, cases[0].out, cases[1].out});
    // Waits up to 120 s for both conversions.
    ASSERT_TRUE(lo.waitForFinished(120000));
    for (const Case &c : cases) {
        QString csvName;
        // Any CSV whose name begins with the workbook's base name is accepted; if several match,
        // the last one listed is used.
        for (const QString &n : QDir(csvDir).entryList({QFileInfo(c.out).completeBaseName() + QStringLiteral("*.csv")}))
            csvName = n;
        ASSERT_FALSE(csvName.isEmpty()) << lo.readAllStandardError().toStdString();
        QFile f(QDir(csvDir).filePath(csvName));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QList<QStringList> rows = parseCsv(QString::fromUtf8(f.readAll()));
        const QList<QStringList> grid = EventGrid(c.timer);
        // The first 257 rows and 10 columns must equal the grid that the library builds from the
        // same timer bytes.
        ASSERT_GE(rows.size(), 257);
        for (int r = 0; r < 257; ++r)
            for (int col = 0; col < 10; ++col)
                EXPECT_EQ(rows[r].value(col), grid[r][col]) << csvName.toStdString() << " " << r << "," << col;
    }
}

// Files without an event archive: said so, nothing printed or written, exit 3.
TEST_F(EventsCli, NoEventArchiveWritesNothing)
{
    sim::SynthImage img;
    synth(QStringLiteral("386-short"), &img);
    // Each variant copies the short image, changes its timer bytes and writes it as <name>.386 in
    // the test directory.
    const auto variant = [&](const char *name, const std::function<void(QByteArray &)> &change) {
        sim::SynthImage v = img;
        change(v.timer);
        const QString file = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".386"));
        QString error;
        EXPECT_TRUE(sim::writeStatFile(v, file, &error)) << error.toStdString();
        return file;
    };
    const auto eventArea = [](QByteArray &t, char b) {
        // Overwrites 16 * 256 bytes from the start of the event area with one byte value.
        std::fill(t.begin() + EventArchive::Offset, t.begin() + EventArchive::Offset + 16 * 256, b);
    };
    // Fixed pseudo-random bytes: a linear congruential step from seed 12345, keeping the top 8
    // bits for each byte, so every run gets the same 8192 bytes.
    const QByteArray noise = [] {
        QByteArray b(8192, '\0');
        uint32_t x = 12345;
        for (char &c : b) {
            x = x * 1103515245u + 12345u;
            c = char(x >> 24);
        }
        return b;
    }();
    struct Case { QString file; const char *why; };
    const Case cases[] = {
        {variant("empty", [&](QByteArray &t) { eventArea(t, 0); }), "его область пуста"},
        {variant("erased", [&](QByteArray &t) { eventArea(t, char(0xFF)); }), "ни одна запись не сходится"},
        {variant("noise", [&](QByteArray &t) {
                     t = noise; // the device number erased: 4294967295
                     // Four 0xFF bytes at the device number offset read as 4294967295, the number
                     // the expected message names.
                     std::fill(t.begin() + DevNumberAt386, t.begin() + DevNumberAt386 + 4, char(0xFF));
                 }),
         "номер прибора 4294967295 не может быть номером прибора"},
        {synth(QStringLiteral("382")), "только у приборов ФЛК-386"},
    };
    for (const Case &c : cases) {
        // Each case's export target lies in none/, and after both commands the file must not
        // exist.
        const QString out = dir.filePath(QStringLiteral("none/") + QFileInfo(c.file).baseName() + QStringLiteral(".xlsx"));
        // Both the events command and the export command must refuse the file in the same way.
        for (const QStringList &args : {QStringList{QStringLiteral("events"), c.file},
                                        QStringList{QStringLiteral("export"), QStringLiteral("events"), c.file,
                                                    QStringLiteral("--out"), out}}) {
            const CliRun r = cli(args);
            EXPECT_EQ(r.rc, 3) << args.join(' ').toStdString() << r.err.toStdString();
            EXPECT_TRUE(r.err.startsWith(QStringLiteral("В файле нет архива событий: "))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.why))) << r.err.toStdString();
            EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(out));
    }
}

TEST_F(EventsCli, FullReadBringsTheMetersEventArchive)
{
    sim::SynthImage img;
    QString error;
    // The reference image comes from the same variant that the simulated meter is started with.
    ASSERT_TRUE(sim::synthesize(QStringLiteral("386-short"), 1, img, &error));
    kelvotest::SimProcess meter;
    // Port 0 lets the system choose a free port, which meter.port() then reports to the read
    // command.
    ASSERT_TRUE(meter.start({QStringLiteral("meter"), QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0"),
                             QStringLiteral("--synth"), QStringLiteral("386-short"), QStringLiteral("--idle-exit"),
                             QStringLiteral("60")}))
        << meter.error().toStdString();
    const QString out = dir.filePath(QStringLiteral("read.386"));
    // A full read of every archive over TCP, so it gets a 240 s timeout.
    const CliRun read = cli({QStringLiteral("read"), QStringLiteral("--tcp"),
                             QStringLiteral("127.0.0.1:%1").arg(meter.port()), QStringLiteral("--addr"),
                             QStringLiteral("1"), QStringLiteral("--all"), QStringLiteral("--out"), out},
                            240000);
    ASSERT_EQ(read.rc, 0) << read.err.toStdString();
    const QJsonObject o = json({QStringLiteral("events"), out, QStringLiteral("--json")});
    const QList<QStringList> cells = cellsOf(o[QStringLiteral("Cells")].toArray());
    EXPECT_EQ(cells, EventGrid(img.timer));
    // Counts the rows whose second column is not "---": more than 10 shows that the read brought
    // real events, not just a grid of empty records.
    int shown = 0;
    for (int r = 1; r < cells.size(); ++r)
        shown += cells[r][1] != QLatin1String("---");
    EXPECT_GT(shown, 10);
}
