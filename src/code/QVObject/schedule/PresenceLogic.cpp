// The presence board's writes on the "Calendar" store's per-user entries and
// the user's personal calendar, and its status read from the status files.
#include "QVObject/schedule/PresenceLogic.h"

#include <string_view>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PersonalRoot.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "QVObject/schedule/HWhereStatusFileManager.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/TextLines.h"
#include "objects/calendar/HCalendarItem.h"
#include "objects/calendar/HCalendarWrapper.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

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

// The timed entry's span: when neither end is a date-time (a repeating
// entry's are times) the times fall on the date; an end without a time of
// day is the start plus the unit.
bool IsInProgress(HObject& row, const HDateTime& moment, int32_t unitMinutes)
{
    const HValue& setTime = *row.GetProperty("SetTime");
    const HValue& endTime = *row.GetProperty("EndTime");
    HDateTime start = *setTime.GetDateTime();
    HDateTime end = *endTime.GetDateTime();
    if (!start.IsValid() && !end.IsValid()) {
        start = HDateTime{moment.date, *setTime.GetTime()};
        end = HDateTime{moment.date, *endTime.GetTime()};
    }
    if (!end.time.IsValid()) {
        const int32_t from = start.GetTimeT();
        end = HDateTime::None();
        if (from < 0 || !end.SetTimeT(from + unitMinutes * 60))
            return false;
    }
    return start.Compare(moment) <= 0 && end.Compare(moment) > 0;
}

bool IsBanner(HObject& row)
{
    return row.GetProperty("Banner")->GetInt() != 0;
}

bool IsPrivateEntry(HSharedCalendarMap& map, HObject& row)
{
    HCalendarItem* item = static_cast<HCalendarWrapper&>(row).GetItem();
    HObject* event = item ? item->GetObject(map.GetStore()) : nullptr;
    return event && event->GetProperty("Private")->GetInt() != 0;
}

// The first row of the date's list that passes; the map's view then stands
// on it.
template <class Passes>
HObject* FirstRow(HSharedCalendarMap& map, const HDate& date, Passes passes)
{
    HObject* listed = map.Lookup(HValue().SetDate(date));
    HCollection* rows = InterfaceOf<HCollection>(listed);
    if (!rows)
        return nullptr;
    listed->SetProperty("EndTime", HValue().SetInt(1));
    for (HIterator* walk = rows->GetIterator(); walk && walk->HasNext();) {
        HObject* row = walk->GetNext();
        if (row && passes(*row))
            return row;
    }
    return nullptr;
}

}  // namespace

HObject* FindCurrentEvent(uint32_t userId, const HDateTime& moment, const HCurrentEventQuery& query)
{
    HObject* root = GetGeneralSystem()->GetObject("Calendar");
    auto* map = root ? dynamic_cast<HSharedCalendarMap*>(root->GetObject("SharedCalendar")) : nullptr;
    if (!moment.IsValid() || !map)
        return nullptr;
    map->SetProperty("SID", HValue().SetInt(static_cast<int32_t>(userId)));
    if (query.hidePrivate)
        map->SetProperty("NoPrivate", HValue().SetInt(1));
    const int32_t unit = root->GetProperty("Unit")->GetInt();
    if (HObject* timed = FirstRow(*map, moment.date, [&](HObject& row) {
            return row.GetProperty("Critical")->GetInt() != 0 && !IsBanner(row) && IsInProgress(row, moment, unit);
        }))
        return timed;
    const bool ownSchedule = userId == LoginUserID();
    if (query.allDay) {
        if (HObject* allDay = FirstRow(*map, moment.date, [&](HObject& row) {
                return row.GetProperty("Critical")->GetInt() == 0 && !IsBanner(row) &&
                       (ownSchedule || !IsPrivateEntry(*map, row));
            }))
            return allDay;
    }
    if (query.banner) {
        if (HObject* banner = FirstRow(*map, moment.date, [](HObject& row) { return IsBanner(row); }))
            return banner;
    }
    map->SetProperty("NoPrivate", HValue().SetInt(0));
    return nullptr;
}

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

void SetWhereMemoDraft(const HWhereMemoDraft& draft)
{
    HObject* where = GetChildObject(HPersonalLogic::GetDraft(), "Where", 0, HTarget::kClassName);
    const struct {
        const char* name;
        const HValue* value;
    } fields[] = {{"Whom", draft.whom}, {"Request", draft.request}, {"Tel", draft.tel}, {"Memo", draft.memo}};
    for (const auto& field : fields)
        where->SetProperty(field.name, field.value ? *field.value : HValue());
    where->SetProperty("MemoTime", HValue().SetTime(draft.memoTime));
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
