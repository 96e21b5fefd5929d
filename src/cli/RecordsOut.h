#pragma once
// The output of decoded records (records FILE, db records): JSON objects, CSV
// rows and the text lines, one shape for both commands.
#include "archive/RecordDecoder.h"

#include <QJsonObject>
#include <QString>

namespace kelvo::cli {

// The interval values of a record without a predecessor are null (JSON),
// empty (CSV) or the reports' dash text (text lines).
QJsonObject recordJson(uint32_t index, uint32_t key, const TRecData &r);
QString recordCsvHeader();
QString recordCsvRow(uint32_t index, uint32_t key, const TRecData &r);
QString recordTextLine(uint32_t index, uint32_t key, const TRecData &r, bool hourly);

} // namespace kelvo::cli
