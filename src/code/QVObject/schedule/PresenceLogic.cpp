// The presence board's writes on the "Calendar" store's per-user entries and
// the user's personal calendar, and its status read from the status files.
#include "QVObject/schedule/PresenceLogic.h"

#include <string_view>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HWhereStatusFileManager.h"
#include "TXTools/HException.h"
#include "TXTools/HValue.h"
#include "TXTools/TextLines.h"
#include "objects/HGeneralSystem.h"
#include "objects/HTarget.h"
#include "objects/HValues.h"
#include "objects/ObjectLookup.h"

namespace {

constexpr int kNoLogin = 10102;
constexpr int kOtherUser = 10103;
constexpr int kNotAdministrator = 10104;
constexpr int kNoCalendar = 501;

void RequireSelfOrAdministrator(uint32_t userId)
{
    if (RequireLoginUserID() != userId && !GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kOtherUser);
}

// The user's entry of Calendar/"Users", made on first use with "UID".
HObject* GetUserEntry(uint32_t userId)
{
    if (!GetGeneralSystem()->GetObject("Calendar"))
        HTHROW(HServerException, kNoCalendar);
    return GetCalendarUserData(userId);
}

HObject* GetPersonalCalendar()
{
    RequireLoginUserID();
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    if (!personal)
        HTHROW(HServerException, kNoLogin);
    return GetChildObject(personal, "Calendar", 0, HTarget::kClassName);
}

void SetWhere(HObject* entry, const char* place, const char* detail)
{
    HObject* where = GetChildObject(entry, "Where", 0, HTarget::kClassName);
    where->SetProperty("Place", place ? place : "");
    where->SetProperty("Detail", detail ? detail : "");
    HValue now;
    now.SetTimeStamp(GetGeneralSystem()->GetRequestTime());
    where->SetProperty("MTime", now);
}

void SetOrRemoveFlag(HObject* object, const char* name, int flag)
{
    if (flag)
        object->SetProperty(name, flag);
    else
        object->RemoveProperty(name);
}

}  // namespace

int SetWherePlace(uint32_t userId, const char* place)
{
    RequireSelfOrAdministrator(userId);
    SetWhere(GetUserEntry(userId), place, "");
    return 1;
}

int SetUserWhere(uint32_t userId, const char* place, const char* detail, const char* contact)
{
    RequireSelfOrAdministrator(userId);
    HObject* entry = GetUserEntry(userId);
    entry->SetProperty("Contact", contact ? contact : "");
    SetWhere(entry, place, detail);
    return 1;
}

void ClearWhereStatus(uint32_t userId)
{
    RequireSelfOrAdministrator(userId);
    HWhereStatusFileManager::GetInstance().ClearWhereFiles(userId);
}

const char* SetRequestStatusTime(uint32_t userId, const std::function<HValue&()>& requestValue)
{
    RequireLoginUserID();
    HDateTime statusTime;
    const char* state = HWhereStatusFileManager::GetInstance().GetWhereStatus(userId, statusTime);
    HValue& value = requestValue();
    if (statusTime.IsValid())
        value.SetTimeStamp(statusTime.GetTimeT());
    else
        value.Clear();
    return state;
}

int SetWherePlaces(const char* text, int hide)
{
    HObject* calendar = GetPersonalCalendar();
    calendar->SetProperty("HideSystemPlacesMenus", hide);
    HObject* places = GetChildObject(calendar, "Places", IFACE_VECTOR, HValues::kClassName);
    auto* vector = static_cast<HVector*>(places->GetInterface(IFACE_VECTOR));
    vector->RemoveAll();
    const std::string_view lines = text ? text : "";
    size_t position = 0;
    std::string_view line;
    while (NextTextLine(lines, position, line)) {
        if (line.empty())
            continue;
        HValue place;
        place.SetString(line.data(), static_cast<int>(line.size()));
        vector->Add(place);
    }
    return 1;
}

void SetUserSyncWhere(int flag)
{
    SetOrRemoveFlag(GetPersonalCalendar(), "SyncWhere", flag);
}

void SetSyncWhere(int flag)
{
    RequireLoginUserID();
    if (!GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kNotAdministrator);
    RequireFormPost();
    if (HObject* root = GetGeneralSystem()->GetObject("Calendar"))
        SetOrRemoveFlag(root, "SyncWhere", flag);
}
