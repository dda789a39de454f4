// The creator index (see DBCreatorIndex.h).
#include "QVObject/db/index/DBCreatorIndex.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/process/HException.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Keeps separate copies of a database's record list and indexes for each record creator. The inner
// object's "CreatorIndex" maps a creator id to an entry, and the entry maps a name to a holder
// whose "Index" relation is the copy; field and sort-definition copies are named by their decimal
// id. Adding, updating and moving records make missing levels on the way and do nothing while the
// creator index is inactive. Rebuilding drops copies and refills them in batches, while the
// lookups for the login user only read and answer null when a level is missing.
constexpr int kRefused = 101;
constexpr const char* kCreatorIndex = "CreatorIndex";
constexpr const char* kRecordsRelationKey = "CreatorRecords";

struct SubIndexKind {
    const char* relationClass;
};
constexpr SubIndexKind kRecordList{HDBRecordsRelation::kClassName};
// Used for the modification-time and creation-time copies too, since UpdateCreatorIndex passes it
// whatever the name.
constexpr SubIndexKind kFieldIndex{"IndexRelation"};
constexpr SubIndexKind kCompositeIndex{HDBCompositeIndexRelation::kClassName};

// Turns a 0 answer of a map operation into an exception, so that a failed index change stops the
// caller instead of passing unnoticed.
void Require(int done)
{
    if (!done)
        HTHROW(HServerException, kRefused);
}

std::string Decimal(uint32_t id)
{
    return std::to_string(id);
}

HValue TextKey(const std::string& text)
{
    return HValue().SetString(text.c_str());
}

HValue CreatorKey(uint32_t uid)
{
    // Ids from 2147483648 upward become negative keys. That does no harm as long as every lookup
    // and add goes through this function, because both then use the same key.
    return HValue().SetInt(static_cast<int32_t>(uid));
}

uint32_t CreatorOf(HObject* record)
{
    return record->GetProperty("UID")->GetDWord();
}

HValue FieldValue(HObject* record, uint32_t field)
{
    HRecord* values = InterfaceOf<HRecord>(record);
    // An object that holds no field values gives the empty value, which is then used as its key.
    return values ? *values->GetValue(field) : HValue();
}

// The relation key records link back under, and the class of the copy.
std::string RelationKeyOf(const std::string& name)
{
    // Field 17 gives "Creator17". IsRecordInCreatorFieldIndex builds the same text to get from a
    // record to its copy, so the two must change together.
    return name == kCreatorRecords ? kRecordsRelationKey : "Creator" + name;
}

HObject* FindCreatorIndex(HObject* inner)
{
    HObject* index = inner ? inner->GetObject(kCreatorIndex) : nullptr;
    return InterfaceOf<HMap>(index) ? index : nullptr;
}

HObject* GetCreatorIndex(HObject* inner)
{
    return GetChildObject(inner, kCreatorIndex, IFACE_MAP, "DWordMap");
}

HObject* FindCreatorEntry(HObject* creatorIndex, uint32_t uid)
{
    // The index passed in must be null or a map, as FindCreatorIndex and GetCreatorIndex deliver
    // it; it is used here without another check.
    HObject* entry = creatorIndex ? InterfaceOf<HMap>(creatorIndex)->Lookup(CreatorKey(uid)) : nullptr;
    return InterfaceOf<HMap>(entry) ? entry : nullptr;
}

HObject* GetCreatorEntry(HObject* inner, uint32_t uid)
{
    HObject* creatorIndex = GetCreatorIndex(inner);
    if (HObject* entry = FindCreatorEntry(creatorIndex, uid))
        return entry;
    HPersist* entry = CreateObjectByClassName("UniqueStringMap", creatorIndex);
    // The new entry is filed under the same key form that FindCreatorEntry looks up, so the next
    // call finds it instead of making a second one.
    Require(InterfaceOf<HMap>(creatorIndex)->Add(CreatorKey(uid), entry));
    return entry;
}

// The copy named name in a creator entry, or null.
HMap* FindSubIndex(HObject* entry, const std::string& name)
{
    // Two steps lead to the copy: the name finds the holder, and the holder's relation finds the
    // map. A break at either step gives null, and nothing is created.
    HObject* holder = entry ? InterfaceOf<HMap>(entry)->Lookup(TextKey(name)) : nullptr;
    HTarget* target = InterfaceOf<HTarget>(holder);
    return target ? InterfaceOf<HMap>(target->GetRelation("Index")) : nullptr;
}

// The copy, made with its holder when missing; made tells whether the
// copy itself was new.
HMap* GetSubIndex(HObject* entry, const std::string& name, SubIndexKind kind, bool* made = nullptr)
{
    HMap* entries = InterfaceOf<HMap>(entry);
    HObject* holder = entries->Lookup(TextKey(name));
    if (!holder) {
        holder = CreateObjectByClassName("Object", entry);
        Require(entries->Add(TextKey(name), holder));
    }
    HTarget* target = InterfaceOf<HTarget>(holder);
    if (!target)
        HTHROW(HServerException, kRefused);
    // Must be read before GetRelationObject, which makes the missing copy; afterwards a new copy
    // could not be told from an old one.
    const bool missing = target->GetRelation("Index") == nullptr;
    HMap* copy = InterfaceOf<HMap>(
        GetRelationObject(holder, "Index", RELATION_MAP, RelationKeyOf(name).c_str(), kind.relationClass));
    if (!copy)
        HTHROW(HServerException, kRefused);
    if (made)
        *made = missing;
    return copy;
}

void RemoveFromCopy(HObject* entry, const std::string& name, const HValue& key, HObject* record)
{
    // Uses the finding function, so taking a record out never creates a copy. The result of Remove
    // is ignored: a record that was not listed is no error.
    if (HMap* copy = FindSubIndex(entry, name))
        copy->Remove(key, record->GetID());
}

void ApplyKeyChange(HMap* copy, HObject* record, bool add, const HValue& oldKey, const HValue& newKey)
{
    const uint32_t id = record->GetID();
    // A change of key is possible only where the old entry exists. A record the copy does not hold
    // yet, for instance because the copy was only just made, is added under the new key instead.
    if (!add && copy->Exists(oldKey, id))
        Require(copy->ChangeKey(oldKey, id, newKey));
    else
        Require(copy->Add(newKey, record));
}

// The common gate of the updates: a null record, an inactive creator index or a record with
// creator 0 means there is no copy to keep.
bool IsMaintained(HObject* inner, HObject* record)
{
    return record && IsCreatorIndexActive(inner) && CreatorOf(record) != 0;
}

// Visits the map's objects with iteration and unloading on, as long as
// visit answers true; false when a visit stopped it.
template <class Visit>
bool EveryMember(HObject* mapObject, Visit visit)
{
    HMap* map = InterfaceOf<HMap>(mapObject);
    // No map counts as a completed walk, so callers may pass the null of a missing creator index.
    if (!map)
        return true;
    mapObject->SetProperty("CanIterate", HValue().SetInt(1));
    mapObject->SetProperty("CanDeactivate", HValue().SetInt(1));
    bool all = true;
    HIterator* members = map->Iterate();
    // The flag is tested first, so no further step is taken once a visit has answered false.
    while (all && members->HasNext())
        all = visit(members->GetNext());
    // A walk left midway would keep the map iterating, and its later seeks
    // would find nothing: without CanIterate one more step ends it.
    mapObject->SetProperty("CanIterate", HValue().SetInt(0));
    members->HasNext();
    mapObject->SetProperty("CanDeactivate", HValue().SetInt(0));
    return all;
}

std::vector<HObject*> IndexedFields(HObject* inner)
{
    std::vector<HObject*> fields;
    for (HObject* field : MembersOf(inner->GetObject("Fields"))) {
        if (IsIndexedField(field))
            fields.push_back(field);
    }
    return fields;
}

HObject* FindIndexedField(HObject* inner, uint32_t id)
{
    // Only indexed fields are searched, so the id of an existing field without an index gives
    // null.
    for (HObject* field : IndexedFields(inner))
        if (field->GetID() == id)
            return field;
    return nullptr;
}

// The sort definitions whose "Index" is a composite index, with it.
std::vector<std::pair<HObject*, HDBCompositeIndexMap*>> SortDefinitions(HObject* inner)
{
    std::vector<std::pair<HObject*, HDBCompositeIndexMap*>> definitions;
    HTarget* target = InterfaceOf<HTarget>(inner);
    if (!target)
        return definitions;
    for (HObject* definition : MembersOf(target->GetRelation("CompositeIndexes"))) {
        // A definition whose "Index" is missing or of another class is left out, so the callers
        // can use the index pointer unchecked.
        if (auto* index = dynamic_cast<HDBCompositeIndexMap*>(definition->GetObject("Index")))
            definitions.emplace_back(definition, index);
    }
    return definitions;
}

std::unique_ptr<HDBCompositeIndexItemWrap> CompositeKeyFor(HDBCompositeIndexMap* index, HObject* record)
{
    // The key is made on the heap because KeyValue holds a pointer to it and the address must stay
    // the same when ownership passes to the caller. The callers use it within one statement, so
    // the temporary outlives the call it is passed to.
    auto key = std::make_unique<HDBCompositeIndexItemWrap>();
    CompositeKeyOfRecord(*index, record, index->GetParts(), *key);
    return key;
}

// The record's copies beside "Records": modification time, creation time
// when the database keeps that index, every indexed field and every sort
// definition.
void AddToCreatorCopies(HObject* inner, HObject* record)
{
    // With add set, the old key is not looked at, so an empty value serves for it in all these
    // calls.
    UpdateCreatorIndex(inner, record, kCreatorWhatsNew, true, HValue(), WhatsNewKeyOf(record));
    if (inner->GetObject("CreateTimeIndex"))
        UpdateCreatorIndex(inner, record, kCreatorCreateTime, true, HValue(), *record->GetProperty("CTime"));
    for (HObject* field : IndexedFields(inner))
        UpdateCreatorIndex(inner, record, Decimal(field->GetID()).c_str(), true, HValue(),
                           FieldValue(record, field->GetID()));
    for (const auto& [definition, index] : SortDefinitions(inner))
        UpdateCreatorCompositeIndex(inner, definition, record, true, HValue(),
                                    CompositeKeyFor(index, record)->KeyValue());
}

// Takes the record out of every copy of the creator entry it is moving from.
void RemoveFromCreatorCopies(HObject* inner, HObject* entry, HObject* record, const HValue& oldWhatsNewKey)
{
    // Apart from the modification key, the keys are read from the record as it is now. Number,
    // creation time and field values must therefore still be those it was filed under; the old
    // modification key is passed in because MTime may already have changed.
    RemoveFromCopy(entry, kCreatorRecords, *record->GetProperty("RNumber"), record);
    RemoveFromCopy(entry, kCreatorWhatsNew, oldWhatsNewKey, record);
    RemoveFromCopy(entry, kCreatorCreateTime, *record->GetProperty("CTime"), record);
    for (HObject* field : IndexedFields(inner))
        RemoveFromCopy(entry, Decimal(field->GetID()), FieldValue(record, field->GetID()), record);
    for (const auto& [definition, index] : SortDefinitions(inner))
        RemoveFromCopy(entry, Decimal(definition->GetID()), CompositeKeyFor(index, record)->KeyValue(), record);
}

void RemoveCreatorSubIndexNamed(uint32_t did, const std::string& name)
{
    HObject* creatorIndex = FindCreatorIndex(GetDatabaseInner(did, 0));
    EveryMember(creatorIndex, [&](HObject* entry) {
        if (HMap* entries = InterfaceOf<HMap>(entry))
            entries->RemoveKey(TextKey(name));
        // Answering true keeps the walk going, so the name is dropped from the entry of every
        // creator.
        return true;
    });
}

} // namespace

bool IsCreatorIndexActive(HObject* inner)
{
    auto* access = inner ? dynamic_cast<HDBAccess*>(inner->GetObject("Access")) : nullptr;
    return access && access->IsCreatorValid();
}

void AddToCreatorIndex(HObject* inner, HObject* record)
{
    if (!IsMaintained(inner, record))
        return;
    // The creator's entry and its record list are made on first use, so a new creator needs no
    // preparation.
    HMap* records = GetSubIndex(GetCreatorEntry(inner, CreatorOf(record)), kCreatorRecords, kRecordList);
    Require(records->Add(*record->GetProperty("RNumber"), record));
}

void UpdateCreatorIndex(HObject* inner, HObject* record, const char* name, bool add, const HValue& oldKey,
                        const HValue& newKey)
{
    if (!IsMaintained(inner, record))
        return;
    HMap* copy = GetSubIndex(GetCreatorEntry(inner, CreatorOf(record)), name, kFieldIndex);
    ApplyKeyChange(copy, record, add, oldKey, newKey);
}

void UpdateCreatorCompositeIndex(HObject* inner, HObject* definition, HObject* record, bool add,
                                 const HValue& oldKey, const HValue& newKey)
{
    if (!definition || !IsMaintained(inner, record))
        return;
    bool made = false;
    HMap* copy =
        GetSubIndex(GetCreatorEntry(inner, CreatorOf(record)), Decimal(definition->GetID()), kCompositeIndex, &made);
    // A new copy does not know its parts or directions yet. Both lists must be set before the key
    // is added, because comparing entries loads the reverse list and throws without it.
    if (made) {
        auto* relation = dynamic_cast<HDBCompositeIndexMap*>(copy);
        if (!relation)
            HTHROW(HServerException, kRefused);
        relation->SetParts(InterfaceOf<HPersist>(GetChildObject(definition, "FIDs", IFACE_VECTOR, "Items")));
        relation->SetReverseFlags(InterfaceOf<HPersist>(GetChildObject(definition, "Revs", IFACE_VECTOR, "Items")));
    }
    ApplyKeyChange(copy, record, add, oldKey, newKey);
}

void MoveRecordToCreator(HObject* inner, HObject* record, uint32_t oldCreator, const HValue& oldWhatsNewKey)
{
    // The record must already carry its new creator, since CreatorOf reads it here and again when
    // the copies are added; the previous one is known only from oldCreator.
    if (!record || !IsCreatorIndexActive(inner) || CreatorOf(record) == oldCreator)
        return;
    HObject* oldEntry = nullptr;
    if (oldCreator != 0) {
        oldEntry = FindCreatorEntry(FindCreatorIndex(inner), oldCreator);
        if (!oldEntry)
            return;
        // A record whose creator is cleared leaves the old creator's lists
        // too, or that creator would still be shown it as his own.
        RemoveFromCreatorCopies(inner, oldEntry, record, oldWhatsNewKey);
    }
    const HValue whatsNew = WhatsNewKeyOf(record);
    // The database-wide index files the record by the same modification key, so it is moved from
    // the old key to the present one along with the creator's copies.
    if (HMap* databaseWide = InterfaceOf<HMap>(inner->GetObject("WhatsNew")))
        databaseWide->ChangeKey(oldWhatsNewKey, record->GetID(), whatsNew);
    // For a move from creator 7 to 9 the record leaves the lists of 7 and goes on to those of 9.
    // For a move from 7 to 0 the work ends here, with the record in no creator's lists.
    if (CreatorOf(record) == 0)
        return;
    AddToCreatorIndex(inner, record);
    AddToCreatorCopies(inner, record);
}

void RemoveCreatorSubIndex(uint32_t did, uint32_t id)
{
    RemoveCreatorSubIndexNamed(did, Decimal(id));
}

void RemoveCreatorCreateTimeIndex(uint32_t did)
{
    RemoveCreatorSubIndexNamed(did, kCreatorCreateTime);
}

void RemoveCreatorIndex(HObject* inner)
{
    if (inner && inner->GetObject(kCreatorIndex))
        inner->RemoveObject(kCreatorIndex);
}

void RebuildCreatorIndex(uint32_t did, uint32_t id)
{
    // The getting form is used so that the index exists even when it was removed before.
    HObject* creatorIndex = GetCreatorIndex(GetDatabaseInner(did, 0));
    // Id 0 empties the entries of all creators; any other id drops only the copies of that name
    // and leaves the rest usable.
    if (id == 0)
        InterfaceOf<HMap>(creatorIndex)->RemoveAll();
    else
        RemoveCreatorSubIndex(did, id);
    // Each batch answers the point where the next one resumes, and 0 ends the work. If the batches
    // answer 400 and then 0, two calls are made, with 1 and with 400.
    for (int32_t resume = 1; resume != 0;)
        resume = RebuildIndexBatch(did, HDBIndexKind::kCreator, id, resume);
}

bool CanRebuildCreatorCopies(HObject* inner, uint32_t id)
{
    // Id 0 stands for all copies. The id of a sort definition is no indexed field and is refused.
    return id == 0 || FindIndexedField(inner, id) != nullptr;
}

void RebuildCreatorCopiesOf(HObject* inner, uint32_t id, HObject* record)
{
    // One id refills just that field's copy. Id 0 needs both calls below, because
    // AddToCreatorCopies leaves out the record list.
    if (id != 0) {
        UpdateCreatorIndex(inner, record, Decimal(id).c_str(), true, HValue(), FieldValue(record, id));
        return;
    }
    AddToCreatorIndex(inner, record);
    AddToCreatorCopies(inner, record);
}

HValue WhatsNewKeyOf(HObject* record)
{
    const HValue* modified = record->GetProperty("MTime");
    // A record that was never modified is ordered by its creation time, so it still has a place in
    // the modification order.
    return modified->IsEmpty() ? *record->GetProperty("CTime") : *modified;
}

void RepairCreatorIndex(uint32_t did)
{
    // One incomplete field is enough to rebuild everything, because the check does not tell which
    // field failed.
    if (!AreCreatorFieldIndexesComplete(GetDatabaseInner(did, 0)))
        RebuildCreatorIndex(did, 0);
}

int AreCreatorFieldIndexesComplete(HObject* inner)
{
    for (HObject* field : MembersOf(inner->GetObject("Fields"))) {
        if (!IsCreatorFieldIndexComplete(inner, field))
            return 0;
    }
    return 1;
}

int IsCreatorFieldIndexComplete(HObject* inner, HObject* field)
{
    // An inactive creator index or a field without an index has nothing to be complete in.
    // Answering 1 keeps RepairCreatorIndex from rebuilding for it.
    if (!IsCreatorIndexActive(inner) || !IsIndexedField(field))
        return 1;
    // The walk stops at the first record that is missing from its creator's copy, so a full pass
    // over the records is needed only when the answer is 1.
    return EveryMember(inner->GetObject("Records"),
                       [&](HObject* record) { return IsRecordInCreatorFieldIndex(field, record) != 0; })
               ? 1
               : 0;
}

int IsRecordInCreatorFieldIndex(HObject* field, HObject* record)
{
    // A record without a creator belongs in no copy, so its absence does not count as a gap.
    if (!record || CreatorOf(record) == 0)
        return 1;
    HTarget* target = InterfaceOf<HTarget>(record);
    const uint32_t fid = field ? field->GetID() : 0;
    // The copy is reached from the record's side through its back-link, not through the creator's
    // entry. A record never added has no such link and counts as missing, even where the copy
    // exists.
    HTarget* holder = target ? InterfaceOf<HTarget>(target->GetRelation(("Creator" + Decimal(fid)).c_str())) : nullptr;
    HMap* copy = holder ? InterfaceOf<HMap>(holder->GetRelation("Index")) : nullptr;
    return copy && copy->Exists(FieldValue(record, fid), record->GetID()) ? 1 : 0;
}

HObject* FindCreatorIndexItemOfLoginUser(HObject* inner)
{
    const uint32_t uid = LoginUserID();
    // User id 0 means nobody is logged in and is never looked up.
    return uid != 0 ? FindCreatorEntry(FindCreatorIndex(inner), uid) : nullptr;
}

HMap* FindLoginUserSubIndex(HObject* inner, uint32_t id)
{
    return FindSubIndex(FindCreatorIndexItemOfLoginUser(inner), Decimal(id));
}

HMap* FindLoginUserSubIndexNamed(HObject* inner, const char* name)
{
    return FindSubIndex(FindCreatorIndexItemOfLoginUser(inner), name ? name : "");
}

int IsRecordOfCreator(uint32_t did, uint32_t id, bool loginUserOnly)
{
    HObject* inner = GetDatabaseInner(did, 1);
    const HValue name = TextKey(Decimal(id));
    const auto holds = [&](HObject* entry) {
        HMap* entries = InterfaceOf<HMap>(entry);
        // Only the presence of a holder under the name is tested; what its copy contains is not
        // looked at.
        return entries && entries->Lookup(name) != nullptr;
    };
    if (loginUserOnly)
        return holds(FindCreatorIndexItemOfLoginUser(inner)) ? 1 : 0;
    // The visit is negated: the walk goes on while entries lack the name and stops at the first
    // that has it. A walk that was stopped therefore means found and gives 1, and a missing
    // creator index gives 0.
    return EveryMember(FindCreatorIndex(inner), [&](HObject* entry) { return !holds(entry); }) ? 0 : 1;
}
