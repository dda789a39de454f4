// The hooks this library answers itself (see ServiceBindings.h). Each
// adapter only reshapes arguments; the work stays in the owning code.
#include "QVObject/ServiceBindings.h"

#include "QVObject/BulletinBoxes.h"
#include "QVObject/BulletinThreads.h"
#include "QVObject/CalendarEventCreate.h"
#include "QVObject/CalendarEventModify.h"
#include "QVObject/EventFollowThreads.h"
#include "QVObject/EventSimpleReply.h"
#include "QVObject/FollowNumbering.h"
#include "QVObject/HFolder.h"
#include "QVObject/LoginUserID.h"
#include "QVObject/MessageFollowHooks.h"
#include "QVObject/MessageHooks.h"
#include "QVObject/MessageSentElements.h"
#include "QVObject/MessageTermEntry.h"
#include "QVObject/MyFolderElements.h"
#include "QVObject/MyFolderLookups.h"
#include "QVObject/ScheduleNotifyMail.h"
#include "QVObject/ScheduleReadTimes.h"
#include "TXTools/HValue.h"
#include "objects/HCollection.h"
#include "objects/HTarget.h"
#include "objects/HTimeStampMap.h"
#include "objects/ObjectLookup.h"

namespace {

// A guest has no personal folders, so lookups through the hooks find
// nothing instead of failing.
HObject* LoginUserElementMap()
{
    return LoginUserID() != 0 ? GetMyFolderElementMap() : nullptr;
}

HObject* LoginUserElement(uint32_t elementID)
{
    return LoginUserID() != 0 ? FindMyFolderElement(elementID) : nullptr;
}

// False tells the caller that the element is no message element and that nothing was marked.
bool MarkElementRead(HObject* element)
{
    auto* target = InterfaceOf<HTarget>(element);
    if (!IsMessageElement(target))
        return false;
    MarkMyFolderElementRead(target);
    return true;
}

// Splits the element into its own id, the id in its "EID" property and its creation time. The
// element must not be null.
void ConfirmElements(HObject* element)
{
    ConfirmMyFolderElement(element->GetID(), element->GetProperty("EID")->GetDWord(), GetElementCTime(element));
}

// Files the thread under its stored "MTime", not under the current time.
void RefileThread(HObject* thread)
{
    BumpUpdateIndex(thread);
    TouchBulletinThread(thread, thread->GetProperty("MTime")->GetTimeStamp());
}

// Sets six members in place through the reference; whatever else the caller has bound in the hooks
// stays.
void BindFolderServices(MessageHooks& hooks)
{
    hooks.getElementMap = &LoginUserElementMap;
    hooks.findElement = &LoginUserElement;
    hooks.getElementFolder = [](HObject* element) -> HObject* { return GetElementFolder(element); };
    // The folder is dereferenced for its id, so this hook needs a folder that is not null.
    hooks.isTrashFolder = [](HObject* folder) { return IsMyFolderTrash(folder->GetID()); };
    hooks.markElementRead = &MarkElementRead;
    hooks.addSentMessageElement = [](HObject* message, bool senderIsReceiver) {
        AddSentMessageElement(message, senderIsReceiver);
    };
}

void BindFollowServices(MessageFollowHooks& hooks)
{
    hooks.confirmMessageElements = &ConfirmElements;
    hooks.refileBulletinThread = &RefileThread;
    hooks.setCategoryMembers = &SetBulletinCategoryMembers;
}

// The comment of that id in the event's thread; the thread and its
// numbering are made first, as a reaction to a comment expects them.
HObject* FindEventComment(HObject* event, uint32_t commentId)
{
    HObject* thread = GetOrCreateEventFollowThread(event, 0);
    // Has to follow the line above, which supplies the thread, and precede the lookup by id below.
    EnsureFollowNumbers(thread, false);
    auto* comments = InterfaceOf<HCollection>(GetEventThreadFollows(thread));
    // Null both for a thread without a follow collection and for an id that is not in it.
    return comments ? comments->GetByID(commentId) : nullptr;
}

} // namespace

// These getters hand out the shared hooks themselves, so each assignment takes effect at once and
// no setter is called. Of the bulletin thread hooks only applyTerm is touched.
void BindMessageServices()
{
    BindFolderServices(GetMessageHooks());
    BindFollowServices(GetMessageFollowHooks());
    GetBulletinThreadHooks().applyTerm = &ApplyTerm;
}

// Each of the three blocks copies the current hooks, replaces one member and sets the whole
// structure again. Starting from an empty structure would wipe the members bound earlier, and
// without the setter the change would stay in the local copy.
void BindScheduleServices()
{
    HEventCreationHooks creation = GetEventCreationHooks();
    // The event's "Date" property is dereferenced, so the event must have one. The read time is
    // kept per date and event id.
    creation.markRead = [](HObject* event, uint32_t eventId) { SetEventReadTime(*event->GetProperty("Date"), eventId); };
    SetEventCreationHooks(creation);

    HEventChangeHooks change = GetEventChangeHooks();
    // Members, event and the facility flag come from the caller; the mail kind is fixed to a
    // modification here.
    change.mailTemporaryChange = [](const HIdList& members, HObject* event, bool noFacility) {
        NotifyScheduleByMail(members, event, kScheduleMailModify, true, noFacility);
    };
    SetEventChangeHooks(change);

    HEventReactionHooks reaction = GetEventReactionHooks();
    reaction.findComment = &FindEventComment;
    SetEventReactionHooks(reaction);
}
