// Reading an event through its date key (see ListedEvent.h).
#include "QVObject/schedule/ListedEvent.h"

#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/CreatorInfo.h"
#include "objects/calendar/HCalendarItem.h"
#include "objects/model/HVector.h"
#include "objects/calendar/RegularKinds.h"

namespace {

constexpr int kNoStoredEvent = 101;

HDateTime DateTimeOf(const HValue& value)
{
    if (value.GetTag() == HValue::kTime)
        return HDateTime{HDate::None(), *value.GetTime()};
    return *value.GetDateTime();
}

} // namespace

HObject* HListedEvent::Stored() const
{
    if (!event)
        HTHROW(HServerException, kNoStoredEvent);
    return event;
}

HListedEvent ReadListedEvent(HSharedCalendarMap* map, const HValue& dateKey, uint32_t eventId)
{
    HObject* item = GetCalendarItem(map, dateKey, eventId);
    HListedEvent listed;
    // The event itself, whoever may read it: the callers' rights checks
    // decide, and a private event of others must meet them, not vanish.
    HCalendarItem* entry = map->GetWrapper().GetItem();
    listed.event = entry ? entry->GetObject(map->GetStore()) : nullptr;
    listed.regular = item->GetProperty("IsRegular")->GetInt() != 0;
    listed.start = DateTimeOf(*item->GetProperty("SetTime"));
    listed.end = DateTimeOf(*item->GetProperty("EndTime"));
    if (listed.regular) {
        listed.seriesFirst = *item->GetProperty("SetDate")->GetDate();
        listed.seriesLast = *item->GetProperty("EndDate")->GetDate();
        listed.kind = RegularTypeFromName(item->GetProperty("Type")->GetString());
        listed.day = item->GetProperty("Day")->GetInt();
    }
    return listed;
}

void StampModification(HObject* event)
{
    SetModifierInfo(event, nullptr);
    event->SetProperty("Version", *event->GetProperty("MTime"));
}

void SetEventCompany(HObject* event, int32_t companyId)
{
    if (companyId > 0)
        event->SetProperty("CompanyID", companyId);
    else
        event->RemoveProperty("CompanyID");
}

std::string FormatEventMenu(HObject* event)
{
    const std::string type = event->GetProperty("EventMenuType")->GetString();
    std::string form = type.empty() ? "dd" : type;
    form += event->GetProperty("BgColor")->GetString();
    form += ',';
    form += event->GetProperty("Event")->GetString();
    return form;
}

HNewEvent CopyEventEntry(HObject* event)
{
    HNewEvent entry;
    entry.menu = FormatEventMenu(event);
    entry.detail = event->GetProperty("Detail")->GetString();
    entry.memo = event->GetProperty("Memo")->GetString();
    entry.isPrivate = event->GetProperty("Private")->GetInt() != 0;
    entry.users = GetEventUserIds(event);
    entry.facilities = GetEventFacilityIds(event);
    if (HVector* partners = InterfaceOf<HVector>(event->GetObject("Partners"))) {
        std::string lines;
        for (int32_t i = 0, count = partners->GetCount(); i < count; ++i)
            lines.append(partners->GetAt(i)->GetString()).push_back('\n');
        entry.partners = lines;
    }
    entry.companyId = event->GetProperty("CompanyID")->GetInt();
    return entry;
}
