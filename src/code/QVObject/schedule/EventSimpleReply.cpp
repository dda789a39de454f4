// Simple replies on schedule events and their comments (see
// EventSimpleReply.h). Every check runs before the first write.
#include "QVObject/schedule/EventSimpleReply.h"

#include <cstdio>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/CalendarLogicAccess.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HRecord.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNoStoredEvent = 101;
constexpr int kNotAllowed = 10103;
constexpr int kNotAMark = 10201;

// Empty until SetEventReactionHooks runs. Each hook is tested before its call, so without the
// queue hooks a mark is still stored or withdrawn and just the notice is dropped.
HEventReactionHooks g_hooks;

// The item view knows whether the event repeats; the stored event has the
// other switches.
bool RefusesReactions(HObject* view, HObject* event)
{
    return view->GetProperty("IsRegular")->GetInt() != 0 || event->GetProperty("Temporary")->GetInt() != 0 ||
           event->GetProperty("DisableSimpleReply")->GetInt() != 0;
}

std::string ReactionKey(uint32_t eventId, HObject* comment)
{
    // Event 12 gives "s-12", and its comment with "No" 3 gives "s-12-3". Adding and withdrawing
    // both build the key here, so the two notices of one target carry the same key.
    char key[48];
    if (comment)
        std::snprintf(key, sizeof key, "%c-%lu-%lu", 's', static_cast<unsigned long>(eventId),
                      static_cast<unsigned long>(comment->GetProperty("No")->GetDWord()));
    else
        std::snprintf(key, sizeof key, "%c-%lu", 's', static_cast<unsigned long>(eventId));
    return key;
}

// What the notice quotes of the target: a comment's text, else the name of
// its first attachment; nothing for the event itself.
std::string QuotedText(HObject* comment)
{
    if (!comment)
        return "";
    std::string text = comment->GetProperty("Data")->GetString();
    if (!text.empty())
        return text;
    HCollection* files = InterfaceOf<HCollection>(comment->GetObject("AttachFiles"));
    HObject* first = files ? files->GetHead() : nullptr;
    return first ? first->GetProperty("FileName")->GetString() : "";
}

std::vector<uint32_t> Ids(HVector* users)
{
    std::vector<uint32_t> ids;
    for (int32_t i = 0; i < users->GetCount(); ++i)
        ids.push_back(users->GetAt(i)->GetDWord());
    return ids;
}

}  // namespace

void SetEventReactionHooks(const HEventReactionHooks& hooks)
{
    g_hooks = hooks;
}

const HEventReactionHooks& GetEventReactionHooks()
{
    return g_hooks;
}

int SetEventSimpleReply(uint32_t eventId, uint32_t commentId, const char* mark, bool remove)
{
    HObject* user = RequireLoginUser();
    HObject* view = GetCalendarEvent(GetSharedCalendarMap(), eventId);
    HObject* event = view->GetObject("Inner");
    if (!event)
        HTHROW(HServerException, kNoStoredEvent);
    // Runs after the null test because it works on the stored event, and before the switches are
    // read, so a user without the right gets that refusal first.
    CheckEventModifyAccess(event);
    if (RefusesReactions(view, event))
        HTHROW(HServerException, kNotAllowed);
    // Tested for a withdrawal too, although that branch makes no use of the mark.
    if (!IsSimpleReplyMark(mark))
        HTHROW(HServerException, kNotAMark);
    HObject* comment = nullptr;
    if (commentId != 0) {
        comment = g_hooks.findComment ? g_hooks.findComment(event, commentId) : nullptr;
        if (!comment)
            return 0;
    }
    // From here on the event and a comment are handled alike: both carry the two children and a
    // "UID", so a reaction to a comment notifies the comment's owner, not the event's.
    HObject* target = comment ? comment : event;
    auto* users = InterfaceOf<HVector>(GetChildObject(target, "SimpleReplyUsers", IFACE_VECTOR, HValues::kClassName));
    auto* values = InterfaceOf<HRecord>(GetChildObject(target, "SimpleReplyValues", IFACE_RECORD, "Record"));
    const uint32_t userId = user->GetID();
    // The same signed value is used for Contains, RemoveEqual and Add so that they compare alike;
    // Ids reads it back as unsigned.
    const HValue id = HValue().SetInt(static_cast<int32_t>(userId));
    const uint32_t owner = target->GetProperty("UID")->GetDWord();
    if (remove) {
        // Read before the removal, since an empty list alone does not show that this call emptied
        // it. With users 7 and 9, the withdrawal of 7 queues nothing, that of 9 queues the delete,
        // and a repeated one by 9 just returns 1.
        const bool reacted = users->Contains(id);
        users->RemoveEqual(id);
        values->RemoveValue(userId);
        if (reacted && users->GetCount() == 0 && g_hooks.queueDelete)
            g_hooks.queueDelete(ReactionKey(eventId, comment), commentId, owner);
        return 1;
    }
    // Read before Add. A user who is already listed gets the new mark but keeps the old place in
    // the list, and no second notice is queued.
    const bool first = !users->Contains(id);
    values->SetValue(userId, HValue().SetString(mark ? mark : ""));
    if (!first)
        return 1;
    // Comes before the notice so that Ids includes the new user, as the last entry.
    users->Add(id);
    if (g_hooks.queueAdd) {
        const std::string title = event->GetProperty("Detail")->GetString();
        const std::string replyName = event->GetProperty("SimpleReplyName")->GetString();
        g_hooks.queueAdd(ReactionKey(eventId, comment), commentId, Ids(users), title, QuotedText(comment), owner,
                         replyName);
    }
    return 1;
}
