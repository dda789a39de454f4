// Saved searches (see AddressQueries.h).
#include "QVObject/address/AddressQueries.h"

#include "QVObject/address/AddressRights.h"
#include "QVObject/address/AddressStore.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/QueryConditions.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/store/HDatabase.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Also the answer for id 0 and for a book without a list, since FindQuery treats these like an
// unknown id.
constexpr int kNotFound = 501;
constexpr int kBadValue = 15104;

// Names are compared without regard to case, so "mtime" is a time stamp field too. A field value
// without text counts as a text field.
ConditionFieldKind AddressFieldKind(const HValue& field)
{
    const char* name = field.GetString();
    return name && (StrICmp(name, "CTime") == 0 || StrICmp(name, "MTime") == 0) ? ConditionFieldKind::kTimeStamp
                                                                                : ConditionFieldKind::kText;
}

// The check and the write share these rules, so a value that passes CheckQueryConditions is judged
// the same way when it is written.
constexpr QueryConditionRules kAddressRules{kBadValue, &AddressFieldKind};

// The book's "Queries", not made when missing: a refused change writes nothing.
HCollection* ExistingQueries(uint32_t bookID)
{
    // Callers must test the result for null: a book may have no such list yet.
    return InterfaceOf<HCollection>(GetAddressBookOrRoot(bookID)->GetObject("Queries"));
}

// Never returns null, so callers can use the result at once.
HObject* FindQuery(uint32_t bookID, uint32_t queryID)
{
    HCollection* queries = ExistingQueries(bookID);
    HObject* query = queries && queryID != 0 ? queries->GetByID(queryID) : nullptr;
    if (!query)
        HTHROW(HServerException, kNotFound);
    return query;
}

// The new object comes from the store that holds the given one and belongs to no list until the
// caller adds it.
HObject* NewObject(HObject* near)
{
    return InterfaceOf<HPersist>(near)->GetStore()->CreateObject("Object");
}

// Everything a saved search is refused for, before any of it is written.
void CheckQueryArguments(const char* name, int32_t count, const HProperties& arguments)
{
    // The name is tested first, so a blank name together with a bad condition is reported as the
    // blank name.
    CheckNotBlank(name);
    CheckQueryConditions(count, arguments, kAddressRules);
}

}  // namespace

// Tests no rights; callers outside the add and modify paths have to do that themselves.
void SetQueryConditions(HObject* query, int32_t orFlag, int32_t count, const HProperties& arguments)
{
    WriteQueryConditions(query, orFlag, count, arguments, kAddressRules);
}

void SetQueryFromArgs(HObject* query, const char* name, int32_t orFlag, int32_t count, bool limited,
                      const HProperties& arguments)
{
    WriteSavedQuery(query, name, orFlag, count, limited, arguments, kAddressRules);
}

uint32_t AddAddressQuery(uint32_t bookID, const char* name, int32_t orFlag, int32_t count, bool limited,
                         const HProperties& arguments)
{
    RequireAddressBookManager(bookID);
    CheckQueryArguments(name, count, arguments);
    // Reached only when rights and arguments have passed, so a refusal leaves no half-filled
    // search in the list.
    auto* queries = InterfaceOf<HCollection>(GetAddressQueries(bookID));
    HObject* query = NewObject(GetAddressRoot());
    queries->Add(query);
    SetCreatorInfo(query, nullptr);
    SetModifierInfo(query, nullptr);
    SetQueryFromArgs(query, name, orFlag, count, limited, arguments);
    // This id is what changing and deleting take, together with the same book id, because they
    // search only that book's list.
    return InterfaceOf<HPersist>(query)->GetID();
}

void ModifyAddressQuery(uint32_t bookID, uint32_t queryID, const char* name, int32_t orFlag, int32_t count,
                        bool limited, const HProperties& arguments)
{
    RequireAddressBookManager(bookID);
    // The lookup comes before the argument check: an unknown id with a blank name gives 501, not
    // 10204.
    HObject* query = FindQuery(bookID, queryID);
    CheckQueryArguments(name, count, arguments);
    // Stamped only after the checks, so a refused change leaves the old modifier in place. The
    // creator is not touched.
    SetModifierInfo(query, nullptr);
    SetQueryFromArgs(query, name, orFlag, count, limited, arguments);
}

bool DeleteAddressQuery(uint32_t bookID, uint32_t queryID)
{
    RequireAddressBookManager(bookID);
    RequireFormPost();
    HCollection* queries = ExistingQueries(bookID);
    // Not FindQuery, which would throw: here an unknown id, id 0 or a missing list makes the
    // result false.
    HObject* query = queries && queryID != 0 ? queries->GetByID(queryID) : nullptr;
    return query && queries->Remove(query) != 0;
}
