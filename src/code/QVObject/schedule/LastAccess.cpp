// The last-access update after a page (see LastAccess.h).
#include "QVObject/schedule/LastAccess.h"

#include <cstdint>

#include "QVObject/schedule/CardDay.h"
#include "QVObject/schedule/TimeCardLogic.h"
#include "TXTools/values/HValue.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int64_t kRewriteAfterSeconds = 300;

bool IsOnEarlierCardDay(int32_t lastAccess, int32_t now)
{
    HDateTime last, current;
    if (!last.SetTimeT(lastAccess) || !current.SetTimeT(now))
        return false;
    const int dateHour = GetDayStartHour();
    return GetCardDate(last.date, last.time, dateHour).Compare(GetCardDate(current.date, current.time, dateHour)) < 0;
}

}  // namespace

void UpdateLastAccessTime()
{
    HObject* config = GetPersonalConfig();
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    const HValue* stored = config->GetProperty("LastAccessTime");
    if (stored && stored->GetTag() == HValue::kTimeStamp) {
        const int32_t last = stored->GetTimeStamp();
        const int64_t elapsed = int64_t(now) - last;
        if (elapsed >= 0 && elapsed < kRewriteAfterSeconds)
            return;
        if (elapsed >= kRewriteAfterSeconds && IsOnEarlierCardDay(last, now))
            RecordFirstAccessOfDay();
    }
    HValue value;
    value.SetTimeStamp(now);
    config->SetProperty("LastAccessTime", value);
}
