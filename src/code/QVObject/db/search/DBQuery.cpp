// Saved queries (see DBQuery.h).
#include "QVObject/db/search/DBQuery.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/search/DBSearchConditionParameter.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/fields/HDBField.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kQueryNotUsable = 13741;

// The stored names of one group: "Conditions"/"OR"/"Fuzzy1" for group 1,
// the numbered forms for the others.
struct GroupNames {
    explicit GroupNames(uint32_t group)
    {
        if (group > 1) {
            std::snprintf(list, sizeof list, "Conditions%lu", static_cast<unsigned long>(group));
            std::snprintf(orFlag, sizeof orFlag, "OR%lu", static_cast<unsigned long>(group));
        }
        std::snprintf(fuzzy, sizeof fuzzy, "Fuzzy%lu", static_cast<unsigned long>(group));
    }
    char list[32] = "Conditions";
    char orFlag[32] = "OR";
    char fuzzy[32] = "Fuzzy1";
};

bool IsGroup(uint32_t group)
{
    return group >= 1 && group <= HDBQuery::kGroups;
}

// The properties an item carries, copied as they are.
constexpr const char* kItemProperties[] = {"FID", "Text", "Expr", "Login", "DaySpanValue", "DaySpanExpr", "DayValue"};

// A field id fits an unsigned 32-bit id; longer digit runs name nothing
// and stay text.
bool ReadFieldID(const char* text, uint32_t& id)
{
    uint64_t value = 0;
    size_t digits = 0;
    for (; text[digits]; ++digits) {
        if (!std::isdigit(static_cast<unsigned char>(text[digits])))
            return false;
        value = value * 10 + static_cast<uint64_t>(text[digits] - '0');
        if (value > UINT32_MAX)
            return false;
    }
    id = static_cast<uint32_t>(value);
    return digits > 0;
}

void StoreFieldID(HTarget& item, const HBasicString<>& fid)
{
    uint32_t id = 0;
    if (fid.IsEmpty())
        item.RemoveProperty("FID");
    else if (ReadFieldID(fid.GetText(), id))
        item.SetProperty("FID", HValue().SetInt(static_cast<int32_t>(id)));
    else
        item.SetProperty("FID", fid);
}

void StoreItem(HTarget& item, HDBSearchConditionParameter& parameter, uint32_t group, uint32_t index)
{
    StoreFieldID(item, parameter.GetFID(group, index));
    item.SetProperty("Text", parameter.GetText(group, index));
    item.SetProperty("Expr", parameter.GetExpr(group, index));
    if (parameter.IsLogin(group, index))
        item.SetProperty("Login", 1);
    else
        item.RemoveProperty("Login");
    item.SetProperty("DaySpanValue", static_cast<int>(parameter.GetDaySpanValue(group, index)));
    item.SetProperty("DaySpanExpr", parameter.GetDaySpanExpr(group, index));
    item.SetProperty("DayValue", static_cast<int>(parameter.GetDayValue(group, index)));
}

// The field id an item names by number; 0 for none (record information,
// a whole-record item).
uint32_t NamedFieldID(HObject* item)
{
    const HValue* fid = item ? item->GetProperty("FID") : nullptr;
    if (!fid || (fid->GetTag() != HValue::kInteger && fid->GetTag() != HValue::kReal))
        return 0;
    return fid->GetDWord();
}

// An empty text stays an empty text, which the value form would drop.
void CopyItemProperty(HObject& from, HTarget& to, const char* name)
{
    const HValue* value = from.GetProperty(name);
    if (value && value->GetTag() == HValue::kString)
        to.SetProperty(name, value->GetString() ? value->GetString() : "");
    else
        to.SetProperty(name, value ? *value : HValue::GetNullValue());
}

// The access setting of the source, or none, becomes the target's.
void CopyAccess(HObject& source, HObject& target)
{
    target.RemoveObject("Access");
    HDBAccess* from = FindAccess(&source);
    if (!from)
        return;
    HDBAccess* to = GetOrCreateAccessChild(&target, "Access");
    for (auto position = from->GetProperties().GetStartPosition(); position; position = position->pNext)
        to->HTarget::SetProperty(position->key.GetText(), position->value);
    const auto& values = from->GetValueList();
    for (auto position = values.GetHeadPosition(); position; position = position->pNext) {
        const HValueItem* entry = HRecord::ValueList::ItemAt(position);
        to->SetValue(entry->GetNumber(), entry->GetValue());
    }
}

} // namespace

HObject* HDBQuery::Inner()
{
    return GetDatabaseInnerOf(this);
}

const HValue* HDBQuery::GetProperty(const char* name)
{
    if (StrICmp(name, "Deny") == 0)
        return IsDenied(nullptr) ? &GetTrueValue() : &GetFalseValue();
    if (StrICmp(name, "CheckAlive") == 0)
        return CheckAlive() ? &GetTrueValue() : &GetFalseValue();
    return HTarget::GetProperty(name);
}

HObject* HDBQuery::GetConditionList(uint32_t group)
{
    if (!IsGroup(group))
        return nullptr;
    return FindChildOfClass<HContainerList>(this, GroupNames(group).list);
}

HObject* HDBQuery::GetOrCreateConditionList(uint32_t group)
{
    if (!IsGroup(group))
        return nullptr;
    return GetChildObject(this, GroupNames(group).list, IFACE_COLLECTION, HContainerList::kClassName);
}

HTarget* HDBQuery::NewConditionItem(uint32_t group)
{
    auto* list = InterfaceOf<HCollection>(GetOrCreateConditionList(group));
    if (!list)
        return nullptr;
    auto* item = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, this));
    if (!item || !list->AddTail(item))
        HTHROW(HServerException, 502);
    return item;
}

void HDBQuery::SetOR(uint32_t group, int value)
{
    if (IsGroup(group))
        SetProperty(GroupNames(group).orFlag, value);
}

void HDBQuery::SetFuzzy(uint32_t group, int value)
{
    if (IsGroup(group))
        SetProperty(GroupNames(group).fuzzy, value);
}

void HDBQuery::SetFromDraft(HDBSearchConditionParameter& parameter)
{
    const uint32_t groups = parameter.GetGroupCount();
    for (uint32_t group = 1; group <= kGroups; ++group) {
        const uint32_t count = group <= groups ? parameter.GetConditionCount(group) : 0;
        const GroupNames names(group);
        if (count < 1) {
            if (group > 1) {
                RemoveProperty(names.orFlag);
                RemoveProperty(names.fuzzy);
                RemoveObject(names.list);
            } else if (auto* list = InterfaceOf<HCollection>(GetConditionList(1))) {
                // An emptied first group must not keep searching for what it held.
                list->RemoveAll();
            }
            continue;
        }
        SetOR(group, parameter.GetOR(group) ? 1 : 0);
        SetFuzzy(group, parameter.GetFuzzy(group) ? 1 : 0);
        auto* list = InterfaceOf<HCollection>(GetOrCreateConditionList(group));
        while (list->GetCount() > static_cast<int32_t>(count) && list->RemoveTail()) {
        }
        while (list->GetCount() < static_cast<int32_t>(count) && NewConditionItem(group)) {
        }
        uint32_t index = 0;
        EveryCollectionMember(GetConditionList(group), [&](HObject* member) {
            auto* item = dynamic_cast<HTarget*>(member);
            if (item && index < count)
                StoreItem(*item, parameter, group, index++);
        });
        if (index < count)
            HTHROW(HServerException, kNotFound);
    }
}

void HDBQuery::CopyTo(HDBQuery& target)
{
    // Onto itself: removing the target's lists would free the source's.
    if (&target == this)
        return;
    for (uint32_t group = 1; group <= kGroups; ++group) {
        const GroupNames names(group);
        target.SetProperty(names.orFlag, *HTarget::GetProperty(names.orFlag));
        target.SetProperty(names.fuzzy, *HTarget::GetProperty(names.fuzzy));
        HObject* list = GetConditionList(group);
        // The target's own items go: a copy holds the source's and no more.
        target.RemoveObject(names.list);
        if (!list)
            continue;
        target.GetOrCreateConditionList(group);
        EveryCollectionMember(list, [&](HObject* item) {
            HTarget* copy = target.NewConditionItem(group);
            for (const char* name : kItemProperties)
                CopyItemProperty(*item, *copy, name);
        });
    }
    CopyAccess(*this, target);
}

int HDBQuery::IsDenied(HObject* user)
{
    HDBAccess* access = FindAccess(this);
    if (access && access->IsDenied(HDBBaseAccess::kAll, user ? user->GetID() : 0))
        return 1;
    HObject* inner = Inner();
    bool denied = false;
    for (uint32_t group = 1; group <= kGroups && !denied; ++group) {
        EveryCollectionMember(GetConditionList(group), [&](HObject* item) {
            const uint32_t fid = NamedFieldID(item);
            if (fid == 0 || denied)
                return;
            HDBField* field = FindField(inner, fid);
            denied = !field || !field->IsReadable(user);
        });
    }
    return denied ? 1 : 0;
}

int HDBQuery::CheckAlive()
{
    HObject* inner = Inner();
    bool alive = true;
    for (uint32_t group = 1; group <= kGroups && alive; ++group) {
        EveryCollectionMember(GetConditionList(group), [&](HObject* item) {
            const uint32_t fid = NamedFieldID(item);
            if (fid != 0 && alive)
                alive = FindField(inner, fid) != nullptr;
        });
    }
    return alive ? 1 : 0;
}

HDBQuery* HDBQueries::GetQuery(uint32_t id)
{
    HObject* member = id != 0 ? GetByID(id) : nullptr;
    auto* stored = InterfaceOf<HPersist>(member);
    if (!stored || StrICmp(stored->ClassName(), HDBQuery::kClassName) != 0)
        return nullptr;
    return dynamic_cast<HDBQuery*>(member);
}

HDBQuery* HDBQueries::NewQuery()
{
    auto* query = dynamic_cast<HDBQuery*>(CreateObjectByClassName(HDBQuery::kClassName, this));
    if (!query || !AddTail(query))
        HTHROW(HServerException, 502);
    return query;
}

HDBQueries* GetOrCreateQueries(HObject* inner)
{
    auto* queries = dynamic_cast<HDBQueries*>(GetChildObject(inner, "Queries", IFACE_COLLECTION, HDBQueries::kClassName));
    if (!queries)
        HTHROW(HServerException, 502);
    return queries;
}

HDBQueries* GetOrCreateQueriesByDID(uint32_t did)
{
    return GetOrCreateQueries(GetDatabaseInner(did, 0));
}

HDBQueries* FindQueries(HObject* inner)
{
    return FindChildOfClass<HDBQueries>(inner, "Queries");
}

HDBQueries* FindQueriesByDID(uint32_t did)
{
    return FindQueries(GetDatabaseInner(did, 1));
}

int IsQueryReadable(uint32_t did, uint32_t queryID, int mustExist)
{
    HDBQueries* queries = FindQueriesByDID(did);
    HDBQuery* query = queries ? queries->GetQuery(queryID) : nullptr;
    if (!query) {
        if (mustExist)
            HTHROW(HServerException, kNotFound);
        return 0;
    }
    return query->IsDenied(nullptr) ? 0 : 1;
}

HDBQuery* RequireUsableQuery(uint32_t did, uint32_t queryID)
{
    if (!IsQueryReadable(did, queryID, 1))
        HTHROW(HQVException, kQueryNotUsable);
    return FindQueriesByDID(did)->GetQuery(queryID);
}
