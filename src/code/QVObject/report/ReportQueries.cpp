// Report search conditions and saved queries (see ReportQueries.h).
#include "QVObject/report/ReportQueries.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/QueryConditions.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/report/ReportAccess.h"
#include "QVObject/report/ReportStore.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Reads numbered search conditions from the request arguments and stores them in a user's search
// object or in a saved query. BoundedCount first limits how many conditions are looked at, then
// the shared condition code works under kReportRules, which tell date fields from text. AddQuery
// and ModifyQuery check the rights, then the whole input, and write only after that, so a refused
// request leaves the saved queries as they were. The creator query stands apart: it lives in
// memory, acts as its own condition list and is one object for the whole process.
constexpr int kNotFound = 501;
constexpr int kBadArgument = 10201;
constexpr int kBadValue = 16705;
constexpr int32_t kMostConditions = 1000;

// Names compare without regard to case. A field that is not a string, or a name not listed here,
// counts as text.
ConditionFieldKind ReportFieldKind(const HValue& field)
{
    const char* name = field.GetTag() == HValue::kString ? field.GetString() : nullptr;
    if (!name)
        return ConditionFieldKind::kText;
    if (StrICmp(name, "SetDate") == 0)
        return ConditionFieldKind::kDate;
    if (StrICmp(name, "CTime") == 0 || StrICmp(name, "MTime") == 0)
        return ConditionFieldKind::kTimeStamp;
    return ConditionFieldKind::kText;
}

constexpr QueryConditionRules kReportRules{kBadValue, &ReportFieldKind};

// The index of an "IID<i>" argument name, or -1.
int64_t ConditionIndex(const char* name)
{
    // The tests run left to right and stop at the first mismatch, so a name shorter than three
    // letters is not read past its end. A bare "IID" carries no number and gives -1.
    if (!name || std::toupper(static_cast<unsigned char>(name[0])) != 'I' ||
        std::toupper(static_cast<unsigned char>(name[1])) != 'I' ||
        std::toupper(static_cast<unsigned char>(name[2])) != 'D' || name[3] == '\0')
        return -1;
    int64_t index = 0;
    for (const char* digit = name + 3; *digit; ++digit) {
        // The limit is tested before the next digit is taken in: the index can reach 10009 at most
        // and one more digit refuses the name, so a long number cannot overflow. "IID12" runs
        // through 0, 1 and 12.
        if (!std::isdigit(static_cast<unsigned char>(*digit)) || index > kMostConditions)
            return -1;
        index = index * 10 + (*digit - '0');
    }
    return index;
}

// The count of conditions to read: none past the last "IID<i>" sent.
int32_t BoundedCount(int32_t count, const HProperties& arguments)
{
    if (count > kMostConditions)
        HTHROW(HServerException, kBadArgument);
    // This is the highest usable index plus one, not the number of arguments. With count 500 and
    // only "IID0" and "IID2" sent the result is 3, so the gap at 1 is still read. A count of zero
    // or less gives 0.
    int64_t present = 0;
    for (HProperties::Position position = arguments.GetHeadPosition(); position; position = position->pNext) {
        const int64_t index = ConditionIndex(HProperties::ItemAt(position)->GetName().GetText());
        if (index >= 0 && index < count)
            present = std::max(present, index + 1);
    }
    return static_cast<int32_t>(present);
}

// Only looks the list up; AddQuery is the one that makes it. Callers must expect null until a
// first query has been saved.
HCollection* ExistingQueries()
{
    return InterfaceOf<HCollection>(GetReportRoot()->GetObject("Queries"));
}

HObject* FindQuery(uint32_t queryID)
{
    HCollection* queries = ExistingQueries();
    HObject* query = queries && queryID != 0 ? queries->GetByID(queryID) : nullptr;
    if (!query)
        HTHROW(HServerException, kNotFound);
    return query;
}

// Everything a saved query is refused for, before any of it is written.
void CheckQuery(const char* name, int32_t count, const HProperties& arguments)
{
    CheckNotBlank(name);
    // BoundedCount can refuse too, so calling it here brings its 10201 forward to a point where
    // nothing has been created or changed.
    CheckQueryConditions(BoundedCount(count, arguments), arguments, kReportRules);
}

// One condition of the creator query, held in memory.
class HCreatorCondition : public HObject {
public:
    const HValue* GetProperty(const char* name) override
    {
        if (StrICmp(name, "IID") == 0)
            return &m_field;
        if (StrICmp(name, "Expr") == 0)
            return &m_op;
        // An unknown name yields the address of the shared null value, never a null pointer, so
        // the result can be read without a test.
        return StrICmp(name, "Text") == 0 ? &m_text : &HValue::GetNullValue();
    }
    HValue m_field;
    HValue m_op;
    HValue m_text;
};

// The process's creator query: "Conditions" is its own list.
class HDetailedSearchQuery : public HObject, public HCollection, public HIterator {
public:
    HObject* GetObject(const char* name) override { return StrICmp(name, "Conditions") == 0 ? this : nullptr; }
    void* GetInterface(int kind) override
    {
        // The result travels as void*, so it must already point at the HCollection base; with
        // several bases that address can differ from the object's own.
        return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : HObject::GetInterface(kind);
    }
    int32_t GetCount() override { return static_cast<int32_t>(m_conditions.size()); }
    void RemoveAll() override { m_conditions.clear(); }
    HIterator* GetIterator() override
    {
        // The position belongs to the query itself, so only one walk can run at a time: asking for
        // an iterator again restarts the one in progress.
        m_next = 0;
        return this;
    }
    int HasNext() override { return m_next < m_conditions.size(); }
    HObject* GetNext() override
    {
        if (m_next >= m_conditions.size())
            HTHROW(HInvalidArgumentException);
        return m_conditions[m_next++].get();
    }
    // Each condition is a separate heap object, so the returned reference stays good when the
    // vector grows. It ends with RemoveAll.
    HCreatorCondition& AddCondition() { return *m_conditions.emplace_back(std::make_unique<HCreatorCondition>()); }

private:
    std::vector<std::unique_ptr<HCreatorCondition>> m_conditions;
    size_t m_next = 0;
};

}  // namespace

HObject* GetSearchObject(const HProperties& arguments)
{
    RequireReportLogin();
    HObject* owner = nullptr;
    // Only the presence of "SSID" matters here; its value is not used to choose the draft.
    if (!ArgumentValue(arguments, "SSID").IsEmpty()) {
        owner = GetGeneralSystem()->GetDraftObject(false);
        if (!owner)
            HTHROW(HServerException, kNotFound);
    } else {
        owner = GetPersonalReport();
    }
    return GetChildObject(owner, "Search", IFACE_TARGET, "Object");
}

void SetSearchCondition(int32_t orFlag, int32_t count, const HProperties& arguments)
{
    SetConditions(GetSearchObject(arguments), orFlag, count, arguments);
}

void SetConditions(HObject* object, int32_t orFlag, int32_t count, const HProperties& arguments)
{
    WriteQueryConditions(object, orFlag, BoundedCount(count, arguments), arguments, kReportRules);
}

HObject* GetCreatorQuery(uint32_t userID)
{
    // Every call returns the same object and replaces its condition. A pointer kept from an
    // earlier call then shows the new user, and conditions taken from it are gone, so finish
    // reading one before asking for the next.
    static HDetailedSearchQuery query;
    query.RemoveAll();
    HCreatorCondition& condition = query.AddCondition();
    condition.m_field.SetString("UID");
    condition.m_op.SetInt(3);
    condition.m_text.SetInt(static_cast<int32_t>(userID));
    return &query;
}

uint32_t AddQuery(const char* name, int32_t orFlag, int32_t count, bool limited, const HProperties& arguments)
{
    RequireReportManagerPost();
    // Must stay ahead of the creation below: once the object is in the list, a refusal would leave
    // an unfinished query behind.
    CheckQuery(name, count, arguments);
    auto* queries = InterfaceOf<HCollection>(GetChildObject(GetReportRoot(), "Queries", IFACE_COLLECTION, "List"));
    HObject* query = GetReportRoot()->GetStore()->CreateObject("Object");
    queries->Add(query);
    SetCreatorInfo(query, nullptr);
    SetModifierInfo(query, nullptr);
    SetQuery(query, name, orFlag, count, limited, arguments);
    return InterfaceOf<HPersist>(query)->GetID();
}

void ModifyQuery(uint32_t queryID, const char* name, int32_t orFlag, int32_t count, bool limited,
                 const HProperties& arguments)
{
    RequireReportManagerPost();
    HObject* query = FindQuery(queryID);
    // The lookup comes first, so an unknown id answers 501 even when the name or conditions are
    // bad too. The modifier is set only after this check, and the creator is left alone.
    CheckQuery(name, count, arguments);
    SetModifierInfo(query, nullptr);
    SetQuery(query, name, orFlag, count, limited, arguments);
}

void DeleteQuery(uint32_t queryID)
{
    RequireReportManagerPost();
    // FindQuery is not used because it throws for an unknown id, while deleting a query that is
    // already gone must pass quietly.
    HCollection* queries = ExistingQueries();
    if (HObject* query = queries && queryID != 0 ? queries->GetByID(queryID) : nullptr)
        queries->Remove(query);
}

void SetQuery(HObject* query, const char* name, int32_t orFlag, int32_t count, bool limited,
              const HProperties& arguments)
{
    // Checks no rights itself; AddQuery and ModifyQuery do that before they come here.
    WriteSavedQuery(query, name, orFlag, BoundedCount(count, arguments), limited, arguments, kReportRules);
}

bool IsQueryWithheld(HObject* query)
{
    // A null query and one without "Limited" are not withheld; "Users" is consulted only for a
    // limited query.
    return query && !query->GetProperty("Limited")->IsEmpty() &&
           !VectorHoldsId(query->GetObject("Users"), LoginUserID());
}
