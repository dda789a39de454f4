// Housekeeping of the database application (see DBHousekeeping.h).
#include "QVObject/db/housekeeping/DBHousekeeping.h"

#include <ctime>

#include "QVObject/common/FormPost.h"
#include "QVObject/db/catalogue/DBCommandLineJob.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/search/DBCollectionWalk.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "TXTools/values/HDateTime.h"
#include "objects/model/HMap.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

namespace {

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
        struct tm local {};
        HDate date = HDate::None();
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
    int32_t number = top;
    for (; number <= last; ++number) {
        HObject* entry = logs->Lookup(NumberKey(number));
        if (!entry)
            break;
        const HDate logged = DateOf(*entry->GetProperty("Date"));
        if (!logged.IsValid() || logged.Compare(date) > 0)
            break;
        logs->RemoveKey(NumberKey(number));
    }
    if (number != top)
        holder->SetProperty("TopNumber", number);
}
