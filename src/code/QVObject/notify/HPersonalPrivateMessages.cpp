// The what's-new list of messages (see HPersonalPrivateMessages.h). Each
// source is read newest first only as far as the merge needs it; what a
// merge remembers (taken messages, notification keys) lives in memory for
// that one gathering.
#include "QVObject/notify/HPersonalPrivateMessages.h"

#include <cinttypes>
#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include "QVObject/common/HFolder.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageAlertLinks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/myfolder/FolderTree.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderFilters.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/notify/AlertStore.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/notify/StoredStamp.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HPersist.h"
#include "objects/model/HTarget.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Limits the elements a merge looks at, including those the folder filter rejects. Notifications
// that NextNotice skips do not count, since it passes over them within one round.
constexpr int kMostRounds = 1000;
// Names both the notification map that is read and the alerts that are listed and removed, so
// these uses have to agree.
constexpr const char* kApplication = "Message";

bool IsSet(HObject* object, const char* name)
{
    return object->GetProperty(name)->GetInt() != 0;
}

// A null element, or one without a folder, counts as not subscribed.
bool InSubscribedFolder(HObject* element)
{
    HFolder* folder = element ? GetElementFolder(element) : nullptr;
    return folder && IsMyFolderSubscribed(folder->GetID()) != 0;
}

// Yields 0 for an object without HPersist.
uint32_t ObjectID(HObject* object)
{
    auto* persist = InterfaceOf<HPersist>(object);
    return persist ? persist->GetID() : 0;
}

// One source of the merge: a folder's "WhatsNew" map, or the user's
// notification map of messages.
struct Source {
    HIterator* walk = nullptr;
    // Selects how the source advances and whether its elements go through PassesFolderFilter.
    bool notices = false;
};

class MessageMerge {
public:
    explicit MessageMerge(int variant) : m_variant(variant) {}

    // Ends the folder walks only; the notification map is not in m_folderMaps because it was not
    // opened with BeginWhatsNewWalk.
    ~MessageMerge()
    {
        for (HObject* map : m_folderMaps)
            HAlertLogic::EndWhatsNewWalk(map);
    }

    // The source and its empty current entry are pushed before SetCurrent, which writes to an
    // existing index.
    void AddFolder(HFolder* folder)
    {
        HObject* map = HAlertLogic::BeginWhatsNewWalk(folder, m_folderMaps);
        if (!map)
            return;
        m_folderMaps.push_back(map);
        HIterator* walk = InterfaceOf<HMap>(map)->Iterate();
        m_sources.push_back({walk, false});
        m_current.push_back({});
        SetCurrent(m_sources.size() - 1, HAlertLogic::NextWhatsNewElement(walk));
    }

    // A map that is empty or has no HMap interface adds no source. The first notification is
    // already filtered here, through NextNotice.
    void AddNotices(HObject* map)
    {
        if (!InterfaceOf<HMap>(map) || map->GetProperty("Count")->GetInt() == 0)
            return;
        m_sources.push_back({HAlertLogic::IterateRelation(map, false), true});
        m_current.push_back({});
        SetCurrent(m_sources.size() - 1, NextNotice(m_sources.back().walk));
    }

    void Run(int32_t rowCount, std::vector<HObject*>& rows)
    {
        for (int round = 0; round < kMostRounds; ++round) {
            const size_t picked = HAlertLogic::PickNewestSource(m_current);
            if (picked == m_current.size())
                break;
            HObject* element = m_current[picked].current;
            // Notifications were filtered in NoticeElement, so they bypass the folder filter and
            // with it the m_taken record.
            const bool taken = m_sources[picked].notices || PassesFolderFilter(element, m_current[picked].mtime);
            if (taken && static_cast<int32_t>(rows.size()) < rowCount) {
                FillInModifier(element);
                rows.push_back(element);
            }
            // Leaves before the picked source advances, so a full list causes no further read from
            // any map.
            if (static_cast<int32_t>(rows.size()) >= rowCount)
                break;
            HIterator* walk = m_sources[picked].walk;
            SetCurrent(picked, m_sources[picked].notices ? NextNotice(walk) : HAlertLogic::NextWhatsNewElement(walk));
        }
    }

private:
    // A null element gets time 0 and marks the source as used up.
    void SetCurrent(size_t index, HObject* element)
    {
        m_current[index] = {element, element ? HAlertLogic::MTimeOf(element) : 0};
    }

    // A sent element shows once it changed after sending; a received one
    // until the user looked after its last change; each message once.
    bool PassesFolderFilter(HObject* element, int32_t mtime)
    {
        const bool message = IsMessageElement(element);
        bool checkAccess = false;
        if (message && IsSet(element, "Sent")) {
            // An MTime equal to CTime means nothing has changed since the message was sent.
            if (StoredStamp(element, "CTime") == mtime || IsSet(element, "Unsubscribe"))
                return false;
            checkAccess = true;
        } else {
            if (!message || IsOutMessageElement(element))
                return false;
            // An unread received message needs no access check and shows even with "Unsubscribe"
            // set; that flag hides it only once it is read.
            if (IsSet(element, "Read")) {
                if (IsSet(element, "Unsubscribe"))
                    return false;
                checkAccess = element->GetProperty("OutTime")->IsEmpty() &&
                              element->GetProperty("DeleteTime")->IsEmpty();
            }
        }
        if (checkAccess) {
            // An ATime of 0 means no recorded access and hides nothing. For MTime 500, an ATime of
            // 499 still shows the element, while 500 hides it because equal times count as seen.
            const int32_t accessed = StoredStamp(element, "ATime");
            if (accessed != 0 && accessed >= mtime)
                return false;
        }
        // Comes last, so an element rejected above does not claim the key and another element of
        // the same message can still be shown.
        return TakeOnce(element);
    }

    // The pair of DBID and EID identifies the message, so its elements in several folders give one
    // row. As the merge runs newest first, the newest element that passes is the one kept.
    bool TakeOnce(HObject* element)
    {
        const std::pair<uint32_t, uint32_t> key{element->GetProperty("DBID")->GetDWord(),
                                                element->GetProperty("EID")->GetDWord()};
        for (const auto& taken : m_taken)
            if (taken == key)
                return false;
        m_taken.push_back(key);
        return true;
    }

    // The user's element of the next notification that the list shows, or
    // null at the end of the map.
    HObject* NextNotice(HIterator* walk)
    {
        // Loops past hidden entries so that the merge only ever sees a showable element or the end
        // of the map.
        while (walk && walk->HasNext()) {
            HObject* entry = walk->GetNext();
            if (!entry)
                continue;
            if (HObject* shown = NoticeElement(entry))
                return shown;
        }
        return nullptr;
    }

    HObject* NoticeElement(HObject* entry)
    {
        const uint32_t dbid = entry->GetProperty("DBID")->GetDWord();
        const uint32_t eid = entry->GetProperty("EID")->GetDWord();
        // Two 32-bit numbers of up to 10 digits, the dash and the terminator need 22 bytes at
        // most.
        char key[32];
        std::snprintf(key, sizeof key, "%" PRIu32 "-%" PRIu32, dbid, eid);
        // The key, such as "0-42" for DBID 0 and EID 42, is recorded before the checks below. A
        // later notification of the same message is therefore skipped even if the first one showed
        // nothing.
        if (!m_noticeKeys.insert(key).second)
            return nullptr;
        HObject* elements = GetMyFolderElementMap();
        const HValue& created = *entry->GetProperty("CTime");
        // The same message can have a received and a sent element, so both are looked up and then
        // ruled out separately.
        HObject* received = FindMessageElementInFolder(elements, static_cast<int32_t>(dbid), eid, created, false);
        HObject* sent = FindMessageElementInFolder(elements, static_cast<int32_t>(dbid), eid, created, true);
        if (received && (IsOutMessageElement(received) || IsMyFolderElementInTrash(received)))
            received = nullptr;
        if (sent && IsMyFolderElementInTrash(sent))
            sent = nullptr;
        // The folder sources already cover a message in a subscribed folder.
        if (m_variant == 0 && (InSubscribedFolder(received) || InSubscribedFolder(sent)))
            return nullptr;
        HObject* lastFound = sent ? sent : received;
        // An entry with FNUM 0 shows only through a subscribed folder. In variant 0 the test above
        // has already turned those away, so such an entry shows only in variant 1.
        if (entry->GetProperty("FNUM")->GetInt() == 0 && !InSubscribedFolder(lastFound))
            return nullptr;
        return received ? received : sent;
    }

    // The writer stands for an unchanged or unread message, else its last
    // modifier.
    static void FillInModifier(HObject* element)
    {
        // Handles only messages with DBID 0 whose MID is still 0; a modifier that is already set
        // is kept.
        if (!IsMessageElement(element) || element->GetProperty("DBID")->GetDWord() != 0 ||
            element->GetProperty("MID")->GetDWord() != 0)
            return;
        HObject* message = FindStoreMessage(element->GetProperty("EID")->GetDWord(), true);
        if (!message)
            return;
        const int32_t contentsChanged = StoredStamp(element, "ContentsMTime");
        // With ContentsMTime 700 and MTime 700 the writer's UID is used. If MTime is 900, the
        // element is read and the message has MID 12, the result is 12.
        const bool writer = (!IsSet(element, "Read") && !IsSet(element, "Sent")) ||
                            (contentsChanged != 0 && contentsChanged == StoredStamp(element, "MTime")) ||
                            message->GetProperty("MID")->GetDWord() == 0;
        const char* from = writer ? "UID" : "MID";
        element->SetProperty("MID", HValue().SetInt(message->GetProperty(from)->GetInt()));
    }

    // 0 merges the subscribed folders with the notifications; 1 lists notifications alone.
    int m_variant;
    std::vector<HObject*> m_folderMaps;
    std::vector<Source> m_sources;
    // Parallel to m_sources: the same index holds the element that source offers next.
    std::vector<HAlertLogic::WhatsNewSource> m_current;
    // Filled by folder elements only; notifications keep their own keys in m_noticeKeys.
    std::vector<std::pair<uint32_t, uint32_t>> m_taken;
    std::set<std::string> m_noticeKeys;
};

// One "Message" alert per shown element, as the message's notification
// link would carry it.
void AddElementAlert(HObject* element)
{
    MessageAlertData data;
    if (!BuildMessageAlertData(data, element))
        return;
    // An id of 0 means nothing was stored. Otherwise the stored alert is fetched again, because
    // the properties below are set on that object.
    const uint32_t id = HAlertLogic::StoreAlert(data);
    HObject* alert = id ? HAlertLogic::GetAlertById(HAlertLogic::GetAlerts(), id) : nullptr;
    if (!alert)
        return;
    if (HFolder* folder = GetElementFolder(element))
        alert->SetProperty("FID", HValue().SetInt(static_cast<int32_t>(folder->GetID())));
    // This is the element's own object ID, not the message's "EID". AlertsMatch compares the
    // listed values with ObjectID(row), so both places must use the same ID.
    alert->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(ObjectID(element))));
    alert->SetProperty("URL", data.URL.c_str());
    alert->SetProperty("Suffix", data.suffix.c_str());
    alert->SetProperty("Read", HValue().SetInt(data.read ? 1 : 0));
}

// Compares regardless of order. Alerts {7 at 500, 9 at 400} match the rows 9 at 400 and 7 at 500,
// but a row 9 at 401 fails. The times are taken by value because matched entries are overwritten;
// both vectors must be equally long.
bool AlertsMatch(const std::vector<HObject*>& rows, const std::vector<uint32_t>& ids,
                 std::vector<int32_t> modified)
{
    if (rows.size() != ids.size())
        return false;
    for (HObject* row : rows) {
        size_t i = 0;
        const int32_t mtime = HAlertLogic::MTimeOf(row);
        while (i < ids.size() && (ids[i] != ObjectID(row) || modified[i] != mtime))
            ++i;
        if (i == ids.size())
            return false;
        modified[i] = -1;  // each alert matches once
    }
    return true;
}

// Works all or nothing: one new, missing or changed row rebuilds the application's whole set,
// while an exact match leaves the stored alerts untouched.
void SyncAlerts(const std::vector<HObject*>& rows, const std::vector<uint32_t>& ids,
                const std::vector<int32_t>& modified)
{
    if (AlertsMatch(rows, ids, modified))
        return;
    // Must precede the loop, or it would remove the alerts just added.
    HAlertLogic::RemoveAppAlerts(kApplication);
    for (HObject* row : rows)
        AddElementAlert(row);
}

int32_t g_rows = -1;

} // namespace

void HPersonalPrivateMessages::Gather(std::vector<HObject*>& rows)
{
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    if (!personal)
        return;
    const int32_t rowCount = HAlertLogic::WhatsNewRowCount(personal, "CabinetRows", m_rows);
    HObject* cabinet = InterfaceOf<HTarget>(personal->GetObject("Cabinet"));
    // Returning here also leaves the stored alerts as they are.
    if (rowCount <= 0 || !cabinet)
        return;
    MessageMerge merge(m_variant);
    std::vector<uint32_t> alertIDs;
    std::vector<int32_t> alertTimes;
    if (m_variant == 0) {
        HAlertLogic::ForEachSubscribedFolder(GetSubscribeSetOf(GetMyFolderObject()), &FindSpecialMyFolder,
                                             &FindMyFolder, [&merge](HFolder* folder) { merge.AddFolder(folder); });
        HAlertLogic::ListAppAlertValues(kApplication, "EID", alertIDs, alertTimes);
    }
    merge.AddNotices(HAlertLogic::GetNotificationMap(kApplication));
    merge.Run(rowCount, rows);
    // Variant 1 holds notifications only; syncing from it would replace the alerts of messages
    // found through folders.
    if (m_variant == 0)
        SyncAlerts(rows, alertIDs, alertTimes);
}

namespace HAlertLogic {

// Each variant keeps its own list for the life of the process; a value other than 1 gets the
// merged one. The row count is set before loading because Gather uses it.
HPersonalPrivateMessages* GetPrivateMessages(int variant)
{
    static HPersonalPrivateMessages merged(0);
    static HPersonalPrivateMessages notices(1);
    HPersonalPrivateMessages* list = variant == 1 ? &notices : &merged;
    list->SetRows(g_rows);
    list->EnsureLoaded();
    return list;
}

// Applies to both variants, each from its next GetPrivateMessages call.
void SetPrivateMessagesRows(int32_t rows)
{
    g_rows = rows;
}

} // namespace HAlertLogic
