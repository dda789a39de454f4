// The what's-new list of the bulletin board (see HPersonalPublicMessages.h).
// Each box's "WhatsNew" map and the notification map are read newest first
// only as far as the merge needs them. A thread is ordered by its latest
// event, which need not be its "MTime": a follow-up counts at its own time.
#include "QVObject/notify/HPersonalPublicMessages.h"

#include <algorithm>
#include <set>

#include "QVObject/common/IdVectors.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageTerm.h"
#include "QVObject/notify/MentionCount.h"
#include "QVObject/notify/MentionStore.h"
#include "TXTools/values/Clock.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMostRounds = 500;
constexpr int32_t kRecentSeconds = 2678400;  // 31 days
constexpr int kNoWalk = 1;
constexpr const char* kApplication = "Forum";

uint32_t IdOf(HObject* object)
{
    auto* persist = InterfaceOf<HPersist>(object);
    return persist ? persist->GetID() : 0;
}

std::vector<uint32_t> MemberIds(HObject* collection)
{
    std::vector<uint32_t> ids;
    auto* members = InterfaceOf<HCollection>(collection);
    for (HIterator* walk = members ? members->GetIterator() : nullptr; walk && walk->HasNext();)
        if (HObject* member = walk->GetNext())
            ids.push_back(IdOf(member));
    return ids;
}

bool DeniesReading(HObject* box)
{
    HObject* access = box->GetObject("Access");
    return access && access->GetProperty("DenyRead")->GetInt() != 0;
}

// The latest thing that happened to a thread: what it shows (the thread or
// a follow-up), who did it and when (0: no time stamp).
struct EventKey {
    HObject* shown = nullptr;
    uint32_t actor = 0;
    int32_t time = 0;
};

EventKey ThreadEvent(HObject* thread)
{
    const int32_t modified = HAlertLogic::MTimeOf(thread);
    const bool contentsSet = !thread->GetProperty("ContentsMTime")->IsEmpty();
    const int32_t contentsChanged = HAlertLogic::StampOf(thread, "ContentsMTime");
    const EventKey changed{thread, thread->GetProperty("ContentsMID")->GetDWord(), contentsChanged};
    if (HObject* last = thread->GetObject("LastFollow")) {
        if (contentsSet && contentsChanged == modified)
            return changed;
        return {last, last->GetProperty("UID")->GetDWord(), HAlertLogic::StampOf(last, "CTime")};
    }
    const uint32_t writer = thread->GetProperty("UID")->GetDWord();
    int32_t published = 0;
    if (GetPublishTime(thread, published) && published == modified)
        return {thread, writer, modified};
    if (!contentsSet)
        return {thread, writer, HAlertLogic::StampOf(thread, "CTime")};
    return changed;
}

// A notification's event: the follow-up it names, at the entry's time; an
// entry whose thread or follow-up is gone shows nothing at time 0.
EventKey NoticeEvent(HObject* entry)
{
    HObject* thread = FindStoreMessage(entry->GetProperty("BID")->GetDWord(), false);
    auto* follows = InterfaceOf<HCollection>(thread ? thread->GetObject("Follows") : nullptr);
    HObject* follow = follows ? follows->GetByID(entry->GetProperty("FID")->GetDWord()) : nullptr;
    if (!follow)
        return {};
    return {follow, entry->GetProperty("ModifierID")->GetDWord(), entry->GetProperty("MTime")->GetInt()};
}

// One source of the merge: a box's "WhatsNew" map, or the user's bulletin
// notifications.
struct HLastMessage {
    uint32_t groupID = 0;
    uint32_t categoryID = 0;
    HIterator* walk = nullptr;
    bool notices = false;
    EventKey event;
};

class BulletinMerge {
public:
    BulletinMerge(int variant, uint32_t user, HObject* settings)
        : m_variant(variant), m_user(user), m_threshold(GetNow() - kRecentSeconds),
          m_unsubscribed(InterfaceOf<HRecord>(settings ? settings->GetObject("Unsubscribe") : nullptr)),
          m_read(InterfaceOf<HRecord>(settings ? settings->GetObject("Read") : nullptr))
    {
    }

    ~BulletinMerge()
    {
        for (HObject* map : m_boxMaps)
            HAlertLogic::EndWhatsNewWalk(map);
    }

    // A box that exists, lets the user read and has something new.
    void AddBox(uint32_t groupID, uint32_t categoryID)
    {
        HTarget* box = InterfaceOf<HTarget>(FindBulletinBox(groupID, categoryID));
        if (!box || DeniesReading(box))
            return;
        HObject* map = HAlertLogic::BeginWhatsNewWalk(box, m_boxMaps);
        if (!map)
            return;
        m_boxMaps.push_back(map);
        AddSource({groupID, categoryID, InterfaceOf<HMap>(map)->Iterate(), false, {}});
    }

    void AddNotices(HObject* map)
    {
        if (!InterfaceOf<HMap>(map) || map->GetProperty("Count")->GetInt() == 0)
            return;
        AddSource({0, 0, HAlertLogic::IterateRelation(map, false), true, {}});
    }

    void Run(int32_t rowCount, std::vector<HObject*>& rows)
    {
        for (int round = 0; round < kMostRounds; ++round) {
            const size_t picked = HAlertLogic::PickNewestSource(m_current);
            if (picked == m_current.size())
                break;
            const HLastMessage& source = m_sources[picked];
            HObject* current = m_current[picked].current;
            HObject* thread = source.notices ? FindStoreMessage(current->GetProperty("BID")->GetDWord(), false)
                                             : (IsPassedOver(current, source.event) ? nullptr : current);
            if (thread && m_shown.insert(IdOf(thread)).second) {
                thread->SetProperty("GID", HValue().SetInt(static_cast<int32_t>(source.groupID)));
                thread->SetProperty("FID", HValue().SetInt(static_cast<int32_t>(source.categoryID)));
                rows.push_back(thread);
                if (static_cast<int32_t>(rows.size()) >= rowCount)
                    break;
            }
            Advance(picked);
        }
    }

private:
    void AddSource(const HLastMessage& source)
    {
        if (!source.walk)
            HTHROW(HToolsException, kNoWalk);
        m_sources.push_back(source);
        m_current.push_back({});
        Advance(m_sources.size() - 1);
    }

    void Advance(size_t index)
    {
        HLastMessage& source = m_sources[index];
        HObject* next = source.notices ? NextNotice(source.walk) : HAlertLogic::NextWhatsNewElement(source.walk);
        source.event = !next ? EventKey{} : source.notices ? NoticeEvent(next) : ThreadEvent(next);
        m_current[index] = {next, source.event.time, IdOf(source.event.shown)};
    }

    // What a box shows stays out when the user did it, muted the thread,
    // read it since, or when the thread is old or not published now.
    bool IsPassedOver(HObject* thread, const EventKey& event) const
    {
        const uint32_t id = IdOf(thread);
        if (event.actor == m_user || (m_unsubscribed && !m_unsubscribed->GetValue(id)->IsEmpty()))
            return true;
        const HValue* read = m_read ? m_read->GetValue(id) : nullptr;
        if (read && read->GetTag() == HValue::kTimeStamp && read->GetTimeStamp() >= event.time)
            return true;
        const int32_t modified = HAlertLogic::MTimeOf(thread);
        return (modified != 0 && modified < m_threshold) || !IsMessagePublishing(thread);
    }

    // The next entry the list shows, each thread once, or null at the end.
    HObject* NextNotice(HIterator* walk)
    {
        while (walk->HasNext()) {
            HObject* entry = walk->GetNext();
            if (!entry || !m_noticed.insert(entry->GetProperty("BID")->GetDWord()).second)
                continue;
            if (HAlertLogic::IsBulletinItemVisible(entry) && (m_variant == 1 || !BoxesShow(entry)))
                return entry;
        }
        return nullptr;
    }

    // Whether the box sources already cover the entry's thread; a thread
    // without box counts as covered, so it is left out.
    bool BoxesShow(HObject* entry) const
    {
        const uint32_t id = entry->GetProperty("BID")->GetDWord();
        auto* thread = InterfaceOf<HTarget>(FindStoreMessage(id, false));
        HObject* box = thread ? thread->GetRelation("BoxMessages", RELATION_MAP_LINK, nullptr) : nullptr;
        if (!box)
            return true;
        const HValue* changed = entry->GetProperty("MTime");
        return IsBulletinThreadSubscribed(id, box->GetProperty("GID")->GetDWord(), box->GetProperty("CID")->GetDWord(),
                                          m_user) &&
               IsMessagePublishing(thread) && !changed->IsEmpty() && changed->GetInt() >= m_threshold;
    }

    int m_variant;
    uint32_t m_user;
    int32_t m_threshold;
    HRecord* m_unsubscribed;
    HRecord* m_read;
    std::vector<HObject*> m_boxMaps;
    std::vector<HLastMessage> m_sources;
    std::vector<HAlertLogic::WhatsNewSource> m_current;
    std::set<uint32_t> m_noticed;
    std::set<uint32_t> m_shown;
};

// The boxes in merge order: "BroadCast", the user's groups, the categories
// the user belongs to, then the subscribed groups and categories. A group
// both joined and subscribed comes through its subscription.
void AddBoxes(BulletinMerge& merge, HObject* user, HObject* settings)
{
    const uint32_t userID = IdOf(user);
    HObject* groups = settings ? settings->GetObject("SubscribeGroups") : nullptr;
    HObject* categories = settings ? settings->GetObject("SubscribeCategories") : nullptr;
    merge.AddBox(0, 0);
    auto* member = InterfaceOf<HTarget>(user);
    for (uint32_t group : MemberIds(member ? member->GetRelation("Groups", RELATION_MUTUAL_LIST, nullptr) : nullptr))
        if (group != 0 && !VectorHoldsId(groups, group))
            merge.AddBox(group, 0);
    const std::vector<uint32_t> listed = MemberIds(GetBulletinCategoryList());
    for (uint32_t category : listed)
        if (category != 0 && IsUserInBulletinCategory(category, userID))
            merge.AddBox(0, category);
    for (uint32_t group : GetVectorIds(groups))
        if (IsExistingGroup(group))
            merge.AddBox(group, 0);
    for (uint32_t category : GetVectorIds(categories))
        if (category != 0 && std::find(listed.begin(), listed.end(), category) != listed.end() &&
            !IsUserInBulletinCategory(category, userID))
            merge.AddBox(0, category);
}

HPersonalPublicMessages& PublicMessagesOf(int variant)
{
    static HPersonalPublicMessages merged(0);
    static HPersonalPublicMessages notices(1);
    return variant == 1 ? notices : merged;
}

} // namespace

int HPersonalPublicMessages::SetProperty(const char* name, const HValue& value)
{
    if (!name || StrICmp(name, "Rows") != 0)
        return 0;
    SetRows(value.GetInt());
    return 1;
}

void HPersonalPublicMessages::Gather(std::vector<HObject*>& rows)
{
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    if (!personal || !InterfaceOf<HTarget>(GetMessageStore(false)))
        return;
    const int32_t rowCount = HAlertLogic::WhatsNewRowCount(personal, "ForumRows", m_rows);
    if (rowCount <= 0)
        return;
    HObject* settings = personal->GetObject("Forum");
    HObject* user = GetGeneralSystem()->GetLoginUser();
    BulletinMerge merge(m_variant, IdOf(user), settings);
    if (m_variant == 0)
        AddBoxes(merge, user, settings);
    merge.AddNotices(HAlertLogic::GetNotificationMap(kApplication));
    merge.Run(rowCount, rows);
}

namespace HAlertLogic {

HPersonalPublicMessages* GetPublicMessages(int variant)
{
    HPersonalPublicMessages* list = &PublicMessagesOf(variant);
    list->EnsureLoaded();
    return list;
}

void SetPublicMessagesRows(int32_t rows)
{
    PublicMessagesOf(0).SetRows(rows);
    PublicMessagesOf(1).SetRows(rows);
}

} // namespace HAlertLogic
