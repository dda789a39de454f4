// Query edits (see DBQueryEdits.h). Every edit checks the right first, so a
// refusal leaves the list as it was.
#include "QVObject/db/search/DBQueryEdits.h"

#include <cstdlib>
#include <cstring>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/access/DBAccessChecks.h"
#include "QVObject/db/access/DBAccessEdits.h"
#include "QVObject/db/access/HDBAccess.h"
#include "QVObject/db/catalogue/DBNames.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBQuery.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/InputParsing.h"

namespace {

enum : int {
    kNotFound = 501,
    kGuest = 10102,
    kNotAllowed = 10103,
    kDuplicateName = 13740,
    kFullLevel = 15,
    kWarningCount = 19,
};

HDBQueries* ExistingQueries(uint32_t did)
{
    HDBQueries* queries = FindQueriesByDID(did);
    if (!queries)
        HTHROW(HServerException, kNotFound);
    return queries;
}

HDBQuery* ExistingQuery(uint32_t did, uint32_t queryID)
{
    HDBQuery* query = ExistingQueries(did)->GetQuery(queryID);
    if (!query)
        HTHROW(HServerException, kNotFound);
    return query;
}

void CheckQueryName(HDBQueries* queries, const char* name, uint32_t ownID)
{
    CheckUTF8Input(name);
    EveryCollectionMember(queries, [&](HObject* member) {
        const char* other = member->GetProperty("Name")->GetText();
        if (member->GetID() != ownID && std::strcmp(other ? other : "", name) == 0)
            HTHROW(HQVException, kDuplicateName);
    });
}

// The database's query-editing setting; null when it has none.
HDBBaseAccess* QueryEditSetting(uint32_t did)
{
    HDBAllAccess* all = FindAllAccessByDID(did);
    return dynamic_cast<HDBBaseAccess*>(all ? all->GetObject("Query") : nullptr);
}

void TouchInner(uint32_t did)
{
    TouchMTime(GetDatabaseInner(did, 0));
}

} // namespace

bool IsQueryEditAllowedByDID(uint32_t did)
{
    if (!CanReadRecordsByDID(did, true))
        return false;
    if (IsEditAllowedByDID(did, nullptr))
        return true;
    HDBBaseAccess* setting = QueryEditSetting(did);
    return !setting || !setting->IsDenied(kFullLevel);
}

void RequireQueryEditRight(uint32_t did)
{
    if (!IsQueryEditAllowedByDID(did))
        HTHROW(HServerException, LoginUserID() == 0 ? kGuest : kNotAllowed);
}

uint32_t AddQuery(uint32_t did, const char* name, HDBSearchConditionParameter& form)
{
    RequireQueryEditRight(did);
    const char* text = name ? name : "";
    HDBQueries* queries = GetOrCreateQueriesByDID(did);
    CheckQueryName(queries, text, 0);
    HDBQuery* query = queries->NewQuery();
    query->SetProperty("Name", text);
    query->SetFromDraft(form);
    TouchInner(did);
    return query->GetID();
}

void ModifyQuery(uint32_t did, uint32_t queryID, const char* name, HDBSearchConditionParameter& form)
{
    RequireQueryEditRight(did);
    const char* text = name ? name : "";
    HDBQuery* query = ExistingQuery(did, queryID);
    CheckQueryName(ExistingQueries(did), text, queryID);
    query->SetProperty("Name", text);
    query->SetFromDraft(form);
    TouchInner(did);
}

uint32_t CopyQuery(uint32_t did, uint32_t queryID)
{
    RequireQueryEditRight(did);
    HDBQueries* queries = ExistingQueries(did);
    HDBQuery* source = ExistingQuery(did, queryID);
    HBasicString<> name;
    MakeUniqueName(source, queries, name);
    HDBQuery* copy = queries->NewQuery();
    source->CopyTo(*copy);
    copy->SetProperty("Name", name.GetText() ? name.GetText() : "");
    TouchInner(did);
    return copy->GetID();
}

void DeleteQuery(uint32_t did, uint32_t queryID)
{
    RequireQueryEditRight(did);
    HDBQueries* queries = ExistingQueries(did);
    if (HDBQuery* query = queries->GetQuery(queryID))
        queries->Remove(query);
    TouchInner(did);
}

void SetQueryAccess(uint32_t did, const std::vector<std::string>& targets, const HProperties& form)
{
    RequireQueryEditRight(did);
    // Every target is found before any setting changes.
    std::vector<HDBBaseAccess*> settings;
    for (const std::string& target : targets) {
        if (StrICmp(target.c_str(), "all") == 0) {
            settings.push_back(GetOrCreateAllAccessByDID(did)->GetOrCreateQueryAccess());
            continue;
        }
        const auto id = static_cast<uint32_t>(std::strtoul(target.c_str(), nullptr, 10));
        settings.push_back(GetOrCreateAccess(ExistingQuery(did, id)));
    }
    for (HDBBaseAccess* setting : settings)
        SetAccessFromParameters(setting, form);
    TouchInner(did);
}

bool IsQueryCountExceeded(uint32_t did)
{
    HDBBaseAccess* setting = QueryEditSetting(did);
    HDBQueries* queries = FindQueriesByDID(did);
    if (!setting || !queries)
        return false;
    return setting->GetProperty("All")->GetInt() != kFullLevel && queries->GetCount() > kWarningCount;
}
