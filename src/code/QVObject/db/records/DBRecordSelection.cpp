// The choice of a record list's map and row set (see DBRecordSelection.h).
#include "QVObject/db/records/DBRecordSelection.h"

#include <cstdlib>
#include <string>

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/calc/DBCalcTimeCalculator.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/search/DBDateSearch.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/search/DBQueryIndexSearch.h"
#include "QVObject/db/search/DBResultList.h"
#include "QVObject/db/search/DBSearchCondition.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/HDBRecord.h"
#include "QVObject/db/access/HDBRecordRights.h"
#include "QVObject/db/records/HDBRecords.h"
#include "TXTools/strings/NoCaseText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

using Defs = HDBFieldDefs;

// Turns a sort key, a head record and an optional search into a configured row set.
// MakeRecordRowSet parses the key into a Sort, which the helpers use to find the map, its creator
// copy and the head's key. A single equality search may leave early through IndexSearchRowSet;
// otherwise ReachOf decides which map is walked. Row sets and flags stay on their maps, so a
// setting made for one list lasts until another call overwrites it. The first three SortKind
// values index the name table in CreatorMap and must keep their order.
enum class SortKind { kNumber, kWhatsNew, kCreateTime, kComposite, kField };

struct Sort {
    SortKind kind = SortKind::kNumber;
    uint32_t id = 0;  // the field or sort definition
    bool ascending = false;
};

// A null object or an absent property yields the null value, so callers can chain lookups without
// checks of their own. The result is a reference, not a copy.
const HValue& PropertyOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value ? *value : HValue::GetNullValue();
}

bool IsInteger(const HValue& value)
{
    return value.GetTag() == HValue::kInteger;
}

// A CurTimeCalc field sorts by the operand field of its time calculator,
// by the second operand in the opposite order.
void FollowCurTimeCalc(HObject* inner, Sort& sort)
{
    // Id 0 is what ReadSort gets from a key that starts with no number, so it is not looked up.
    HDBField* field = sort.id >= 1 ? FindField(inner, sort.id) : nullptr;
    if (!field || field->GetType() != Defs::kCurTimeCalc)
        return;
    HObject* calculator = field->GetObject(HDBTimeCalculator::kChildName);
    const HValue& first = PropertyOf(calculator, "Operand1");
    const HValue& second = PropertyOf(calculator, "Operand2");
    // Only an integer operand counts as a field id. If Operand1 is no integer and Operand2 is 5,
    // an ascending sort becomes field 5 descending; if neither is an integer, the sort stays as it
    // was. One step is followed, even when the operand is itself such a field.
    if (IsInteger(first)) {
        sort.id = first.GetDWord();
    } else if (IsInteger(second)) {
        sort.id = second.GetDWord();
        sort.ascending = !sort.ascending;
    }
}

Sort ReadSort(HObject* inner, const char* key, bool ascending)
{
    Sort sort;
    sort.ascending = ascending;
    // No key leaves the defaults: sort by number, id 0, in the caller's direction.
    if (!key || !*key)
        return sort;
    if (StrICmp(key, "m") == 0) {
        sort.kind = SortKind::kWhatsNew;
        return sort;
    }
    if (StrICmp(key, "c") == 0) {
        sort.kind = SortKind::kCreateTime;
        return sort;
    }
    // strtoul stops at the first character that is no digit: "12x" gives 12 and "abc" gives 0,
    // which FindCompositeIndex rejects.
    sort.id = static_cast<uint32_t>(std::strtoul(key, nullptr, 10));
    // Sort definitions are tried before fields, so an id that both carry selects the definition.
    if (FindCompositeIndex(inner, sort.id)) {
        sort.kind = SortKind::kComposite;
        return sort;
    }
    sort.kind = SortKind::kField;
    FollowCurTimeCalc(inner, sort);
    return sort;
}

// The id is the one left by FollowCurTimeCalc, so the text may name an operand field rather than
// the field in the caller's key.
std::string SortKeyText(const Sort& sort)
{
    switch (sort.kind) {
    case SortKind::kWhatsNew:
        return "m";
    case SortKind::kCreateTime:
        return "c";
    case SortKind::kNumber:
        return "";
    default:
        return std::to_string(sort.id);
    }
}

// The record's starting key in the sort's order; null when it has none
// that stands alone (a composite key lives only as long as its holder).
HValue StartingKey(const Sort& sort, HObject* record)
{
    switch (sort.kind) {
    case SortKind::kNumber:
        return PropertyOf(record, "RNumber");
    case SortKind::kWhatsNew:
        return PropertyOf(record, "MTime");
    case SortKind::kCreateTime:
        return PropertyOf(record, "CTime");
    case SortKind::kField: {
        HRecord* values = InterfaceOf<HRecord>(record);
        // A record without a value in the sort field gives a null key, as does an object that is
        // no HRecord.
        const HValue* value = values ? values->GetValue(sort.id) : nullptr;
        return value ? *value : HValue();
    }
    default:
        return HValue();
    }
}

HObject* InnerMap(HObject* inner, const Sort& sort)
{
    switch (sort.kind) {
    case SortKind::kNumber:
        return inner->GetObject("Records");
    case SortKind::kWhatsNew:
        return inner->GetObject("WhatsNew");
    case SortKind::kCreateTime:
        return inner->GetObject("CreateTimeIndex");
    case SortKind::kComposite:
        // Used unchecked because ReadSort sets kComposite only after finding this id in the same
        // inner object. A Sort built any other way must keep that rule.
        return FindCompositeIndex(inner, sort.id)->GetObject("Index");
    case SortKind::kField: {
        HDBField* field = FindField(inner, sort.id);
        return field ? field->GetObject("Index") : nullptr;
    }
    }
    return nullptr;
}

HObject* CreatorMap(HObject* inner, const Sort& sort)
{
    // Indexed by SortKind: kNumber is 0, kWhatsNew 1, kCreateTime 2. Reordering either list
    // without the other would pick the wrong index.
    const char* names[] = {kCreatorRecords, kCreatorWhatsNew, kCreatorCreateTime};
    switch (sort.kind) {
    case SortKind::kNumber:
    case SortKind::kWhatsNew:
    case SortKind::kCreateTime:
        return dynamic_cast<HObject*>(FindLoginUserSubIndexNamed(inner, names[static_cast<int>(sort.kind)]));
    default:
        // The creator index keeps a copy per field and per sort definition.
        return dynamic_cast<HObject*>(FindLoginUserSubIndexNamed(inner, std::to_string(sort.id).c_str()));
    }
}

// Whether the right is the database's, the creator's own only, or denied.
enum class Reach { kAll, kOwn, kNone };

Reach ReachOf(uint32_t did, HObject* inner, uint32_t access)
{
    // The database-wide right wins over the creator's own. Both questions are answered before the
    // choice, as they are arguments of the call.
    auto pick = [](bool all, bool own) { return all ? Reach::kAll : own ? Reach::kOwn : Reach::kNone; };
    switch (access) {
    case kListRead:
        return pick(CanReadRecords(did, inner, false), IsReadableByCreator(inner));
    case kListWrite:
        return pick(IsObjectWritable(inner), IsWritableByCreator(inner));
    case kListDelete:
        return pick(IsObjectDeletable(inner), IsDeletableByCreator(inner));
    case kListUnchecked:
        return Reach::kAll;
    // The access value is compared whole, not as a bit mask: read and write combined, 3, matches
    // no case and is denied.
    default:
        return Reach::kNone;
    }
}

void SetFlag(HObject* map, const char* name, int value)
{
    map->SetProperty(name, HValue().SetInt(value));
}

HObject* IndexSearchRowSet(HObject* inner, HObject* draft, const Sort& sort, int32_t headNumber, uint32_t headID,
                           uint32_t access)
{
    // Sorting by number is passed on as a null key, not as the empty text SortKeyText would give.
    const HValue key = sort.kind == SortKind::kNumber ? HValue() : HValue().SetString(SortKeyText(sort).c_str());
    HObject* rowSet = dynamic_cast<HObject*>(
        SearchByIndexedQuery(inner, draft, key, sort.ascending ? 1 : 0, access));
    if (!rowSet)
        return nullptr;
    SetRowSetPageSize(rowSet);
    // Unlike the walk in MakeRecordRowSet, even a sort by number needs the record to be found
    // here, since its key is read from the record. When it is not found, "Head" is removed, while
    // "HID" depends on headID alone.
    HObject* head = headNumber != 0 ? FindRecordByNumber(inner, headNumber) : nullptr;
    if (head)
        rowSet->SetProperty("Head", StartingKey(sort, head));
    else
        rowSet->RemoveProperty("Head");
    if (headID != 0)
        rowSet->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(headID)));
    else
        rowSet->RemoveProperty("HID");
    return rowSet;
}

// The date-typed checks of an equality condition on a field of that type.
bool DateConditionIndexable(HDBField* field, int32_t type, HObject* condition)
{
    switch (type) {
    case Defs::kDateTime:
        // A date-time field must pass this check on its "Second" property and then the date check
        // below as well.
        if (PropertyOf(field, "Second").GetInt() == 0)
            return false;
        [[fallthrough]];
    case Defs::kDate: {
        // Other expression codes, whatever the text, are left to the ordinary search.
        const int32_t code = HDBDateSearch::GetDateExprCode(PropertyOf(condition, "Text").GetString());
        return code == kExprDay || code == kExprUnknown;
    }
    case Defs::kTimeSpan:
        return PropertyOf(field, "UnitSecond").GetInt() != 0;
    case Defs::kTime:
        return PropertyOf(field, "Second").GetInt() != 0;
    default:
        return true;
    }
}

}  // namespace

HObject* FindCompositeIndex(HObject* inner, uint32_t id)
{
    if (!inner || id == 0)
        return nullptr;
    // A linear search; the first definition with the id wins.
    for (HObject* definition : SortDefinitionsOf(inner)) {
        if (definition->GetID() == id)
            return definition;
    }
    return nullptr;
}

void SetRowSetPageSize(HObject* rowSet)
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system && system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    HObject* config = user ? user->GetObject("Config") : nullptr;
    // Without a logged-in user or a "Config" object, the null value is read here. A stored 100 is
    // kept, while 0 or 101 gives 20.
    const int32_t rows = PropertyOf(config, "ListRows").GetInt();
    rowSet->SetProperty("Rows", HValue().SetInt(rows >= 1 && rows <= 100 ? rows : 20));
}

bool CanUseIndexForSearch(uint32_t did, HObject* draft, bool numberingAllowed)
{
    HObject* inner = draft ? GetDatabaseInner(did, 1) : nullptr;
    if (!inner)
        return false;
    auto* second = InterfaceOf<HCollection>(draft->GetObject("Conditions2"));
    auto* conditions = InterfaceOf<HCollection>(draft->GetObject("Conditions"));
    // An index lookup can stand for exactly one exact condition, so a second condition group, the
    // "Fuzzy1" option or another number of conditions rules it out.
    if ((second && second->GetCount() > 0) || PropertyOf(draft, "Fuzzy1").GetInt() != 0 || !conditions ||
        conditions->GetCount() != 1)
        return false;
    const std::vector<HObject*> items = MembersOf(draft->GetObject("Conditions"));
    HObject* condition = items.empty() ? nullptr : items.front();
    // Codes are compared rather than texts, so any spelling that maps to the code of "EQ" is
    // accepted.
    if (!condition || GetSearchOperatorCode(PropertyOf(condition, "Expr").GetString()) != GetSearchOperatorCode("EQ"))
        return false;
    const HValue& fid = PropertyOf(condition, "FID");
    HDBField* field = IsInteger(fid) ? FindField(inner, fid.GetDWord()) : nullptr;
    if (!field)
        return false;
    int32_t type = field->GetType();
    // For a numbering field the answer is the caller's flag itself; the checks below are not
    // reached.
    if (type == Defs::kNumbering)
        return numberingAllowed;
    if (type == Defs::kCurTimeCalc)
        return false;
    // A time calculation is judged by the type of its result, so the date checks see that type and
    // not the calculator's. This must come before DateConditionIndexable.
    if (type == Defs::kTimeCalc)
        type = GetTimeCalcResultType(inner, field);
    if (!DateConditionIndexable(field, type, condition))
        return false;
    const char* text = PropertyOf(condition, "Text").GetString();
    if (!text || !*text)
        return false;
    // A text that strtod reads as zero, such as "0" or "abc", is not answered from the index for
    // this type.
    if (type == Defs::kCountButton && std::strtod(text, nullptr) == 0 && *text)
        return false;
    // A user whose reading is limited by record, and who does not administer, gets false, which
    // sends the search to the walk.
    const HDBRecordRights rights(did, kListRead);
    if (rights.IsReadLimited() && !rights.Administers())
        return false;
    return IsIndexedField(field);
}

HObject* MakeRecordRowSet(uint32_t did, const char* sortKey, bool ascending, int32_t headNumber, uint32_t headID,
                          HObject* searchDraft, const char* searchText, uint32_t access, bool walkAll,
                          bool numberingAllowed)
{
    HObject* inner = GetDatabaseInner(did, 0);
    if (!inner)
        return nullptr;
    const Sort sort = ReadSort(inner, sortKey, ascending);
    // A composite sort never takes the index path, whatever the search. A false answer is no
    // failure: the same draft is applied further down as "SearchExpr" on the walked map.
    if (searchDraft && sort.kind != SortKind::kComposite && CanUseIndexForSearch(did, searchDraft, numberingAllowed))
        return IndexSearchRowSet(inner, searchDraft, sort, headNumber, headID, access);
    HObject* fields = inner->GetObject("Fields");
    if (!fields)
        return nullptr;
    HObject* chosen = nullptr;
    switch (ReachOf(did, inner, access)) {
    case Reach::kAll:
        chosen = InnerMap(inner, sort);
        break;
    case Reach::kOwn:
        chosen = CreatorMap(inner, sort);
        break;
    case Reach::kNone:
        return nullptr;
    }
    // The creator copy or the index may not exist, and only an object with the HMap interface can
    // be walked as a list.
    if (!chosen || !InterfaceOf<HMap>(chosen))
        return nullptr;
    // The flag stays on the map for the rest of the process: a descending
    // list after an ascending one of the same map must set it back.
    SetFlag(chosen, "Reverse", sort.ascending ? 0 : 1);
    HObject* rowSet = chosen->GetObject("RowSet");
    if (!rowSet)
        return nullptr;
    rowSet->SetProperty("DID", HValue().SetInt(static_cast<int32_t>(did)));
    HValue head;
    if (headNumber != 0) {
        // By number the head is its own key and needs no lookup. Other sorts must first find the
        // record to read its key; if it is not found, head stays null.
        if (sort.kind == SortKind::kNumber) {
            head.SetInt(headNumber);
        } else if (HObject* record = FindRecordByNumber(inner, headNumber)) {
            head = StartingKey(sort, record);
            rowSet->SetProperty("Seek", HValue().SetInt(1));
            rowSet->SetProperty("HID", HValue().SetInt(static_cast<int32_t>(headID)));
        }
    }
    if (!walkAll)
        SetRowSetPageSize(rowSet);
    // Written even when null, so a head from an earlier list does not remain.
    rowSet->SetProperty("Head", head);
    // The row set stays with its map, so the search of an earlier list
    // would otherwise filter this one.
    rowSet->RemoveObject("SearchExpr");
    rowSet->SetProperty("SearchText", HValue());
    // When both a draft and a text are given, the draft is used and the text is ignored.
    if (searchDraft || (searchText && *searchText)) {
        SetFlag(chosen, "CanDeactivate", 1);
        rowSet->SetProperty("Access", HValue().SetInt(1));
        rowSet->SetObject("Fields", fields);
        if (searchDraft)
            rowSet->SetObject("SearchExpr", searchDraft);
        else
            rowSet->SetProperty("SearchText", HValue().SetString(searchText));
    } else {
        // Resets what an earlier search or full walk of this map set to 1.
        SetFlag(chosen, "CanDeactivate", 0);
    }
    // Must follow the branch above: a full walk without a search has just had "CanDeactivate" set
    // to 0 there, and ends with 1.
    if (walkAll) {
        SetFlag(chosen, "CanDeactivate", 1);
        SetFlag(chosen, "CanIterate", 1);
    }
    return rowSet;
}
