#pragma once
// The salted digest of the HTML protocol: it covers the dates, the model, the
// serial number and the sums, so that a receiving party can see whether they
// were changed. The key is the setting HashKey; it is never written into a report.
#include <QByteArray>
#include <QString>

namespace kelvo {

// One byte per character: codes up to 127 as they are, anything above as "?".
QByteArray DigestBytes(const QString &text);
// Upper-case hexadecimal MD5 of DigestBytes(text): 32 characters.
QString DigestHex(const QString &text);

// The text the digest covers: the DATAFROM and DATATO lines, the TYPE and
// SERIAL elements, the sum line (without its blanks) inside RECORDS_SUM tags,
// and the key.
QString DigestText(const QString &dataFromLine, const QString &dataToLine, const QString &typeElement,
                   const QString &serialElement, const QString &sumLine, const QString &key);

// Checking a saved report.
struct DigestCheck
{
    bool parsed = false;   // the protocol block and its parts were found
    QString error;         // Russian reason when not parsed
    QString stored;        // HASH of the file
    QString computed;      // digest of the file's parts with the key
    bool matches() const { return parsed && !stored.isEmpty() && stored.compare(computed, Qt::CaseInsensitive) == 0; }
};
DigestCheck CheckReportDigest(const QByteArray &fileBytes, const QString &key);

} // namespace kelvo
