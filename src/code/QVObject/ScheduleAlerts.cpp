// Schedule alert records and their queueing (see ScheduleAlerts.h).
#include "QVObject/ScheduleAlerts.h"

#include "QVObject/AlertQueue.h"
#include "QVObject/PropertyText.h"
#include "TXTools/Clock.h"
#include "TXTools/HBasicString.h"
#include "TXTools/HValue.h"
#include "objects/HGeneralSystem.h"
#include "objects/HObject.h"
#include "objects/ObjectLookup.h"
#include "script/TextCutting.h"

namespace {

constexpr int kAlertTextChars = 128;

const char* EventWord(int kind, int subtype)
{
    switch (kind) {
    case kAlertEventEntry:
        return "event_entry";
    case kAlertEventModify:
        return subtype == kAlertSubtypeComment ? "event_follow" : "event_modify";
    case kAlertEventFix:
        return "event_fix";
    case kAlertEventDelete:
        return "event_delete";
    default:
        return "event_terminate";
    }
}

std::string ValueText(const HValue& value)
{
    const char* text = value.IsEmpty() ? nullptr : value.GetString();
    return text ? text : "";
}

int32_t StampOf(const HValue* value)
{
    return value->IsEmpty() ? 0 : value->GetTimeStamp();
}

void SetModifier(HInternalAlertData& alert, int kind, int subtype, HObject* event, HObject* comment)
{
    if (kind == kAlertEventModify && subtype == kAlertSubtypeComment) {
        if (comment) {
            alert.modifierId = comment->GetProperty("UID")->GetDWord();
            alert.modifierName = PropertyText(comment, "Creator");
            alert.modified = StampOf(comment->GetProperty("CTime"));
            alert.data = AlertText(PropertyText(comment, "Data").c_str());
        }
    } else if (kind == kAlertEventDelete) {
        HObject* user = GetGeneralSystem()->GetLoginUser();
        alert.modifierId = user ? user->GetID() : 0;
        alert.modifierName = PropertyText(user, "Name");
        alert.modified = GetNow();
    } else if (!event->GetProperty("MTime")->IsEmpty()) {
        alert.modifierId = event->GetProperty("MID")->GetDWord();
        alert.modifierName = PropertyText(event, "Modifier");
        alert.modified = StampOf(event->GetProperty("MTime"));
    }
    if (alert.modifierId == 0)
        alert.modifierId = alert.creatorId;
    if (alert.modifierName.empty())
        alert.modifierName = alert.creatorName;
    if (alert.modified == 0)
        alert.modified = GetNow();
}

} // namespace

std::string AlertText(const char* text)
{
    std::string line;
    for (const char* at = text ? text : ""; *at; ++at) {
        if (*at == '\r' && at[1] == '\n')
            ++at;
        line += *at == '\r' || *at == '\n' ? ' ' : *at;
    }
    HBasicString<> cut;
    TruncateText(HBasicString<>(line.c_str(), static_cast<int>(line.size())), kAlertTextChars, cut, 0);
    return std::string(cut.GetText(), cut.GetLength());
}

HInternalAlertData BuildScheduleAlert(int kind, int subtype, HObject* event, const HValue& date, const HValue& extra,
                                      HObject* comment)
{
    HInternalAlertData alert;
    alert.eventWord = EventWord(kind, subtype);
    alert.application = "Calendar";
    alert.objectId = std::to_string(event->GetID());
    alert.creatorId = event->GetProperty("UID")->GetDWord();
    alert.creatorName = PropertyText(event, "Creator");
    alert.created = StampOf(event->GetProperty("CTime"));
    alert.subject = PropertyText(event, "Title");
    SetModifier(alert, kind, subtype, event, comment);
    alert.extraLines.push_back(ValueText(date));
    for (const char* name : {"SetTime", "EndTime", "IsRegular", "Banner", "Temporary"})
        alert.extraLines.push_back(ValueText(*event->GetProperty(name)));
    alert.extraLines.push_back(ValueText(extra));
    return alert;
}

int QueueScheduleAlert(int kind, int subtype, HObject* event, const HValue& date,
                       const std::vector<uint32_t>& recipients, const HValue& extra, HObject* comment, bool list)
{
    const HAlertQueueHooks& queue = GetAlertQueueHooks();
    if (recipients.empty() || !queue.queueAlertEvent)
        return 0;
    HInternalAlertData alert = BuildScheduleAlert(kind, subtype, event, date, extra, comment);
    const int queued = queue.queueAlertEvent(kind, subtype, alert, recipients);
    const bool listed = kind == kAlertEventEntry || kind == kAlertEventDelete ||
                        (kind == kAlertEventModify && subtype != kAlertSubtypeComment);
    if (list && listed && queue.queueMentionAdd) {
        SetScheduleAlertId(alert, kind, event->GetID(), 0);
        queue.queueMentionAdd(alert, recipients);
    }
    return queued;
}
