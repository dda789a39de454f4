// The detailed search (see HDetailedSearch.h). A condition's value is
// converted once, when it is set; the stored queries hold the converted
// form, so loading takes it as it is.
#include "QVObject/common/HDetailedSearch.h"

#include <string>

#include "QVObject/common/QueryConditions.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

// The condition's value as its operator compares it.
void PrepareValue(HSearchCondition& condition)
{
    // The range test relies on the four numeric operators lying next to each other in the
    // enumeration. Source and target of the conversion are the same value, so it is rewritten in
    // place.
    if (condition.op >= HSearchCondition::kGreater && condition.op <= HSearchCondition::kLessOrEqual) {
        HSearchCondition::NormalizeValue(condition.value, condition.value);
        return;
    }
    // Only the two inclusive date operators convert here. A text that ParseDate refuses stays a
    // text, and a value that is no string is left alone.
    const bool dated = condition.op == HSearchCondition::kOnOrAfter || condition.op == HSearchCondition::kOnOrBefore;
    HDate date;
    if (dated && condition.value.GetTag() == HValue::kString && ParseDate(condition.value.GetText(), date))
        condition.value.SetDate(date);
}

// Each stored condition of a query: the elements of its "Conditions"
// collection or map, or that child alone.
template <class Visit>
void ForEachStoredCondition(HObject* query, Visit visit)
{
    // A null query and a query without the child both end in no visits at all. The collection
    // interface is tried before the map one, so an object that offers both is walked as a
    // collection. Null elements are passed over, so visit can rely on getting an object.
    HObject* conditions = query ? query->GetObject("Conditions") : nullptr;
    if (!conditions)
        return;
    if (auto* list = InterfaceOf<HCollection>(conditions)) {
        for (HIterator* it = list->GetIterator(); it->HasNext();)
            if (HObject* stored = it->GetNext())
                visit(stored);
        return;
    }
    if (auto* map = InterfaceOf<HMap>(conditions)) {
        for (HIterator* it = map->Iterate(); it && it->HasNext();)
            if (HObject* stored = it->GetNext())
                visit(stored);
        return;
    }
    // Reached when the child is neither collection nor map: it is then taken as one condition
    // itself.
    visit(conditions);
}

bool Is(const char* name, const char* expected)
{
    return name && StrICmp(name, expected) == 0;
}

// "Time" has to be tested first, because a name may hold both words: "DateTime" gives a time
// stamp, "StartDate" a date, "Title" a text. An item without a name counts as text.
ConditionFieldKind KindOfItem(const HValue& item)
{
    const char* name = item.GetString();
    if (!name)
        return ConditionFieldKind::kText;
    if (StrStrNoCase(name, "Time"))
        return ConditionFieldKind::kTimeStamp;
    return StrStrNoCase(name, "Date") ? ConditionFieldKind::kDate : ConditionFieldKind::kText;
}

bool IsEmptyConditionText(const HSearchCondition& condition)
{
    return *condition.value.GetString() == '\0';
}

// The rule of the multi-valued values; judge(element) tells whether the
// walk's next element satisfies the condition, next() whether one is left.
template <class HasNext, class JudgeNext>
bool JudgeElements(bool present, const HSearchCondition& condition, HasNext hasNext, JudgeNext judgeNext)
{
    const bool emptyText = IsEmptyConditionText(condition);
    if (!present)
        return condition.op == (emptyText ? HSearchCondition::kContains : HSearchCondition::kNotContains);
    if (emptyText)
        return condition.op == HSearchCondition::kNotContains;
    // One flag serves both rules. For "contains" the loop stops at the first element that
    // satisfies the condition: false, true gives true at the second. For every other operator it
    // stops at the first that does not: true, false gives false. judgeNext must advance the walk,
    // or the loop would not end.
    const bool any = condition.op == HSearchCondition::kContains;
    while (hasNext())
        if (judgeNext() == any)
            return any;
    // No element decided. A walk that exists but holds nothing also ends here: a "greater"
    // condition over it is true, "contains" is false.
    return !any;
}

} // namespace

// Item and operator are taken before the text is converted, so after a failed conversion they are
// already the new ones. After a refused operator the old contents are all still there.
bool HDetailedSearchCondition::Set(const HValue& item, const HValue& text, int32_t op)
{
    if (op <= 0 || op > HSearchCondition::kNotSet)
        return false;
    m_expr = op;
    m_iid = item;
    // The old text goes first, so the argument must not be this object's own m_text; it would be
    // emptied before it is read. SaveTo keeps to this by converting into a second condition.
    m_text.Clear();
    return ConvertConditionText(op, KindOfItem(item), text, m_text);
}

bool HDetailedSearchCondition::LoadFrom(HObject* stored)
{
    // Zero passes here though Set refuses it. As such a condition never matches, it makes an AND
    // list fail as a whole and adds nothing to an OR list.
    const int32_t op = stored->GetProperty("Expr")->GetInt();
    if (op < 0 || op > HSearchCondition::kNotSet)
        return false;
    m_iid = *stored->GetProperty("IID");
    m_text = *stored->GetProperty("Text");
    m_expr = op;
    return true;
}

// Converts into a separate condition, which leaves this one unchanged. When only the text fails,
// item and operator are still written. When the operator is outside 1-12, Set returns before
// taking anything, so the item and operator of a fresh condition are written, the operator as 0.
void HDetailedSearchCondition::SaveTo(HObject* stored) const
{
    HDetailedSearchCondition converted;
    if (!converted.Set(m_iid, m_text, m_expr))
        converted.m_text.Clear();
    stored->SetProperty("IID", converted.m_iid);
    stored->SetProperty("Text", converted.m_text);
    stored->SetProperty("Expr", HValue().SetInt(converted.m_expr));
}

// Fills either the id or the name, depending on the tag of the item. An integer 0 leaves the
// condition with neither, and JudgeCondition answers false for it.
HSearchCondition HDetailedSearchCondition::ToJudged() const
{
    HSearchCondition judged;
    if (m_iid.GetTag() == HValue::kInteger) {
        judged.itemID = m_iid.GetDWord();
    } else {
        const char* name = m_iid.GetString();
        judged.name.Assign(name ? name : "", -1);
    }
    judged.op = m_expr;
    judged.value = m_text;
    return judged;
}

// For "IID" and "Text" the pointer leads to the field itself, so a later Set, LoadFrom or
// SetProperty changes what the caller sees through it.
const HValue* HDetailedSearchCondition::GetProperty(const char* name)
{
    if (Is(name, "IID"))
        return &m_iid;
    if (Is(name, "Text"))
        return &m_text;
    if (Is(name, "Expr"))
        return GetSharedIntegerValue(m_expr);
    return &HValue::GetNullValue();
}

// "Expr" is not checked against the operator range here; SaveTo checks it later through Set. An
// unknown name changes nothing and gives 0.
int HDetailedSearchCondition::SetProperty(const char* name, const HValue& value)
{
    if (Is(name, "IID"))
        m_iid = value;
    else if (Is(name, "Text"))
        m_text = value;
    else if (Is(name, "Expr"))
        m_expr = value.GetInt();
    else
        return 0;
    return 1;
}

const HValue* HDetailedSearchCondition::Call(const char* method, HArgs& args)
{
    const HValue& none = HValue::GetNullValue();
    if (Is(method, "Set"))
        return args.GetCount() >= 3 && Set(*args.GetAt(0), *args.GetAt(1), args.GetAt(2)->GetInt()) ? &GetTrueValue()
                                                                                                    : &none;
    const bool load = Is(method, "Load");
    if (!load && !Is(method, "Save"))
        return &none;
    // Load and Save need an object as first argument; a missing argument, another kind of value or
    // a null object all end in the null value.
    const HValue* argument = args.GetCount() >= 1 ? args.GetAt(0) : nullptr;
    HObject* object = argument && argument->GetTag() == HValue::kObject ? argument->GetObject() : nullptr;
    if (!object)
        return &none;
    if (load)
        return LoadFrom(object) ? &GetTrueValue() : &none;
    SaveTo(object);
    // SaveTo reports no failure, so the answer is true also when the text had to be written empty.
    return &GetTrueValue();
}

void HDetailedSearchConditionItems::Load(HObject* expression, bool (*acceptItem)(uint32_t))
{
    Clear();
    // Must follow Clear, which resets the mark. It is set for a null expression too, so an empty
    // list counts as loaded and is not read again.
    m_loaded = true;
    ForEachStoredCondition(expression, [&](HObject* stored) {
        HSearchCondition condition;
        condition.op = stored->GetProperty("Expr")->GetInt();
        if (condition.op == 0)
            return;
        const HValue* iid = stored->GetProperty("IID");
        if (iid->GetTag() == HValue::kInteger) {
            condition.itemID = iid->GetDWord();
            // Id 0 is dropped even without acceptItem, since the judge reads 0 as "no item" and
            // would go on to the name.
            if (condition.itemID == 0 || (acceptItem && !acceptItem(condition.itemID)))
                return;
        } else {
            const char* name = iid->GetString();
            condition.name.Assign(name ? name : "", -1);
        }
        condition.value = *stored->GetProperty("Text");
        PrepareValue(condition);
        m_conditions.push_back(condition);
    });
}

void HDetailedSearchConditionItems::LoadAsStored(HObject* query)
{
    Clear();
    m_loaded = true;
    ForEachStoredCondition(query, [&](HObject* stored) {
        HDetailedSearchCondition condition;
        if (condition.LoadFrom(stored))
            m_conditions.push_back(condition.ToJudged());
    });
}

// Resetting the mark lets a search that still holds a query read it anew.
void HDetailedSearchConditionItems::Clear()
{
    m_conditions.clear();
    m_loaded = false;
}

const HValue* HDetailedJudgeLogic::GetItemValue(HObject* object, uint32_t itemID)
{
    HRecord* record = InterfaceOf<HRecord>(object);
    return record ? record->GetValue(itemID) : &HValue::GetNullValue();
}

const HValue* HDetailedJudgeLogic::GetPropertyValue(HObject* object, const char* name)
{
    return object->GetProperty(name);
}

// Each element is judged by JudgeCondition, so the item or name is looked up in the element, not
// in the container. The walk is not touched when it is null, because JudgeElements returns before
// its first call.
bool HDetailedJudgeLogic::JudgeObjects(HIterator* it, const HSearchCondition& condition)
{
    return JudgeElements(
        it != nullptr, condition, [&] { return it->HasNext() != 0; },
        [&] { return JudgeCondition(it->GetNext(), condition); });
}

bool HDetailedJudgeLogic::JudgeMap(HMap* map, const HSearchCondition& condition)
{
    return JudgeObjects(map ? map->Iterate() : nullptr, condition);
}

bool HDetailedJudgeLogic::JudgeVector(HVector* vector, const HSearchCondition& condition)
{
    // An empty vector counts as absent, unlike an empty collection. Its elements are plain values
    // and go straight to JudgeValue; the condition's name plays no part in them.
    const bool present = vector && vector->GetCount() > 0;
    HVectorIterator* it = present ? vector->GetIterator() : nullptr;
    return JudgeElements(
        present, condition, [&] { return it->HasNext() != 0; },
        [&] { return JudgeValue(*it->GetNext(), condition); });
}

bool HDetailedJudgeLogic::JudgeCollection(HCollection* collection, const HSearchCondition& condition)
{
    return JudgeObjects(collection ? collection->GetIterator() : nullptr, condition);
}

bool HDetailedJudgeLogic::JudgeCondition(HObject* object, const HSearchCondition& condition)
{
    if (!object)
        return false;
    // The id wins when a condition has both id and name.
    if (condition.itemID != 0) {
        if (!InterfaceOf<HRecord>(object))
            return false;
        const HValue* value = GetItemValue(object, condition.itemID);
        // An empty item value fails under every operator, "does not contain" included. An empty
        // property value, in contrast, is still handed to the operator at the end of this method.
        return !value->IsEmpty() && JudgeValue(*value, condition);
    }
    if (condition.name.IsEmpty())
        return false;
    const HValue* value = GetPropertyValue(object, condition.name.GetText());
    if (!value->IsEmpty())
        return JudgeValue(*value, condition);
    // The name gave nothing, so an object that is a vector stands for its own elements.
    if (HVector* vector = InterfaceOf<HVector>(object))
        return JudgeVector(vector, condition);
    return JudgeValue(*value, condition);
}

bool HDetailedJudgeLogic::JudgeWhole(HObject* object, const HSearchCondition& condition)
{
    // Needed before the walk: over an empty collection "does not contain" with a text would
    // otherwise come out true for a condition that names no field.
    if (condition.itemID == 0 && condition.name.IsEmpty())
        return false;
    if (HCollection* collection = InterfaceOf<HCollection>(object))
        return JudgeCollection(collection, condition);
    if (HMap* map = InterfaceOf<HMap>(object))
        return JudgeMap(map, condition);
    return false;
}

bool HDetailedJudgeLogic::JudgeConditions(HObject* object, const std::vector<HSearchCondition>& conditions, bool all)
{
    // Without this test an empty AND list would fall through to the last line and match every
    // object.
    if (conditions.empty())
        return false;
    for (const HSearchCondition& condition : conditions) {
        const bool holds = JudgeCondition(object, condition);
        // With AND the first false decides, with OR the first true. If none decides, the result
        // equals the flag: all held gives true, none held gives false.
        if (holds != all)
            return holds;
    }
    return all;
}

void HDetailedSearch::ParseSearchText()
{
    HSearch::ParseSearchText();
    if (m_query && !m_conditions.IsLoaded())
        m_conditions.LoadAsStored(m_query);
}

int HDetailedSearch::HitTest(HObject* object)
{
    // A query that has no conditions still counts as searching by conditions. It therefore hits
    // nothing and does not fall back to the search text.
    if (!SearchesByConditions())
        return HSearch::HitTest(object);
    // Repeated from ParseSearchText for callers that test objects without parsing first. The
    // loaded mark keeps this from reading the query again for each object.
    if (m_query && !m_conditions.IsLoaded())
        m_conditions.LoadAsStored(m_query);
    return object && JudgeConditions(object, m_conditions.GetConditions(), m_and != 0);
}

bool HDetailedSearch::LoadQuery(HObject* query)
{
    // Only the pointer is kept, so the query must live as long as this search may read it.
    m_query = query;
    if (query)
        m_conditions.LoadAsStored(query);
    return true;
}

bool HDetailedSearch::AddCondition(const HValue& item, const HValue& text, int32_t op)
{
    HDetailedSearchCondition condition;
    if (!condition.Set(item, text, op)) {
        // A shortened list would select other objects: more under AND, fewer under OR. So none of
        // it is kept.
        m_conditions.Clear();
        return false;
    }
    m_conditions.Add(condition.ToJudged());
    return true;
}

bool HDetailedSearch::SetFromArgs(int32_t count, const HProperties& args)
{
    // Set before the conditions are read, so the flag keeps its new value even when one of them
    // fails.
    m_and = ArgumentValue(args, "OR").GetInt() == 0 ? 1 : 0;
    m_conditions.Clear();
    // A count of 2 reads "IID0", "Text0", "Expr0" and then "IID1", "Text1", "Expr1". A count of 0
    // or less leaves no conditions and answers true.
    for (int32_t i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        const HValue& item = ArgumentValue(args, ("IID" + number).c_str());
        const HValue& text = ArgumentValue(args, ("Text" + number).c_str());
        const HValue& op = ArgumentValue(args, ("Expr" + number).c_str());
        if (!AddCondition(item, text, op.GetInt()))
            return false;
    }
    return true;
}

void HDetailedSearch::SetQuery(HObject* query)
{
    // Matters for a null query, since LoadAsStored clears by itself. This is where the method
    // differs from LoadQuery, which leaves the conditions in place for null.
    m_conditions.Clear();
    m_query = query;
    if (query)
        m_conditions.LoadAsStored(query);
}

void HDetailedSearch::ClearConditions()
{
    m_conditions.Clear();
    // The query has to go as well, or the next HitTest would find the list not loaded and fill it
    // from the query again.
    m_query = nullptr;
}
