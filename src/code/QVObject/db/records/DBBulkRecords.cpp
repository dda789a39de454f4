// Bulk changes to a database's records (see DBBulkRecords.h).
#include "QVObject/db/records/DBBulkRecords.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBNumbering.h"
#include "QVObject/db/logs/DBOperationLogWriters.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/editors/DBRecordEditor.h"
#include "QVObject/db/records/DBRecordFiles.h"
#include "QVObject/db/records/DBRecordSelection.h"
#include "QVObject/db/search/DBSearchDraft.h"
#include "QVObject/db/editors/DBTypedEditor.h"
#include "QVObject/db/editors/DBValueEditorChangeSet.h"
#include "QVObject/db/editors/DBValueEditorIndex.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/tasks/DBTaskActivities.h"
#include "QVObject/db/catalogue/PendingDatabaseRemovals.h"
#include "TXTools/files/Directories.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/NoCaseText.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissingObject = 501;
using Defs = HDBFieldDefs;

// What the deletion of each record needs of one field.
struct HDBFieldItem {
    HDBField* field = nullptr;
    bool indexed = false;
    bool file = false;
};

// Worked out once per batch, so that type and index are not examined again for each record.
// Members of "Fields" that are no HDBField are left out.
std::vector<HDBFieldItem> FieldItemsOf(HObject* inner)
{
    std::vector<HDBFieldItem> items;
    for (HObject* member : MembersOf(inner->GetObject("Fields"))) {
        if (auto* field = dynamic_cast<HDBField*>(member))
            items.push_back({field, IsIndexedField(field), field->GetType() == Defs::kFile});
    }
    return items;
}

// Accepts a missing object as well as a missing property and gives the shared null value for both,
// so the result can be used without a check. It is a reference, not a copy.
const HValue& PropertyOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value ? *value : HValue::GetNullValue();
}

// Key and record id together name the entry, since several records can share a key, such as the
// same creation time. An index that does not exist is passed over.
void RemoveFromMap(HObject* map, const HValue& key, HObject* record)
{
    if (HMap* entries = InterfaceOf<HMap>(map))
        entries->Remove(key, record->GetID());
}

void EmptyMap(HObject* map)
{
    if (HMap* entries = InterfaceOf<HMap>(map))
        entries->RemoveAll();
}

// The record out of every index, its files queued for removal, then out of
// "Records", which takes it out of its creator's copies.
void RemoveRecord(HObject* inner, HObject* record, const std::vector<HDBFieldItem>& fields)
{
    // The keys are computed from the record's present values, so these entries must go while the
    // record is still whole. Were "WhatsNew" cleaned after a change to the record, the key would
    // no longer lead to the old entry.
    RemoveFromMap(inner->GetObject("WhatsNew"), WhatsNewKeyOf(record), record);
    RemoveFromMap(inner->GetObject("CreateTimeIndex"), PropertyOf(record, "CTime"), record);
    RemoveFromMap(inner->GetObject("CommentTimeIndex"), PropertyOf(record, "LatestCommentTime"), record);
    for (const HDBFieldItem& item : fields) {
        if (item.indexed)
            GetValueIndexUpkeep().RemoveEntry(*item.field, record);
        if (item.file)
            RemoveRecordFieldFiles(record, item.field->GetID());
    }
    RemoveFromCompositeIndexes(inner, record);
    // The hook may be unset, and the record's activities are then left out of the deletion.
    if (const auto remove = GetDBRecordEditorHooks().removeRecordActivities)
        remove(inner, record);
    // This comes last because the steps above still read the record. When "Records" does not hold
    // it, the exception leaves DeleteRecordsBatch before its commit, with the index entries
    // already taken out in memory.
    HMap* records = InterfaceOf<HMap>(inner->GetObject("Records"));
    if (!records || !records->Remove(PropertyOf(record, "RNumber"), record->GetID()))
        HTHROW(HServerException, kMissingObject);
}

// The search of a batch: a draft key's or a saved query's stored groups.
struct BatchSearch {
    // When the search comes from a draft, stored points at the object that draft owns, so the
    // whole BatchSearch must live until the row set has been read. For a saved query draft stays
    // null and stored is not owned.
    std::unique_ptr<HDBSearchDraft> draft;
    HObject* stored = nullptr;
    bool usable = true;
};

// The first search given wins: text, then draft key, then saved query. With the text "abc" and
// query 7, the query is not even looked up, and stored stays null because the text goes to the row
// set directly.
BatchSearch SearchOf(uint32_t did, const char* searchText, const char* draftKey, uint32_t queryID)
{
    BatchSearch search;
    if (searchText && *searchText)
        return search;
    if (draftKey && *draftKey) {
        search.draft = std::make_unique<HDBSearchDraft>();
        search.draft->Load(draftKey);
        auto* conditions = InterfaceOf<HCollection>(search.draft->GetObject("Conditions"));
        // A draft that holds no conditions is marked unusable, and the batch then deletes nothing.
        // Passed on as it is, it would be a search that narrows nothing down, in front of a
        // deletion.
        search.usable = conditions && conditions->GetCount() > 0;
        search.stored = search.draft.get();
    } else if (queryID != 0) {
        search.stored = RequireUsableQuery(did, queryID);
    }
    return search;
}

// The page is copied out before the caller touches a record, because deleting while the row set is
// being walked would change the records under the iterator.
std::vector<HObject*> PageOf(HObject* rowSet)
{
    std::vector<HObject*> page;
    for (HIterator* walk = InterfaceOf<HCollection>(rowSet)->GetIterator(); walk->HasNext();)
        page.push_back(walk->GetNext());
    return page;
}

// Turns a missing field into the 501 exception, so callers work with a reference and need no null
// check.
HDBField& RequireField(HObject* inner, uint32_t fid)
{
    HDBField* field = FindField(inner, fid);
    if (!field)
        HTHROW(HServerException, kMissingObject);
    return *field;
}

// One record's new value of the field, with the field, composite and
// creator indexes following it.
template <class Change>
void ChangeValue(HObject* inner, HDBField& field, HObject* record, const Change& change)
{
    HRecord* values = InterfaceOf<HRecord>(record);
    const HValue* stored = values ? values->GetValue(field.GetID()) : nullptr;
    // A copy, since stored points into the record and change is about to overwrite or remove what
    // it points to. Without it the indexes would be told the new value as the old one and keep a
    // stale entry.
    const HValue old = stored ? *stored : HValue();
    HDBRecordChangeSet& changes = GetRecordChangeSet();
    // The change set is one shared object, so it must be emptied and bound to this record first,
    // or changes noted for the previous record would be applied again.
    changes.Reset(record);
    change(record);
    if (IsIndexedField(&field))
        UpdateFieldIndex(inner, &field, record, old, false);
    // The old value is noted after the change has been made: the composite indexes find the new
    // value in the record itself and need just the old one from here.
    changes.AddChange(field.GetID(), old);
    changes.ApplyToCompositeIndexes(inner, record);
}

// Runs one batch and moves position on. A position of 0 or less starts at record number 1, and the
// walk hands back 0 when it is through, which becomes the result 0. A caller therefore starts with
// 0 and repeats while it gets 1.
int WalkFieldBatch(uint32_t did, uint32_t fid, int32_t& position,
                   const std::function<void(HObject* inner, HDBField& field, HObject* record)>& visit)
{
    // Checked before the walk, so an unknown field is reported even when the database holds no
    // record that would reveal it.
    RequireField(GetDatabaseInner(did, 0), fid);
    const int32_t from = position > 0 ? position : 1;
    position = WalkRecordsBatch(did, from, kBulkBatchRecords, [&](HObject* inner, HObject* record) {
        // The field is looked up for each record in the inner object the walk hands over, so no
        // pointer from before the batch is relied on.
        visit(inner, RequireField(inner, fid), record);
    });
    return position != 0 ? 1 : 0;
}

// Guards the short way of emptying the database at one stroke, which looks at no single record. If
// the rights spare even some records, the deletion has to go through the batches instead.
bool AllowsDeletingAll(uint32_t did)
{
    HDBRecordRights rights(did, HDBBaseAccess::kDelete);
    return rights.AllowsEveryRecord();
}

// The record-file folders of the database's fields (named by the field id);
// a link is no folder of ours and is left alone.
class HFieldFolderList : public HDirectoryVisitor {
public:
    std::vector<HBasicString<>> folders;
    int Visit(const char* path, int) override
    {
        // Only the last part of the path is tested: "files/5/12" ends in "12" and is kept,
        // "files/5/old" is not. A path without a slash is tested as a whole.
        const char* slash = std::strrchr(path, '/');
        if (IsDigits(slash ? slash + 1 : path))
            folders.emplace_back(path);
        return 1;
    }
};

// Nothing on the disk is touched here. The folders join the list of pending removals, so that the
// files are still there if the change to the database does not go through.
void RemoveRecordFileFoldersAfterCommit(uint32_t did)
{
    HBasicString<> path;
    GetDatabaseRecordFilesPath(path, did);
    if (!IsDirectory(path.GetText()))
        return;
    HFieldFolderList list;
    WalkDirectoryEx(path.GetText(), EntryDirectory, false, list);
    std::vector<HBasicString<>>& pending = GetPendingDatabaseRemovals().folders;
    pending.insert(pending.end(), list.folders.begin(), list.folders.end());
}

// Every record in number order in one walk. The import that runs these
// clean-ups commits nothing before it has succeeded, so that a failed
// import leaves no catalogue entry behind; hence no batches here.
void EveryRecord(HObject* inner, const std::function<void(HObject* record)>& visit)
{
    // A database whose "Records" is missing or of another class has nothing to visit, which is no
    // error for the clean-ups.
    auto* records = dynamic_cast<HDBRecords*>(inner->GetObject("Records"));
    if (!records)
        return;
    HBTreeFlagsScope<HDWordItem> flags(records);
    // Kept so that the flag can be put back after the walk. The iterator runs over "Records"
    // itself, so a visitor may change a record's values and indexes but must not add or remove
    // records; DeleteRecordsBatch copies its page first for that reason.
    const int iterating = records->CanIterate();
    records->SetReverse(0);
    records->SetCanDeactivate(0);
    records->SetCanIterate(1);
    for (HIterator* walk = records->Iterate(); walk->HasNext();) {
        if (HObject* record = walk->GetNext())
            visit(record);
    }
    records->SetCanIterate(iterating);
}

// The fields come in the order of "Fields". An empty result tells the callers that no walk over
// the records is needed.
std::vector<HDBField*> FieldsOfTypes(HObject* inner, std::initializer_list<int32_t> types)
{
    std::vector<HDBField*> fields;
    for (const HDBFieldItem& item : FieldItemsOf(inner)) {
        if (std::find(types.begin(), types.end(), item.field->GetType()) != types.end())
            fields.push_back(item.field);
    }
    return fields;
}

using ValueTest = std::function<bool(const HValue&)>;

// The test for clearing a field completely. RemoveValueIf has already passed over missing and
// empty values when it asks.
bool AnyValue(const HValue&)
{
    return true;
}

// Removes the record's value of the field when unwanted picks it, the
// field, composite and creator indexes following as they follow an edit.
void RemoveValueIf(HObject* inner, HDBField& field, HObject* record, const ValueTest& unwanted)
{
    HRecord* values = InterfaceOf<HRecord>(record);
    const uint32_t fid = field.GetID();
    // Points into the record, so it is judged before ChangeValue runs and not used afterwards. A
    // record with nothing to remove skips ChangeValue and with it the index work.
    const HValue* value = values ? values->GetValue(fid) : nullptr;
    if (value && !value->IsEmpty() && unwanted(*value))
        ChangeValue(inner, field, record, [&](HObject*) { values->RemoveValue(fid); });
}

// One walk serves the whole list of fields: with three fields and 1000 records, each record is
// visited once and not three times. Without a field of the wanted types the records are not read.
void RemoveFieldValues(HObject* inner, const std::vector<HDBField*>& fields, const ValueTest& unwanted)
{
    if (fields.empty())
        return;
    EveryRecord(inner, [&](HObject* record) {
        for (HDBField* field : fields)
            RemoveValueIf(inner, *field, record, unwanted);
    });
}

// Users and values of the replies go together, as one without the other would leave half a reply
// behind. The comment itself stays.
void RemoveCommentReplies(HObject* record)
{
    EveryCollectionMember(record->GetObject("Comments"), [](HObject* comment) {
        if (!comment)
            return;
        comment->RemoveObject("SimpleReplyUsers");
        comment->RemoveObject("SimpleReplyValues");
    });
}

}  // namespace

// Deletes one page of records and returns 1 while more remain, with position naming the place to
// go on from. The last page returns 0 without a commit of its own and leaves that to the caller:
// at 100 records a batch, 250 matches give 1, 1 and 0, the final 50 not yet committed. An unusable
// draft or a missing row set also gives 0.
int DeleteRecordsBatch(uint32_t did, const char* searchText, const char* draftKey, uint32_t queryID,
                       HValue& position)
{
    // The refusal comes before the map is made, so that it changes nothing.
    RequireRecordRight(did, HDBBaseAccess::kDelete, nullptr);
    HObject* inner = GetDatabaseInner(did, 0);
    HObject* map = GetChildObject(inner, "Records", IFACE_MAP, HDBRecords::kClassName);
    auto* records = dynamic_cast<HDBRecords*>(map);
    // The cast alone would let a derived class through, so the class name must agree as well.
    if (!records || StrICmp(records->ClassName(), HDBRecords::kClassName) != 0)
        return 0;
    const BatchSearch search = SearchOf(did, searchText, draftKey, queryID);
    if (!search.usable)
        return 0;
    if (search.stored || (searchText && *searchText))
        map->SetProperty("CanDeactivate", HValue().SetInt(1));
    HObject* rowSet = MakeRecordRowSet(did, nullptr, false, position.GetInt(), 0, search.stored, searchText,
                                       kListDelete, false, false);
    if (!rowSet)
        return 0;
    // Must be set before PageOf reads the row set, since it bounds how many records one batch
    // takes.
    rowSet->SetProperty("Rows", HValue().SetInt(kBulkBatchRecords));
    const std::vector<HObject*> page = PageOf(rowSet);
    // Read while the page's records still exist, because the deletion below changes what the row
    // set was made from. An empty value means that this was the last page.
    position = PropertyOf(rowSet, "Next");
    const std::vector<HDBFieldItem> fields = FieldItemsOf(inner);
    for (HObject* record : page)
        RemoveRecord(inner, record, fields);
    if (position.IsEmpty())
        return 0;
    CommitDatabaseBatch(did);
    return 1;
}

void DeleteRecords(uint32_t did, const char* searchText, const char* draftKey, const HValue& query)
{
    // A form sends every value as text: digits name the saved query.
    const char* text = query.GetTag() == HValue::kString ? query.GetString() : nullptr;
    // An empty text is not taken for digits. "17" counts as query 17, just as the number 17 does,
    // while "all" stays text and gives the query id 0.
    const bool digits = text && *text && std::strspn(text, "0123456789") == std::strlen(text);
    if (digits)
        text = nullptr;
    const uint32_t queryID = text ? 0 : query.GetDWord();
    // The short way is open only when nothing narrows the deletion: "all" together with the search
    // text "abc" goes through the batches and deletes the matches of "abc".
    const bool noSearch = !(searchText && *searchText) && !(draftKey && *draftKey) && queryID == 0;
    if (noSearch && text && StrICmp(text, "all") == 0 && AllowsDeletingAll(did)) {
        // Besides the records this sets the numbering fields back to their start, which the
        // batches do not do.
        RemoveAllRecords(did, true);
    } else {
        HValue position;
        // The body is empty because the batch moves position on by itself. It runs at least once,
        // and that first call is where the right to delete is demanded on this path.
        while (DeleteRecordsBatch(did, searchText, draftKey, queryID, position) != 0) {
        }
    }
    // Called once after the whole deletion and not per batch, also when nothing matched. The log
    // entry below is written on the same terms.
    if (auto notify = GetDBBulkRecordHooks().notifyRecordsDeleted)
        notify(did);
    HDBDeleteAllLogWriter writer(did);
    // The log names the query by its id or else the search text, where a null text is written as
    // an empty one.
    if (queryID)
        writer.SetQueryID(queryID);
    else
        writer.SetSearchText(searchText ? searchText : "");
    writer.Write();
}

// One set of hooks for the whole process, made at the first call. Whoever sets a hook must do so
// through this reference, as a copy would not be seen by DeleteRecords.
HDBBulkRecordHooks& GetDBBulkRecordHooks()
{
    static HDBBulkRecordHooks hooks;
    return hooks;
}

void RemoveAllRecords(uint32_t did, bool resetNumbering)
{
    RemoveAllRecordsOfInner(did, GetDatabaseInner(did, 0), resetNumbering);
}

// Empties each index as a whole instead of taking the records out one by one. No rights are asked
// here, so the caller must have settled them, as DeleteRecords does with AllowsDeletingAll.
void RemoveAllRecordsOfInner(uint32_t did, HObject* inner, bool resetNumbering)
{
    if (!inner)
        HTHROW(HServerException, kMissingObject);
    EmptyMap(inner->GetObject("CreateTimeIndex"));
    // Unlike the two time indexes, this one is made when it is missing.
    EmptyMap(GetChildObject(inner, "WhatsNew", IFACE_MAP, "DBIndexMap"));
    EmptyMap(inner->GetObject("CommentTimeIndex"));
    for (const HDBFieldItem& item : FieldItemsOf(inner)) {
        if (resetNumbering && item.field->GetType() == Defs::kNumbering) {
            // With "Start" at 100 and the counter at 257, the next record gets 100 again. Without
            // resetNumbering the counter stays at 257, although the records are gone.
            item.field->SetProperty("NextNumber", PropertyOf(item.field, "Start"));
            item.field->RemoveProperty("SettingChangedAfterNumbering");
        }
        if (item.indexed)
            EmptyMap(item.field->GetObject("Index"));
    }
    ClearCompositeIndexes(inner);
    // The task log would name records that are gone.
    RemoveTaskActivities(inner);
    // Every creator's copies go with the records; the next record made
    // starts its creator's entry afresh.
    RemoveCreatorIndex(inner);
    // The records go after the indexes that refer to them, so that no index is left naming a
    // record that no longer exists.
    EmptyMap(inner->GetObject("Records"));
    RemoveRecordFileFoldersAfterCommit(did);
    // This happens whether or not the numbering fields are reset, as it is a property of the
    // database and not of a field.
    inner->RemoveProperty("LastNumber");
}

int RenumberRecordsBatch(uint32_t did, uint32_t fid, int32_t& position, bool fromNext)
{
    return WalkFieldBatch(did, fid, position, [fromNext](HObject* inner, HDBField& field, HObject* record) {
        ChangeValue(inner, field, record, [&](HObject* changed) {
            // Taken before the number and the modification mark are set, since both steps may
            // alter what the key is made from. The old entry can be found only under this key.
            const HValue oldKey = WhatsNewKeyOf(changed);
            AssignNumberingValue(changed, &field, fromNext);
            SetRecordModified(inner, changed, 0);
            // A changed record moves in "WhatsNew" as an edit moves it.
            UpdateWhatsNewIndex(inner, inner->GetObject("WhatsNew"), changed, oldKey, WhatsNewKeyOf(changed));
        });
    });
}

// Position starts at 0, which the batch reads as the first record, and is moved on by each call.
// The loop ends when no further record is left.
void RenumberRecords(uint32_t did, uint32_t fid, bool fromNext)
{
    for (int32_t position = 0; RenumberRecordsBatch(did, fid, position, fromNext) != 0;) {
    }
}

int ReformatFieldValuesBatch(uint32_t did, uint32_t fid, int32_t& position)
{
    return WalkFieldBatch(did, fid, position, [](HObject* inner, HDBField& field, HObject* record) {
        ChangeValue(inner, field, record, [&](HObject* changed) {
            HRecord* values = InterfaceOf<HRecord>(changed);
            const HValue* stored = values->GetValue(field.GetID());
            // A record without a value is formatted as if it held an empty text, so it too has the
            // result written back.
            const char* text = stored ? stored->GetString() : nullptr;
            HBasicString<> formatted;
            FormatSelectValue(text ? text : "", field, formatted, false);
            values->SetValue(field.GetID(), HValue().SetString(formatted));
        });
    });
}

// Runs the batches to the end in the same way as RenumberRecords. An unknown field is refused by
// the first batch.
void ReformatFieldValues(uint32_t did, uint32_t fid)
{
    for (int32_t position = 0; ReformatFieldValuesBatch(did, fid, position) != 0;) {
    }
}

void RemoveUnsafeURLValues(HObject* inner)
{
    // A refused address is removed and not rewritten, and the field's indexes follow. A value that
    // yields no text is kept.
    RemoveFieldValues(inner, FieldsOfTypes(inner, {Defs::kURL}), [](const HValue& value) {
        const char* url = value.GetString();
        return url && !IsAllowedLinkURL(url, false);
    });
}

// Both field types are handled in a single walk, and their values go whatever they contain.
void ClearAppLinkValues(HObject* inner)
{
    RemoveFieldValues(inner, FieldsOfTypes(inner, {Defs::kAppAddress, Defs::kAppFile}), AnyValue);
}

void ClearCountButtonValues(uint32_t did)
{
    HObject* inner = GetDatabaseInner(did, 0);
    const std::vector<HDBField*> fields = FieldsOfTypes(inner, {Defs::kCountButton});
    if (fields.empty())
        return;
    EveryRecord(inner, [&](HObject* record) {
        for (HDBField* field : fields) {
            RemoveValueIf(inner, *field, record, AnyValue);
            // Done for each record, also where no count was stored, because the list of users is
            // kept apart from the value and would otherwise outlive it.
            RemoveCountButtonUsers(record, field->GetID());
        }
    });
}

// Visits the records in one walk without a commit, so the caller decides when the change becomes
// lasting.
void ClearSimpleReplies(HObject* inner)
{
    EveryRecord(inner, RemoveCommentReplies);
}

// Opens the walk of this file to other callers. The visitor is bound by the same rule as the
// clean-ups above: it may change a record but not the set of records.
void EveryStoredRecord(HObject* inner, const std::function<void(HObject* record)>& visit)
{
    EveryRecord(inner, visit);
}
