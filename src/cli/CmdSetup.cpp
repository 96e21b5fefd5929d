// kelvostat-cli setup FILE [--json]: the setup table of a statistics file as
// the "Настроечная таблица" window shows it.
#include "archive/SetupTable.h"
#include "archive/StatChild.h"
#include "cli/CliCommand.h"
#include "cli/JsonOut.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

using namespace kelvo;
using namespace kelvo::cli;

// Takes FILE and an optional --json, loads the file with its passport, decodes the setup table
// from the RTC buffer, then prints it. Text output is the caption followed by tab-separated rows.
// JSON output holds the device type, caption, column count, cells and pictures.
int runSetup(const QStringList &args)
{
    QString file;
    bool json = false;
    // A nonzero rc means parseFileArgs has already printed the usage error.
    if (const int rc = parseFileArgs(QStringLiteral("setup"), args, file, json))
        return rc;
    StatChild c;
    // loadForCommand has already printed the reason on stderr.
    if (!loadForCommand(file, c))
        return 1;
    const TSetupTable t = DecodeSetupTable(c.RTCBuff(), c.DevType(), c.Options.Names);
    if (!json) {
        out() << t.Caption << '\n';
        for (const auto &row : t.Cells) {
            QStringList cells;
            // Only the first ColCount cells of each row are printed, in both text and JSON output.
            for (int col = 0; col < t.ColCount; ++col)
                cells << row[col];
            out() << cells.join(u'\t') << '\n';
        }
        return 0;
    }
    QJsonArray cells;
    for (const auto &row : t.Cells) {
        QJsonArray r;
        for (int col = 0; col < t.ColCount; ++col)
            r.append(row[col]);
        cells.append(r);
    }
    QJsonArray pictures;
    for (int p : t.Picture)
        pictures.append(p >= 0 ? QJsonValue(p) : QJsonValue(QJsonValue::Null));
    QJsonObject o;
    o[QStringLiteral("DevType")] = c.DevType();
    o[QStringLiteral("Caption")] = t.Caption;
    o[QStringLiteral("ColCount")] = t.ColCount;
    o[QStringLiteral("Cells")] = cells;
    o[QStringLiteral("Pictures")] = pictures;
    printJson(o);
    return 0;
}

} // namespace

const kelvo::cli::Command kelvo::cli::cmdSetup = {"setup", "setup FILE [--json]", &runSetup};
