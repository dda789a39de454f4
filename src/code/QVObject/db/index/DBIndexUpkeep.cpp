// Index upkeep of a database's records (see DBIndexUpkeep.h).
#include "QVObject/db/index/DBIndexUpkeep.h"

#include <string>

#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/index/DBCompositeIndex.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/editors/DBValueEditorIndex.h"
#include "QVObject/db/fields/HDBField.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Keeps the index entries of one record in step with its values. The update functions work out the
// old and the new key and hand both to ApplyWithCreatorCopy, which changes the database-wide index
// through ApplyKeyChange, then runs a step for the creator's copy and undoes the first change if
// that step throws. New keys are read from the record, so its values must be set before an update
// and still be there for a removal. Composite indexes are reached through their sort definitions,
// and BindIndexUpkeep offers the same functions to the value editors.
constexpr int kRefused = 101;
constexpr int kMissingObject = 501;

void Require(int done)
{
    if (!done)
        HTHROW(HServerException, kRefused);
}

HMap& RequireMap(HObject* object)
{
    HMap* map = InterfaceOf<HMap>(object);
    if (!map)
        HTHROW(HServerException, kMissingObject);
    return *map;
}

HValue FieldValue(HObject* record, uint32_t fid)
{
    HRecord* values = InterfaceOf<HRecord>(record);
    return values ? *values->GetValue(fid) : HValue();
}

// Lists of different length are never equal, so {5} and {5, 0} count as two keys; the length test
// also keeps y[i] in range.
bool SameValues(const HDBCompositeIndexItem& a, const HDBCompositeIndexItem& b)
{
    const auto& x = a.GetValues();
    const auto& y = b.GetValues();
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].Compare(y[i]) != 0)
            return false;
    }
    return true;
}

// Keys that the index stores alike: a move between them would only put the
// entry behind its equals.
bool SameKey(HObject* indexObject, const HValue& a, const HValue& b)
{
    const HDBCompositeIndexItem* first = CompositeKeyOf(a);
    const HDBCompositeIndexItem* second = CompositeKeyOf(b);
    if (first || second)
        return first && second && SameValues(*first, *second);
    // NormalizeKey changes its argument, so it works on copies and the caller's keys stay as
    // given. An index that is no HDBIndexMap has its keys compared as they are.
    HValue x(a);
    HValue y(b);
    if (auto* index = dynamic_cast<HDBIndexMap*>(indexObject)) {
        index->NormalizeKey(x);
        index->NormalizeKey(y);
    }
    return x.Compare(y) == 0;
}

enum class Applied { Nothing, Added, Moved };

// A remove and an add rather than the map's key change, so that the new key
// is normalised as every stored key is.
Applied ApplyKeyChange(HObject* indexObject, HObject* record, bool add, const HValue& oldKey, const HValue& newKey)
{
    HMap& index = RequireMap(indexObject);
    const uint32_t id = record->GetID();
    // With add false and no entry under the old key, control falls through to the plain add, so a
    // record the index had missed gets its entry. With add true the old key is not looked at.
    if (!add && index.Exists(oldKey, id)) {
        if (SameKey(indexObject, oldKey, newKey))
            return Applied::Nothing;
        Require(index.Remove(oldKey, id));
        if (!index.Add(newKey, record)) {
            // The old entry is already out at this point; putting it back before the throw keeps
            // the record under its old key.
            index.Add(oldKey, record);
            HTHROW(HServerException, kRefused);
        }
        return Applied::Moved;
    }
    Require(index.Add(newKey, record));
    return Applied::Added;
}

// The results of these calls are not tested: this runs while another exception is being handled,
// and that one is to reach the caller. For a move from 5 to 8 it removes 8 and adds 5 again; for
// an added 8 it only removes 8.
void UndoKeyChange(HMap& index, HObject* record, Applied applied, const HValue& oldKey, const HValue& newKey)
{
    if (applied == Applied::Nothing)
        return;
    index.Remove(newKey, record->GetID());
    if (applied == Applied::Moved)
        index.Add(oldKey, record);
}

// The change in the database-wide index, then in the creator's copy; when
// the copy refuses, the database-wide index goes back as it was.
template <class CreatorStep>
void ApplyWithCreatorCopy(HObject* indexObject, HObject* record, bool add, const HValue& oldKey,
                          const HValue& newKey, CreatorStep creatorStep)
{
    const Applied applied = ApplyKeyChange(indexObject, record, add, oldKey, newKey);
    // ApplyKeyChange stands outside the try because it puts back its own failed move; only a
    // failure of the creator step needs the undo.
    try {
        creatorStep();
    } catch (...) {
        UndoKeyChange(RequireMap(indexObject), record, applied, oldKey, newKey);
        throw;
    }
}

bool IsMTimePart(const HValue& part)
{
    return part.GetTag() == HValue::kString && StrICmp(part.GetText(), "MTime") == 0;
}

bool IsFieldPart(const HValue& part)
{
    return part.GetTag() == HValue::kInteger || part.GetTag() == HValue::kReal;
}

// An "MTime" part counts as touched whatever fields changed. With the parts 12 and 15 and an old
// value for 15 only, the second part answers true; with an old value for 20 only, the answer is
// false.
bool TouchesKey(HVector& parts, const HDBOldValues& oldValues)
{
    for (int32_t i = 0; i < parts.GetCount(); ++i) {
        const HValue* part = parts.GetAt(i);
        if (part && (IsMTimePart(*part) || (IsFieldPart(*part) && oldValues.count(part->GetDWord()))))
            return true;
    }
    return false;
}

// The key the record stood under before the change. Its values are
// normalised as the stored entry's were, or a changed text would not be
// found under the form it was stored in.
void OldCompositeKey(HDBCompositeIndexMap& index, HObject* record, const HValue& oldMTime,
                     const HDBOldValues& oldValues, HDBCompositeIndexItem& key)
{
    HVector& parts = index.GetParts();
    // Starts from the key of the current values and puts the old ones over it by position. With
    // the parts 12 and 15 and an old value for 15 only, position 0 keeps the current value of 12
    // and position 1 gets the old one.
    CompositeKeyOfRecord(index, record, parts, key);
    auto& values = key.GetValues();
    for (size_t i = 0; i < values.size(); ++i) {
        const HValue* part = parts.GetAt(static_cast<int32_t>(i));
        if (!part)
            continue;
        if (IsMTimePart(*part)) {
            values[i] = oldMTime;
        } else if (IsFieldPart(*part)) {
            auto old = oldValues.find(part->GetDWord());
            if (old == oldValues.end())
                continue;
            values[i] = old->second;
        } else {
            continue;
        }
        index.NormalizeKey(values[i]);
    }
}

class HDBIndexUpkeep : public HDBValueIndexUpkeep {
public:
    void AddEntry(HDBField& field, HObject* record) override
    {
        UpdateFieldIndex(GetDatabaseInnerOf(record), &field, record, HValue(), true);
    }
    void MoveEntry(HDBField& field, HObject* record, const HValue& oldValue) override
    {
        UpdateFieldIndex(GetDatabaseInnerOf(record), &field, record, oldValue, false);
    }
    void ApplyRecordChanges(HObject* inner, HObject* record, const HValue& oldMTime,
                            const HDBOldValues& oldValues) override
    {
        UpdateCompositeIndexes(inner, record, oldMTime, oldValues, false);
    }
};

} // namespace

bool IsIndexedField(HObject* field)
{
    if (auto* defined = dynamic_cast<HDBField*>(field))
        return defined->IsIndexed() != 0;
    return field && (field->GetProperty("Sort")->GetInt() != 0 || field->GetProperty("ValidIndex")->GetInt() != 0);
}

bool HasCreateTimeIndex(HObject* inner)
{
    return inner && InterfaceOf<HMap>(inner->GetObject("CreateTimeIndex"));
}

// The creator's copy goes by the field id in decimal, so field 12 is passed on as "12". The record
// must already hold its new value, as the new key is read from it here.
void UpdateFieldIndex(HObject* inner, HObject* field, HObject* record, const HValue& oldKey, bool add)
{
    const uint32_t fid = field->GetID();
    const HValue newKey = FieldValue(record, fid);
    const std::string name = std::to_string(fid);
    ApplyWithCreatorCopy(field->GetObject("Index"), record, add, oldKey, newKey,
                         [&] { UpdateCreatorIndex(inner, record, name.c_str(), add, oldKey, newKey); });
}

void UpdateCreateTimeIndex(HObject* inner, HObject* record, const HValue& oldKey, bool add)
{
    const HValue newKey = *record->GetProperty("CTime");
    ApplyWithCreatorCopy(inner->GetObject("CreateTimeIndex"), record, add, oldKey, newKey, [&] {
        UpdateCreatorIndex(inner, record, kCreatorCreateTime, oldKey.IsEmpty(), oldKey, newKey);
    });
}

void UpdateWhatsNewIndex(HObject* inner, HObject* whatsNew, HObject* record, const HValue& oldKey,
                         const HValue& newKey)
{
    const bool add = oldKey.IsEmpty();
    ApplyWithCreatorCopy(whatsNew, record, add, oldKey, newKey,
                         [&] { UpdateCreatorIndex(inner, record, kCreatorWhatsNew, add, oldKey, newKey); });
}

// A refusal undoes the change for the definition in hand and ends the loop; definitions handled
// before it keep their new entries.
void UpdateCompositeIndexes(HObject* inner, HObject* record, const HValue& oldMTime, const HDBOldValues& oldValues,
                            bool add)
{
    for (HObject* definition : SortDefinitionsOf(inner))
        UpdateCompositeIndex(inner, definition, record, oldMTime, oldValues, add);
}

void UpdateCompositeIndex(HObject* inner, HObject* definition, HObject* record, const HValue& oldMTime,
                          const HDBOldValues& oldValues, bool add)
{
    HVector* parts = InterfaceOf<HVector>(definition->GetObject("FIDs"));
    // Tested before GetSortDefinitionIndex, which would create a missing index even for a
    // definition that the change does not concern.
    if (!add && (!parts || !TouchesKey(*parts, oldValues)))
        return;
    HDBCompositeIndexMap& index = GetSortDefinitionIndex(definition);
    HDBCompositeIndexItemWrap oldKey;
    HDBCompositeIndexItemWrap newKey;
    if (!add)
        OldCompositeKey(index, record, oldMTime, oldValues, oldKey);
    CompositeKeyOfRecord(index, record, index.GetParts(), newKey);
    const HValue oldValue = add ? HValue() : oldKey.KeyValue();
    const HValue newValue = newKey.KeyValue();
    ApplyWithCreatorCopy(&index, record, add, oldValue, newValue, [&] {
        UpdateCreatorCompositeIndex(inner, definition, record, add, oldValue, newValue);
    });
}

void RemoveFromCompositeIndexes(HObject* inner, HObject* record)
{
    for (HObject* definition : SortDefinitionsOf(inner)) {
        // Looked up directly, so that a removal does not create an index; a definition without one
        // is passed over. An entry that is not there is no error either, as the result of Remove
        // is not tested.
        auto* index = dynamic_cast<HDBCompositeIndexMap*>(definition->GetObject("Index"));
        if (!index)
            continue;
        HDBCompositeIndexItemWrap key;
        CompositeKeyOfRecord(*index, record, index->GetParts(), key);
        index->Remove(key.KeyValue(), record->GetID());
    }
}

// A definition without an index gets an empty one here, and an "Index" of another kind ends the
// loop with 101.
void ClearCompositeIndexes(HObject* inner)
{
    for (HObject* definition : SortDefinitionsOf(inner))
        GetSortDefinitionIndex(definition).RemoveAll();
}

std::vector<HObject*> MembersOf(HObject* collectionObject)
{
    std::vector<HObject*> members;
    EveryCollectionMember(collectionObject, [&](HObject* member) { members.push_back(member); });
    return members;
}

std::vector<HObject*> SortDefinitionsOf(HObject* inner)
{
    return MembersOf(GetRelationObject(inner, "CompositeIndexes", RELATION_LIST, "Database", "Relation"));
}

HDBCompositeIndexMap& GetSortDefinitionIndex(HObject* definition)
{
    // Has to be read before GetChildObject, which creates a missing index: afterwards a new one
    // could not be told from an old one, and only a new one gets its parts and reverse flags here.
    const bool missing = definition->GetObject("Index") == nullptr;
    auto* index = dynamic_cast<HDBCompositeIndexMap*>(
        GetChildObject(definition, "Index", IFACE_MAP, HDBCompositeIndexMap::kClassName));
    if (!index)
        HTHROW(HServerException, kRefused);
    if (missing) {
        index->SetParts(InterfaceOf<HPersist>(GetChildObject(definition, "FIDs", IFACE_VECTOR, "Items")));
        index->SetReverseFlags(InterfaceOf<HPersist>(GetChildObject(definition, "Revs", IFACE_VECTOR, "Items")));
    }
    return *index;
}

// Compares counts, not entries: 250 records against 249 entries give 0, while equal counts pass
// whatever keys the entries have. Without "Records" there is nothing to index and the answer is 1.
int IsFieldIndexComplete(HObject* inner, HObject* field)
{
    HObject* records = inner->GetObject("Records");
    if (!records || !IsIndexedField(field))
        return 1;
    HObject* index = field->GetObject("Index");
    RequireMap(index);
    return index->GetProperty("Count")->GetInt() == records->GetProperty("Count")->GetInt() ? 1 : 0;
}

int AreFieldIndexesComplete(HObject* inner)
{
    for (HObject* field : MembersOf(inner->GetObject("Fields"))) {
        if (!IsFieldIndexComplete(inner, field))
            return 0;
    }
    return 1;
}

// The object is static because its address is handed out and has to outlive this call; binding
// again passes the same object.
void BindIndexUpkeep()
{
    static HDBIndexUpkeep upkeep;
    SetValueIndexUpkeep(&upkeep);
}
