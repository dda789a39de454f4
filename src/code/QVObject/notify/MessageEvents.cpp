// Message events: queued from the stored message, applied to the login
// user's own message elements (see MessageEvents.h).
#include "QVObject/notify/MessageEvents.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "QVObject/common/AlertQueue.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageAlertLinks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageReadState.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/schedule/ScheduleAlerts.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Copies a stored message's state into queue events and replays such events on the login user's
// elements. QueueMessageEvent fills the event, names the last change and passes it on with a
// recipient list; the Apply handlers, registered under the same group name, read it back and find
// the user's element by creation time, message id and database id. Both halves share the order of
// the extra lines: FillMessageFields writes them and ReadLines takes them by index, so a change to
// one needs the same change in the other.
constexpr const char* kMessageGroup = "Message";
constexpr int kServerError = 101;

// The numbers double as handler slots, and QueueMessageEvent tests them as a range, so kCreated
// must stay the lowest and kReceivers the highest.
enum MessageEventKind { kCreated = 0, kChanged = 1, kDeleted = 2, kReceivers = 3 };
constexpr int kFollowAdded = 1;
constexpr int kReceiverLeft = 3;

// The extra lines after the sixteen fields.
constexpr size_t kReceiversLine = HInternalAlertData::kFieldLines;
// The offsets follow the list assigned to event.Lines in FillMessageFields: the confirm flag is
// its second value, hence 1, then the receiver count at 2 and the contents time at 3.
constexpr size_t kConfirmLine = kReceiversLine + 1;
constexpr size_t kCountLine = kReceiversLine + 2;
constexpr size_t kContentsLine = kReceiversLine + 3;

// Zero stands for "no time" throughout this code, so a value of another type, an empty one
// included, gives 0 instead of being read as a stamp.
int32_t StampOf(const HValue* value) { return value->GetTag() == HValue::kTimeStamp ? value->GetTimeStamp() : 0; }

int32_t CountValues(HObject* owner, const char* name)
{
    auto* values = InterfaceOf<HVector>(owner->GetObject(name));
    return values ? values->GetCount() : 0;
}

// Takes the first follow in the collection's own order. FillChange presents it as the latest
// change, so the collection has to list the newest follow first.
HObject* FirstFollow(HObject* message)
{
    HObject* follows = message->GetObject("Follows");
    auto* set = InterfaceOf<HCollection>(follows);
    if (!set)
        return nullptr;
    follows->SetProperty("CanIterate", HValue().SetInt(1));
    HIterator* walk = set->GetIterator();
    return walk && walk->HasNext() ? walk->GetNext() : nullptr;
}

// Fills what all kinds share. Data, modifier and change time are left to FillChange, which a
// deletion or a receiver's leaving does not run.
void FillMessageFields(HInternalAlertData& event, HObject* message)
{
    event.AppName = kMessageGroup;
    event.DBType.SetString("Distributed");
    event.DBKey = *message->GetProperty("DBID");
    // The id travels as decimal text; MessageIdOf turns it back into a number.
    event.OID = std::to_string(message->GetID());
    event.CreateorID = message->GetProperty("UID")->GetDWord();
    event.Creator = PropertyText(message, "Creator");
    event.CTime = StampOf(message->GetProperty("CTime"));
    event.Subject = PropertyText(message, "Subject");
    event.FileCount = CountValues(message, "FileIDs");
    event.Delay = 0;
    const HValue* contents = message->GetProperty("ContentsMTime");
    // For three receivers, no read times and contents never changed, the lines after the
    // receivers' text are "0", "3" and an empty text. ReadLines reads that empty text back as time
    // 0.
    event.Lines = {PropertyText(message, "Receivers"), HasReadTimes(message) ? "1" : "0",
                   std::to_string(CountValues(message, "UIDs")),
                   StampOf(contents) != 0 ? std::to_string(StampOf(contents)) : std::string()};
}

// Who changed the message last, and what the event shows of it.
void FillChange(HInternalAlertData& event, HObject* message, int subType)
{
    // A follow event whose message yields no follow falls through and is described by the message
    // itself.
    if (HObject* follow = subType == kFollowAdded ? FirstFollow(message) : nullptr) {
        event.Data = PropertyText(follow, "Data");
        event.ModifierID = follow->GetProperty("UID")->GetDWord();
        event.Modifier = PropertyText(follow, "Creator");
        event.MTime = StampOf(follow->GetProperty("CTime"));
        return;
    }
    event.Data = PropertyText(message, "Data");
    // Without a contents change the creator counts as the last modifier and the creation time as
    // the change time. This copies event fields, so FillMessageFields must have run before.
    if (message->GetProperty("ContentsMTime")->IsEmpty()) {
        event.ModifierID = event.CreateorID;
        event.Modifier = event.Creator;
        event.MTime = event.CTime;
    } else {
        event.ModifierID = message->GetProperty("ContentsMID")->GetDWord();
        event.Modifier = PropertyText(message, "ContentsModifier");
        event.MTime = StampOf(message->GetProperty("ContentsMTime"));
    }
}

// Drops ids that no longer belong to a system user; order and duplicates stay as they were.
std::vector<uint32_t> ExistingUsers(const std::vector<uint32_t>& ids)
{
    std::vector<uint32_t> users;
    for (uint32_t id : ids)
        if (FindSystemUser(id))
            users.push_back(id);
    return users;
}

// With creator 5, receivers 7 and 8, and user 9 gone from the message, a creation goes to 7 and 8,
// a change to 5, 7 and 8, and a deletion to 5, 9, 7 and 8.
std::vector<uint32_t> MessageRecipients(int kind, int subType, HObject* message, HVector* receivers)
{
    const uint32_t creator = message->GetProperty("UID")->GetDWord();
    std::vector<uint32_t> ids;
    // A creator who is also a receiver is added by the loop over the receivers, so adding the id
    // here too would queue the event twice.
    if (kind != kCreated && !VectorHoldsId(receivers, creator))
        ids.push_back(creator);
    if (kind == kDeleted)
        for (uint32_t id : GetVectorIds(message->GetObject("OutUIDs")))
            ids.push_back(id);
    // In a leaving event a creator listed among the receivers is passed over: creator 5 with
    // receivers 5 and 8 gives 8 alone.
    for (uint32_t id : GetVectorIds(receivers))
        if (!(kind == kReceivers && subType == kReceiverLeft && id == creator))
            ids.push_back(id);
    return ExistingUsers(ids);
}

// What the extra lines of an event say.
struct MessageLines {
    std::string receivers;
    bool confirm = false;
    int32_t count = 1;
    // Zero means the contents were never changed.
    int32_t contentsTime = 0;
};

MessageLines ReadLines(const HInternalAlertData& event)
{
    MessageLines lines;
    lines.receivers = event.GetLine(kReceiversLine);
    lines.confirm = event.GetLine(kConfirmLine) == "1";
    // Text that is no number parses as 0, and the count is then raised to 1, so an element never
    // shows fewer than one receiver.
    lines.count = std::max<int32_t>(1, std::atoi(event.GetLine(kCountLine).c_str()));
    lines.contentsTime = std::atoi(event.GetLine(kContentsLine).c_str());
    return lines;
}

uint32_t MessageIdOf(const HInternalAlertData& event)
{
    // Text without digits gives 0, which the change and delete handlers treat as an event without
    // a message.
    return static_cast<uint32_t>(std::strtoul(event.OID.c_str(), nullptr, 10));
}

int32_t DbidOf(const HInternalAlertData& event) { return event.DBKey.GetInt(); }

// The login user's received (or, with sent, sent) element of the message.
HTarget* FindOwnElement(const HInternalAlertData& event, bool sent)
{
    const int32_t dbid = DbidOf(event);
    const uint32_t messageID = MessageIdOf(event);
    // Creation time narrows the search, but several elements can share it, so the test also
    // compares message id, database id and the sent or received side. The database id matters
    // because equal message ids can occur in different databases.
    HObject* found = FindElementByTime(GetMyFolderElementMap(), MyFolderStamp(event.CTime), [&](HObject* element) {
        return IsMessageElementFor(element, messageID, sent) && element->GetProperty("DBID")->GetInt() == dbid;
    });
    return InterfaceOf<HTarget>(found);
}

// Text and modifier are separate arguments, not taken from the event here, so that
// ApplyMessageChange can withhold them from an unread element.
void UpdateElement(HTarget* element, const HInternalAlertData& event, const MessageLines& lines, const char* text,
                   const char* modifier, uint32_t modifierID)
{
    UpdateElementFromNotice(element, text, event.MTime, modifier, modifierID, lines.receivers.c_str(), lines.confirm,
                            lines.count, event.FileCount);
}

// Sets the mark on the element and enters it in the list of unconfirmed elements; LeaveMessage
// takes the list entry back when the user leaves.
void MarkUnconfirmed(HTarget* element, int32_t time)
{
    SetUnconfirmedMessageElement(element);
    AddUnconfirmedElement(element, time);
}

// Builds the element from the event alone, without loading the message. Callers first check with
// FindOwnElement that there is no received element yet, or the user would get a second one.
HTarget* MakeReceivedElement(const HInternalAlertData& event, const MessageLines& lines)
{
    HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Message", event.CTime, event.MTime);
    const HValue creator = HValue().SetInt(static_cast<int32_t>(event.CreateorID));
    element->SetProperty("DatabaseType", event.DBType.GetText());
    element->SetProperty("DBID", HValue().SetInt(DbidOf(event)));
    element->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(MessageIdOf(event))));
    element->SetProperty("Subject", event.Subject.c_str());
    element->SetProperty("UID", creator);
    element->SetProperty("Creator", event.Creator.c_str());
    element->SetProperty("FileCount", HValue().SetInt(event.FileCount));
    element->SetProperty("Receivers", lines.receivers.c_str());
    element->SetProperty("ReceiversCount", HValue().SetInt(lines.count));
    element->SetProperty("AlertData", event.Data.c_str());
    element->SetProperty("Modifier", event.Modifier.c_str());
    element->SetProperty("MID", creator);
    // Filing comes last, when subject, creator and receivers are already set for the filters to
    // look at.
    PlaceElementByFilters(element);
    return element;
}

// A contents change newer than the element's shows its subject and text.
void TakeContentsChange(HTarget* element, const HInternalAlertData& event, int32_t contentsTime)
{
    if (contentsTime == 0)
        return;
    const int32_t shown = StampOf(element->GetProperty("ContentsMTime"));
    // An older or repeated event changes nothing: with 500 shown, events of 400 and 500 are
    // dropped and 600 is taken. An element without a contents time takes whichever comes first.
    if (shown != 0 && shown >= contentsTime)
        return;
    element->SetProperty("Subject", event.Subject.c_str());
    element->SetProperty("AlertData", event.Data.c_str());
    element->SetProperty("ContentsMTime", HValue().SetTimeStamp(contentsTime));
}

bool LeftBeforeChange(HTarget* element, int32_t changeTime)
{
    if (!IsOutMessageElement(element))
        return false;
    const int32_t leftAt = StampOf(element->GetProperty("OutTime"));
    // A user who left at 100 is spared a change made at 150, but still gets one made at 80 that
    // arrives late. An unknown leaving time counts as before the change.
    return leftAt == 0 || leftAt < changeTime;
}

HObject* FindEventMessage(const HInternalAlertData& event)
{
    return FindMessage(DbidOf(event), MessageIdOf(event), true);
}

// Handles both a new receiver and one who comes back. A returning user still has an element, which
// is taken out of the left state and then restored from the trash or refreshed; otherwise a new
// one is made.
void AddReceiver(const HInternalAlertData& event)
{
    const MessageLines lines = ReadLines(event);
    HTarget* element = FindOwnElement(event, false);
    if (element) {
        SetOutMessageElement(element, false);
        if (IsMyFolderElementInTrash(element)) {
            HFolder* folder = FindFilterFolder(element);
            // If the filters find no folder, or choose the trash itself, the element stays in the
            // trash.
            if (folder && !IsMyFolderTrash(folder->GetID())) {
                RestoreElementFromTrash(element->GetID(), folder->GetID());
                // The restored element counts as unread again, so its read marks go and the
                // folder's unread count rises by one; the two must change together.
                element->RemoveProperty("Read");
                element->RemoveProperty("ATime");
                folder->IncrementUnreadCount();
            }
        } else {
            UpdateElement(element, event, lines, event.Data.c_str(), event.Modifier.c_str(), event.CreateorID);
        }
    } else {
        element = MakeReceivedElement(event, lines);
    }
    // The message is loaded when a confirmation is wanted, and may be gone by then.
    HObject* message = lines.confirm ? FindEventMessage(event) : nullptr;
    // An element already unconfirmed fails the last test and is not listed a second time.
    if (message && GetMessageReadTime(message, LoginUserID()).IsEmpty() && IsConfirmedMessageElement(element))
        MarkUnconfirmed(element, event.MTime);
}

void LeaveMessage(const HInternalAlertData& event)
{
    HTarget* element = FindOwnElement(event, false);
    if (!element)
        return;
    SetOutMessageElement(element, true);
    if (ReadLines(event).confirm && !IsConfirmedMessageElement(element))
        UnregisterUnconfirmedElement(element);
    HObject* message = FindEventMessage(event);
    auto* leaveTimes = InterfaceOf<HRecord>(message ? message->GetObject("OutTimes") : nullptr);
    // The leaving time comes from the message, not the event. If the message has none, OutTime is
    // left alone, and an element without one is taken by LeftBeforeChange as left before any
    // change.
    const HValue* leftAt = leaveTimes ? leaveTimes->GetValue(LoginUserID()) : nullptr;
    if (leftAt && !leftAt->IsEmpty())
        element->SetProperty("OutTime", *leftAt);
}

} // namespace

namespace HAlertLogic {

bool QueueMessageEvent(int kind, int subType, HObject* message, const uint32_t* ids, int32_t count)
{
    if (kind < kCreated || kind > kReceivers)
        return false;
    HInternalAlertData event;
    FillMessageFields(event, message);
    // A deletion and a leaving carry no change text or modifier from the message.
    if (kind == kCreated || kind == kChanged || (kind == kReceivers && subType != kReceiverLeft))
        FillChange(event, message, subType);
    // Must follow FillChange, which sets the text that is converted here.
    event.Data = AlertText(event.Data.c_str());
    HVector* receivers = InterfaceOf<HVector>(message->GetObject("UIDs"));
    if (!receivers)
        HTHROW(HServerException, kServerError);
    // ids is read when count is above 0, so it may be null otherwise. Ids given by the caller are
    // still reduced to existing users.
    const std::vector<uint32_t> recipients =
        count > 0 ? ExistingUsers(std::vector<uint32_t>(ids, ids + count)) : MessageRecipients(kind, subType, message, receivers);
    return QueueAlertEvent(kind, subType, event, recipients);
}

bool ApplyMessageCreate(const HInternalAlertData& event)
{
    const MessageLines lines = ReadLines(event);
    // A creation event for an element that already exists refreshes it and stops, so nothing is
    // marked or registered twice.
    if (HTarget* element = FindOwnElement(event, false)) {
        UpdateElement(element, event, lines, event.Data.c_str(), event.Modifier.c_str(), event.CreateorID);
        return true;
    }
    HTarget* element = MakeReceivedElement(event, lines);
    if (lines.confirm)
        MarkUnconfirmed(element, event.MTime);
    RegisterSenderElement(element);
    // Recording the time lets TakeContentsChange drop a later event for the same edit: with 700
    // stored here, a change event of 700 is ignored.
    if (lines.contentsTime != 0)
        element->SetProperty("ContentsMTime", HValue().SetTimeStamp(lines.contentsTime));
    return true;
}

bool ApplyMessageChange(const HInternalAlertData& event)
{
    // An event lacking one of these values is answered as taken and touches nothing.
    if (event.CreateorID == 0 || MessageIdOf(event) == 0 || event.CTime == 0 || event.MTime == 0)
        return true;
    const MessageLines lines = ReadLines(event);
    if (HTarget* received = FindOwnElement(event, false)) {
        if (LeftBeforeChange(received, event.MTime))
            return true;
        // A read element shows the new text and its modifier. An unread one gets the new time and
        // counts, but empty texts and the creator's id.
        if (IsMyFolderElementRead(received))
            UpdateElement(received, event, lines, event.Data.c_str(), event.Modifier.c_str(), event.ModifierID);
        else
            UpdateElement(received, event, lines, "", "", event.CreateorID);
        // Runs for read and unread elements alike, so an edited subject and text reach an unread
        // element although the call above held the text back.
        TakeContentsChange(received, event, lines.contentsTime);
    }
    if (HTarget* sent = FindOwnElement(event, true)) {
        UpdateElement(sent, event, lines, event.Data.c_str(), event.Modifier.c_str(), event.ModifierID);
        TakeContentsChange(sent, event, lines.contentsTime);
    }
    return true;
}

bool ApplyMessageDelete(const HInternalAlertData& event)
{
    if (MessageIdOf(event) == 0 || event.CTime == 0)
        return true;
    HTimeStampMap* map = GetMyFolderElementMap();
    // A creator who is also a receiver has both elements, so both sides are searched.
    for (bool sent : {false, true})
        if (HTarget* element = FindOwnElement(event, sent))
            RemoveMyFolderElement(map, element->GetID(), false);
    return false;
}

bool ApplyMessageReceivers(const HInternalAlertData& event)
{
    // The direction comes from the event's name, not its sub-type number: "out" in any letter case
    // is a leaving, any other name adds the receiver.
    if (strcasecmp(event.Event.c_str(), "out") == 0)
        LeaveMessage(event);
    else
        AddReceiver(event);
    return true;
}

// The lambdas turn the handlers' bool answer into the 1 or 0 that the registration takes.
void RegisterMessageHandlers()
{
    RegisterAlertHandler(kMessageGroup, kCreated, [](const HInternalAlertData& e) { return ApplyMessageCreate(e) ? 1 : 0; });
    RegisterAlertHandler(kMessageGroup, kChanged, [](const HInternalAlertData& e) { return ApplyMessageChange(e) ? 1 : 0; });
    RegisterAlertHandler(kMessageGroup, kDeleted, [](const HInternalAlertData& e) { return ApplyMessageDelete(e) ? 1 : 0; });
    RegisterAlertHandler(kMessageGroup, kReceivers,
                         [](const HInternalAlertData& e) { return ApplyMessageReceivers(e) ? 1 : 0; });
}

} // namespace HAlertLogic
