// Publishing terms of messages (see MessageTerm.h).
#include "QVObject/message/MessageTerm.h"

#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/MessageParticipation.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/values/HValue.h"
#include "TXTools/values/LocalTime.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Seconds of a stored date-time; a missing time of day is taken as
// dayTime. False when the value is no valid date.
bool TermSeconds(const HValue* value, const HTime& dayTime, int32_t& seconds)
{
    // An empty property or one of another type carries no date-time tag and ends as "no date".
    const HDateTime* stored = value->GetTag() == HValue::kDateTime ? value->GetDateTime() : nullptr;
    if (!stored || !stored->IsDateValid())
        return false;
    // Applies the caller's default time: for a stored date of 5 May alone, publishing counts from
    // 00:00:00 and finishing from 23:59:59.
    const HTime& time = stored->IsTimeValid() ? stored->time : dayTime;
    return MakeTimeT(seconds, stored->date.year, stored->date.month, stored->date.day, time.hour, time.minute,
                     time.second) != 0;
}

bool HasTerm(HObject* message)
{
    return message && message->GetProperty("EnableTerm")->GetInt() != 0;
}

} // namespace

bool GetPublishTime(HObject* message, int32_t& seconds)
{
    return TermSeconds(message->GetProperty("PublishDateTime"), HTime{0, 0, 0, 0}, seconds);
}

bool IsMessageWaiting(HObject* message, bool creatorOnly)
{
    int32_t publish = 0;
    // A term without a usable publish date does not wait, so a thread with just a finish date is
    // published at once.
    if (!HasTerm(message) || !GetPublishTime(message, publish))
        return false;
    // The publish second itself no longer counts as waiting.
    if (GetGeneralSystem()->GetRequestTime() >= publish)
        return false;
    return !creatorOnly || message->GetProperty("UID")->GetDWord() == LoginUserID();
}

bool IsMessageFinished(HObject* message)
{
    int32_t finish = 0;
    if (!HasTerm(message) || !TermSeconds(message->GetProperty("FinishDateTime"), HTime{23, 59, 59, 0}, finish))
        return false;
    // Strictly earlier: with a finish date of 5 May alone, the thread still publishes at 23:59:59
    // and is finished from 00:00:00 on 6 May.
    return finish < GetGeneralSystem()->GetRequestTime();
}

bool IsMessagePublishing(HObject* message)
{
    return !IsMessageWaiting(message, false) && !IsMessageFinished(message);
}
