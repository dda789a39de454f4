// Bulk deletion of old messages (see OldMessageDeletion.h). Ids are
// collected in a walk first and deleted afterwards, so that no walk runs over
// a set that is changing under it.
#include "QVObject/message/OldMessageDeletion.h"

#include <algorithm>
#include <cstring>

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageDeletion.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageMaintenance.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageSetWalk.h"
#include "TXTools/strings/DecimalDWord.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HObject.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Both bulk deletions walk a set from its oldest message, pick ids by change time, and then look
// each id up again to remove it. For private messages, DeleteOldPrivateMessages goes through store
// 0 and the numbered files, and one running total passed by reference holds the whole request to a
// single maximum. For bulletin threads, ScopeSet picks the set by the numbers below, which
// ParseBulletinBoxName also writes as kind. Without the delete flag the same walks only look or
// count.
enum BulletinScope { kAllThreads = 0, kGroupBox = 1, kCategoryBox = 2 };

// A time value's seconds; empty and other values count as no time.
bool TimeOf(HObject* message, const char* name, int32_t& seconds)
{
    const HValue* value = message->GetProperty(name);
    if (value->GetTag() != HValue::kTimeStamp)
        return false;
    seconds = value->GetTimeStamp();
    return true;
}

// The comparison is strict: with limit 1000, a message changed at 999 qualifies and one changed at
// 1000 does not. A message without a time in "MTime" never qualifies.
bool ChangedBefore(HObject* message, int32_t limit)
{
    int32_t changed = 0;
    return TimeOf(message, "MTime", changed) && changed < limit;
}

HObject* PrivateSetOf(int32_t dbid)
{
    if (dbid == 0)
        return GetMessageStore(true) ? GetMessageTree(true) : nullptr;
    HObject* root = FindMessageDatabase(dbid);
    return root ? root->GetObject("PrivateMessages") : nullptr;
}

// The visitor stops the walk at once, so just the first message is looked at. If the oldest was
// created after the limit, the full walk is spared; this relies on creation order and on no
// message changing before it was created. An empty set or a missing "CTime" gives false and leaves
// the decision to the walk.
bool OldestCreatedAfter(HObject* set, int32_t limit)
{
    bool after = false;
    WalkMessageSetOldestFirst(set, [&](HObject* oldest) {
        int32_t created = 0;
        after = TimeOf(oldest, "CTime", created) && created > limit;
        return false;
    });
    return after;
}

// An id that no longer resolves is a failure just like a refused removal, so the caller puts it on
// the skip list.
bool RemovePrivateMessage(int32_t dbid, uint32_t id)
{
    HObject* message = FindMessage(dbid, id, true);
    if (!message)
        return false;
    return (dbid ? RemoveDistributedMessage(message, true) : RemoveStoreMessage(message, true, true)) == 1;
}

// The store's portion is made durable and its objects let go before the
// next store is walked.
void CommitAndClose(int32_t dbid)
{
    if (dbid == 0) {
        CommitMessageStore(true);
        CloseMessageStore(true);
    } else {
        CommitOpenMessageDatabases();
        CommitMessageDatabases(dbid);
    }
    FlushMessageStatusFiles();
}

bool IsPostRequest()
{
    // Without this hook the request counts as not posted.
    auto isPost = GetMessageHooks().isPostRequest;
    return isPost && isPost();
}

HObject* ScopeSet(int kind, uint32_t groupID, uint32_t categoryID)
{
    if (kind == kAllThreads)
        return GetMessageTree(false);
    HObject* box = kind == kGroupBox ? FindBulletinBox(groupID, 0) : FindBulletinBox(0, categoryID);
    auto* target = InterfaceOf<HTarget>(box);
    return target ? target->GetRelation("WhatsNew", RELATION_MAP, nullptr) : nullptr;
}

} // namespace

int32_t DeleteOldMessagesInStore(int32_t& runningCount, int32_t maximum, int32_t dbid, int32_t limit,
                                 bool deleteFlag, bool& outMore, std::vector<uint32_t>& skipList)
{
    HObject* set = PrivateSetOf(dbid);
    if (!set || !InterfaceOf<HCollection>(set) || OldestCreatedAfter(set, limit))
        return 0;
    std::vector<uint32_t> collected;
    bool found = false;
    WalkMessageSetOldestFirst(set, [&](HObject* message) {
        const uint32_t id = message->GetID();
        // The skip list is checked before the maximum, so a message already known to fail cannot
        // set outMore.
        if (!ChangedBefore(message, limit) || std::find(skipList.begin(), skipList.end(), id) != skipList.end())
            return true;
        if (!deleteFlag) {
            found = true;
            return false;
        }
        if (maximum > 0 && runningCount >= maximum) {
            outMore = true;
            return false;
        }
        ++runningCount;
        collected.push_back(id);
        return true;
    });
    if (!deleteFlag)
        return found ? 1 : 0;
    int32_t failures = 0;
    for (uint32_t id : collected) {
        if (!RemovePrivateMessage(dbid, id)) {
            skipList.push_back(id);
            ++failures;
        }
    }
    // Failures give their places back. With maximum 100, runningCount 90 and 15 old messages, ten
    // are collected and the eleventh sets outMore; if two removals fail, runningCount ends at 98
    // and the result is 8.
    runningCount -= failures;
    return static_cast<int32_t>(collected.size()) - failures;
}

int32_t DeleteOldPrivateMessages(int32_t limit, bool deleteFlag, bool& outMore)
{
    RequireAdministratorID();
    outMore = false;
    if (!IsPostRequest())
        return 0;
    if (deleteFlag)
        RequireFormPost();
    const int32_t maximum = GetDeleteMax(false);
    const int32_t files = GetMessageDatabaseMax();
    int32_t total = 0;
    std::vector<uint32_t> skipList;
    for (int32_t dbid = 0; dbid <= files; ++dbid) {
        // Ids are looked up per store, so failures in one store must not hide messages of the
        // next.
        skipList.clear();
        const int32_t found = DeleteOldMessagesInStore(total, maximum, dbid, limit, deleteFlag, outMore, skipList);
        // Runs again only when failures left room below the maximum. Each failed id is now on the
        // skip list, so the rounds take other messages and come to an end.
        while (deleteFlag && outMore && total < maximum) {
            outMore = false;
            DeleteOldMessagesInStore(total, maximum, dbid, limit, deleteFlag, outMore, skipList);
        }
        CommitAndClose(dbid);
        if (deleteFlag ? outMore : found != 0)
            return deleteFlag ? total : found;
    }
    return total;
}

int32_t DeleteOldBulletinThreads(int kind, uint32_t groupID, uint32_t categoryID, int32_t limit, bool deleteFlag)
{
    RequireAdministratorID();
    if (deleteFlag)
        RequireFormPost();
    if (kind != kAllThreads && kind != kGroupBox && kind != kCategoryBox)
        return 0;
    HObject* set = ScopeSet(kind, groupID, categoryID);
    if (!set)
        return 0;
    // A box lists its threads by last change, so its walk ends at the first
    // recent one; the store's set is in creation order and is walked whole.
    const bool sortedByChange = kind != kAllThreads;
    const int32_t lookAtMost = GetDeleteMax(true);
    int32_t counted = 0;
    int32_t looked = 0;
    std::vector<uint32_t> collected;
    WalkMessageSetOldestFirst(set, [&](HObject* thread) {
        // The limit counts visited threads, recent ones included; a counting run is not limited.
        if (deleteFlag && looked++ >= lookAtMost)
            return false;
        if (!ChangedBefore(thread, limit))
            return !sortedByChange;
        if (deleteFlag)
            collected.push_back(thread->GetID());
        else
            ++counted;
        return true;
    });
    if (!deleteFlag)
        return counted;
    int32_t deleted = 0;
    for (uint32_t id : collected)
        if (HObject* thread = FindStoreMessage(id, false))
            deleted += RemoveStoreMessage(thread, false, true);
    return deleted;
}

bool ParseBulletinBoxName(const char* text, BulletinBoxName& out)
{
    out = BulletinBoxName();
    if (!text)
        return false;
    if (std::strcmp(text, "-1") == 0)
        return true;
    // From here a refused text leaves kind at 1, so out is meaningful only when the result is
    // true. "G12" gives kind 1 with groupID 12 and namedGroup set, "F7" gives kind 2 with
    // categoryID 7, and "0" keeps kind 1 with no named group.
    out.kind = 1;
    if (std::strcmp(text, "0") == 0)
        return true;
    uint32_t id = 0;
    if ((text[0] != 'G' && text[0] != 'F') || !ParseDecimalDWord(text + 1, id))
        return false;
    if (text[0] == 'G') {
        out.groupID = id;
        out.namedGroup = true;
    } else {
        out.kind = 2;
        out.categoryID = id;
    }
    return true;
}
