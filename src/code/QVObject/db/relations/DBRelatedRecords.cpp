// Related records of a field relation and lookup copies (see
// DBRelatedRecords.h).
#include "QVObject/db/relations/DBRelatedRecords.h"

#include <algorithm>
#include <vector>

#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/calc/DBCalcRecalc.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/calc/DBCalculator.h"
#include "QVObject/db/catalogue/DBFiles.h"
#include "QVObject/db/editors/DBValueEditorChangeSet.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/logs/HDBReLookupLogWriter.h"
#include "QVObject/db/records/DBRecordSelection.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/relations/DBRelations.h"
#include "objects/model/HCollection.h"
#include "objects/store/HSQLiteDatabase.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBConvert.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/DBRecordHiddenValues.h"
#include "QVObject/db/records/HDBRecords.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "QVObject/db/values/DBValueFormat.h"
#include "QVObject/db/values/DBValueGetterServices.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/btree/HBTreeBase.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/ObjectLookup.h"

namespace {

using Type = HDBFieldDefs::Type;

// Finds the related record for a key and copies its values into lookup fields, for a single record
// or for a whole database. The search takes the related key field's index where there is one and a
// walk over the records otherwise, and both pass over records the user may not read. The bulk run
// works in batches inside one savepoint, and for each record it copies the lookups, recalculates
// what depends on them and updates the indexes. Duplicate checks wait until the last batch, and
// stamps and log follow only when the savepoint has succeeded.
constexpr int kMissingObject = 501;

bool Flag(HObject& field, const char* name)
{
    // A property that is absent or empty counts as off.
    const HValue* value = field.GetProperty(name);
    return value && !value->IsEmpty() && value->GetInt() != 0;
}

bool HasText(HObject& field, const char* name)
{
    // Tests only that a value is there. Unlike Flag, it does not look at what the value is.
    const HValue* value = field.GetProperty(name);
    return value && !value->IsEmpty();
}

// The first readable record the index lists under the key. Empty keys do
// not sort in one place for every kind of key, so they are looked for
// over the whole index.
HObject* FromIndex(HDBIndexMap& index, const HValue& key, const HDBRecordRights& rights)
{
    HBTreeFlagsScope<HDBIndexItem> flags(&index);
    // Forward order is set explicitly, since "first" depends on it and the index object carries
    // its direction as a setting.
    index.SetReverse(0);
    const bool empty = key.IsEmpty();
    index.SetEmptyKeyStarts(empty ? 1 : 0);
    HValue wanted = key;
    // The comparison below needs the key in the index's normal form. It is made on a copy, so the
    // caller's key stays as it was.
    index.NormalizeKey(wanted);
    if (!index.Seek(empty ? HValue::GetNullValue() : key, 0))
        return nullptr;
    while (index.HasNextEntry()) {
        HDBIndexItem* item = index.GetRoot()->Next(nullptr);
        if (empty) {
            HValue held;
            item->GetKeyValue(held);
            // Filled keys may lie between empty ones, so the walk goes on instead of stopping at
            // the first of them.
            if (!held.IsEmpty())
                continue;
        } else if (index.CompareKey(item, wanted) != 0) {
            // Equal keys lie next to each other, so the first different one ends the search.
            return nullptr;
        }
        HObject* record = item->GetObject(index.GetStore());
        // Several records may share the key. If the first is not readable, the walk moves on to
        // the next one with the same key.
        if (record && rights.Allows(record))
            return record;
    }
    return nullptr;
}

HObject* FromRecords(HObject* records, HDBField& relatedKeyField, const HValue& key, HDBField& keyField,
                     const HDBRecordRights& rights)
{
    HMap* map = InterfaceOf<HMap>(records);
    if (!map)
        return nullptr;
    // The map also keeps direction and iteration as settings, so both are put in place before the
    // walk to make it run forward.
    records->SetProperty("Reverse", HValue().SetInt(0));
    records->SetProperty("CanIterate", HValue().SetInt(1));
    const uint32_t fid = relatedKeyField.GetID();
    for (HIterator* walk = map->Iterate(); walk && walk->HasNext();) {
        HObject* record = walk->GetNext();
        auto* values = InterfaceOf<HRecord>(record);
        if (!values)
            continue;
        // A record without a value is compared as a null value, which lets an empty key find it.
        const HValue* held = values->GetValue(fid);
        // The comparison comes first, so rights are worked out only for records whose key matches.
        if (CompareFieldValues(key, keyField, held ? *held : HValue::GetNullValue(), relatedKeyField, false) == 0 &&
            rights.Allows(record))
            return record;
    }
    return nullptr;
}

// Adapter that gives the value getters this file's relation search through their own interface. It
// holds no state, so one shared instance is enough.
class HDBRelationLookups : public HDBLookupRelations {
public:
    bool IsAvailable(HObject* relation) override
    {
        // An object that is not a field relation is reported as unavailable instead of failing.
        auto* stored = dynamic_cast<HDBFieldRelation*>(relation);
        return stored && stored->IsAvailable();
    }
    HObject* FindRelatedRecord(HObject* inner, HObject* relation, HObject* record) override
    {
        return FindRelatedRecords(inner, relation, record);
    }
};

} // namespace

HObject* FindRelatedRecords(HObject* inner, HObject* relation, HObject* record)
{
    auto* stored = dynamic_cast<HDBFieldRelation*>(relation);
    HObject* relatedInner = stored ? stored->GetRelatedInner() : nullptr;
    auto* own = InterfaceOf<HPersist>(inner);
    auto* related = InterfaceOf<HPersist>(relatedInner);
    // Two databases in one store count as the same database here, so a relation that points back
    // to its own is not followed.
    if (!record || !own || !related || own->GetStore() == related->GetStore())
        return nullptr;
    HDBField* keyField = FindField(inner, relation->GetProperty("FID")->GetDWord());
    HDBField* relatedKeyField = FindField(relatedInner, relation->GetProperty("RFID")->GetDWord());
    auto* values = InterfaceOf<HRecord>(record);
    if (!keyField || !relatedKeyField || !values)
        return nullptr;
    const HValue* key = values->GetValue(keyField->GetID());
    return FindRelatedRecordsByValue(relation->GetProperty("RDID")->GetDWord(), relatedInner, *relatedKeyField,
                                     key ? *key : HValue::GetNullValue(), *keyField);
}

HObject* FindRelatedRecordsByValue(uint32_t relatedDID, HObject* relatedInner, HDBField& relatedKeyField,
                                   const HValue& key, HDBField& keyField)
{
    const HDBRecordRights rights(relatedDID, HDBBaseAccess::kRead);
    // Rights on the related database as a whole are settled first, so a user with none never
    // starts a search.
    if (!rights.AllowsDatabase())
        return nullptr;
    // An indexed field must have its index object. If it is missing the call throws and does not
    // fall back to the slow walk.
    if (IsIndexedField(&relatedKeyField)) {
        auto* index = dynamic_cast<HDBIndexMap*>(relatedKeyField.GetObject("Index"));
        if (!index)
            HTHROW(HServerException, kMissingObject);
        return FromIndex(*index, key, rights);
    }
    return FromRecords(relatedInner->GetObject("Records"), relatedKeyField, key, keyField, rights);
}

void CopyLookupValue(HObject* destination, HDBField& destinationField, HObject* source, HDBField& sourceField)
{
    auto* target = InterfaceOf<HRecord>(destination);
    auto* from = InterfaceOf<HRecord>(source);
    if (!target)
        return;
    const uint32_t fid = destinationField.GetID();
    const HValue* held = from ? from->GetValue(sourceField.GetID()) : nullptr;
    const HValue value = held ? *held : HValue();
    const bool richText = destinationField.GetType() == Type::kText && Flag(destinationField, "RichEdit");
    // The old markup goes before anything is copied. If the source is empty or plain text, no
    // earlier rich text stays behind beside the new value.
    if (richText)
        RemoveHiddenValue(destination, fid);
    // A source of type kCurTimeCalc goes on to the converter even when nothing is stored for it.
    // For other types an empty value clears the destination.
    if (value.IsEmpty() && sourceField.GetType() != Type::kCurTimeCalc) {
        target->RemoveValue(fid);
        if (destinationField.GetType() == Type::kURL && HasText(sourceField, "Alias"))
            RemoveHiddenValue(destination, fid);
        return;
    }
    HDBValueConverter* converter = GetDBValueConverterFactory().Create(&sourceField, &destinationField);
    const HValue& converted = converter->Convert(value);
    // Conversion may leave nothing of a filled value. That is stored as no value, just like an
    // empty source.
    if (converted.IsEmpty())
        target->RemoveValue(fid);
    else
        target->SetValue(fid, converted);
    const uint32_t sourceID = sourceField.GetID();
    // Markup is copied only between two rich text fields, so a plain source leaves the destination
    // with its converted text alone.
    if (richText && sourceField.GetType() == Type::kText && Flag(sourceField, "RichEdit") && source)
        SetHiddenValue(destination, fid, GetHiddenValue(source, sourceID));
    if (destinationField.GetType() == Type::kURL && sourceField.GetType() == Type::kURL &&
        HasText(sourceField, "Alias"))
        SetHiddenValue(destination, fid, source ? GetHiddenValue(source, sourceID) : HValue::GetNullValue());
}

namespace {

// Upper limit of records per batch. A page with fewer is taken as the last one, so the row set's
// "Rows" and the end test must use this same number.
constexpr int32_t kBatchRecords = 1000;
constexpr const char* kSavepoint = "ReLookup";

// Lookup fields of other types are not searched for dependent calculations, so a type that
// calculations can read has to be listed here.
bool IsCalcOperandType(int32_t type)
{
    return type == Type::kNumber || type == Type::kDate || type == Type::kTime || type == Type::kDateTime ||
           type == Type::kTimeSpan;
}

HDBFieldRelation& RequireRelation(HObject* inner, uint32_t relationID)
{
    HDBFieldRelation* relation = FindFieldRelation(inner, relationID);
    if (!relation)
        HTHROW(HServerException, kMissingObject);
    return *relation;
}

// A changed value moves in the field's index and is noted for the
// composite indexes.
void NoteChange(HObject* inner, HDBField& field, HObject* record, const HValue& old)
{
    // The old value must be the one from before the change, since it is what leads to the entry
    // that has to move. Callers therefore copy it before they write.
    if (IsIndexedField(&field) && field.GetObject("Index"))
        UpdateFieldIndex(inner, &field, record, old, false);
    GetRecordChangeSet().AddChange(field.GetID(), old);
}

void RecalculateDependents(HObject* inner, HObject* record, const HDBFieldIDs& dependents)
{
    HObject* fields = inner->GetObject("Fields");
    auto* values = InterfaceOf<HRecord>(record);
    for (uint32_t fid : dependents) {
        HDBField* field = FindField(inner, fid);
        if (!field)
            continue;
        // Copied, not referenced, because SetValue below replaces the stored value while the index
        // update still needs the old one.
        const HValue old = *values->GetValue(fid);
        if (field->GetType() == Type::kCalc && FindCalculator(field))
            values->SetValue(fid, FindCalculator(field)->Calculate(record, fid, fields));
        else if (field->GetType() == Type::kTimeCalc && FindTimeCalculator(field))
            values->SetValue(fid, FindTimeCalculator(field)->Calculate(inner, record, fid));
        else
            continue;
        NoteChange(inner, *field, record, old);
    }
}

// One batch from head; the head of the next, 0 after the last.
uint32_t ReLookupBatch(uint32_t did, uint32_t relationID, const char* searchText, HObject* search, uint32_t head,
                       std::vector<uint32_t>& refreshed, uint32_t& count)
{
    HObject* inner = GetDatabaseInner(did, 0);
    HObject* records = GetChildObject(inner, "Records", IFACE_MAP, HDBRecords::kClassName);
    // Returning 0 here, as in the checks below, tells the caller's loop that there is no further
    // batch.
    if (!records)
        return 0;
    // Database, relation and fields are fetched anew in each batch, because the reload at the end
    // of the previous one may have replaced them.
    records->SetProperty("CanDeactivate", HValue().SetInt(1));
    HObject* rowSet = MakeRecordRowSet(did, nullptr, true, static_cast<int32_t>(head), 0, search,
                                       searchText && *searchText ? searchText : nullptr, kListWrite, false, false);
    HDBFieldRelation& relation = RequireRelation(GetDatabaseInner(did, 0), relationID);
    if (!rowSet || !relation.IsLinkAvailable())
        return 0;
    rowSet->SetProperty("Rows", HValue().SetInt(kBatchRecords));
    const uint32_t rdid = relation.GetProperty("RDID")->GetDWord();
    HObject* relatedInner = relation.GetRelatedInner();
    HDBField* keyField = relation.GetField();
    HDBField* relatedKeyField = relation.GetRelatedField();
    if (!relatedInner || !keyField || !relatedKeyField)
        return 0;
    // The two lists run in parallel: dependents[i] belongs to lookups[i]. An empty entry is
    // therefore added even for a field nothing depends on.
    std::vector<HDBField*> lookups;
    std::vector<HDBFieldIDs> dependents;
    for (HObject* member : MembersOf(relation.GetRelation("LookupFields"))) {
        auto* field = dynamic_cast<HDBField*>(member);
        if (!field || field->GetType() == Type::kRelation || !field->IsWritable())
            continue;
        lookups.push_back(field);
        HDBFieldIDs ids;
        if (IsCalcOperandType(field->GetType())) {
            // The field itself leads the list while its dependents are collected, and is then
            // removed so that the value just looked up is not recalculated.
            ids.push_back(field->GetID());
            CollectCalcDependents(inner->GetObject("Fields"), field->GetID(), ids);
            ids.erase(ids.begin());
        }
        dependents.push_back(ids);
    }
    // Copied before any record changes, so the edits below have no part in where the next batch
    // starts.
    const HValue next(*rowSet->GetProperty("Next"));
    std::vector<HObject*> page;
    // The walk is finished before the first edit, so changing records and indexes cannot disturb
    // the iterator.
    for (HIterator* walk = InterfaceOf<HCollection>(rowSet)->GetIterator(); walk && walk->HasNext();)
        page.push_back(walk->GetNext());
    for (HObject* record : page) {
        auto* values = InterfaceOf<HRecord>(record);
        if (!values)
            continue;
        const HValue* key = values->GetValue(keyField->GetID());
        // Searched once per record, so its lookup fields all come from the same related record.
        HObject* related = FindRelatedRecordsByValue(rdid, relatedInner, *relatedKeyField,
                                                     key ? *key : HValue::GetNullValue(), *keyField);
        // Starts the change notes for this record. They have to gather all fields before the
        // composite indexes are brought up to date below.
        GetRecordChangeSet().Reset(record);
        for (size_t i = 0; i < lookups.size(); ++i) {
            HDBField& field = *lookups[i];
            const uint32_t fid = field.GetID();
            const HValue old = *values->GetValue(fid);
            if (related) {
                HDBField* source = FindField(relatedInner, field.GetProperty("RFID")->GetDWord());
                // A source that is gone or unreadable leaves the old value untouched, and since
                // nothing changed, neither index nor dependents are updated.
                if (!source || !source->IsReadable())
                    continue;
                CopyLookupValue(record, field, related, *source);
            } else {
                values->RemoveValue(fid);
                // These types can carry a hidden value, rich text or an alias, which would
                // otherwise outlive the text it belongs to.
                if (field.GetType() == Type::kText || field.GetType() == Type::kURL)
                    RemoveHiddenValue(record, fid);
            }
            NoteChange(inner, field, record, old);
            // Runs after each lookup field, so a calculation that reads two of them is done twice,
            // and the second result has both new values.
            if (!dependents[i].empty())
                RecalculateDependents(inner, record, dependents[i]);
            // The fields are gathered during the first record only, while count is still 0, which
            // spares the later records the search through the list.
            if (count == 0 && std::find(refreshed.begin(), refreshed.end(), fid) == refreshed.end())
                refreshed.push_back(fid);
        }
        SetRecordModified(inner, record, 0);
        // Applied after the last field, so an index over several fields moves once from the old
        // combination to the new one.
        GetRecordChangeSet().ApplyToCompositeIndexes(inner, record);
        ++count;
    }
    // With 2500 records the batches hold 1000, 1000 and 500, and the short one ends the run. With
    // exactly 2000 the second page is full, and the empty "Next" ends it.
    if (next.IsEmpty() || page.size() < static_cast<size_t>(kBatchRecords))
        return 0;
    // Pointers into the database must not be used after this call. Only next, which is a copy, is
    // read.
    ReloadDatabaseBatch(did);
    return next.GetDWord();
}

} // namespace

uint32_t ReLookup(uint32_t did, uint32_t relationID, const char* searchText)
{
    return ReLookupSelected(did, relationID, searchText, nullptr, 0);
}

uint32_t ReLookupSelected(uint32_t did, uint32_t relationID, const char* searchText, HObject* search,
                          uint32_t queryID)
{
    HObject* inner = GetDatabaseInner(did, 0);
    HDBFieldRelation& relation = RequireRelation(inner, relationID);
    const uint32_t rdid = relation.GetProperty("RDID")->GetDWord();
    const uint32_t rfid = relation.GetProperty("RFID")->GetDWord();
    HDBField* relatedKeyField = FindField(GetDatabaseInner(rdid, 0), rfid);
    if (!relatedKeyField)
        HTHROW(HServerException, kMissingObject);
    // Every record of the run searches by this key, so the index is built first to replace a walk
    // over all related records each time. It happens before the savepoint opens and is not part of
    // what a refusal undoes.
    if (!IsIndexedField(relatedKeyField))
        RebuildFieldIndex(rdid, rfid);
    auto* store = dynamic_cast<HSQLiteDatabase*>(InterfaceOf<HPersist>(GetDatabaseInner(did, 0))->GetStore());
    std::vector<uint32_t> refreshed;
    uint32_t count = 0;
    RunInStoreSavepoint(store, kSavepoint, [&] {
        // Head 0 means the start on the way in and the end on the way out, which is why the test
        // follows the call.
        for (uint32_t head = 0;;) {
            head = ReLookupBatch(did, relationID, searchText, search, head, refreshed, count);
            if (head == 0)
                break;
        }
        // Checked only when all records have their new values. If one goes from 5 to 6 and another
        // from 6 to 7, a check after the first would see 6 twice and refuse a valid result.
        for (uint32_t fid : refreshed) {
            HDBField* field = FindField(GetDatabaseInner(did, 0), fid);
            if (field && field->IsUnique())
                field->FindDuplicateValues(1);
        }
    });
    // Placed after the savepoint, so a run that throws is neither stamped nor reported.
    if (count != 0) {
        TouchMTime(GetDatabaseInner(did, 0));
        ReportReLookup(did, relationID, queryID, searchText);
    }
    return count;
}

void BindLookupRelations()
{
    // Static because only its address is handed over, and the object must still exist when the
    // getters use it later.
    static HDBRelationLookups lookups;
    SetDBLookupRelations(&lookups);
}
