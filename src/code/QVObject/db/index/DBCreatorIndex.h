// The creator index: the inner object's "CreatorIndex" keeps, per creator
// (a "DWordMap" keyed by the records' "UID"), a copy of each index of the
// database restricted to that creator's records: "Records" by number,
// "WhatsNew" by modification time, "CreateTime" by creation time, and one
// per indexed field and per sort definition, named by the decimal id. Each
// copy is a relation index whose records link back to it under "Creator"
// and the copy's name ("CreatorRecords" for the record list), so that a
// record deleted from the database leaves its creator's copies too.
//
// Only a database whose access setting keeps rights for the creator keeps
// the index, and only records with a creator are in it: otherwise every
// change here does nothing.
#pragma once

#include <cstdint>

class HMap;
class HObject;
class HValue;

// The names of the sub-indexes that are not fields or sort definitions.
inline constexpr const char* kCreatorRecords = "Records";
inline constexpr const char* kCreatorWhatsNew = "WhatsNew";
inline constexpr const char* kCreatorCreateTime = "CreateTime";

// The database's access setting keeps rights for the creator.
bool IsCreatorIndexActive(HObject* inner);

// The record joins its creator's "Records"; HServerException 101 when it
// is there already.
void AddToCreatorIndex(HObject* inner, HObject* record);
// A change of the record's key in the database-wide index called name
// ("WhatsNew", "CreateTime" or a decimal field id), applied to its
// creator's copy: with add the record is added under the new key, else its
// entry under the old key moves (or is added when absent). 101 when refused.
void UpdateCreatorIndex(HObject* inner, HObject* record, const char* name, bool add, const HValue& oldKey,
                        const HValue& newKey);
// The same for a sort definition's composite index; keys are composite keys.
void UpdateCreatorCompositeIndex(HObject* inner, HObject* definition, HObject* record, bool add,
                                 const HValue& oldKey, const HValue& newKey);
// Moves a record whose "UID" changed from the old creator's copies to the
// new creator's. With an old creator that has no entry nothing moves.
void MoveRecordToCreator(HObject* inner, HObject* record, uint32_t oldCreator, const HValue& oldWhatsNewKey);

// Removes the sub-index of that decimal id (a field's or a sort
// definition's), or "CreateTime", from every creator; and the whole index.
void RemoveCreatorSubIndex(uint32_t did, uint32_t id);
void RemoveCreatorCreateTimeIndex(uint32_t did);
void RemoveCreatorIndex(HObject* inner);

// Rebuilds the whole creator index (id 0) or one indexed field's copies
// (the creators' other copies stay as they are), in the committed batches
// of the index rebuilds (DBIndexRebuild.h).
void RebuildCreatorIndex(uint32_t did, uint32_t id);
// What such a rebuild does for one record; CanRebuildCreatorCopies is false
// when a non-zero id names no indexed field.
bool CanRebuildCreatorCopies(HObject* inner, uint32_t id);
void RebuildCreatorCopiesOf(HObject* inner, uint32_t id, HObject* record);
// A record's key in the what's-new indexes: its "MTime", or its "CTime"
// while it was never changed.
HValue WhatsNewKeyOf(HObject* record);
// Rebuilds the whole creator index unless every field's copies are complete.
void RepairCreatorIndex(uint32_t did);

// The consistency tests: every field, one field, one record of a field.
int AreCreatorFieldIndexesComplete(HObject* inner);
int IsCreatorFieldIndexComplete(HObject* inner, HObject* field);
int IsRecordInCreatorFieldIndex(HObject* field, HObject* record);

// The logged-in user's creator entry, or null.
HObject* FindCreatorIndexItemOfLoginUser(HObject* inner);
// The logged-in user's copy of the index of that decimal id, or null.
HMap* FindLoginUserSubIndex(HObject* inner, uint32_t id);
// The same by the copy's name ("Records", "WhatsNew", "CreateTime" or a decimal id).
HMap* FindLoginUserSubIndexNamed(HObject* inner, const char* name);
// 1 when the logged-in user's creator entry (loginUserOnly), or any
// creator's, holds the sub-index of that decimal id.
int IsRecordOfCreator(uint32_t did, uint32_t id, bool loginUserOnly);
