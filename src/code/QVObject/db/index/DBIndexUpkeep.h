// Index upkeep of a database's records: how one record change reaches the
// field indexes, the creation-time index "CreateTimeIndex", the what's-new
// index "WhatsNew" and the sort definitions' composite indexes, each change
// followed by the same change to the creator's copy. A key change moves a
// record's entry when the (old key, record) pair is there and adds it
// otherwise; a refused add or move is HServerException 101.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "TXTools/values/HValue.h"

class HDBCompositeIndexMap;
class HObject;

using HDBOldValues = std::map<uint32_t, HValue>;

// Sorted ("Sort" non-zero) or, failing that, indexed once ("ValidIndex");
// never a CurTimeCalc field, whose values are computed when read.
bool IsIndexedField(HObject* field);
bool HasCreateTimeIndex(HObject* inner);

// With add the record enters under its current value; otherwise its entry
// moves from the old key. 501 when the field has no "Index".
void UpdateFieldIndex(HObject* inner, HObject* field, HObject* record, const HValue& oldKey, bool add);
// The same under the record's "CTime"; 501 without "CreateTimeIndex".
void UpdateCreateTimeIndex(HObject* inner, HObject* record, const HValue& oldKey, bool add);
// The record's entry in the what's-new map moves from the old to the new
// key; an empty old key adds it.
void UpdateWhatsNewIndex(HObject* inner, HObject* whatsNew, HObject* record, const HValue& oldKey,
                         const HValue& newKey);
// The composite indexes follow a record whose fields changed (old values by
// field id, its "MTime" before the change); with add the record enters
// them. A definition none of whose parts changed is left alone.
void UpdateCompositeIndexes(HObject* inner, HObject* record, const HValue& oldMTime, const HDBOldValues& oldValues,
                            bool add);
void UpdateCompositeIndex(HObject* inner, HObject* definition, HObject* record, const HValue& oldMTime,
                          const HDBOldValues& oldValues, bool add);
// Takes the record out of every composite index under its current values,
// before they go; the creator copies follow the record's deletion itself.
void RemoveFromCompositeIndexes(HObject* inner, HObject* record);
void ClearCompositeIndexes(HObject* inner);

// The members of a collection in its order; none for null or an object
// that is no collection.
std::vector<HObject*> MembersOf(HObject* collection);
// The sort definitions of the inner's "CompositeIndexes", in relation order.
std::vector<HObject*> SortDefinitionsOf(HObject* inner);
// The definition's "Index", made from its "FIDs" and "Revs" when missing;
// 101 when it is no composite index.
HDBCompositeIndexMap& GetSortDefinitionIndex(HObject* definition);

// 1 when the field is not indexed or its "Index" counts as many entries as
// "Records" (501 without "Index"); every field of "Fields" passing.
int IsFieldIndexComplete(HObject* inner, HObject* field);
int AreFieldIndexesComplete(HObject* inner);

// Binds this upkeep for the value editors (SetValueIndexUpkeep).
void BindIndexUpkeep();
