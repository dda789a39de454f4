// Saved searches (see AddressQueries.h).
#include "QVObject/address/AddressQueries.h"

#include <string>
#include <vector>

#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/HSearchCondition.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/HDateTime.h"
#include "TXTools/HException.h"
#include "TXTools/LocalTime.h"
#include "TXTools/ZeroTerminatedText.h"
#include "objects/CreatorInfo.h"
#include "objects/HCollection.h"
#include "objects/HDatabase.h"
#include "objects/HIterator.h"
#include "objects/HPersist.h"
#include "objects/HProperties.h"
#include "objects/HTarget.h"
#include "objects/HVector.h"
#include "objects/InputParsing.h"
#include "objects/ObjectLookup.h"
#include "objects/SharedValues.h"

namespace {

constexpr int kNotFound = 501;
constexpr int kBadValue = 15104;

struct ConditionArguments {
    HValue field;
    HValue op;
    HValue text;
    HValue stored;
};

const HValue& Numbered(const HProperties& arguments, const char* name, int32_t index)
{
    return ArgumentValue(arguments, (name + std::to_string(index)).c_str());
}

bool IsDateField(const HValue& field)
{
    const char* name = field.GetString();
    return name && (StrICmp(name, "CTime") == 0 || StrICmp(name, "MTime") == 0);
}

// The stored "Text" of a condition, as its operator reads it.
HValue ConditionText(const ConditionArguments& condition)
{
    const int32_t op = condition.op.GetInt();
    if (op < HSearchCondition::kContains || op > HSearchCondition::kLessOrEqual)
        return condition.text;
    const char* text = condition.text.GetString();
    HValue value;
    value.SetString(text ? text : "");
    if (op >= HSearchCondition::kGreater) {
        HValue number;
        HSearchCondition::NormalizeValue(value, number);
        if (number.GetTag() != HValue::kInteger && number.GetTag() != HValue::kReal)
            HTHROW(HQVException, kBadValue);
        return number;
    }
    if (op <= HSearchCondition::kNotContains || !IsDateField(condition.field))
        return value;
    HDateTime moment;
    int32_t seconds = 0;
    if (ParseDateTime(value.GetString(), moment) &&
        MakeTimeT(seconds, moment.date.year, moment.date.month, moment.date.day, moment.time.hour, moment.time.minute,
                  moment.time.second) != 0)
        return HValue().SetTimeStamp(seconds);
    HDate date;
    if (ParseDate(value.GetString(), date))
        return HValue().SetDate(date);
    HTHROW(HQVException, kBadValue);
}

// The book's "Queries", not made when missing: a refused change writes nothing.
HCollection* ExistingQueries(uint32_t bookID)
{
    return InterfaceOf<HCollection>(GetAddressBookOrRoot(bookID)->GetObject("Queries"));
}

HObject* FindQuery(uint32_t bookID, uint32_t queryID)
{
    HCollection* queries = ExistingQueries(bookID);
    HObject* query = queries && queryID != 0 ? queries->GetByID(queryID) : nullptr;
    if (!query)
        HTHROW(HServerException, kNotFound);
    return query;
}

HCollection* ChildList(HObject* owner, const char* name)
{
    return InterfaceOf<HCollection>(GetChildObject(InterfaceOf<HTarget>(owner), name, IFACE_COLLECTION, "List"));
}

HObject* NewObject(HObject* near)
{
    return InterfaceOf<HPersist>(near)->GetStore()->CreateObject("Object");
}

// The conditions of the arguments with their stored texts; 15104 for a
// value its operator cannot take.
std::vector<ConditionArguments> ReadConditions(int32_t count, const HProperties& arguments)
{
    std::vector<ConditionArguments> conditions;
    for (int32_t d = 0; d < count; ++d) {
        ConditionArguments& condition = conditions.emplace_back();
        condition.field = Numbered(arguments, "IID", d);
        condition.op = Numbered(arguments, "Expr", d);
        condition.text = Numbered(arguments, "Text", d);
        condition.stored = ConditionText(condition);
    }
    return conditions;
}

// Everything a saved search is refused for, before any of it is written.
void CheckQueryArguments(const char* name, int32_t count, const HProperties& arguments)
{
    CheckNotBlank(name);
    ReadConditions(count, arguments);
}

}  // namespace

void SetQueryConditions(HObject* query, int32_t orFlag, int32_t count, const HProperties& arguments)
{
    const std::vector<ConditionArguments> conditions = ReadConditions(count, arguments);
    query->SetProperty("OR", HValue().SetInt(orFlag));
    HCollection* list = ChildList(query, "Conditions");
    list->RemoveAll();
    for (const ConditionArguments& condition : conditions) {
        HObject* object = NewObject(query);
        list->Add(object);
        object->SetProperty("IID", condition.field);
        object->SetProperty("Expr", condition.op);
        object->SetProperty("Text", condition.stored);
    }
}

void SetQueryFromArgs(HObject* query, const char* name, int32_t orFlag, int32_t count, bool limited,
                      const HProperties& arguments)
{
    CheckNotBlank(name);
    query->SetProperty("Name", name);
    SetQueryConditions(query, orFlag, count, arguments);
    auto* users = InterfaceOf<HVector>(GetChildObject(InterfaceOf<HTarget>(query), "Users", IFACE_VECTOR, "Items"));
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

uint32_t AddAddressQuery(uint32_t bookID, const char* name, int32_t orFlag, int32_t count, bool limited,
                         const HProperties& arguments)
{
    RequireAddressBookManager(bookID);
    CheckQueryArguments(name, count, arguments);
    auto* queries = InterfaceOf<HCollection>(GetAddressQueries(bookID));
    HObject* query = NewObject(GetAddressRoot());
    queries->Add(query);
    SetCreatorInfo(query, nullptr);
    SetModifierInfo(query, nullptr);
    SetQueryFromArgs(query, name, orFlag, count, limited, arguments);
    return InterfaceOf<HPersist>(query)->GetID();
}

void ModifyAddressQuery(uint32_t bookID, uint32_t queryID, const char* name, int32_t orFlag, int32_t count,
                        bool limited, const HProperties& arguments)
{
    RequireAddressBookManager(bookID);
    HObject* query = FindQuery(bookID, queryID);
    CheckQueryArguments(name, count, arguments);
    SetModifierInfo(query, nullptr);
    SetQueryFromArgs(query, name, orFlag, count, limited, arguments);
}

bool DeleteAddressQuery(uint32_t bookID, uint32_t queryID)
{
    RequireAddressBookManager(bookID);
    RequireFormPost();
    HCollection* queries = ExistingQueries(bookID);
    HObject* query = queries && queryID != 0 ? queries->GetByID(queryID) : nullptr;
    return query && queries->Remove(query) != 0;
}
