// Field relation operations and the feed key check (see DBRelations.h).
#include "QVObject/db/relations/DBRelations.h"

#include <cstring>
#include <string>

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexRebuild.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/relations/HDBFieldRelation.h"
#include "TXTools/process/HException.h"
#include "TXTools/crypto/SecretCompare.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/store/HDatabase.h"
#include "script/ScriptNames.h"

namespace {

using Type = HDBFieldDefs::Type;

// The first two codes are thrown as HServerException and the last two as HQVException, so a caller
// that catches by class has to expect both.
constexpr int kBadInput = 10204;
constexpr int kMissingObject = 501;
constexpr int kNameTaken = 13830;
constexpr int kIncompatible = 13831;

// With create set, a missing list is made under the inner object; without it, a missing list gives
// null. The cast also turns an object of another class into null, so callers have one test to
// make.
HDBFieldRelations* RelationList(HObject* inner, bool create)
{
    HObject* list = create ? GetChildObject(inner, "FieldRelations", IFACE_COLLECTION, HDBFieldRelations::kClassName)
                           : inner->GetObject("FieldRelations");
    return dynamic_cast<HDBFieldRelations*>(list);
}

// The name must not be null, since it is measured with strlen. AddFieldRelation excludes id 0,
// while ModifyFieldRelation excludes the relation being changed, so that it does not clash with
// itself.
void CheckName(HDBFieldRelations* list, const char* name, uint32_t excludeID)
{
    if (!IsWellFormedUTF8(name, static_cast<int32_t>(std::strlen(name))))
        HTHROW(HServerException, kBadInput);
    try {
        // This check reports a clash by throwing a plain int. It is turned into an HQVException
        // here so that callers meet exception classes only; anything else it throws passes through
        // unchanged.
        CheckUniqueChildName(list, name, kNameTaken, excludeID);
    } catch (int) {
        HTHROW(HQVException, kNameTaken);
    }
}

// The two key fields must exist and go together.
void CheckKeyFields(HObject* inner, const HDBRelationSettings& settings)
{
    HDBField* field = FindField(inner, settings.fid);
    if (!field)
        HTHROW(HServerException, kMissingObject);
    // In the request's mode, not read-only: the first opening of a store
    // decides its mode, and the related key's index may be built next.
    HDBField* related = FindField(GetDatabaseInner(settings.relatedDID, 0), settings.relatedFID);
    if (!related)
        HTHROW(HServerException, kMissingObject);
    // The order of the arguments matters, because the test is not symmetric: an own kNumber field
    // may point to a kCalc field, but an own kCalc field may point to nothing.
    if (!IsRelationTypeCompatible(field->GetType(), related->GetType()))
        HTHROW(HQVException, kIncompatible);
}

// Overwrites every setting of the relation, so a caller that needs the old values must read them
// first, as ModifyFieldRelation does with the related key.
void Store(HObject* relation, const HDBRelationSettings& settings)
{
    const auto integer = [&](const char* name, int64_t value) {
        // Values travel as int64_t, so that unsigned ids and signed flags share one helper, and
        // are stored as 32-bit integers. An id of 3000000000 is stored as -1294967296, which is
        // why the ids are read back with GetDWord.
        relation->SetProperty(name, HValue().SetInt(static_cast<int32_t>(value)));
    };
    relation->SetProperty("Name", settings.name);
    integer("RDID", settings.relatedDID);
    integer("RFID", settings.relatedFID);
    integer("FID", settings.fid);
    integer("SearchLookup", settings.searchLookup);
    // Fuzzy has a meaning only together with a search lookup. Settings with fuzzy 1 and
    // searchLookup 0 are stored with Fuzzy 0, so IsFieldRelationFuzzy need not look at
    // SearchLookup.
    integer("Fuzzy", settings.searchLookup != 0 ? settings.fuzzy : 0);
    integer("ShowLinkRL", settings.showInRecordLists);
    integer("ShowLinkFL", settings.showInFieldLists);
}

// Lookups through the relation search the related key field's index, and
// creators who may read only their own records search their own copy.
void PrepareRelatedIndex(uint32_t relatedDID, uint32_t relatedFID)
{
    HObject* inner = GetDatabaseInner(relatedDID, 0);
    HDBField* related = FindField(inner, relatedFID);
    if (!related)
        HTHROW(HServerException, kMissingObject);
    // A field without an index gets a rebuild and nothing more is done for it. The creators' copy
    // is looked at only when the field already has its index.
    if (!IsIndexedField(related)) {
        RebuildFieldIndex(relatedDID, relatedFID);
        return;
    }
    if (IsReadableByCreator(inner) && !IsRecordOfCreator(relatedDID, relatedFID, false))
        RebuildCreatorIndex(relatedDID, relatedFID);
}

// Hands out a reference, so callers go on without a null test. A null inner, a missing list and an
// unknown id all end in the same 501.
HDBFieldRelation& RequireRelation(HObject* inner, uint32_t relationID)
{
    HDBFieldRelation* relation = FindFieldRelation(inner, relationID);
    if (!relation)
        HTHROW(HServerException, kMissingObject);
    return *relation;
}

bool IsOneOf(int32_t type, std::initializer_list<int32_t> types)
{
    for (int32_t listed : types) {
        if (listed == type)
            return true;
    }
    return false;
}

} // namespace

// The right is checked before the database is opened, and the name and key fields before the
// relation object is created, so refused settings leave no half-filled relation in the list. The
// related index comes last, when the relation is complete.
uint32_t AddFieldRelation(uint32_t did, const HDBRelationSettings& settings)
{
    RequireDatabaseDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    TouchMTime(inner);
    HDBFieldRelations* list = RelationList(inner, true);
    if (!list)
        HTHROW(HServerException, kMissingObject);
    CheckName(list, settings.name, 0);
    CheckKeyFields(inner, settings);
    // The new object is created in the store that holds the inner object, so the relation is kept
    // in the same database as its list.
    auto* relation = dynamic_cast<HDBFieldRelation*>(
        InterfaceOf<HPersist>(inner)->GetStore()->CreateObject(HDBFieldRelation::kClassName));
    if (!relation || list->AddTail(relation) != 1)
        HTHROW(HServerException, kMissingObject);
    Store(relation, settings);
    const uint32_t id = relation->GetID();
    PrepareRelatedIndex(settings.relatedDID, settings.relatedFID);
    return id;
}

// Works like AddFieldRelation on an existing relation, but never creates the list: without a list
// there can be no relation to change, and the call ends with 501.
void ModifyFieldRelation(uint32_t did, uint32_t relationID, const HDBRelationSettings& settings)
{
    RequireDatabaseDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBFieldRelations* list = RelationList(inner, false);
    if (!list)
        HTHROW(HServerException, kMissingObject);
    // Looked up before MTime is touched, so an unknown id leaves the time of the database as it
    // was.
    HDBFieldRelation& relation = RequireRelation(inner, relationID);
    TouchMTime(inner);
    // A kept name skips both the UTF-8 and the uniqueness check. The comparison is by bytes, so
    // changing only the case of a letter counts as a new name and is checked.
    if (std::strcmp(GetValueText(*relation.GetProperty("Name")), settings.name) != 0)
        CheckName(list, settings.name, relationID);
    CheckKeyFields(inner, settings);
    // Must be worked out before Store overwrites the old values. FID is left out on purpose of the
    // comparison's use: only the related field's index is prepared, so going from RDID 7, RFID 3
    // to RDID 7, RFID 4 prepares an index, while a new FID alone does not.
    const bool keysChanged = relation.GetProperty("RDID")->GetDWord() != settings.relatedDID ||
                             relation.GetProperty("RFID")->GetDWord() != settings.relatedFID;
    Store(&relation, settings);
    if (keysChanged)
        PrepareRelatedIndex(settings.relatedDID, settings.relatedFID);
}

void DeleteFieldRelation(uint32_t did, uint32_t relationID)
{
    RequireDatabaseDesignRight(did);
    HObject* inner = GetDatabaseInner(did, 0);
    HDBFieldRelations* list = RelationList(inner, false);
    if (!list)
        HTHROW(HServerException, kMissingObject);
    TouchMTime(inner);
    // An id that is not in the list is no error; the call then removes nothing, though MTime has
    // been touched.
    if (HDBFieldRelation* relation = FindFieldRelation(inner, relationID))
        list->Remove(relation);
}

// Accepts a null inner and answers null for it. The id is tested with ContainsID before GetByID is
// asked for the member, and a member of another class also counts as not found.
HDBFieldRelation* FindFieldRelation(HObject* inner, uint32_t relationID)
{
    HDBFieldRelations* list = inner ? RelationList(inner, false) : nullptr;
    if (!list || !list->ContainsID(relationID))
        return nullptr;
    return dynamic_cast<HDBFieldRelation*>(list->GetByID(relationID));
}

bool IsFieldRelationAvailable(uint32_t did, uint32_t relationID)
{
    return RequireRelation(GetDatabaseInner(did, 1), relationID).IsAvailable();
}

// Without the catalogue root or its "Databases" list this throws 501 rather than answering false,
// so a broken catalogue is not mistaken for a relation that may not be linked to.
// CollectShownRelations passes that exception on.
bool IsFieldRelationLinkAvailable(uint32_t did, uint32_t relationID)
{
    HDBFieldRelation& relation = RequireRelation(GetDatabaseInner(did, 1), relationID);
    HObject* root = FindDBRoot();
    if (!root || !root->GetObject("Databases"))
        HTHROW(HServerException, kMissingObject);
    return relation.IsLinkAvailable();
}

int32_t IsFieldRelationFuzzy(HObject* inner, uint32_t relationID)
{
    return RequireRelation(inner, relationID).GetProperty("Fuzzy")->GetInt();
}

// The lists differ by direction. An own kString field may point to kNumbering or kCheckBoxList, an
// own kRadio or kSelect field to kNumbering but not to kCheckBoxList, and kNumbering itself cannot
// be an own key at all.
bool IsRelationTypeCompatible(int32_t ownType, int32_t relatedType)
{
    switch (ownType) {
    case Type::kString:
        return IsOneOf(relatedType, {Type::kString, Type::kURL, Type::kRadio, Type::kSelect, Type::kUser,
                                     Type::kImage, Type::kNumbering, Type::kCheckBoxList});
    case Type::kRadio:
    case Type::kSelect:
        return IsOneOf(relatedType, {Type::kString, Type::kURL, Type::kRadio, Type::kSelect, Type::kUser,
                                     Type::kImage, Type::kNumbering});
    case Type::kNumber:
        return IsOneOf(relatedType, {Type::kNumber, Type::kCalc});
    case Type::kURL:
    case Type::kImage:
        return IsOneOf(relatedType, {Type::kString, Type::kURL, Type::kRadio, Type::kSelect, Type::kImage});
    case Type::kUser:
        return IsOneOf(relatedType, {Type::kString, Type::kRadio, Type::kSelect, Type::kUser});
    case Type::kDate:
    case Type::kTime:
    case Type::kDateTime:
    case Type::kTimeSpan:
        // Dates and times pair only with exactly their own type; a kDate key does not go with a
        // kDateTime key.
        return relatedType == ownType;
    case Type::kCheckBoxList:
        return IsOneOf(relatedType, {Type::kString, Type::kCheckBoxList});
    default:
        return false;
    }
}

void CollectShownRelations(uint32_t did, HDBField* field, bool fieldLists, std::vector<HDBFieldRelation*>& out)
{
    // Cleared before any early return, so a reused vector never keeps relations of an earlier
    // field.
    out.clear();
    HObject* inner = GetDatabaseInner(did, 1);
    HDBFieldRelations* list = RelationList(inner, false);
    if (!list || !field)
        return;
    for (HObject* member : MembersOf(list)) {
        auto* relation = dynamic_cast<HDBFieldRelation*>(member);
        if (!relation || relation->GetProperty(fieldLists ? "ShowLinkFL" : "ShowLinkRL")->GetInt() == 0)
            continue;
        // The field is compared before the link test, because that test opens the related database
        // and checks rights there. Relations of other fields are thus passed over without opening
        // anything.
        if (relation->GetProperty("FID")->GetDWord() == field->GetID() &&
            IsFieldRelationLinkAvailable(did, relation->GetID()))
            out.push_back(relation);
    }
}

uint32_t FindSubmittedLookup(uint32_t did, const HProperties& parameters)
{
    HDBFieldRelations* list = RelationList(GetDatabaseInner(did, 1), false);
    if (!list)
        return 0;
    for (HObject* member : MembersOf(list)) {
        // Only the presence of the parameter counts, not its value. For relation 12 the parameter
        // is "RL12"; if several are present, the order of the list decides.
        if (member && parameters.Find(("RL" + std::to_string(member->GetID())).c_str()))
            return member->GetID();
    }
    return 0;
}

void ClearRelationsForImport(HObject* inner)
{
    if (HDBFieldRelations* list = RelationList(inner, false))
        list->RemoveAll();
    // The fields carry an "RFID" property of their own besides the one on relations. It would go
    // on naming a field of the database it came from, so it goes together with the relations.
    for (HObject* member : MembersOf(inner->GetObject("Fields")))
        member->RemoveProperty("RFID");
}

void RemapRelationDatabases(uint32_t did, const std::vector<uint32_t>& oldIDs, const std::vector<uint32_t>& newIDs)
{
    HDBFieldRelations* list = RelationList(GetDatabaseInner(did, 0), false);
    if (!list)
        return;
    // Relations to drop are gathered first and removed after the walk, so the list does not change
    // while its members are being visited.
    std::vector<HObject*> gone;
    for (HObject* relation : MembersOf(list)) {
        const uint32_t rdid = relation->GetProperty("RDID")->GetDWord();
        size_t at = 0;
        // The first equal old id wins. With old ids {5, 9} and new ids {21, 22}, RDID 9 becomes 22
        // and RDID 7 is dropped. Each relation is mapped once from its original value, so a new id
        // that equals another old id is not mapped again.
        while (at < oldIDs.size() && oldIDs[at] != rdid)
            ++at;
        // The second test covers a shorter list of new ids: an old id without a counterpart is
        // treated like an unknown database, and its relation is removed.
        if (at < oldIDs.size() && at < newIDs.size())
            relation->SetProperty("RDID", HValue().SetInt(static_cast<int32_t>(newIDs[at])));
        else
            gone.push_back(relation);
    }
    for (HObject* relation : gone)
        list->Remove(relation);
}

// A missing "Feeds" collection, an unknown feed and a null key all answer false before anything is
// compared, so SameSecret only sees two real texts.
bool CheckFeedKey(uint32_t did, uint32_t feedID, const char* key)
{
    auto* feeds = InterfaceOf<HCollection>(GetDatabaseInner(did, 1)->GetObject("Feeds"));
    HObject* feed = feeds && feeds->ContainsID(feedID) ? feeds->GetByID(feedID) : nullptr;
    if (!feed || !key)
        return false;
    const std::string stored = GetValueText(*feed->GetProperty("Key"));
    // An empty stored key opens nothing.
    return !stored.empty() && SameSecret(stored.c_str(), key);
}
