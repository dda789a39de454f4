// Rewriting the stored values of a field whose type changes. A change of
// type is all or nothing: the values are rewritten in batches of 10,000
// records that go into the store's open transaction, each followed by a
// reload so that memory stays bounded, inside one savepoint. Nothing is
// committed for real on the way, so a value that does not convert (a text
// that is no number does not become 0) or any other failure rolls the
// savepoint back, and a process that dies leaves the file as it was. The field's value index, its creator
// copies and the composite indexes follow each rewritten record, so every
// index is in step whenever the transaction ends.
#pragma once

#include <cstdint>

class HDBField;
class HObject;
class HValue;

// Whether a change from the old to the new type rewrites stored values;
// false for no new type (-1) or the same one.
bool NeedsValueConversion(int32_t oldType, int32_t newType);

// The value a stored value of a field of the old type becomes (the field's
// settings before the change; timeCalcResult the result kind of an old
// TimeCalc). False, result untouched, when the value does not convert (a
// text that is not a number, for a change from String).
bool ConvertStoredValue(HDBField& field, int32_t oldType, int32_t timeCalcResult, const HValue& value,
                        HValue& result);

// Sets the field's "Type" to the new type's name and converts every
// record's value. HQVException 13708 (request parameters "ConvertField"
// with the field's name and "ConvertRecord" with the record number) when a
// value does not convert; any failure leaves the store as it was. Every
// object pointer taken before is void after.
void ConvertFieldValues(uint32_t did, uint32_t fid, int32_t oldType, int32_t newType, int32_t timeCalcResult);
