// Housekeeping of the database application (see DBHousekeeping.h).
#include "QVObject/db/housekeeping/DBHousekeeping.h"

#include <ctime>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LinkURLCheck.h"
#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/logs/DBOperationLogWriters.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

// Runs small administrative tasks on the objects of the general system and the database catalogue:
// looking up users, reading and storing options, trimming logs and keeping the list of extra link
// schemes. The public functions that change something call RequireAdministratorEdit before they
// touch an object; a command-line job passes it without the posted-form check. The read functions
// answer null, 0 or a default when an object on their way is absent. Nothing is kept between
// calls, so each function finds its objects anew from the general system, the catalogue root or
// the holder it is given.
void RequireAdministratorEdit()
{
    if (!IsCommandLineJob())
        RequireAdministratorPost();
}

HObject* SystemUsers()
{
    HGeneralSystem* system = GetGeneralSystem();
    return system ? system->GetObject("Users") : nullptr;
}

// The calendar date a log entry's "Date" names; none for another kind.
HDate DateOf(const HValue& value)
{
    switch (value.GetTag()) {
    case HValue::kDate:
        return *value.GetDate();
    case HValue::kDateTime:
        return value.GetDateTime()->date;
    case HValue::kTimeStamp: {
        const time_t stamp = value.GetTimeStamp();
        // A time stamp is turned into a day in the local time zone of the process, so the same
        // stamp can name different dates on differently configured machines.
        struct tm local {};
        HDate date = HDate::None();
        // tm_year counts from 1900 and tm_mon from 0: tm_year 124, tm_mon 1 and tm_mday 29 give 29
        // February 2024. When the conversion fails the date stays None.
        if (localtime_r(&stamp, &local))
            date.Set(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
        return date;
    }
    default:
        return HDate::None();
    }
}

HValue NumberKey(int32_t number)
{
    return HValue().SetInt(number);
}

} // namespace

HObject* FindDatabaseUserByName(const char* name)
{
    HObject* found = nullptr;
    EveryCollectionMember(SystemUsers(), [&](HObject* user) {
        const char* text = user->GetProperty("Name")->GetText();
        // The visitor has no way to end the walk, so the test of found is what keeps the first
        // match when several names are equal.
        if (!found && text && name && StrICmp(text, name) == 0)
            found = user;
    });
    return found;
}

int32_t CountSystemUsers()
{
    HCollection* users = InterfaceOf<HCollection>(SystemUsers());
    return users ? users->GetCount() : 0;
}

int32_t GetDusts()
{
    HObject* root = FindDBRoot();
    HObject* system = root ? root->GetObject("System") : nullptr;
    const int32_t days = system ? system->GetProperty("Dusts")->GetInt() : 0;
    return days > 0 ? days : 1;
}

void SetDusts(int32_t days)
{
    RequireAdministratorEdit();
    GetChildObject(GetDBRoot(), "System", IFACE_TARGET, "Object")->SetProperty("Dusts", days);
}

void TrimLogs(HObject* holder, const HDate& date)
{
    RequireAdministratorEdit();
    HMap* logs = InterfaceOf<HMap>(holder ? holder->GetObject("Logs") : nullptr);
    const int32_t top = holder ? holder->GetProperty("TopNumber")->GetInt() : 0;
    const int32_t last = holder ? holder->GetProperty("LastNumber")->GetInt() : 0;
    if (!logs || top == 0 || last < top)
        return;
    // With TopNumber 5, LastNumber 9 and only entry 7 and later dated after the limit, 5 and 6 are
    // removed, the loop stops at 7 and TopNumber becomes 7.
    int32_t number = top;
    for (; number <= last; ++number) {
        HObject* entry = logs->Lookup(NumberKey(number));
        // A gap in the numbers ends the trim, even when older entries lie above it.
        if (!entry)
            break;
        const HDate logged = DateOf(*entry->GetProperty("Date"));
        // An entry without a usable date is kept and stops the trim like a later one; an entry
        // dated exactly on the limit compares as 0 and goes.
        if (!logged.IsValid() || logged.Compare(date) > 0)
            break;
        logs->RemoveKey(NumberKey(number));
    }
    // Stored once, after the loop. When every entry went, number is one past LastNumber, for
    // example 10 after 9, and the next call returns early because last is below top.
    if (number != top)
        holder->SetProperty("TopNumber", number);
}

void SetInvalidLibrarySearch(const char* text)
{
    RequireAdministratorEdit();
    GetChildObject(GetDBRoot(), "System", IFACE_TARGET, "Object")->SetProperty("InvalidLibrarySearch", text);
}

void DeleteAllLibraryLogs(const HDate& last)
{
    RequireAdministratorEdit();
    // Only read: a catalogue without databases has no logs to delete.
    EveryCollectionMember(GetDBRoot()->GetObject("Databases"), [&](HObject* database) {
        HDBDeleteAllLogWriter(database->GetID()).DeleteLibraryLogFiles(last);
    });
}

namespace {

enum : int {
    kNoSuchEntry = 501,
    kNotAScheme = 10201,
    kEmptyScheme = 10204,
    kSchemeTaken = 13708,
};

bool IsTrimmedByte(char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

HObject* MainConfig()
{
    HGeneralSystem* system = GetGeneralSystem();
    return system ? system->GetObject("Config") : nullptr;
}

// Null comes back only for an id of 0 or less or without "Config", which the callers take as
// nothing to do; a missing list or unknown id throws instead. The list is handed out as well
// because deletion needs it.
HObject* ExtraSchemeEntry(int32_t id, HCollection*& list)
{
    HObject* config = id > 0 ? MainConfig() : nullptr;
    HObject* schemes = config ? config->GetObject("ExtraWhiteList") : nullptr;
    list = InterfaceOf<HCollection>(schemes);
    if (!config)
        return nullptr;
    HObject* entry = list ? list->GetByID(static_cast<uint32_t>(id)) : nullptr;
    if (!entry)
        HTHROW(HServerException, kNoSuchEntry);
    return entry;
}

} // namespace

uint32_t AddExtraLinkScheme(const char* scheme, const char* description)
{
    RequireAdministratorEdit();
    std::string name(scheme ? scheme : "");
    // The end is trimmed before the start, so a text of blanks only is already empty here and the
    // second loop does not run. Two blanks, "tel" and a tab become "tel" with start at 2.
    while (!name.empty() && IsTrimmedByte(name.back()))
        name.pop_back();
    size_t start = 0;
    while (start < name.size() && IsTrimmedByte(name[start]))
        ++start;
    name.erase(0, start);
    if (name.empty())
        HTHROW(HServerException, kEmptyScheme);
    // A scheme that runs script is no scheme a link may use.
    if (!IsURLScheme(name.c_str()) || IsScriptLinkScheme(name.c_str()))
        HTHROW(HServerException, kNotAScheme);
    for (const char* builtIn : {"file", "ftp", "http", "https", "mailto"}) {
        if (StrICmp(name.c_str(), builtIn) == 0)
            HTHROW(HQVException, kSchemeTaken);
    }
    HObject* config = GetChildObject(GetGeneralSystem(), "Config", IFACE_TARGET, HTarget::kClassName);
    HObject* schemes = GetChildObject(config, "ExtraWhiteList", IFACE_COLLECTION, HContainerList::kClassName);
    HCollection* list = InterfaceOf<HCollection>(schemes);
    if (!list)
        HTHROW(HServerException, kNoSuchEntry);
    // Duplicates are looked for before the entry is created, so a refused scheme leaves no
    // half-filled entry in the list. Case is ignored: "TEL" clashes with a listed "tel".
    EveryCollectionMember(schemes, [&](HObject* entry) {
        const char* listed = entry->GetProperty("Name")->GetText();
        if (listed && StrICmp(listed, name.c_str()) == 0)
            HTHROW(HQVException, kSchemeTaken);
    });
    auto* entry = dynamic_cast<HTarget*>(CreateObjectByClassName(HTarget::kClassName, schemes));
    if (!entry || !list->AddTail(entry))
        HTHROW(HServerException, 502);
    entry->SetProperty("Name", name.c_str());
    entry->SetProperty("Desc", description ? description : "");
    return entry->GetID();
}

void ModifyExtraLinkScheme(int32_t id, const char* description)
{
    RequireAdministratorEdit();
    HCollection* list = nullptr;
    if (HObject* entry = ExtraSchemeEntry(id, list))
        entry->SetProperty("Desc", description ? description : "");
}

void DeleteExtraLinkScheme(int32_t id)
{
    RequireAdministratorEdit();
    HCollection* list = nullptr;
    // The list cannot be null here, because a non-null entry was found through it.
    if (HObject* entry = ExtraSchemeEntry(id, list))
        list->Remove(entry);
}
