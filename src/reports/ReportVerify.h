#pragma once
// Checking a saved HTML protocol report as its receiver would.
//
// - The protocol block must be well-formed XML (UTF-8, only characters XML
//   allows, tags that close); otherwise nothing else is checked.
// - The digest covers the dates, the model, the serial number and the sum
//   line only (that is what receivers check), so the records are checked on
//   their own: every summed element of the records must add up to the sum
//   line (averages for temperatures and pressures) within what the report's
//   rounding allows: half a unit of the last written decimal of each value,
//   the zero threshold of a value written as "0", and the sums of M1, V1 and
//   Tнар rounded to one decimal fewer than they are written with.
#include "reports/ReportDigest.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvo {

struct ReportVerification
{
    bool wellFormed = false;  // block found, well-formed and complete
    QString error;            // Russian reason when not
    DigestCheck digest;
    bool sumsAddUp = false;
    int records = 0;          // RECORD elements of the block
    QStringList sumErrors;    // one Russian line per element that does not add up
    bool ok() const { return wellFormed && digest.matches() && sumsAddUp; }
};

ReportVerification VerifyReport(const QByteArray &fileBytes, const QString &key);

} // namespace kelvo
