// Notification conditions (see HDBNotificationConditions.h).
#include "QVObject/db/notify/HDBNotificationConditions.h"

#include <cctype>
#include <cstdio>
#include <ctime>

#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/calc/DBCalcResultTypes.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/records/DBStamps.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "QVObject/db/search/DBConditionFactory.h"
#include "QVObject/db/search/DBQuery.h"
#include "QVObject/db/search/DBSearchCondition.h"
#include "QVObject/db/tasks/DBTaskRoot.h"
#include "QVObject/db/tasks/DBTaskWorkers.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"
#include "objects/model/InputParsing.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Stores what a database's notifications and reminders react to, decides whether a record event
// matches, and collects who is told. Conditions sit in a list named "Conditions" or "Remind" under
// the database's "Notification" object; the GetOrCreate functions ask for the design right before
// building that path, while the Find functions return null when it is absent. An event goes
// through MatchesAdded or MatchesEdited, then CollectTargetUsers and CollectMailAddresses gather
// recipients into caller-owned lists, with shared "seen" sets keeping out duplicates. The test on
// a field's value is built on first use and cached, so a change to field, value or operator must
// discard it.
constexpr int kNotFound = 501;
constexpr int kWrongClass = 502;
constexpr int kTooManyTargets = 13894;
constexpr int kDuplicateName = 13895;
constexpr int kNoSubject = 13897;
// Compared with "greater than" after an entry is added, so collecting stops when a list reaches
// 100 entries, not 99.
constexpr int32_t kMostAddresses = 99;
constexpr int32_t kSecondsPerDay = 86400;

using Type = HDBFieldDefs::Type;

// Empty values and null strings both come back as "", so callers can build a std::string from a
// property that was never set.
std::string TextOf(const HValue& value)
{
    const char* text = value.GetTag() == HValue::kEmpty ? "" : value.GetString();
    return text ? text : "";
}

HCollection* SystemCollection(const char* name)
{
    HGeneralSystem* system = GetGeneralSystem();
    return system ? InterfaceOf<HCollection>(system->GetObject(name)) : nullptr;
}

// Id 0 stands for "nobody" throughout this code and never reaches the collection. ContainsID is
// asked first, so an unknown id gives null here.
HObject* MemberOf(HCollection* collection, uint32_t id)
{
    return collection && id != 0 && collection->ContainsID(id) ? collection->GetByID(id) : nullptr;
}

// Returns 0 when nobody is logged in. No user is ever visited under id 0, so comparing against
// this result then excludes no one.
uint32_t LoggedInUserID()
{
    HGeneralSystem* system = GetGeneralSystem();
    HObject* user = system && system->IsLoggedIn() ? system->GetLoginUser() : nullptr;
    return user ? user->GetID() : 0;
}

bool IsNumber(const HValue& value)
{
    return value.GetTag() == HValue::kInteger || value.GetTag() == HValue::kReal;
}

// A decimal text as the id it names; any other value as it is.
HValue EntryOf(const HValue& given)
{
    const char* text = given.GetText();
    if (!text || !*text)
        return given;
    uint64_t number = 0;
    const char* c = text;
    for (; *c && std::isdigit(static_cast<unsigned char>(*c)) && number <= UINT32_MAX; ++c)
        number = number * 10 + static_cast<uint64_t>(*c - '0');
    if (*c || number > UINT32_MAX)
        return given;
    return HValue().SetInt(static_cast<int32_t>(static_cast<uint32_t>(number)));
}

// Accepts only decimal digits that fit in 32 bits and leaves id untouched on failure. "12" gives
// 12 and "007" gives 7; "CTime", "-1", " 12" and "4294967296" fail. Callers rely on the failure to
// tell a real field from a named one such as "CTime".
bool ParseFieldID(const char* text, uint32_t& id)
{
    if (!text || !*text)
        return false;
    uint64_t number = 0;
    for (const char* c = text; *c; ++c) {
        // Testing the range before multiplying keeps the running number far below the 64-bit
        // limit, however long the text is. The last digit is covered by the check after the loop.
        if (!std::isdigit(static_cast<unsigned char>(*c)) || number > UINT32_MAX)
            return false;
        number = number * 10 + static_cast<uint64_t>(*c - '0');
    }
    if (number > UINT32_MAX)
        return false;
    id = static_cast<uint32_t>(number);
    return true;
}

// Equality is same tag and same content, or two numbers with the same GetDWord, so an id stored as
// an integer still matches one stored as a real. The text "12" does not equal the number 12, which
// is why callers pass mixed entries through EntryOf first. A null list holds nothing.
bool ListHolds(HVector* items, const HValue& entry)
{
    for (int32_t i = 0; items && i < items->GetCount(); ++i) {
        const HValue& listed = *items->GetAt(i);
        if (listed.GetTag() == entry.GetTag() && listed.Compare(entry) == 0)
            return true;
        if (IsNumber(listed) && IsNumber(entry) && listed.GetDWord() == entry.GetDWord())
            return true;
    }
    return false;
}

void RemoveFromList(HVector* items, const HValue& entry)
{
    // Walks from the end because RemoveAt shifts the later entries down; going forward would skip
    // the one after each removal. All matches go, not just the first. The equality must stay the
    // same as in ListHolds, or an entry could be refused as a duplicate yet not be removable.
    for (int32_t i = items ? items->GetCount() - 1 : -1; i >= 0; --i) {
        const HValue& listed = *items->GetAt(i);
        const bool same = (listed.GetTag() == entry.GetTag() && listed.Compare(entry) == 0) ||
                          (IsNumber(listed) && IsNumber(entry) && listed.GetDWord() == entry.GetDWord());
        if (same)
            items->RemoveAt(i);
    }
}

// Drops empty entries and duplicates silently. The list must not be null; Items guarantees that by
// throwing instead of returning null.
void AppendOnce(HVector* items, const HValue& entry)
{
    if (!entry.IsEmpty() && !ListHolds(items, entry))
        items->Add(entry);
}

// The members of a group, or the user, found by id.
template <class Visit>
void EveryUserOf(uint32_t id, Visit visit)
{
    HCollection* users = SystemCollection("Users");
    if (HObject* user = MemberOf(users, id)) {
        visit(user);
        return;
    }
    auto* group = InterfaceOf<HTarget>(MemberOf(SystemCollection("Groups"), id));
    auto* members = group ? InterfaceOf<HCollection>(group->GetRelation("Users")) : nullptr;
    for (HIterator* walk = members ? members->GetIterator() : nullptr; walk && walk->HasNext();) {
        HObject* member = walk->GetNext();
        // A group may still list someone who is no longer in the "Users" collection; such members
        // are skipped.
        if (member && MemberOf(users, member->GetID()))
            visit(member);
    }
}

// The field the database's tasks name as their worker field; null without
// tasks.
HObject* TaskWorkerField(HObject* inner)
{
    HObject* taskRoot = FindTaskRoot(inner);
    return taskRoot ? FindTaskField(taskRoot, "WorkerField") : nullptr;
}

std::string TrimmedText(const HValue& value)
{
    std::string text = TextOf(value);
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    // A text of blanks only has no first character to cut from, so it is returned as "" before
    // substr is reached. " Ann \n" becomes "Ann".
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The record's user in that User field, found by id among the field's
// candidates.
uint32_t RecordFieldUser(HObject* record, HObject* field)
{
    if (!field || !record)
        return 0;
    return FindFieldUser(field, RecordValueOf(record, field->GetID()));
}

HDate LocalDateOf(time_t stamp)
{
    struct tm local {};
    HDate date = HDate::None();
    // struct tm counts years from 1900 and months from 0, so 124 and 0 mean January 2024. If the
    // conversion fails the date stays None, which GetRemindRange detects with IsValid.
    if (localtime_r(&stamp, &local))
        date.Set(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return date;
}

int32_t LocalMidnight(const HDate& date)
{
    HDateTime midnight = HDateTime::None();
    midnight.Set(date.year, date.month, date.day, 0, 0, 0, 0);
    return midnight.GetTimeT();
}

} // namespace

// Lists --------------------------------------------------------------------

HDBNotificationCondition* HDBNotificationConditionList::NewCondition()
{
    RequireDesignRightOf(this);
    auto* condition =
        dynamic_cast<HDBNotificationCondition*>(CreateObjectByClassName(HDBNotificationCondition::kClassName, this));
    if (!condition || !AddTail(condition))
        HTHROW(HServerException, kWrongClass);
    return condition;
}

// Null for id 0 and also for a member of another class, so callers must check the result.
HDBNotificationCondition* HDBNotificationConditionList::GetCondition(uint32_t id)
{
    return id != 0 ? dynamic_cast<HDBNotificationCondition*>(GetByID(id)) : nullptr;
}

namespace {

HDBNotificationConditionList* GetOrCreateList(HObject* inner, const char* name)
{
    HObject* notification = inner->GetObject("Notification");
    // The design right is needed only when something would have to be created. Once both objects
    // exist, anyone may fetch the list, and the setters of each condition do their own check.
    if (!notification || !notification->GetObject(name))
        RequireDesignRightOf(inner);
    notification = GetChildObject(inner, "Notification", IFACE_TARGET, "Object");
    auto* list = dynamic_cast<HDBNotificationConditionList*>(
        GetChildObject(notification, name, IFACE_COLLECTION, HDBNotificationConditionList::kClassName));
    if (!list)
        HTHROW(HServerException, kNotFound);
    return list;
}

HDBNotificationConditionList* FindList(HObject* inner, const char* name)
{
    HObject* notification = inner ? inner->GetObject("Notification") : nullptr;
    return notification ? FindChildOfClass<HDBNotificationConditionList>(notification, name) : nullptr;
}

} // namespace

HDBNotificationConditionList* GetOrCreateNotificationConditions(HObject* inner)
{
    return GetOrCreateList(inner, "Conditions");
}

HDBNotificationConditionList* GetOrCreateNotificationConditionsByDID(uint32_t did)
{
    return GetOrCreateNotificationConditions(GetDatabaseInner(did, 0));
}

HDBNotificationConditionList* GetOrCreateRemindSettings(HObject* inner)
{
    return GetOrCreateList(inner, "Remind");
}

HDBNotificationConditionList* GetOrCreateRemindSettingsByDID(uint32_t did)
{
    return GetOrCreateRemindSettings(GetDatabaseInner(did, 0));
}

HDBNotificationConditionList* FindNotificationConditions(HObject* inner)
{
    return FindList(inner, "Conditions");
}

HDBNotificationConditionList* FindNotificationConditionsByDID(uint32_t did)
{
    return FindNotificationConditions(GetDatabaseInner(did, 1));
}

HDBNotificationConditionList* FindRemindSettings(HObject* inner)
{
    return FindList(inner, "Remind");
}

HDBNotificationConditionList* FindRemindSettingsByDID(uint32_t did)
{
    return FindRemindSettings(GetDatabaseInner(did, 1));
}

// Throws if another member already has exactly this name; case counts, so "New" and "new" may
// coexist. ownID leaves out the condition being renamed, which would otherwise clash with itself.
// A null name is treated as "", and so is a member without a name.
void CheckConditionName(HObject* list, const char* name, uint32_t ownID)
{
    const std::string text = name ? name : "";
    CheckUTF8Input(text.c_str());
    EveryCollectionMember(list, [&](HObject* member) {
        const char* other = member->GetProperty("Name")->GetText();
        if (member->GetID() != ownID && text == (other ? other : ""))
            HTHROW(HQVException, kDuplicateName);
    });
}

void ClearUserTargetsOfList(HObject* list)
{
    EveryCollectionMember(list, [](HObject* member) {
        if (auto* condition = dynamic_cast<HDBNotificationCondition*>(member))
            condition->ClearUserTargets();
    });
}

void ClearConditionTargets(HObject* inner)
{
    ClearUserTargetsOfList(FindNotificationConditions(inner));
}

void ClearRemindTargets(HObject* inner)
{
    ClearUserTargetsOfList(FindRemindSettings(inner));
}

// Expands a user or group id into user ids, keeping the order in which they are first met. The
// logged-in user is left out, so people are not told about their own action. Passing the same seen
// set for several conditions lists each user once overall.
void AddTargetUser(uint32_t id, std::vector<uint32_t>& result, std::set<uint32_t>& seen)
{
    const uint32_t loggedIn = LoggedInUserID();
    EveryUserOf(id, [&](HObject* user) {
        const uint32_t userID = user->GetID();
        // The test for the logged-in user comes first, so that user is not recorded in seen
        // either.
        if (userID == loggedIn || !seen.insert(userID).second)
            return;
        result.push_back(userID);
    });
}

// Returns true when the list this user belongs to is full and the caller should stop. False says
// nothing about whether an address was added: unknown and suspended users, empty addresses and
// repeated ones give false too unless the list is already full.
bool AddUserMailAddress(HObject* users, uint32_t userID, std::vector<std::string>& addresses,
                        std::vector<std::string>& smartAddresses, std::vector<uint32_t>& smartUserIDs,
                        std::set<std::string>& seen, std::vector<uint32_t>* addressUserIDs)
{
    HObject* user = MemberOf(InterfaceOf<HCollection>(users), userID);
    if (!user || user->GetProperty("Suspend")->GetInt() != 0)
        return false;
    // This flag picks both the source of the address and the list it goes to. A user with the flag
    // set but no "Smart" object gets no address; there is no fallback to the ordinary "Mail"
    // property.
    const bool smart = user->GetProperty("NotifySmart")->GetInt() != 0;
    std::string address;
    if (smart) {
        auto* target = InterfaceOf<HTarget>(user);
        HObject* settings = target ? target->GetObject("Smart") : nullptr;
        address = settings ? TextOf(*settings->GetProperty("Mail")) : "";
    } else {
        address = TextOf(*user->GetProperty("Mail"));
    }
    std::vector<std::string>& list = smart ? smartAddresses : addresses;
    // One seen set covers both lists, so an address shared by two users is kept only for the first
    // of them, even if one is a smart address and the other is not.
    if (!address.empty() && seen.insert(address).second) {
        // smartUserIDs and addressUserIDs run parallel to their address lists: the id at index n
        // belongs to the address at index n. They must grow in the same step.
        list.push_back(address);
        if (smart)
            smartUserIDs.push_back(userID);
        else if (addressUserIDs)
            addressUserIDs->push_back(userID);
    }
    return static_cast<int32_t>(list.size()) > kMostAddresses;
}

// Finds the one user a User field's text means, ignoring case and surrounding blanks. Returns 0
// for an empty name, for no match and for an ambiguous one: if two candidates are both called
// "Ann", neither is chosen.
uint32_t FindFieldUser(HObject* field, const HValue& value)
{
    const std::string name = TrimmedText(value);
    if (!field || name.empty())
        return 0;
    std::set<uint32_t> candidates;
    HVector* listed = InterfaceOf<HVector>(field->GetObject("UIDs"));
    // A field with its own "UIDs" list restricts the candidates to those users and group members.
    // Everyone is a candidate only when that list is missing or empty, not when its ids lead to
    // nobody.
    if (listed && listed->GetCount() > 0) {
        for (int32_t i = 0; i < listed->GetCount(); ++i)
            EveryUserOf(listed->GetAt(i)->GetDWord(), [&](HObject* user) { candidates.insert(user->GetID()); });
    } else {
        EveryCollectionMember(GetGeneralSystem()->GetObject("Users"),
                              [&](HObject* user) { candidates.insert(user->GetID()); });
    }
    HCollection* users = SystemCollection("Users");
    uint32_t found = 0;
    // Candidates are a set, so someone listed directly and again through a group is met once and
    // does not look like two users of the same name.
    for (uint32_t id : candidates) {
        HObject* user = MemberOf(users, id);
        if (!user || StrICmp(TextOf(*user->GetProperty("Name")).c_str(), name.c_str()) != 0)
            continue;
        if (found != 0)
            return 0;
        found = id;
    }
    return found;
}

// The condition -------------------------------------------------------------

HDBNotificationCondition::HDBNotificationCondition(HDatabase* store) : HTarget(store) {}

HDBNotificationCondition::~HDBNotificationCondition() = default;

// Three names are computed on request and never read from storage: the answer is 1 for yes and the
// null value for no. Other names go to the base class. The rest of the class calls
// HTarget::GetProperty directly to read stored values.
const HValue* HDBNotificationCondition::GetProperty(const char* name)
{
    const auto answer = [](bool yes) { return yes ? GetSharedIntegerValue(1) : &HValue::GetNullValue(); };
    if (name && StrICmp(name, "IsValid") == 0)
        return answer(IsUpToDate());
    if (name && StrICmp(name, "CheckAlive") == 0)
        return answer(AreFieldsAlive());
    if (name && StrICmp(name, "CheckCondition") == 0)
        return answer(CheckCondition());
    return HTarget::GetProperty(name);
}

void HDBNotificationCondition::RequireEditRight()
{
    // A working copy can be edited without the design right. SetName and SetSubject also relax
    // their input checks for it, so a half-filled condition can be held.
    if (!m_workingCopy)
        RequireDesignRightOf(this);
}

HObject* HDBNotificationCondition::Inner()
{
    return GetDatabaseInnerOf(this);
}

// Fetches the named list, creating it if needed, and throws instead of returning null. Code that
// only reads, such as CollectTargetUsers, uses HTarget::GetObject and accepts null, so that
// evaluating a condition does not add empty lists to it.
HVector* HDBNotificationCondition::Items(const char* name)
{
    HVector* items = InterfaceOf<HVector>(GetChildObject(this, name, IFACE_VECTOR, "Items"));
    if (!items)
        HTHROW(HServerException, kNotFound);
    return items;
}

std::string HDBNotificationCondition::GetName()
{
    return TextOf(*HTarget::GetProperty("Name"));
}

int32_t HDBNotificationCondition::GetEventType()
{
    const int32_t type = HTarget::GetProperty("Type")->GetInt();
    // SetType stores any number, so the range is enforced on reading: a missing type, 0 or 13 all
    // count as type 1.
    return type >= 1 && type <= 12 ? type : 1;
}

// Returns 0 when the text is not a number, as with "CTime" or "MTime". Use GetFIDText where those
// cases matter.
uint32_t HDBNotificationCondition::GetFID()
{
    uint32_t id = 0;
    return ParseFieldID(GetFIDText().c_str(), id) ? id : 0;
}

std::string HDBNotificationCondition::GetFIDText()
{
    return TextOf(*HTarget::GetProperty("FID"));
}

const HValue& HDBNotificationCondition::GetValue()
{
    return *HTarget::GetProperty("Value");
}

int32_t HDBNotificationCondition::GetOperatorCode()
{
    const std::string expr = TextOf(*HTarget::GetProperty("Expr"));
    // No stored operator means equality, matching the "EQ" that BuildSearchCondition falls back
    // to.
    return expr.empty() ? kSearchEquals : GetSearchOperatorCode(expr.c_str());
}

std::string HDBNotificationCondition::GetDaySpanExpr()
{
    return TextOf(*HTarget::GetProperty("DaySpanExpr"));
}

int32_t HDBNotificationCondition::GetDaySpanValue()
{
    return HTarget::GetProperty("DaySpanValue")->GetInt();
}

int32_t HDBNotificationCondition::GetDayValue()
{
    return HTarget::GetProperty("DayValue")->GetInt();
}

std::string HDBNotificationCondition::GetInternalData()
{
    return TextOf(*HTarget::GetProperty("InternalData"));
}

std::string HDBNotificationCondition::GetInternalSubject()
{
    return TextOf(*HTarget::GetProperty("InternalSubject"));
}

std::string HDBNotificationCondition::GetSubject()
{
    return TextOf(*HTarget::GetProperty("Subject"));
}

std::string HDBNotificationCondition::GetFooter()
{
    return TextOf(*HTarget::GetProperty("Footer"));
}

HObject* HDBNotificationCondition::GetQuery()
{
    return HTarget::GetObject("Query");
}

HVector* HDBNotificationCondition::GetUIDs()
{
    return Items("UIDs");
}

HVector* HDBNotificationCondition::GetAddresses()
{
    return Items("Addresses");
}

HVector* HDBNotificationCondition::GetFIDs()
{
    return Items("FIDs");
}

HVector* HDBNotificationCondition::GetInternalUIDs()
{
    return Items("InternalUIDs");
}

HVector* HDBNotificationCondition::GetMentionUIDs()
{
    return Items("MentionUIDs");
}

void HDBNotificationCondition::SetName(const char* name)
{
    RequireEditRight();
    const char* text = name ? name : "";
    if (!m_workingCopy)
        CheckUTF8Input(text);
    SetProperty("Name", text);
}

void HDBNotificationCondition::SetSubject(const char* subject)
{
    RequireEditRight();
    // An empty subject is refused except on a working copy. CopyTo has to avoid calling this with
    // an empty text for that reason.
    if ((!subject || !*subject) && !m_workingCopy)
        HTHROW(HQVException, kNoSubject);
    SetProperty("Subject", subject ? subject : "");
}

void HDBNotificationCondition::SetType(int32_t type)
{
    RequireEditRight();
    SetProperty("Type", static_cast<int>(type));
}

void HDBNotificationCondition::SetFIDText(const char* fid)
{
    RequireEditRight();
    SetProperty("FID", fid ? fid : "");
    // The cached test was built from the old field. Without this call PassesValueTest would go on
    // testing it; SetValue and SetExpr discard the test for the same reason.
    ForgetValueTest();
}

void HDBNotificationCondition::SetValue(const HValue& value)
{
    RequireEditRight();
    SetProperty("Value", value);
    ForgetValueTest();
}

void HDBNotificationCondition::SetExpr(const char* expr)
{
    RequireEditRight();
    SetProperty("Expr", expr ? expr : "");
    ForgetValueTest();
}

// A cleared flag is removed rather than stored as 0; readers use GetInt and treat the missing
// property as off. It does not check the edit right, so the caller must.
void HDBNotificationCondition::SetFlag(const char* name, int32_t flag)
{
    if (flag)
        SetProperty(name, 1);
    else
        RemoveProperty(name);
}

void HDBNotificationCondition::SetFlags(int32_t creator, int32_t worker)
{
    RequireEditRight();
    SetFlag("Creator", creator);
    SetFlag("Worker", worker);
}

void HDBNotificationCondition::AddUID(uint32_t userID)
{
    RequireEditRight();
    const HValue entry = HValue().SetInt(static_cast<int32_t>(userID));
    HVector* uids = GetUIDs();
    // Duplicates are tested before the limit, so adding a user who is already listed succeeds
    // quietly even when the condition is full.
    if (ListHolds(uids, entry))
        return;
    if (IsTargetLimitReached())
        HTHROW(HQVException, kTooManyTargets);
    uids->Add(entry);
}

void HDBNotificationCondition::AddAddress(const char* address)
{
    RequireEditRight();
    const HValue entry = HValue().SetString(address ? address : "");
    HVector* addresses = GetAddresses();
    if (ListHolds(addresses, entry))
        return;
    if (IsTargetLimitReached())
        HTHROW(HQVException, kTooManyTargets);
    addresses->Add(entry);
}

// Fields are not recipients, so they do not count toward the target limit and this does not throw
// for a full condition.
void HDBNotificationCondition::AddFID(uint32_t fid)
{
    RequireEditRight();
    AppendOnce(GetFIDs(), HValue().SetInt(static_cast<int32_t>(fid)));
}

void HDBNotificationCondition::AddInternalUID(const HValue& entry)
{
    // Entries may be ids or words. EntryOf turns a typed "42" into the number 42 first, so it is
    // recognised as a duplicate of an existing id. RemoveInternalUID converts the same way, or it
    // would not find the entry.
    RequireEditRight();
    AppendOnce(GetInternalUIDs(), EntryOf(entry));
}

void HDBNotificationCondition::AddMentionUID(const HValue& entry)
{
    RequireEditRight();
    AppendOnce(GetMentionUIDs(), EntryOf(entry));
}

void HDBNotificationCondition::RemoveUID(uint32_t userID)
{
    RequireEditRight();
    RemoveFromList(GetUIDs(), HValue().SetInt(static_cast<int32_t>(userID)));
}

void HDBNotificationCondition::RemoveAddress(const char* address)
{
    RequireEditRight();
    RemoveFromList(GetAddresses(), HValue().SetString(address ? address : ""));
}

void HDBNotificationCondition::RemoveInternalUID(const HValue& entry)
{
    RequireEditRight();
    RemoveFromList(GetInternalUIDs(), EntryOf(entry));
}

void HDBNotificationCondition::RemoveQuery()
{
    RequireEditRight();
    RemoveObject("Query");
}

HObject* HDBNotificationCondition::NewQuery()
{
    RequireEditRight();
    HPersist* query = CreateObjectByClassName(HDBQuery::kClassName, this);
    if (!query || !SetObject("Query", query))
        HTHROW(HServerException, kWrongClass);
    return query;
}

// Counts mail recipients only: listed users, fixed addresses, and one each for the creator and
// worker flags. Three users, two addresses and the creator flag make 6. The lists for internal
// notification and mentions are not counted.
bool HDBNotificationCondition::IsTargetLimitReached()
{
    auto count = [&](const char* name) {
        HVector* items = InterfaceOf<HVector>(HTarget::GetObject(name));
        return items ? items->GetCount() : 0;
    };
    const int32_t targets = count("UIDs") + count("Addresses") + (HTarget::GetProperty("Creator")->GetInt() ? 1 : 0) +
                            (HTarget::GetProperty("Worker")->GetInt() ? 1 : 0);
    return targets >= kTargetLimit;
}

void HDBNotificationCondition::ClearUserTargets()
{
    RequireEditRight();
    for (const char* name : {"InternalUIDs", "MentionUIDs"}) {
        HVector* items = InterfaceOf<HVector>(HTarget::GetObject(name));
        for (int32_t i = items ? items->GetCount() - 1 : -1; i >= 0; --i) {
            // Only entries naming a particular user or group by number are removed. Words such as
            // "All", "Creator" or "F12" stay, because they are resolved anew for each event.
            // Walking backwards keeps the remaining indexes valid.
            if (IsNumber(*items->GetAt(i)))
                items->RemoveAt(i);
        }
    }
    RemoveObject("UIDs");
    RemoveObject("Addresses");
}

void HDBNotificationCondition::Touch()
{
    RequireEditRight();
    TouchMTime(this);
}

bool HDBNotificationCondition::IsUpToDate()
{
    return IsChangedSinceConnect(HTarget::GetProperty("MTime"));
}

// False as soon as one listed field no longer exists in the database. A condition without a field
// list counts as alive.
bool HDBNotificationCondition::AreFieldsAlive()
{
    HObject* inner = Inner();
    HVector* fids = InterfaceOf<HVector>(HTarget::GetObject("FIDs"));
    for (int32_t i = 0; fids && i < fids->GetCount(); ++i) {
        if (!FindField(inner, fids->GetAt(i)->GetDWord()))
            return false;
    }
    return true;
}

// Tells whether what the event type depends on still exists: the field for value and change
// conditions, the task root for worker assignment, and a date source for reminders. The other
// types depend on nothing and pass.
bool HDBNotificationCondition::CheckCondition()
{
    HObject* inner = Inner();
    switch (GetEventType()) {
    case kValueMatched:
    case kFieldChanged: {
        uint32_t fid = 0;
        return ParseFieldID(GetFIDText().c_str(), fid) && FindField(inner, fid);
    }
    case kWorkerAssigned:
        return inner && inner->GetObject("TaskRoot");
    case kReminder: {
        const std::string text = GetFIDText();
        // A reminder can follow the record's own times instead of a field. These two names are
        // matched exactly, including case; any other text must be the id of a Date or DateTime
        // field.
        if (text == "CTime" || text == "MTime")
            return true;
        uint32_t fid = 0;
        HDBField* field = ParseFieldID(text.c_str(), fid) ? FindField(inner, fid) : nullptr;
        const char* type = field ? field->GetProperty("Type")->GetText() : nullptr;
        return type && (StrICmp(type, "Date") == 0 || StrICmp(type, "DateTime") == 0);
    }
    default:
        return true;
    }
}

void HDBNotificationCondition::ForgetValueTest()
{
    // The test comes from the factory, so pointer and factory are dropped together. Resetting the
    // factory alone could leave the pointer dangling.
    m_valueTest = nullptr;
    m_valueTestBuilt = false;
    m_factory.reset();
}

HDBSearchCondition* HDBNotificationCondition::EnsureSearchCondition()
{
    if (!m_valueTestBuilt) {
        // Marked as built before the result is known, so a null result is remembered too and a
        // condition without a usable field is not rebuilt for every record.
        m_valueTestBuilt = true;
        m_valueTest = BuildSearchCondition();
    }
    return m_valueTest;
}

HDBSearchCondition* HDBNotificationCondition::BuildSearchCondition()
{
    HObject* inner = Inner();
    uint32_t fid = 0;
    HDBField* field = ParseFieldID(GetFIDText().c_str(), fid) ? FindField(inner, fid) : nullptr;
    if (!field)
        return nullptr;
    // Lookups and current-time calculations change without the record
    // changing, so no event could follow their value.
    const int32_t type = field->GetType();
    if (type == Type::kRelation || type == Type::kCurTimeCalc || type < 0)
        return nullptr;
    // Typed values of the edit page as the search texts a stored item holds.
    HValue value = GetValue();
    char text[64];
    if (value.GetTag() == HValue::kDate) {
        const HDate& date = *value.GetDate();
        std::snprintf(text, sizeof text, "%d/%d/%d", date.year, date.month, date.day);
        value.SetString(text);
    } else if (value.GetTag() == HValue::kTime) {
        const HTime& time = *value.GetTime();
        std::snprintf(text, sizeof text, "%d:%02d:%02d", time.hour, time.minute, time.second);
        value.SetString(text);
    } else if (value.GetTag() == HValue::kDateTime) {
        const HDateTime& moment = *value.GetDateTime();
        std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d:%02d", moment.date.year, moment.date.month,
                      moment.date.day, moment.time.hour, moment.time.minute, moment.time.second);
        value.SetString(text);
    }
    const uint32_t did = GetDatabaseIDOf(this);
    // Kept as a member because the returned test is used long after this method ends;
    // ForgetValueTest releases it.
    m_factory = std::make_unique<HDBSearchConditionFactory>();
    const std::string expr = TextOf(*HTarget::GetProperty("Expr"));
    return m_factory->CreateFromFieldItem(did, field, value, expr.empty() ? "EQ" : expr.c_str(), this);
}

// A test that could not be built matches nothing, so a condition on a deleted field stays silent
// instead of firing for every record.
bool HDBNotificationCondition::PassesValueTest(HObject* record)
{
    HDBSearchCondition* test = EnsureSearchCondition();
    return test && record && test->Match(record) != 0;
}

bool HDBNotificationCondition::IsFIDChanged(const std::vector<uint32_t>& changed)
{
    uint32_t fid = 0;
    if (!ParseFieldID(GetFIDText().c_str(), fid))
        return false;
    for (uint32_t id : changed) {
        if (id == fid)
            return true;
    }
    return false;
}

// A new record has no earlier state, so conditions on a changed field do not fire here; value
// conditions test the record as it was added.
bool HDBNotificationCondition::MatchesAdded(HObject* inner, HObject* record)
{
    (void)inner;
    switch (GetEventType()) {
    case kAdded:
        return true;
    case kValueMatched:
        return PassesValueTest(record);
    default:
        return false;
    }
}

bool HDBNotificationCondition::MatchesEdited(HObject* inner, HObject* record,
                                             const std::vector<uint32_t>& changedFieldIDs)
{
    (void)inner;
    switch (GetEventType()) {
    case kEdited:
        return true;
    case kValueMatched:
        // The value must match and the field must be among those just edited. With a condition
        // "field 7 equals Done", changing field 9 of a record that is already Done does not notify
        // again.
        return IsFIDChanged(changedFieldIDs) && PassesValueTest(record);
    case kFieldChanged:
        return IsFIDChanged(changedFieldIDs);
    default:
        return false;
    }
}

// Resolves the entries into user ids and appends them to result. Numbers are users or groups;
// words are compared ignoring case, except the capital F of a field entry. Entries that need a
// record are skipped when there is none, and an unknown word adds nobody.
void HDBNotificationCondition::CollectTargetUsers(HObject* inner, HObject* record, std::vector<uint32_t>& result,
                                                  std::set<uint32_t>& seen, bool mention)
{
    HVector* entries = InterfaceOf<HVector>(HTarget::GetObject(mention ? "MentionUIDs" : "InternalUIDs"));
    for (int32_t i = 0; entries && i < entries->GetCount(); ++i) {
        const HValue& entry = *entries->GetAt(i);
        if (IsNumber(entry)) {
            AddTargetUser(entry.GetDWord(), result, seen);
            continue;
        }
        const char* text = entry.GetText();
        if (!text)
            continue;
        if (StrICmp(text, "All") == 0) {
            EveryCollectionMember(GetGeneralSystem()->GetObject("Users"),
                                  [&](HObject* user) { AddTargetUser(user->GetID(), result, seen); });
            // Everyone has been added, so further entries could bring nothing new.
            break;
        }
        if (StrICmp(text, "Worker") == 0) {
            HObject* field = TaskWorkerField(inner);
            // This word means all users and groups listed on the worker field, whoever is assigned
            // to the record. The "InternalWorker" flag further down instead uses the record's own
            // worker.
            HVector* workers = InterfaceOf<HVector>(field ? field->GetObject("UIDs") : nullptr);
            for (int32_t w = 0; workers && w < workers->GetCount(); ++w)
                AddTargetUser(workers->GetAt(w)->GetDWord(), result, seen);
        } else if (record && StrICmp(text, "Creator") == 0) {
            AddTargetUser(record->GetProperty("UID")->GetDWord(), result, seen);
        } else if (record && StrICmp(text, "Modifier") == 0) {
            // An id of 0 here, or from a field whose name fits no single user, is harmless:
            // AddTargetUser finds nobody for it.
            AddTargetUser(record->GetProperty("MID")->GetDWord(), result, seen);
        } else if (record && text[0] == 'F') {
            // "F12" means the user named in field 12 of this record. The digits after the F must
            // form a valid id, so a word such as "Foo" is ignored.
            uint32_t fid = 0;
            HDBField* field = ParseFieldID(text + 1, fid) ? FindField(inner, fid) : nullptr;
            if (field)
                AddTargetUser(RecordFieldUser(record, field), result, seen);
        }
    }
    // The two flags add to the internal targets only, never to mentions, and both need a record to
    // look at.
    if (mention || !record)
        return;
    if (HTarget::GetProperty("InternalCreator")->GetInt())
        AddTargetUser(record->GetProperty("UID")->GetDWord(), result, seen);
    if (HTarget::GetProperty("InternalWorker")->GetInt())
        AddTargetUser(GetTaskWorkersOf(inner, record), result, seen);
}

// Gathers addresses in the order creator, worker, listed users, fixed addresses, so the earlier
// groups win when the list fills up. Without a users collection only the fixed addresses are
// taken.
void HDBNotificationCondition::CollectMailAddresses(HObject* users, uint32_t creatorID, uint32_t workerID,
                                                    std::vector<std::string>& addresses,
                                                    std::vector<std::string>& smartAddresses,
                                                    std::vector<uint32_t>& smartUserIDs,
                                                    std::set<std::string>& seen,
                                                    std::vector<uint32_t>* addressUserIDs)
{
    if (users) {
        auto add = [&](uint32_t id) {
            return AddUserMailAddress(users, id, addresses, smartAddresses, smartUserIDs, seen, addressUserIDs);
        };
        if (HTarget::GetProperty("Creator")->GetInt() && add(creatorID))
            return;
        // A worker is skipped when none is assigned or when the worker is the person acting. The
        // address is only added once those tests pass.
        if (HTarget::GetProperty("Worker")->GetInt() && workerID != 0 && workerID != LoggedInUserID() &&
            add(workerID))
            return;
        HVector* uids = InterfaceOf<HVector>(HTarget::GetObject("UIDs"));
        for (int32_t i = 0; uids && i < uids->GetCount(); ++i) {
            if (add(uids->GetAt(i)->GetDWord()))
                return;
        }
    }
    HVector* fixed = InterfaceOf<HVector>(HTarget::GetObject("Addresses"));
    for (int32_t i = 0; fixed && i < fixed->GetCount(); ++i) {
        const std::string address = TextOf(*fixed->GetAt(i));
        if (address.empty() || !seen.insert(address).second)
            continue;
        addresses.push_back(address);
        // Fixed addresses belong to no user. The 0 keeps addressUserIDs the same length as
        // addresses.
        if (addressUserIDs)
            addressUserIDs->push_back(0);
        if (static_cast<int32_t>(addresses.size()) > kMostAddresses)
            return;
    }
}

// Gives the day whose records are due now, as a range from its start to the start of the next day.
// With a span of 3 on 10 May, "DA" selects 7 May and "DB" 13 May; any other direction selects 10
// May itself. The bounds take the type of the field they will be compared with.
bool HDBNotificationCondition::GetRemindRange(HValue& from, HValue& to)
{
    time_t moment = GetGeneralSystem()->GetRequestTime();
    const std::string direction = GetDaySpanExpr();
    const time_t shift = static_cast<time_t>(GetDaySpanValue()) * kSecondsPerDay;
    if (direction == "DA")
        moment -= shift;
    else if (direction == "DB")
        moment += shift;
    const HDate day = LocalDateOf(moment);
    if (!day.IsValid())
        return false;
    HDate next = day;
    next.NextDay();
    uint32_t fid = 0;
    if (ParseFieldID(GetFIDText().c_str(), fid)) {
        HDBField* field = FindField(Inner(), fid);
        const char* type = field ? field->GetProperty("Type")->GetText() : nullptr;
        if (type && StrICmp(type, "Date") == 0) {
            from.SetDate(day);
            to.SetDate(next);
            return true;
        }
        if (type && StrICmp(type, "DateTime") == 0) {
            HDateTime start = HDateTime::None();
            HDateTime end = HDateTime::None();
            start.Set(day.year, day.month, day.day, 0, 0, 0, 0);
            end.Set(next.year, next.month, next.day, 0, 0, 0, 0);
            from.SetDateTime(start);
            to.SetDateTime(end);
            return true;
        }
        // A numeric id that is missing or is not a date field has no range. It must not fall
        // through to the timestamps below, which are for named times such as "CTime".
        return false;
    }
    const int32_t start = LocalMidnight(day);
    // A negative timestamp is not usable as a start, so no range is given.
    if (start < 0)
        return false;
    from.SetTimeStamp(start);
    to.SetTimeStamp(start + kSecondsPerDay);
    return true;
}

// Overwrites the condition from submitted settings. With rulesOnly the mail side, meaning flags,
// contents, subject, footer and recipients, is left as it was. A refused value throws midway, and
// what was set before it remains set.
void HDBNotificationCondition::SetFromParameters(const HDBNotificationParameters& parameters, bool rulesOnly)
{
    RequireEditRight();
    SetName(parameters.name.c_str());
    SetType(parameters.type);
    SetFIDText(parameters.fid.c_str());
    SetValue(parameters.value);
    SetExpr(parameters.expr.c_str());
    // These flags are replaced by explicit entries in the internal list; left in place, they would
    // go on adding people the new settings no longer name.
    RemoveProperty("InternalCreator");
    RemoveProperty("InternalWorker");
    // The submitted settings carry two day spans, and the event type decides which one is stored
    // in the single "DaySpanValue" property.
    if (parameters.type == kReminder) {
        SetProperty("DaySpanValue", static_cast<int>(parameters.remindDaySpanValue));
        SetProperty("InternalData", parameters.internalData.c_str());
    } else {
        SetProperty("DaySpanValue", static_cast<int>(parameters.daySpanValue));
    }
    SetProperty("DaySpanExpr", parameters.daySpanExpr.c_str());
    SetProperty("DayValue", static_cast<int>(parameters.dayValue));
    SetProperty("InternalSubject", parameters.internalSubject.c_str());
    // The Add methods only append, so the old entries have to go first.
    GetInternalUIDs()->RemoveAll();
    for (const HValue& entry : parameters.internalUIDs)
        AddInternalUID(entry);
    GetMentionUIDs()->RemoveAll();
    for (const HValue& entry : parameters.mentionUIDs)
        AddMentionUID(entry);
    if (!rulesOnly) {
        // Set before the recipients because the flags count toward the limit that AddUID and
        // AddAddress check.
        SetFlags(parameters.creator, parameters.worker);
        SetProperty("Event", static_cast<int>(parameters.event));
        SetProperty("URL", static_cast<int>(parameters.url));
        SetProperty("Record", static_cast<int>(parameters.record));
        SetProperty("RecordComment", static_cast<int>(parameters.recordComment));
        SetSubject(parameters.subject.c_str());
        SetProperty("Footer", parameters.footer.c_str());
        // Old users are cleared before the new ones are added, but the old addresses still count
        // toward the limit while users are being added.
        GetUIDs()->RemoveAll();
        for (uint32_t id : parameters.uids)
            AddUID(id);
        GetAddresses()->RemoveAll();
        for (const std::string& address : parameters.addresses)
            AddAddress(address.c_str());
        GetFIDs()->RemoveAll();
        for (uint32_t fid : parameters.fids)
            AddFID(fid);
    }
    Touch();
}

// Copies the rules and recipients onto an existing condition and checks the right on the target,
// not on the source. The name is not copied, so the target keeps its own.
void HDBNotificationCondition::CopyTo(HDBNotificationCondition& target)
{
    target.RequireEditRight();
    for (const char* name : {"Type", "FID", "Value", "Expr", "DaySpanValue", "DaySpanExpr", "DayValue"})
        target.SetProperty(name, *HTarget::GetProperty(name));
    target.SetFlags(HTarget::GetProperty("Creator")->GetInt(), HTarget::GetProperty("Worker")->GetInt());
    // The properties above were written directly, without the setters that discard the cached
    // test.
    target.ForgetValueTest();
    HVector* internal = target.GetInternalUIDs();
    internal->RemoveAll();
    // The flags become the entries they stand for, so the copy says
    // explicitly whom it means.
    if (HTarget::GetProperty("InternalCreator")->GetInt())
        target.AddInternalUID(HValue().SetString("Creator"));
    if (HTarget::GetProperty("InternalWorker")->GetInt()) {
        if (HObject* field = TaskWorkerField(Inner())) {
            char entry[32];
            // Field 12 becomes "F12", the form CollectTargetUsers reads back as the user in that
            // field of the record. Without a worker field nothing is added.
            std::snprintf(entry, sizeof entry, "F%lu", static_cast<unsigned long>(field->GetID()));
            target.AddInternalUID(HValue().SetString(entry));
        }
    }
    target.RemoveProperty("InternalCreator");
    target.RemoveProperty("InternalWorker");
    // The source's own entries follow those made from its flags. If it already lists "Creator" as
    // well, AppendOnce keeps a single one.
    for (const char* name : {"InternalUIDs", "MentionUIDs"}) {
        HVector* mine = InterfaceOf<HVector>(HTarget::GetObject(name));
        for (int32_t i = 0; mine && i < mine->GetCount(); ++i) {
            if (std::string(name) == "InternalUIDs")
                target.AddInternalUID(*mine->GetAt(i));
            else
                target.AddMentionUID(*mine->GetAt(i));
        }
    }
    for (const char* name : {"InternalSubject", "Event", "URL", "Record", "RecordComment"})
        target.SetProperty(name, *HTarget::GetProperty(name));
    const std::string subject = GetSubject();
    // SetSubject would throw for an empty text on a target that is not a working copy. When the
    // source has no subject, the target keeps the one it had.
    if (!subject.empty())
        target.SetSubject(subject.c_str());
    target.SetProperty("Footer", *HTarget::GetProperty("Footer"));
    // All three lists are emptied before any is filled, so the target's old addresses do not use
    // up the limit while users are copied.
    target.GetUIDs()->RemoveAll();
    target.GetAddresses()->RemoveAll();
    target.GetFIDs()->RemoveAll();
    HVector* uids = InterfaceOf<HVector>(HTarget::GetObject("UIDs"));
    for (int32_t i = 0; uids && i < uids->GetCount(); ++i)
        target.AddUID(uids->GetAt(i)->GetDWord());
    HVector* addresses = InterfaceOf<HVector>(HTarget::GetObject("Addresses"));
    for (int32_t i = 0; addresses && i < addresses->GetCount(); ++i)
        target.AddAddress(TextOf(*addresses->GetAt(i)).c_str());
    HVector* fids = InterfaceOf<HVector>(HTarget::GetObject("FIDs"));
    for (int32_t i = 0; fids && i < fids->GetCount(); ++i)
        target.AddFID(fids->GetAt(i)->GetDWord());
    // Removed even when the source has no query, so the target does not keep its former one. The
    // contents are copied into a new object, so the two conditions do not share a query.
    target.RemoveObject("Query");
    if (auto* query = dynamic_cast<HDBQuery*>(GetQuery())) {
        auto* copy = dynamic_cast<HDBQuery*>(target.NewQuery());
        if (copy)
            query->CopyTo(*copy);
    }
    target.Touch();
}
