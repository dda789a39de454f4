// Condition lists and saved searches (see QueryConditions.h).
#include "QVObject/common/QueryConditions.h"

#include <string>
#include <vector>

#include "QVObject/common/HSearchCondition.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/LocalTime.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

struct ConditionArguments {
    HValue field;
    HValue op;
    HValue stored;
};

const HValue& Numbered(const HProperties& arguments, const char* name, int32_t index)
{
    return ArgumentValue(arguments, (name + std::to_string(index)).c_str());
}

bool DateOrTimeStamp(const char* text, ConditionFieldKind kind, HValue& converted)
{
    HDateTime moment;
    int32_t seconds = 0;
    if (kind == ConditionFieldKind::kTimeStamp && ParseDateTime(text, moment) &&
        MakeTimeT(seconds, moment.date.year, moment.date.month, moment.date.day, moment.time.hour, moment.time.minute,
                  moment.time.second) != 0) {
        converted.SetTimeStamp(seconds);
        return true;
    }
    HDate date;
    if (!ParseDate(text, date))
        return false;
    converted.SetDate(date);
    return true;
}

// The stored "Text" of a condition, as its operator reads it.
HValue ConditionText(const HValue& field, const HValue& op, const HValue& given, const QueryConditionRules& rules)
{
    HValue converted;
    if (!ConvertConditionText(op.GetInt(), rules.fieldKind(field), given, converted))
        HTHROW(HQVException, rules.badValueCode);
    return converted;
}

std::vector<ConditionArguments> ReadConditions(int32_t count, const HProperties& arguments,
                                               const QueryConditionRules& rules)
{
    std::vector<ConditionArguments> conditions;
    for (int32_t d = 0; d < count; ++d) {
        ConditionArguments& condition = conditions.emplace_back();
        condition.field = Numbered(arguments, "IID", d);
        condition.op = Numbered(arguments, "Expr", d);
        condition.stored = ConditionText(condition.field, condition.op, Numbered(arguments, "Text", d), rules);
    }
    return conditions;
}

}  // namespace

bool ConvertConditionText(int32_t op, ConditionFieldKind kind, const HValue& given, HValue& converted)
{
    if (op < HSearchCondition::kContains || op > HSearchCondition::kLessOrEqual) {
        converted = given;
        return true;
    }
    const char* text = given.GetString();
    HValue value;
    value.SetString(text ? text : "");
    if (op >= HSearchCondition::kGreater) {
        HSearchCondition::NormalizeValue(value, converted);
        return converted.GetTag() == HValue::kInteger || converted.GetTag() == HValue::kReal;
    }
    if (op <= HSearchCondition::kNotContains || kind == ConditionFieldKind::kText) {
        converted = value;
        return true;
    }
    return DateOrTimeStamp(value.GetString(), kind, converted);
}

void CheckQueryConditions(int32_t count, const HProperties& arguments, const QueryConditionRules& rules)
{
    ReadConditions(count, arguments, rules);
}

void WriteQueryConditions(HObject* object, int32_t orFlag, int32_t count, const HProperties& arguments,
                          const QueryConditionRules& rules)
{
    const std::vector<ConditionArguments> conditions = ReadConditions(count, arguments, rules);
    object->SetProperty("OR", HValue().SetInt(orFlag));
    auto* list = InterfaceOf<HCollection>(GetChildObject(object, "Conditions", IFACE_COLLECTION, "List"));
    list->RemoveAll();
    for (const ConditionArguments& condition : conditions) {
        HObject* made = InterfaceOf<HPersist>(object)->GetStore()->CreateObject("Object");
        list->Add(made);
        made->SetProperty("IID", condition.field);
        made->SetProperty("Expr", condition.op);
        made->SetProperty("Text", condition.stored);
    }
}

void WriteSavedQuery(HObject* query, const char* name, int32_t orFlag, int32_t count, bool limited,
                     const HProperties& arguments, const QueryConditionRules& rules)
{
    CheckNotBlank(name);
    query->SetProperty("Name", name);
    WriteQueryConditions(query, orFlag, count, arguments, rules);
    auto* users = InterfaceOf<HVector>(GetChildObject(query, "Users", IFACE_VECTOR, "Items"));
    users->RemoveAll();
    if (!limited) {
        query->RemoveProperty("Limited");
        return;
    }
    query->SetProperty("Limited", GetTrueValue());
    for (uint32_t user : ArgumentIDs(arguments, "Member")) {
        const HValue id = HValue().SetInt(static_cast<int32_t>(user));
        bool listed = false;
        for (int32_t i = 0; i < users->GetCount() && !listed; ++i)
            listed = *users->GetAt(i) == id;
        if (!listed)
            users->Add(id);
    }
}
