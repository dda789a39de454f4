// Changes to many records of a database at once: deleting the records of a
// list, emptying the database, renumbering a Numbering field and
// re-formatting a field's values. Each works in batches of 1000 records
// with a checkpoint of the database's store between them (DBIndexRebuild.h:
// committed for real, so a process stopped later keeps the batches done),
// every index and creator copy in step after each batch. The batch forms
// carry the position of the next batch; the plain forms repeat them.
#pragma once

#include <cstdint>
#include <functional>

#include "TXTools/values/HValue.h"

class HObject;

inline constexpr int32_t kBulkBatchRecords = 1000;

// The notification mails, a service above the database layer, bound by the
// program; unbound, a bulk deletion tells nobody.
struct HDBBulkRecordHooks {
    void (*notifyRecordsDeleted)(uint32_t did) = nullptr;
};
HDBBulkRecordHooks& GetDBBulkRecordHooks();

// The records of the list to delete: a search text, else the search draft
// of a draft key, else a saved query ("query" an id), else every record
// the user may delete. The text "all" (case ignored) with no search, by a
// user whom the records' access setting allows to delete, empties the
// database instead (RemoveAllRecords, numbering restarting at 1).
// A text of digits names the query as its id does. HQVException 13725 for
// a user who may delete no record.
void DeleteRecords(uint32_t did, const char* searchText, const char* draftKey, const HValue& query);
// One batch of that from position (the record number a batch starts from,
// empty at first) down; 1 when more remain, position then naming them.
// A draft key without a usable draft file deletes nothing and answers 0.
int DeleteRecordsBatch(uint32_t did, const char* searchText, const char* draftKey, uint32_t queryID,
                       HValue& position);

// Empties every index, the records, the creator index and the task
// activity log; with reset numbering each Numbering field starts again
// from its "Start". The next record gets number 1. The folders of the records' stored files (of the
// database did, whose inner object is given) go once the request's stores
// have committed.
void RemoveAllRecords(uint32_t did, bool resetNumbering);
void RemoveAllRecordsOfInner(uint32_t did, HObject* inner, bool resetNumbering);

// Gives every record in number order its Numbering value (fromNext: the
// field's next numbers, else each record's kept number); HServerException
// 501 for a field the database does not have.
void RenumberRecords(uint32_t did, uint32_t fid, bool fromNext);
int RenumberRecordsBatch(uint32_t did, uint32_t fid, int32_t& position, bool fromNext);
// Re-formats every record's value of the field against its options.
void ReformatFieldValues(uint32_t did, uint32_t fid);
int ReformatFieldValuesBatch(uint32_t did, uint32_t fid, int32_t& position);

// What an imported database must lose of its records, each in one walk
// over all records (nothing committed on the way: an import is all or
// nothing), every field, composite and creator index kept in step as an
// edit keeps it:
// URL values that fail the strict link check (IsAllowedLinkURL without the
// extra schemes; a page would show them as links);
void RemoveUnsafeURLValues(HObject* inner);
// the AppAddress and AppFile values, which name cards and files of the
// installation the database came from;
void ClearAppLinkValues(HObject* inner);
// the CountButton values with the users who pressed;
void ClearCountButtonValues(uint32_t did);
// and the simple replies on every comment.
void ClearSimpleReplies(HObject* inner);
// Every record of the database in number order, in one walk.
void EveryStoredRecord(HObject* inner, const std::function<void(HObject* record)>& visit);
