// The detailed search (see HDetailedSearch.h).
#include "QVObject/common/HDetailedSearch.h"

#include "TXTools/HDate.h"
#include "TXTools/HValue.h"
#include "objects/HCollection.h"
#include "objects/HIterator.h"
#include "objects/HObject.h"
#include "objects/HRecord.h"
#include "objects/InputParsing.h"
#include "objects/ObjectLookup.h"

namespace {

// The condition's value as its operator compares it.
void PrepareValue(HSearchCondition& condition)
{
    if (condition.op >= HSearchCondition::kGreater && condition.op <= HSearchCondition::kLessOrEqual) {
        HSearchCondition::NormalizeValue(condition.value, condition.value);
        return;
    }
    const bool dated = condition.op == HSearchCondition::kOnOrAfter || condition.op == HSearchCondition::kOnOrBefore;
    HDate date;
    if (dated && condition.value.GetTag() == HValue::kString && ParseDate(condition.value.GetText(), date))
        condition.value.SetDate(date);
}

} // namespace

void HDetailedSearchConditionItems::Load(HObject* expression, bool (*acceptItem)(uint32_t))
{
    Clear();
    m_loaded = true;
    auto* list = expression ? InterfaceOf<HCollection>(expression->GetObject("Conditions")) : nullptr;
    if (!list)
        return;
    for (HIterator* it = list->GetIterator(); it->HasNext();) {
        HObject* stored = it->GetNext();
        HSearchCondition condition;
        condition.op = stored->GetProperty("Expr")->GetInt();
        if (condition.op == 0)
            continue;
        const HValue* iid = stored->GetProperty("IID");
        if (iid->GetTag() == HValue::kInteger) {
            condition.itemID = iid->GetDWord();
            if (condition.itemID == 0 || (acceptItem && !acceptItem(condition.itemID)))
                continue;
        } else {
            const char* name = iid->GetString();
            condition.name.Assign(name ? name : "", -1);
        }
        condition.value = *stored->GetProperty("Text");
        PrepareValue(condition);
        m_conditions.push_back(condition);
    }
}

void HDetailedSearchConditionItems::Clear()
{
    m_conditions.clear();
    m_loaded = false;
}

const HValue* HDetailedJudgeLogic::ReadConditionField(HObject* object, const HSearchCondition& condition)
{
    if (condition.itemID == 0)
        return object->GetProperty(condition.name.GetText());
    HRecord* record = InterfaceOf<HRecord>(object);
    return record ? record->GetValue(condition.itemID) : &HValue::GetNullValue();
}

bool HDetailedJudgeLogic::JudgeCondition(HObject* object, const HSearchCondition& condition)
{
    return condition.Judge(*ReadConditionField(object, condition));
}

bool HDetailedJudgeLogic::JudgeConditions(HObject* object, const std::vector<HSearchCondition>& conditions, bool all)
{
    if (conditions.empty())
        return false;
    for (const HSearchCondition& condition : conditions) {
        const bool holds = JudgeCondition(object, condition);
        if (holds != all)
            return holds;
    }
    return all;
}
