// The Schedule service's shared pieces (see PApiScheduleItems.h).
#include "QV/papi/PApiScheduleItems.h"

#include <memory>
#include <utility>

#include "QV/papi/HPApiParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "TXTools/process/HException.h"
#include "objects/model/HObject.h"
#include "script/HXmlRpcValue.h"

// Gives the schedule's writing actions their common steps: putting stores into write mode,
// checking the item count, finding an event's date key and adding to the answer. Stores must be
// opened before EventDateKey reads the calendar. A failed append raises an exception, so an action
// does not return a partial answer.
void OpenCalendarForWriting()
{
    auto& system = dynamic_cast<HQVSystem&>(HSystem::GetInstance());
    system.SetStoreMode("Calendar", HQVSystem::kWriteMode);
}

void OpenCalendarAndMessagesForWriting()
{
    OpenCalendarForWriting();
    auto& system = dynamic_cast<HQVSystem&>(HSystem::GetInstance());
    system.SetStoreMode("Message", HQVSystem::kWriteMode);
    SetMessageDatabaseOpenMode(HValue::GetNullValue(), HQVSystem::kWriteMode);
}

int32_t CountScheduleItems(HPApiParamsFinder& finder, const char* cause)
{
    int32_t count = 0;
    // A count of 0 fails like an unreadable one; callers size their vectors by the result and rely
    // on it being positive.
    if (!finder.CountItems(count, nullptr) || count <= 0)
        PAPI_PARAMETER_ERROR(cause, papi::kMissingParameter);
    return count;
}

HValue EventDateKey(HSharedCalendarMap* map, uint32_t id, bool* repeating, bool* temporary)
{
    HObject* event = GetCalendarEvent(map, id);
    // A series keeps only times in "SetTime"; its first date is "SetDate".
    const bool series = event->GetProperty("IsRegular")->GetInt() != 0;
    // Both outputs are optional; a caller that needs neither passes no pointers.
    if (repeating)
        *repeating = series;
    if (temporary)
        *temporary = event->GetProperty("Temporary")->GetInt() != 0;
    HValue key;
    key.SetDate(*event->GetProperty(series ? "SetDate" : "SetTime")->GetDate());
    return key;
}

void AddEventId(HXmlRpcValue* result, uint32_t id)
{
    if (!result->AddIntItem(static_cast<int32_t>(id)))
        HTHROW(HBadAllocException);
}

void AddEventPair(HXmlRpcValue* result, uint32_t original, uint32_t changed)
{
    // For original 120 and changed 135 the answer gains {ID 120, IsOriginal 1} and then {ID 135,
    // IsOriginal 0}.
    for (const auto& [id, isOriginal] : {std::pair{original, 1}, std::pair{changed, 0}}) {
        auto item = std::make_unique<HXmlRpcValue>();
        if (!item->AddIntMember("ID", static_cast<int32_t>(id)) || !item->AddIntMember("IsOriginal", isOriginal) ||
            !result->AddArrayItem(item.get()))
            HTHROW(HBadAllocException);
        item.release();
    }
}
