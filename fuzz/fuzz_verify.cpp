// The report checker of verify-report on any bytes: finding the protocol
// block, the XML and character checks, the records against the sum line and
// the digest.
//
// Input: the report file.
#include "reports/ReportVerify.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const kelvo::ReportVerification v = kelvo::VerifyReport(bytes, QStringLiteral("K5V7S2T9Q4R1M8H3P6D0"));
    (void)v.ok();
    return 0;
}
