// Rebuilds of a database's indexes from all its records, and the index side
// of a field's sort setting. A rebuild empties the index and walks the
// records by number in batches of MAKE_INDEX_UNIT records; after each full
// batch that another record follows, the database's store is committed for
// real and reloaded, and the process ignores SIGTERM from then on: a process
// killed later loses at most the batch in progress, and the completeness
// tests tell what is missing. The last batch is committed with the request.
//
// Every object pointer taken before a rebuild may be void after it, since a
// commit between batches drops the store's objects: hence ids, not objects.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class HObject;

enum class HDBIndexKind {
    kField,       // id: the field
    kCreateTime,  // the inner's "CreateTimeIndex"
    kWhatsNew,    // the inner's "WhatsNew"
    kComposite,   // id: the sort definition
    kCreator,     // id: 0 for the whole creator index, else an indexed field
};

// One batch of the rebuild from the record number resume on, without
// emptying anything first: the number the next batch starts from, once
// this batch is committed, or 0 when the rebuild is done. A rebuild stopped
// after a committed batch goes on from the number that batch answered.
int32_t RebuildIndexBatch(uint32_t did, HDBIndexKind kind, uint32_t id, int32_t resume);

// The same batches for any walk over the records: unit records (0:
// MAKE_INDEX_UNIT) from the number resume upward, each handed to visit
// with the inner object taken afresh; a stored entry that is no record
// fails with HServerException 101.
int32_t WalkRecordsBatch(uint32_t did, int32_t resume, int32_t unit,
                         const std::function<void(HObject* inner, HObject* record)>& visit);
// The same walk for work that must be all or nothing: between batches the
// store is written into its open transaction and reloaded
// (ReloadDatabaseBatch), nothing committed for real.
int32_t WalkRecordsInTransactionBatch(uint32_t did, int32_t resume, int32_t unit,
                                      const std::function<void(HObject* inner, HObject* record)>& visit);
// The checkpoint between two batches: the database's store committed for
// real and reloaded (HServerException when it cannot be), SIGTERM ignored
// from then on.
void CommitDatabaseBatch(uint32_t did);
// The store written into its open transaction and reloaded, memory freed,
// nothing committed for real (HServerException when it cannot be).
void ReloadDatabaseBatch(uint32_t did);

// The whole rebuilds. A record entry that does not load as a record fails
// the field and sort rebuilds with HServerException 101.
void RebuildFieldIndex(uint32_t did, uint32_t fid);
void RebuildCreateTimeIndex(uint32_t did);
void RebuildWhatsNewIndex(uint32_t did);
void RebuildCompositeIndex(uint32_t did, uint32_t definitionID);
// Each sort definition whose "FIDs" lists one of the fields, once.
void RebuildCompositeIndexesOfFields(uint32_t did, const std::vector<uint32_t>& fids);
// Rebuilds the index of every field that fails IsFieldIndexComplete.
void RepairFieldIndexes(uint32_t did);

// Rebuilds the field's index and sets "Sort".
void EnableFieldSort(uint32_t did, uint32_t fid);
// After the field's definition changed: a changed type re-indexes an
// indexed field; else a wanted sort is switched on (a Calc field is
// re-indexed every time), and an unwanted one off, the index kept.
void UpdateIndexOnFieldChange(uint32_t did, uint32_t fid, bool sortWanted, int32_t oldType);
// The first listed field takes the flag, each other keeps its own "Sort";
// set flags are enabled, clear ones removed.
void SetSortOfFields(uint32_t did, const std::vector<uint32_t>& fids, bool sortOfFirst);
// A listed field with any "Sort" value is enabled again, one without has
// it removed.
void RefreshSortOfFields(uint32_t did, const std::vector<uint32_t>& fids);
