// The index search of one-condition queries (see DBQueryIndexSearch.h).
#include "QVObject/db/search/DBQueryIndexSearch.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/index/DBCreatorIndex.h"
#include "QVObject/db/index/DBIndexKeys.h"
#include "QVObject/db/index/DBIndexMap.h"
#include "QVObject/db/index/DBIndexUpkeep.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/search/DBResultList.h"
#include "QVObject/db/values/DBValueParse.h"
#include "QVObject/db/access/HDBBaseAccess.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/ObjectLookup.h"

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

// The records a walk of the index gathered, handed out in turn.
class HGatheredRecords : public HIterator {
public:
    explicit HGatheredRecords(std::vector<HObject*> records) : m_records(std::move(records)) {}
    int HasNext() override { return m_next < m_records.size(); }
    HObject* GetNext() override { return m_records.at(m_next++); }

private:
    std::vector<HObject*> m_records;
    size_t m_next = 0;
};

enum class HRunStep { kTake, kSkip, kStop };

// Walks the index from the start key (the empty key: from the end it
// leaves) upward or downward; step tells for each entry's key whether its
// record is taken, passed over, or the run has ended.
template <class Step>
void GatherRun(HDBIndexMap& index, const HValue& start, bool downward, Step step, std::vector<HObject*>& records)
{
    HBTreeFlagsScope<HDBIndexItem> flags(&index);
    index.SetReverse(downward);
    index.SetEmptyKeyStarts(1);
    if (!index.Seek(start, 0))
        return;
    HDatabase* store = index.GetTreeStore();
    while (index.GetRoot()->Step(downward)) {
        HDBIndexItem* item = index.GetRoot()->Next(nullptr);
        const HRunStep next = step(item->GetKey());
        if (next == HRunStep::kStop)
            return;
        if (next == HRunStep::kTake) {
            if (HObject* record = item->GetObject(store))
                records.push_back(record);
        }
    }
}

// The records under the key itself.
void GatherKey(HDBIndexMap& index, const HValue& key, std::vector<HObject*>& records)
{
    const int kind = index.GetComparisonKind();
    GatherRun(
        index, key, true,
        [&](const HValue& entry) { return CompareIndexKeys(entry, key, kind) == 0 ? HRunStep::kTake : HRunStep::kStop; },
        records);
}

bool IsTextOrEmpty(const HValue& key)
{
    return key.GetTag() == HValue::kString || key.IsEmpty();
}

// Where in the index an "EQ" on a number can find its matches: an integer
// or a real value only under the integer or the real key of the number
// itself, while a value of any other kind reads as a number its own way
// (a text through its digits, a date as 0) and is tested. Texts and the
// empty value lead the key order and time stamps, dates, times and
// date-times follow the reals, so those runs are walked from either end
// of the index; an empty value never matches. False when the condition is
// no such "EQ" or the index does not compare keys.
bool GatherNumberCandidates(HMap* map, HDBField* field, HDBSearchCondition& condition,
                            std::vector<HObject*>& records)
{
    auto* index = dynamic_cast<HDBIndexMap*>(map);
    double number = 0;
    if (field->GetType() != Defs::kNumber || !index || index->GetComparisonKind() == HDBIndexMap::kLegacyOrder ||
        !condition.GetEqualNumber(number))
        return false;
    GatherRun(
        *index, HValue::GetNullValue(), false,
        [](const HValue& key) {
            if (!IsTextOrEmpty(key))
                return HRunStep::kStop;
            return key.IsEmpty() ? HRunStep::kSkip : HRunStep::kTake;
        },
        records);
    // Nothing equals NaN; -0.0 is 0 and compares equal to 0.0 as a key.
    if (!std::isnan(number)) {
        if (number >= INT32_MIN && number <= INT32_MAX && number == std::trunc(number))
            GatherKey(*index, HValue().SetInt(static_cast<int32_t>(number)), records);
        GatherKey(*index, HValue().SetReal(number), records);
    }
    GatherRun(
        *index, HValue::GetNullValue(), true,
        [](const HValue& key) {
            const int32_t tag = key.GetTag();
            return tag == HValue::kInteger || tag == HValue::kReal || IsTextOrEmpty(key) ? HRunStep::kStop
                                                                                          : HRunStep::kTake;
        },
        records);
    return true;
}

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
// under the key when that finds them all, for an "EQ" on a number under its
// keys and among the values of other kinds, else by a walk of the index.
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
    std::vector<HObject*> candidates;
    if (exactItem && GatherNumberCandidates(index, field, *condition, candidates)) {
        HGatheredRecords gathered(std::move(candidates));
        HMatchingRecords hits(&gathered, condition);
        result->Fill(&hits);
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
