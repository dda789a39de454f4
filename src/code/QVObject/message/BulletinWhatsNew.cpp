// Paging through the public what's-new list (see BulletinWhatsNew.h).
#include "QVObject/message/BulletinWhatsNew.h"

#include <functional>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageTerm.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

HObject* ThreadBox(HObject* thread)
{
    HTarget* target = InterfaceOf<HTarget>(thread);
    return target ? target->GetRelation("BoxMessages", RELATION_MAP_LINK, nullptr) : nullptr;
}

// Visits the threads of "PublicWhatsNew" in map order until visit answers
// false; false without the list.
bool WalkPublicWhatsNew(const std::function<bool(HObject*)>& visit)
{
    HTarget* root = InterfaceOf<HTarget>(GetForumRoot());
    return WalkBulletinMap(root->GetRelation("PublicWhatsNew", RELATION_MAP, nullptr), true, visit);
}

// A box of a group that is gone or a category no longer offered.
bool IsUnclassifiedBox(HObject* box)
{
    if (!box)
        return false;
    const uint32_t groupID = box->GetProperty("GID")->GetDWord();
    if (groupID != 0 && IsExistingGroup(groupID))
        return false;
    const uint32_t categoryID = box->GetProperty("CID")->GetDWord();
    if (categoryID != 0)
        return !IsBulletinCategory(categoryID);
    return groupID != 0;
}

bool Qualifies(HObject* thread, const BulletinPageFilter& filter)
{
    HObject* box = ThreadBox(thread);
    if (filter.unclassified && !IsUnclassifiedBox(box))
        return false;
    if (filter.classifiedOnly && IsUnclassifiedBox(box))
        return false;
    if (filter.login && IsBoxReadDenied(thread))
        return false;
    return !filter.publishingOnly || IsMessagePublishing(thread);
}

// Starts far out of range must not overflow: the sums are taken in 64 bits.
void PageStarts(int64_t start, int64_t pageSize, int64_t count, int32_t& previous, int32_t& next)
{
    int64_t before = 0;
    if (start < pageSize)
        before = start > 0 ? 0 : -1;
    else if (count > start - pageSize)
        before = start - pageSize;
    else
        before = count >= pageSize ? count - pageSize : 0;
    previous = static_cast<int32_t>(before);
    next = count > start + pageSize ? static_cast<int32_t>(start + pageSize) : -1;
}

} // namespace

int GetListIndex(int32_t start, int32_t pageSize, int32_t& previous, int32_t& next, const BulletinPageFilter& filter)
{
    if (filter.login)
        RequireLoginUser();
    previous = -1;
    next = -1;
    if (pageSize <= 0)
        return 1;
    const int64_t enough = static_cast<int64_t>(start) + pageSize;
    int64_t count = 0;
    if (!WalkPublicWhatsNew([&](HObject* thread) {
            if (Qualifies(thread, filter))
                ++count;
            return count <= enough;
        }))
        return 0;
    if (count > 0)
        PageStarts(start, pageSize, count, previous, next);
    return 1;
}

int GetPublicWhatsNewAroundMessageID(uint32_t threadID, int32_t& previous, int32_t& next, int flag)
{
    RequireLoginUser();
    if (flag != 0)
        return 0;
    previous = -1;
    next = -1;
    bool met = false;
    const bool listed = WalkPublicWhatsNew([&](HObject* thread) {
        const bool qualifies =
            !IsBoxReadDenied(thread) && !(dynamic_cast<HMessage*>(thread) && !IsMessagePublishing(thread));
        if (met && qualifies) {
            next = static_cast<int32_t>(thread->GetID());
            return false;
        }
        if (thread->GetID() == threadID)
            met = true;
        else if (qualifies)
            previous = static_cast<int32_t>(thread->GetID());
        return true;
    });
    return listed ? 1 : 0;
}
