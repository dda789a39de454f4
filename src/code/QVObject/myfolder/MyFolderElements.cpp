// Elements of the personal folders (see MyFolderElements.h).
#include "QVObject/myfolder/MyFolderElements.h"

#include <algorithm>

#include "QVObject/common/HFolder.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolderServices.h"
#include "TXTools/values/Clock.h"
#include "TXTools/process/HException.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr int kServerError = 101;
constexpr int kNotFound = 501;
constexpr int kBadSetting = 10201;
constexpr int32_t kTrashCleanInterval = 300;
constexpr int kTrashLooksAtMost = 299;
constexpr int kTrashRemovesAtMost = 100;

bool IsFlagSet(HObject* object, const char* name)
{
    return object->GetProperty(name)->GetInt() != 0;
}

uint32_t GetDWordProperty(HObject* object, const char* name)
{
    return object->GetProperty(name)->GetDWord();
}

// A message is identified by "DBID" and "EID" together, so equal "EID" values from different
// stores do not match.
bool IsSameMessage(HObject* a, HObject* b)
{
    return GetDWordProperty(a, "DBID") == GetDWordProperty(b, "DBID") &&
           GetDWordProperty(a, "EID") == GetDWordProperty(b, "EID");
}

// Calls visit for every loaded object of the map entered under the stamp.
template <class Visit>
void ForEachUnderKey(HTimeStampMap* map, int32_t key, Visit visit)
{
    HCollection* rows = InterfaceOf<HCollection>(map->Lookup(MyFolderStamp(key)));
    if (!rows)
        return;
    HIterator* it = rows->GetIterator();
    // The rows are collected before the first visit, so a visitor does not run in the middle of
    // the iterator's walk. A visitor that answers false ends the loop.
    std::vector<HObject*> objects;
    while (it && it->HasNext())
        objects.push_back(it->GetNext());
    for (HObject* object : objects) {
        if (!visit(object))
            return;
    }
}

HObject* FindElementMessage(HObject* element)
{
    return GetMyFolderServices().FindMessage(GetDWordProperty(element, "DBID"), GetDWordProperty(element, "EID"));
}

void ConfirmElementMessage(HTarget* element)
{
    GetMyFolderServices().ConfirmMessage(GetElementStoreKind(element), GetDWordProperty(element, "DBID"),
                                         GetDWordProperty(element, "EID"), GetElementCTime(element),
                                         element->GetID(), LoginUserID());
}

// Own means that the element's "UID" is the signed-in user. DeleteMyFolderElement and
// RemoveMyFolderElement let purgeOwn take effect only for such elements.
bool IsOwnMessageElement(HObject* element)
{
    return IsMessageElement(element) && GetDWordProperty(element, "UID") == LoginUserID();
}

// Removes attached files only if they lie in a hidden folder; files kept elsewhere survive the
// element. Entries with file id 0 are skipped.
void RemoveHiddenFiles(HTarget* element)
{
    auto* files = dynamic_cast<HValues*>(element->GetObject("FileIDs"));
    if (!files)
        return;
    HMyFolderServices& services = GetMyFolderServices();
    for (int32_t i = 0; i < files->GetCount(); ++i) {
        const uint32_t fileID = files->GetAt(i)->GetDWord();
        if (fileID && services.IsFileInHiddenFolder(fileID))
            services.RemoveFile(fileID);
    }
}

// The difference is computed in 64 bits, and a cleaning exactly 300 seconds ago still counts as
// recent. Without a stored stamp the answer is false and the cleaning goes ahead.
bool IsTrashCleanedRecently(HTarget* root)
{
    const HValue* last = root->GetProperty("CleanTrashTime");
    return last->GetTag() == HValue::kTimeStamp &&
           static_cast<int64_t>(GetMyFolderNow()) - last->GetTimeStamp() <= kTrashCleanInterval;
}

// Relies on the entries coming oldest deletion first: the first one not yet expired ends the walk.
// Two limits bound the work of a call, 299 entries looked at and 100 ids collected. Skipped
// messages use up the first limit but not the second.
std::vector<uint32_t> CollectExpiredTrash(HTimeStampMap* deletes, bool includeMessages, int32_t cutOff)
{
    std::vector<uint32_t> ids;
    deletes->SetProperty("CanIterate", GetTrueValue());
    deletes->SetProperty("Reverse", GetFalseValue());
    HIterator* it = deletes->Iterate();
    for (int looked = 0; it && looked < kTrashLooksAtMost && it->HasNext(); ++looked) {
        HObject* element = it->GetNext();
        if (!element || (!includeMessages && IsMessageElement(element)))
            continue;
        const HValue* dtime = element->GetProperty("DTime");
        // An element without a deletion stamp is treated as deleted at time 0, which puts it
        // before any ordinary cut-off.
        const int32_t deleted = dtime->GetTag() == HValue::kTimeStamp ? dtime->GetTimeStamp() : 0;
        if (deleted >= cutOff)
            break;
        ids.push_back(element->GetID());
        if (static_cast<int>(ids.size()) >= kTrashRemovesAtMost)
            break;
    }
    deletes->SetProperty("CanIterate", GetFalseValue());
    return ids;
}

}  // namespace

// The clock starts at the first question, not when the object is made, so time spent before the
// removal begins is not charged to it.
bool HRemovalDeadline::HasPassed()
{
    if (!m_deadline)
        m_deadline = GetNow() + kSeconds;
    return GetNow() > m_deadline;
}

// One deadline for the process: successive removals that use it share the same time limit instead
// of each getting a new one.
HRemovalDeadline& GetElementRemovalDeadline()
{
    static HRemovalDeadline deadline;
    return deadline;
}

bool IsMyFolderElementRead(HObject* element) { return IsFlagSet(element, "Read"); }
bool IsSentMessageElement(HObject* element) { return IsMessageElement(element) && IsFlagSet(element, "Sent"); }
bool IsOutMessageElement(HObject* element) { return IsMessageElement(element) && IsFlagSet(element, "Out"); }

bool IsConfirmedMessageElement(HObject* element)
{
    return IsMessageElement(element) && !IsFlagSet(element, "Unconfirmed");
}

// Messages the user sent never count as unread. The folder counters are raised and lowered by this
// test, so "Read" or "Sent" must not change between taking an element out and putting it back.
bool IsUnreadMessageElement(HObject* element)
{
    return IsMessageElement(element) && !IsFlagSet(element, "Sent") && !IsFlagSet(element, "Read");
}

// An element has two entries in its folder, one keyed by its creation time and one by its change
// time. TakeElementOutOfFolder is the counterpart and removes both.
void PutElementIntoFolder(HTarget* element, HFolder* folder, bool countUnread)
{
    if (!GetFolderElementRelation(folder)->Add(MyFolderStamp(GetElementCTime(element)), element) ||
        !GetFolderWhatsNewRelation(folder)->Add(MyFolderStamp(GetElementMTime(element)), element))
        HTHROW(HServerException, kServerError);
    if (countUnread && IsUnreadMessageElement(element))
        folder->IncrementUnreadCount();
}

void TakeElementOutOfFolder(HTarget* element, bool countUnread)
{
    // Fetched before the links are cut, since the counter below still needs the folder.
    HFolder* folder = GetElementFolder(element);
    if (!element->RemoveRelation("Folder") || !element->RemoveRelation("WFolder"))
        HTHROW(HServerException, kServerError);
    if (countUnread && folder && IsUnreadMessageElement(element))
        folder->DecrementUnreadCount();
}

int MoveMyFolderElement(uint32_t id, HFolder* target)
{
    HTarget* element = GetMyFolderElement(id);
    HFolder* source = GetElementFolder(element);
    // Both folder links must lead to the same folder; an element whose links disagree is not
    // moved.
    if (!source || source != dynamic_cast<HFolder*>(element->GetRelation("WFolder", RELATION_MAP_LINK, nullptr)))
        HTHROW(HServerException, kServerError);
    if (source == target)
        return 0;
    const uint32_t sourceID = source->GetID();
    // Trash as the target is tested first. A move from trash to trash has already returned 0
    // above, so the second branch always leads out of the trash. Only moves between ordinary
    // folders change the links directly, without touching the message's deletion state.
    if (IsMyFolderTrash(target->GetID())) {
        MoveElementToTrash(id);
    } else if (IsMyFolderTrash(sourceID)) {
        RestoreElementFromTrash(id, target->GetID());
    } else {
        TakeElementOutOfFolder(element, true);
        PutElementIntoFolder(element, target, true);
    }
    // Both folders have changed, so both get a new version stamp. A move onto the same folder
    // returned before this and stamps nothing.
    StampMyFolderVersion(source);
    StampMyFolderVersion(target);
    return 1;
}

int MoveMyFolderElements(const std::vector<uint32_t>& ids, uint32_t folderID)
{
    // The target is looked up once for the whole batch. An exception for one id ends the batch,
    // and the ids after it are not tried.
    HFolder* target = GetMyFolder(folderID);
    for (uint32_t id : ids)
        MoveMyFolderElement(id, target);
    return 1;
}

int MoveElementToTrash(uint32_t id)
{
    HTarget* element = GetMyFolderElement(id);
    HFolder* folder = GetElementFolder(element);
    // The source folder's id must be read before the element is taken out. It is kept in "FID" as
    // the place the element came from; 0 stands for no folder.
    const uint32_t folderID = folder ? folder->GetID() : 0;
    TakeElementOutOfFolder(element, true);
    AddElementToTrash(element, folderID, true);
    return 1;
}

// Expects an element that is already out of its folder. One stamp is used for both the "Deletes"
// key and "DTime", so that the trash order agrees with the time CollectExpiredTrash compares.
void AddElementToTrash(HTarget* element, uint32_t sourceFolderID, bool countUnread)
{
    if (IsMessageElement(element)) {
        if (!GetMyFolderServices().IsOutReceiver(element))
            ConfirmElementMessage(element);
        RecordMessageDeletion(element, false, true);
    }
    HFolder* trash = GetMyFolderTrash();
    const int32_t now = GetMyFolderNow();
    if (!GetTrashDeletesRelation()->Add(MyFolderStamp(now), element))
        HTHROW(HServerException, kServerError);
    // Passes false so that the unread mail is not counted here; the step at the end does it, and
    // only if the caller asked for counting.
    PutElementIntoFolder(element, trash, false);
    element->SetProperty("DTime", MyFolderStamp(now));
    element->SetProperty("FID", static_cast<uint32_t>(sourceFolderID));
    if (countUnread && IsUnreadMessageElement(element))
        trash->IncrementUnreadCount();
}

int RestoreElementFromTrash(uint32_t id, uint32_t folderID)
{
    HTarget* element = GetMyFolderElement(id);
    // Checks that the element really is in the trash before anything changes. The target folder is
    // also resolved before the element is taken out.
    if (!GetFolderElementRelation(GetMyFolderTrash())->Exists(MyFolderStamp(GetElementCTime(element)), id))
        HTHROW(HServerException, kNotFound);
    HFolder* target = GetMyFolder(folderID);
    TakeElementOutOfFolder(element, true);
    RecordMessageDeletion(element, false, false);
    // The "DFolder" link and "DTime" go together: an element left in "Deletes" could later be
    // collected as expired trash although it is back in a folder.
    if (!element->RemoveRelation("DFolder"))
        HTHROW(HServerException, kServerError);
    element->RemoveProperty("DTime");
    PutElementIntoFolder(element, target, true);
    return 1;
}

// An id that names no element counts as done and gives 1. The element goes to the trash first
// unless it is already there, the trash is switched off, or purgeOwn applies to a message of the
// user's own.
int DeleteMyFolderElement(uint32_t id, bool purgeOwn)
{
    HTarget* element = FindMyFolderElement(id);
    if (!element)
        return 1;
    const bool purgeThis = purgeOwn && IsOwnMessageElement(element);
    if (!IsMyFolderElementInTrash(element) && IsMyFolderTrashUsed() && !purgeThis)
        return MoveElementToTrash(id);
    return RemoveMyFolderElement(GetMyFolderElementMap(), id, purgeOwn);
}

int RemoveMessageElements(std::vector<uint32_t>& ids, bool purgeOwn, bool* timedOut)
{
    if (ids.empty())
        return 0;
    HMyFolderServices& services = GetMyFolderServices();
    if (!services.AreRemovalStoresOpen())
        HTHROW(HServerException, kServerError);
    HRemovalDeadline& deadline = GetElementRemovalDeadline();
    size_t handled = 0;
    int sinceCommit = 0;
    for (; handled < ids.size(); ++handled) {
        // The deadline is looked at only when the caller passes timedOut; without it the list is
        // worked through to the end.
        if (timedOut && deadline.HasPassed()) {
            *timedOut = true;
            break;
        }
        // Ids without an element are passed over and do not count towards a commit portion.
        if (!FindMyFolderElement(ids[handled]))
            continue;
        DeleteMyFolderElement(ids[handled], purgeOwn);
        if (++sinceCommit == kRemovalPortion) {
            services.CommitRemovalPortion();
            sinceCommit = 0;
        }
    }
    if (timedOut && *timedOut) {
        // Only the ids not yet handled stay in the list, so the caller can continue with it. With
        // 10 ids and the deadline met before index 4, the first four are erased and six remain. If
        // the flag was already true on entry and the list is finished, the list ends empty and the
        // flag becomes false.
        ids.erase(ids.begin(), ids.begin() + static_cast<std::ptrdiff_t>(handled));
        *timedOut = !ids.empty();
    }
    return 1;
}

int RemoveMyFolderElement(HTimeStampMap* map, uint32_t id, bool purgeOwn)
{
    HTarget* element = LoadMyFolderElement(map, id);
    if (!element)
        return 1;
    HMyFolderServices& services = GetMyFolderServices();
    HObject* message = nullptr;
    if (IsMessageElement(element)) {
        message = FindElementMessage(element);
        if (!purgeOwn) {
            RecordMessageDeletion(element, true, true);
            if (message)
                ConfirmElementMessage(element);
        }
    }
    // Decided after the deletion was recorded above, so the question whether everyone has removed
    // the message comes after this user's mark. With purgeOwn, an own message is deleted without
    // asking.
    const bool deleteMessage =
        message && ((purgeOwn && IsOwnMessageElement(element)) || services.IsRemovedByAll(message));
    RemoveHiddenFiles(element);
    // Folder, unread state and store kind are read before the entry is removed, because the
    // element is not used after that. The counter and the message change only once the removal has
    // succeeded.
    HFolder* folder = GetElementFolder(element);
    const bool unread = IsUnreadMessageElement(element);
    const int storeKind = GetElementStoreKind(element);
    if (!map->Remove(MyFolderStamp(GetElementCTime(element)), id))
        return 0;
    if (unread && folder)
        folder->DecrementUnreadCount();
    if (deleteMessage)
        services.DeleteMessage(storeKind, message);
    return 1;
}

int RemoveMyFolderElements(uint32_t id, bool purgeOwn)
{
    HTimeStampMap* map = GetMyFolderElementMap();
    // An id that names no element was not removed: the page is told so.
    if (!LoadMyFolderElement(map, id))
        return 0;
    return RemoveMyFolderElement(map, id, purgeOwn);
}

// Answers 1 when there is nothing to do or everything was removed, and 0 when at least one removal
// failed; the remaining ids are still tried.
int CleanMyFolderTrash(bool includeMessages)
{
    HFolder* trash = FindSpecialMyFolder("Trash");
    auto* deletes = trash ? dynamic_cast<HTimeStampMap*>(trash->GetRelation("Deletes", RELATION_MAP, nullptr))
                          : nullptr;
    if (!deletes)
        return 1;
    HTarget* root = GetMyFolderObject();
    if (IsTrashCleanedRecently(root))
        return 1;
    const int32_t now = GetMyFolderNow();
    // The time is stored before the removal starts. Trash left over by the limits of one run
    // therefore waits until the 300-second interval is over.
    root->SetProperty("CleanTrashTime", MyFolderStamp(now));
    // With 5 days to keep, the cut-off is now - 432000, and elements deleted before that moment
    // are expired.
    const int32_t cutOff = now - GetTrashKeepDays() * 86400;
    int result = 1;
    HTimeStampMap* map = GetMyFolderElementMap();
    for (uint32_t id : CollectExpiredTrash(deletes, includeMessages, cutOff)) {
        if (!RemoveMyFolderElement(map, id, false))
            result = 0;
    }
    return result;
}

void RecordMessageDeletion(HTarget* element, bool removed, bool deleted)
{
    if (!IsMessageElement(element))
        return;
    // While another element of the user's own for the same message lies outside the trash, the
    // message stays as it is. Otherwise deleting one copy would mark a message that the user still
    // keeps in another folder.
    if (uint32_t other = FindOtherOwnMessageElement(element)) {
        if (!IsMyFolderElementInTrash(FindMyFolderElement(other)))
            return;
    }
    HObject* message = FindElementMessage(element);
    if (!message)
        return;
    const int32_t now = GetMyFolderNow();
    GetMyFolderServices().MarkMessageDeleted(message, now, removed, deleted);
    if (deleted)
        element->SetProperty("DeleteTime", MyFolderStamp(now));
}

// Copies of a message share its creation time, so only the elements under that one key are
// compared. Answers the id of the first match, or 0, which also stands for an element that is not
// the user's own message.
uint32_t FindOtherOwnMessageElement(HTarget* element)
{
    if (!IsOwnMessageElement(element))
        return 0;
    uint32_t found = 0;
    ForEachUnderKey(GetMyFolderElementMap(), GetElementCTime(element), [&](HObject* other) {
        if (other && other->GetID() != element->GetID() && IsMessageElement(other) && IsSameMessage(other, element))
            found = other->GetID();
        return found == 0;
    });
    return found;
}

// The early return keeps the counter right: an element already read, or one the user sent, is not
// part of the unread count and must not lower it.
void MarkMyFolderElementRead(HTarget* element)
{
    if (!IsMessageElement(element) || IsMyFolderElementRead(element) || IsFlagSet(element, "Sent"))
        return;
    element->SetProperty("Read", GetTrueValue());
    if (HFolder* folder = GetElementFolder(element))
        folder->DecrementUnreadCount();
}

void SetOutMessageElement(HTarget* element, bool flag)
{
    if (IsMessageElement(element))
        element->SetProperty("Out", flag ? GetTrueValue() : GetFalseValue());
}

void SetUseConfirmMessageElement(HTarget* element, bool flag)
{
    if (IsMessageElement(element))
        element->SetProperty("UseConfirm", flag ? GetTrueValue() : GetFalseValue());
}

void SetUnconfirmedMessageElement(HTarget* element)
{
    element->SetProperty("Unconfirmed", GetTrueValue());
}

void AddUnconfirmedElement(HTarget* element, int32_t key)
{
    GetUnconfirmedRelation()->Add(MyFolderStamp(key), element);
}

// An unconfirmed entry has to be kept under the element's change time, as
// UnregisterUnconfirmedElement looks it up by "MTime". When that time changes, the entry must move
// to the new key, or it will not be found again.
int ReKeyUnconfirmedElement(int32_t oldKey, uint32_t id, int32_t newKey)
{
    return GetUnconfirmedRelation()->ChangeKey(MyFolderStamp(oldKey), id, MyFolderStamp(newKey));
}

void UnregisterUnconfirmedElement(HTarget* element)
{
    GetUnconfirmedRelation()->Remove(MyFolderStamp(GetElementMTime(element)), element->GetID());
}

int ConfirmMyFolderElement(uint32_t id, uint32_t messageID, int32_t key)
{
    HTarget* element = FindMyFolderElement(id);
    if (!IsMessageElement(element))
        return 0;
    auto confirm = [](HTarget* confirmed) {
        confirmed->RemoveProperty("Unconfirmed");
        UnregisterUnconfirmedElement(confirmed);
    };
    confirm(element);
    // Here key is a creation time in the element map. The other elements under it with the same
    // "EID" are confirmed as well, so copies of the message do not stay unconfirmed.
    ForEachUnderKey(GetMyFolderElementMap(), key, [&](HObject* other) {
        auto* target = InterfaceOf<HTarget>(other);
        if (target && target->GetID() != id && IsMessageElement(target) &&
            GetDWordProperty(target, "EID") == messageID)
            confirm(target);
        return true;
    });
    return 0;
}

// Enters an element in its sender's "SentDist" unless the message is known there already. Answers
// 1 when it was known, 0 when the element is null, unstored or not a message, and otherwise what
// the insertion answers.
int RegisterSenderElement(HTarget* element)
{
    if (!element || !element->GetID() || !IsMessageElement(element))
        return 0;
    HTarget* sender = GetSenderObject(GetDWordProperty(element, "UID"));
    // For messages with "DBID" 0, the sender's "Sent" map is asked first by "EID"; a hit makes a
    // second entry needless.
    if (GetDWordProperty(element, "DBID") == 0) {
        HMap* sent = InterfaceOf<HMap>(sender->GetRelation("Sent", RELATION_MAP, nullptr));
        HValue eid;
        eid.SetInt(static_cast<int32_t>(GetDWordProperty(element, "EID")));
        if (sent && sent->Contains(eid))
            return 1;
    }
    auto* sentDist = dynamic_cast<HTimeStampMap*>(
        GetRelationObject(sender, "SentDist", RELATION_MAP, "User", HTimeStampRelation::kClassName));
    if (!sentDist)
        HTHROW(HServerException, kServerError);
    bool registered = false;
    ForEachUnderKey(sentDist, GetElementCTime(element), [&](HObject* other) {
        registered = other && other->GetID() != element->GetID() && IsMessageElement(other) &&
                     IsSameMessage(other, element);
        return !registered;
    });
    return registered ? 1 : sentDist->Add(MyFolderStamp(GetElementCTime(element)), element);
}

bool IsMyFolderTrashUsed()
{
    const HValue* use = GetMyFolderObject()->GetProperty("UseTrash");
    // An unset property means the trash is in use; only a stored 0 turns it off.
    return use->GetTag() == HValue::kEmpty || use->GetInt() != 0;
}

int32_t GetTrashKeepDays()
{
    const int32_t days = GetMyFolderObject()->GetProperty("Dusts")->GetInt();
    // Zero, negative or unset values give 5 days, and larger ones are capped: 7 stays 7, while 30
    // becomes 10.
    return days <= 0 ? 5 : std::min(days, 10);
}

void SetMyFolderTrash(int32_t useTrash, const int32_t* dusts)
{
    // The range is checked before the first write, so a refused number of days leaves "UseTrash"
    // unchanged too. A null pointer keeps the stored number of days.
    if (dusts && (*dusts < 1 || *dusts > 10))
        HTHROW(HServerException, kBadSetting);
    HTarget* root = GetMyFolderObject();
    root->SetProperty("UseTrash", useTrash);
    if (dusts)
        root->SetProperty("Dusts", *dusts);
}
