// The signed-in user's marks, saved search conditions and switches (see
// PersonalLogic.h).
#include <algorithm>
#include <cstdio>

#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/common/HDetailedSearch.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Stores small pieces of per-user state as properties, lists and value vectors in the tree below
// the personal root. The Child helpers fetch a named child and make it when it is missing, so most
// functions, some readers included, can walk a path without preparing it. Marks are found by their
// data ids, search conditions by application, optional name and a choice between two slots, and
// the switches sit directly in "Config". Saving a list or vector empties it first and fills it
// anew, so a save replaces the former content and does not merge with it.
constexpr int kNotFound = 501;
constexpr int kCannotMake = 502;
constexpr int kUnusableValue = 10201;
// Written by ReadWelcomePage and later compared with the two limits below. It must not fall under
// either: below the first the welcome page would show again after being read, below the second
// reading it would hide the task list.
constexpr int32_t kBuildNumber = 10851;
constexpr int32_t kFirstWelcomeBuild = 10001;
constexpr int32_t kFirstTaskListBuild = 10801;
constexpr int32_t kTaskListDays = 30;

int32_t RequestTime() { return GetGeneralSystem()->GetRequestTime(); }

HTarget* ChildTarget(HObject* parent, const char* name)
{
    return InterfaceOf<HTarget>(GetChildObject(parent, name, IFACE_TARGET, HTarget::kClassName));
}

HCollection* ChildList(HObject* parent, const char* name)
{
    auto* list = InterfaceOf<HCollection>(GetChildObject(parent, name, IFACE_COLLECTION, HContainerList::kClassName));
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

HVector* ChildVector(HObject* parent, const char* name)
{
    auto* vector = InterfaceOf<HVector>(GetChildObject(parent, name, IFACE_VECTOR, HValues::kClassName));
    if (!vector)
        HTHROW(HServerException, kNotFound);
    return vector;
}

// Zero selects "Result" and any other number selects "Setting".
const char* SearchChildName(int which) { return which ? "Setting" : "Result"; }

// Accepts plain ASCII only, independent of the locale. Null and empty texts fail, as does any byte
// of a multi-byte character.
bool IsLettersAndDigits(const char* text)
{
    if (!text || !*text)
        return false;
    for (const char* c = text; *c; ++c) {
        const bool letter = (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z');
        if (!letter && !(*c >= '0' && *c <= '9'))
            return false;
    }
    return true;
}

const HValue& NumberedParameter(const HProperties& parameters, const char* name, int32_t index)
{
    // The name "Text" with index 2 gives the key "Text2". A 32-bit index needs at most 11
    // characters, so names of up to 20 fit beside it and the closing zero; a longer key would be
    // cut off.
    char key[32];
    std::snprintf(key, sizeof key, "%s%ld", name, static_cast<long>(index));
    return ArgumentValue(parameters, key);
}

} // namespace

namespace HPersonalLogic {

HObject* FindMark(const char* kind, uint32_t dataID, uint32_t subID)
{
    // Looked up with GetObject, so searching for a kind that has no marks yet does not create its
    // list.
    HObject* list = GetMarks()->GetObject(kind ? kind : "");
    auto* marks = InterfaceOf<HCollection>(list);
    for (HIterator* it = marks ? marks->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* mark = it->GetNext();
        if (mark->GetProperty("DataID")->GetDWord() != dataID)
            continue;
        // A subID of 0 matches whatever is stored. With marks (7, 1) and (7, 2) in the list, a
        // search for 7 and 0 returns the first, and one for 7 and 2 the second.
        if (subID == 0 || mark->GetProperty("SubID")->GetDWord() == subID)
            return mark;
    }
    return nullptr;
}

uint32_t AddMark(const char* kind, uint32_t dataID, uint32_t subID, const HValue& supl)
{
    // An existing mark is returned unchanged, so the new supl is not stored in it. As 0 matches
    // every subID, adding (7, 0) next to a stored (7, 1) creates nothing and returns the id of
    // that mark.
    if (HObject* found = FindMark(kind, dataID, subID))
        return found->GetID();
    HObject* listObject = GetChildObject(GetMarks(), kind, IFACE_COLLECTION, HContainerList::kClassName);
    HPersist* mark = CreateObjectByClassName(HTarget::kClassName, listObject);
    mark->SetProperty("DataID", dataID);
    mark->SetProperty("SubID", subID);
    mark->SetProperty("Supl", supl);
    mark->SetProperty("Version", HValue().SetTimeStamp(RequestTime()));
    if (!InterfaceOf<HCollection>(listObject)->AddTail(mark))
        HTHROW(HServerException, kCannotMake);
    return mark->GetID();
}

// Removes one mark per call, the first that matches. With subID 0 further marks of the same dataID
// remain, and a mark that is not there is no error.
void RemoveMark(const char* kind, uint32_t dataID, uint32_t subID)
{
    if (HObject* found = FindMark(kind, dataID, subID))
        InterfaceOf<HCollection>(GetMarks()->GetObject(kind))->Remove(found);
}

void ResetAllMarks() { GetPersonalRoot()->RemoveObject("Marks"); }

HTarget* GetSearchConfig(const char* application)
{
    HTarget* search = ChildTarget(ChildTarget(GetPersonalRoot(), application), "Search");
    // Makes both slots at once, so a caller can rely on "Setting" and "Result" being there
    // whichever one it asks for.
    for (const char* name : {"Setting", "Result"})
        ChildTarget(search, name);
    return search;
}

// A name adds one level to the path: application, name, "Search". Without a name the search object
// lies directly below the application.
HTarget* GetSearchObject(const char* application, const char* name)
{
    if (name && *name)
        return ChildTarget(ChildTarget(ChildTarget(GetPersonalRoot(), application), name), "Search");
    return GetSearchConfig(application);
}

HTarget* SetSearchCondition(int which, const char* application, int32_t rows, int32_t orFlag, int32_t count,
                            const HProperties& parameters, const char* name)
{
    HTarget* condition = ChildTarget(GetSearchObject(application, name), SearchChildName(which));
    condition->SetProperty("OR", HValue().SetInt(orFlag));
    condition->SetProperty("Rows", HValue().SetInt(rows));
    HObject* listObject = GetChildObject(condition, "Conditions", IFACE_COLLECTION, HContainerList::kClassName);
    HCollection* conditions = InterfaceOf<HCollection>(listObject);
    // The old conditions go before the new ones are read, so a count of 0 leaves an empty list.
    conditions->RemoveAll();
    for (int32_t i = 0; i < count; ++i) {
        // The first missing "IID" ends the list even if count is higher. With IID0, IID1 and IID3
        // sent and a count of 4, two conditions are stored and the last is never reached.
        const HValue& iid = NumberedParameter(parameters, "IID", i);
        if (iid.IsEmpty())
            break;
        HDetailedSearchCondition read;
        read.SetProperty("IID", iid);
        read.SetProperty("Text", NumberedParameter(parameters, "Text", i));
        read.SetProperty("Expr", HValue().SetInt(NumberedParameter(parameters, "Expr", i).GetInt()));
        HPersist* stored = CreateObjectByClassName(HTarget::kClassName, listObject);
        read.SaveTo(stored);
        if (!conditions->AddTail(stored))
            HTHROW(HServerException, kCannotMake);
    }
    return condition;
}

// Empties the list of conditions only; the "OR" and "Rows" saved with them stay.
HTarget* RemoveSearchCondition(int which, const char* application, const char* name)
{
    HTarget* condition = ChildTarget(GetSearchObject(application, name), SearchChildName(which));
    ChildList(condition, "Conditions")->RemoveAll();
    return condition;
}

HTarget* SaveScheduleSearchCondition(int which, const HScheduleSearchCondition& condition)
{
    HTarget* saved = ChildTarget(GetSearchConfig("Calendar"), SearchChildName(which));
    saved->SetProperty("Text", HValue().SetString(condition.text.c_str(), static_cast<int>(condition.text.size())));
    saved->SetProperty("TL", HValue().SetInt(condition.tl));
    saved->SetProperty("CI", HValue().SetInt(condition.ci));
    saved->SetProperty("MM", HValue().SetInt(condition.mm));
    saved->SetProperty("Chk", HValue().SetInt(condition.chk));
    saved->SetProperty("CGID", condition.cgid);
    saved->SetProperty("FGID", condition.fgid);
    saved->SetProperty("SD", HValue().SetDate(condition.startDate));
    saved->SetProperty("ED", HValue().SetDate(condition.endDate));
    const std::pair<const char*, const std::vector<uint32_t>*> vectors[] = {{"sUID", &condition.userIDs},
                                                                            {"sFID", &condition.facilityIDs}};
    for (const auto& [name, ids] : vectors) {
        HVector* stored = ChildVector(saved, name);
        stored->RemoveAll();
        // Ids are stored as signed numbers, so one above 2147483647 reads back negative and has to
        // be converted to unsigned again.
        for (uint32_t id : *ids)
            stored->Add(HValue().SetInt(static_cast<int32_t>(id)));
    }
    return saved;
}

// Drops the whole slot with its properties and vectors, unlike RemoveSearchCondition. The next
// GetSearchConfig makes it again, empty.
void RemoveScheduleSearchCondition(int which) { GetSearchConfig("Calendar")->RemoveObject(SearchChildName(which)); }

bool IsVisibleWelcomePage()
{
    const HValue* version = GetConfig()->GetProperty("WelcomePageLastAccessVer");
    return version->IsEmpty() || version->GetInt() < kFirstWelcomeBuild;
}

void ReadWelcomePage() { GetConfig()->SetProperty("WelcomePageLastAccessVer", HValue().SetInt(kBuildNumber)); }

bool IsVisibleTaskList()
{
    HTarget* config = GetConfig();
    const HValue* complete = config->GetProperty("TaskListCompleteVer");
    // Once this property is set it alone decides: the 1 from SetTaskListComplete hides the list,
    // while 0 or less shows it whatever the user's age.
    if (!complete->IsEmpty())
        return complete->GetInt() <= 0;
    const HValue* welcome = config->GetProperty("WelcomePageLastAccessVer");
    // A user who last read the welcome page under a build before 10801, say 10500, does not get
    // the list. One who has not read it yet goes on to the age check.
    if (!welcome->IsEmpty() && welcome->GetInt() < kFirstTaskListBuild)
        return false;
    const int64_t created = RequireLoginUser()->GetProperty("CTime")->GetInt();
    // 30 days are 2592000 seconds, and the last second still counts. The sum is made in 64 bits
    // because a creation time near the 32-bit limit would overflow otherwise.
    return created + int64_t{kTaskListDays} * 86400 >= RequestTime();
}

void SetTaskListComplete() { GetConfig()->SetProperty("TaskListCompleteVer", HValue().SetInt(1)); }

int32_t SetTaskRead(const char* name)
{
    RequireLoginUser();
    if (!IsLettersAndDigits(name))
        HTHROW(HServerException, kUnusableValue);
    HVector* read = ChildVector(GetConfig(), "TaskRead");
    const HValue value = HValue().SetString(name);
    // Each name is kept once; reading the same task again returns the position it already has.
    const int32_t found = read->IndexOf(value);
    return found >= 0 ? found : read->Add(value);
}

void SetDatabaseDisplay(std::vector<uint32_t> listedIDs, std::vector<uint32_t> shownIDs)
{
    HVector* hidden = ChildVector(GetConfig(), "HiddenDatabaseIDs");
    std::sort(listedIDs.begin(), listedIDs.end());
    std::sort(shownIDs.begin(), shownIDs.end());
    std::vector<uint32_t> ids;
    // Both inputs must be sorted for set_difference. Listed 3, 5, 7 with 5 shown hides 3 and 7. An
    // id that is shown but not listed has no effect, and ids hidden earlier stay hidden only if
    // this call yields them again.
    std::set_difference(listedIDs.begin(), listedIDs.end(), shownIDs.begin(), shownIDs.end(),
                        std::back_inserter(ids));
    hidden->RemoveAll();
    for (uint32_t id : ids)
        hidden->Add(HValue().SetInt(static_cast<int32_t>(id)));
}

void SetLinkView(const HProperties& parameters)
{
    HTarget* bookmark = ChildTarget(GetPersonalRoot(), "Bookmark");
    const bool hide = ArgumentValue(parameters, "Show").GetInt() == 0;
    // Showing the links stores an empty value over the former 1 and does not remove the property.
    bookmark->SetProperty("HideSystemLink", hide ? HValue().SetInt(1) : HValue());
}

} // namespace HPersonalLogic
