#pragma once
// The decoded values of a record as named fields, in one order for every
// output (JSON, CSV, database columns). Names starting with "d" are interval
// values: they have no base when the record has no predecessor.
#include "archive/RecordDecoder.h"

#include <QStringList>
#include <QVariantList>
#include <array>

namespace kelvo {

constexpr int RecordSlotFieldCount = 8;  // arrays of slots 1..4
constexpr int RecordTimeFieldCount = 13; // single numbers
constexpr int RecordMarkFieldCount = 4;  // texts of slots 1..4
extern const char *const RecordSlotFields[RecordSlotFieldCount];
extern const char *const RecordTimeFields[RecordTimeFieldCount];
extern const char *const RecordMarkFields[RecordMarkFieldCount];

std::array<double, 5> &slotField(TRecData &r, int i);
const std::array<double, 5> &slotField(const TRecData &r, int i);
double &timeField(TRecData &r, int i);
double timeField(const TRecData &r, int i);
std::array<QString, 5> &markField(TRecData &r, int i);
const std::array<QString, 5> &markField(const TRecData &r, int i);

bool isIntervalField(const char *name);

// Flat column names: Energy1..4, ..., Ta, ..., Err, ErrQ1..4, ..., Shkap1, Shkap2.
QStringList recordColumns();
// Values in the order of recordColumns(); interval values are null when the
// record has no predecessor.
QVariantList recordColumnValues(const TRecData &r);
// The reverse: a null interval value clears HasPrevious (the value reads 0).
void recordFromColumnValues(const QVariantList &v, TRecData &r);

} // namespace kelvo
