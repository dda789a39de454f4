// The lookup of the record entry form: the form's key input read as the
// related database's key, the related record it finds, and the draft
// record that refills the form with the related record's values copied
// into the lookup fields and the other fields as the form sent them. Only
// a related record the user may read is ever found or copied from, and
// only related fields the user may read are copied.
#pragma once

#include <cstdint>
#include <string>

#include "TXTools/values/HValue.h"

class HDBField;
class HDBFieldRelation;
class HObject;
class HProperties;

// The form's input of the key field as a key: Number rounded to the
// field's decimals, Date, Time, DateTime, TimeSpan and CheckBoxList by
// their key readers, every other type as text.
HValue ReadLookupKeyValue(HDBField& keyField, const HProperties& parameters);

// The first readable related record whose key matches the form's key
// input, or null. HServerException 501 for no such relation.
HObject* FindSubmittedRelatedRecord(uint32_t did, uint32_t relationID, const HProperties& parameters);

// The search draft that finds the related records of a key: one
// condition of group 1 on the related key field, "EQ" for Number, Date,
// Time, DateTime, Numbering and TimeSpan keys, "CA" for CheckBoxList,
// "CO" for the others, with the relation's fuzzy flag; saved under the
// draft key (HDBSearchDraft::Save).
void SaveRelatedKeySearchDraft(const char* key, int32_t fuzzy, HDBField& relatedKey, const std::string& text);
// A record's value of the own key field as that search reads it: dates
// "y/m/d", times and date-times with the field's seconds, spans in all
// four units, any other value its text; a numbering related key without
// its "Prefix" and "Suffix" (empty when the text lacks them).
std::string RelatedKeySearchText(HDBField& key, const HValue& value, HDBField& relatedKey);

// The source of a draft's lookup: the relation and, when sourceNumber is
// above 0, that record of the related database instead of the key's.
struct HDBLookupDraftSource {
    uint32_t relationID = 0;
    int32_t sourceNumber = 0;
};

// The draft record's values for every field of the database, in "Fields"
// order (see the file comment); "apfid" names a field that takes the
// value "aprlid". relationID 0: no lookup, every field from the form.
// HServerException 501 for no such relation.
void FillLookupDraftRecord(uint32_t did, HObject* draftRecord, const HDBLookupDraftSource& source,
                           const HProperties& parameters);
