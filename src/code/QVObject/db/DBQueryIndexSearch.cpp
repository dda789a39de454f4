// The index search of one-condition queries (see DBQueryIndexSearch.h).
#include "QVObject/db/DBQueryIndexSearch.h"

#include <cstdlib>
#include <cstring>

#include "QVObject/db/DBAccessChecks.h"
#include "QVObject/db/DBCalcFields.h"
#include "QVObject/db/DBCalcResultTypes.h"
#include "QVObject/db/DBConditionFactory.h"
#include "QVObject/db/DBCreatorIndex.h"
#include "QVObject/db/DBIndexUpkeep.h"
#include "QVObject/db/DBNavigation.h"
#include "QVObject/db/DBResultList.h"
#include "QVObject/db/DBValueParse.h"
#include "QVObject/db/HDBBaseAccess.h"
#include "QVObject/db/HDBField.h"
#include "QVObject/db/HDBFieldDefs.h"
#include "TXTools/HDateTime.h"
#include "TXTools/HException.h"
#include "TXTools/ZeroTerminatedText.h"
#include "objects/HCollection.h"
#include "objects/HIterator.h"
#include "objects/HMap.h"
#include "objects/ObjectLookup.h"

namespace {

constexpr int kNotFound = 501;
using Defs = HDBFieldDefs;

// The records of an index walk that the walked condition also finds.
class HMatchingRecords : public HIterator {
public:
    HMatchingRecords(HIterator* records, HDBSearchCondition* condition) : m_records(records), m_condition(condition)
    {
        Advance();
    }
    int HasNext() override { return m_next != nullptr; }
    HObject* GetNext() override
    {
        HObject* record = m_next;
        Advance();
        return record;
    }

private:
    void Advance()
    {
        m_next = nullptr;
        while (m_condition && m_records && m_records->HasNext()) {
            HObject* record = m_records->GetNext();
            if (record && m_condition->Match(record)) {
                m_next = record;
                return;
            }
        }
    }

    HIterator* m_records;
    HDBSearchCondition* m_condition;
    HObject* m_next = nullptr;
};

// The field's type, a TimeCalc field's by the kind of its result.
int32_t SearchTypeOf(HObject* inner, HDBField* field)
{
    const int32_t type = field->GetType();
    if (type == Defs::kTimeCalc)
        return GetTimeCalcResultType(inner, field);
    return type;
}

bool HasASCIILetter(const char* text)
{
    for (; *text; ++text) {
        const unsigned char c = static_cast<unsigned char>(*text);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            return true;
    }
    return false;
}

// Whether every record the walked "EQ" finds is listed under the key: the
// walked test folds ASCII case and reads an empty text as "no value",
// which a key lookup does not.
bool KeyFindsEveryMatch(HObject* inner, HDBField* field, const char* text)
{
    if (!text || !*text)
        return false;
    switch (SearchTypeOf(inner, field)) {
    case Defs::kString:
        return !HasASCIILetter(text);
    default:
        return false;
    }
}

HMap* FieldIndex(HDBField* field)
{
    return InterfaceOf<HMap>(field->GetObject("Index"));
}

HMap* CreatorIndexOrNone(HObject* inner, HDBField* field, bool creatorsMay)
{
    return creatorsMay ? FindLoginUserSubIndex(inner, field->GetID()) : nullptr;
}

void SetMapFlags(HMap* index)
{
    if (auto* map = dynamic_cast<HObject*>(index)) {
        map->SetProperty("CanDeactivate", HValue().SetInt(1));
        map->SetProperty("CanIterate", HValue().SetInt(1));
    }
}

// The hits of the condition among the chosen index's records: looked up
// under the key when that finds them all, else by a walk of the index.
HDBSearchResultCollection* AnswerFromIndex(HObject* inner, HDBField* field, const char* text, bool exactItem,
                                           HDBSearchCondition* condition, const HValue& sortKey, int order,
                                           uint32_t right)
{
    HDBSearchResultCollection* result = NewSearchResultCollection(inner, sortKey, order);
    HMap* index = GetSearchIndex(inner, field, right);
    if (!index || !condition)
        return result;
    SetMapFlags(index);
    if (exactItem && KeyFindsEveryMatch(inner, field, text)) {
        auto* entry = InterfaceOf<HCollection>(index->Lookup(GetSearchKey(inner, field, text)));
        if (entry) {
            HMatchingRecords hits(entry->GetIterator(), condition);
            result->Fill(&hits);
        }
        return result;
    }
    HMatchingRecords hits(index->Iterate(), condition);
    result->Fill(&hits);
    return result;
}

const HValue& PropertyOf(HObject* object, const char* name)
{
    const HValue* value = object ? object->GetProperty(name) : nullptr;
    return value ? *value : HValue::GetNullValue();
}

// A query the key lookup can answer: its one item is an "EQ" on its own
// text, neither fuzzy nor compared with the user's name.
bool IsExactItem(HObject* query, HCollection& conditions, HObject* item)
{
    auto* second = InterfaceOf<HCollection>(query->GetObject("Conditions2"));
    if (conditions.GetCount() != 1 || (second && second->GetCount() > 0))
        return false;
    // The operator as the walked search reads it, unknown names included.
    const char* expr = PropertyOf(item, "Expr").GetString();
    const HValue& login = PropertyOf(item, "Login");
    return GetSearchOperatorCode(expr) == GetSearchOperatorCode("EQ") && PropertyOf(query, "Fuzzy1").GetInt() == 0 &&
           (login.IsEmpty() || login.GetInt() == 0);
}

} // namespace

HDBSearchResultCollection* SearchByIndexedQuery(HObject* inner, HObject* query, const HValue& sortKey, int order,
                                                uint32_t right)
{
    auto* conditions = InterfaceOf<HCollection>(query ? query->GetObject("Conditions") : nullptr);
    if (!conditions)
        HTHROW(HServerException, kNotFound);
    HIterator* items = conditions->GetIterator();
    HObject* item = items->HasNext() ? items->GetNext() : nullptr;
    if (!item)
        HTHROW(HServerException, kNotFound);
    const HValue& fid = PropertyOf(item, "FID");
    HDBField* field = fid.GetTag() == HValue::kInteger || fid.GetTag() == HValue::kReal
                          ? FindField(inner, fid.GetDWord())
                          : nullptr;
    if (!field)
        HTHROW(HServerException, kNotFound);
    HDBSearchConditionFactory factory;
    HDBSearchCondition* condition = factory.CreateFromSearchDraft(GetDatabaseIDOf(inner), query, false, 0);
    const char* text = PropertyOf(item, "Text").GetString();
    return AnswerFromIndex(inner, field, text ? text : "", IsExactItem(query, *conditions, item), condition, sortKey, order,
                           right);
}

HDBSearchResultCollection* SearchFieldIndexByID(HObject* inner, uint32_t fid, const char* text,
                                                const HValue& sortKey, int order, uint32_t right)
{
    HDBField* field = FindField(inner, fid);
    if (!field)
        HTHROW(HServerException, kNotFound);
    return SearchFieldIndex(inner, field, text, sortKey, order, right);
}

HDBSearchResultCollection* SearchFieldIndex(HObject* inner, HDBField* field, const char* text, const HValue& sortKey,
                                            int order, uint32_t right)
{
    HDBSearchConditionFactory factory;
    HDBSearchCondition* condition =
        factory.CreateFromFieldItem(GetDatabaseIDOf(inner), field, HValue().SetString(text ? text : ""), "EQ");
    return AnswerFromIndex(inner, field, text ? text : "", true, condition, sortKey, order, right);
}

HMap* GetSearchIndex(HObject* inner, HDBField* field, uint32_t right)
{
    if (!field || !IsIndexedField(field))
        return nullptr;
    switch (right) {
    case HDBBaseAccess::kRead:
        if (!IsObjectReadable(field))
            return nullptr;
        if (CanReadRecordsOf(inner, false))
            return FieldIndex(field);
        return CreatorIndexOrNone(inner, field, IsReadableByCreator(inner));
    case HDBBaseAccess::kWrite:
        if (!IsObjectWritable(field))
            return nullptr;
        if (IsObjectWritable(inner))
            return FieldIndex(field);
        return CreatorIndexOrNone(inner, field, IsWritableByCreator(inner));
    case HDBBaseAccess::kDelete:
        if (IsObjectDeletable(inner))
            return FieldIndex(field);
        return CreatorIndexOrNone(inner, field, IsDeletableByCreator(inner));
    case HDBBaseAccess::kAll:
        return FieldIndex(field);
    default:
        return nullptr;
    }
}

HValue GetSearchKey(HObject* inner, HDBField* field, const char* text)
{
    const char* given = text ? text : "";
    HValue key;
    switch (SearchTypeOf(inner, field)) {
    case Defs::kNumber:
    case Defs::kCalc:
        key.SetReal(std::strtod(given, nullptr));
        break;
    case Defs::kDate: {
        HDate date;
        if (ParseDateString(given, date))
            key.SetDate(date);
        break;
    }
    case Defs::kTime: {
        HTime time;
        if (ParseTimeString(given, time))
            key.SetTime(time);
        break;
    }
    case Defs::kDateTime: {
        HDateTime dateTime;
        if (ParseDateTimeString(given, dateTime, false))
            key.SetDateTime(dateTime);
        break;
    }
    case Defs::kTimeSpan:
        ParseTimeSpanValue(given, key);
        break;
    case Defs::kCountButton:
        key.SetInt(static_cast<int32_t>(std::strtol(given, nullptr, 10)));
        break;
    default:
        key.SetString(given);
        break;
    }
    return key;
}
