// The what's-new list of mail (see HPersonalNotifiedMail.h). Each folder's
// "WhatsNew" map is read newest first only as far as the merge needs it.
#include "QVObject/notify/HPersonalNotifiedMail.h"

#include <string>

#include "QVObject/common/HFolder.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/myfolder/FolderTree.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Caps merge steps, not rows: a filtered-out element uses up a round too, so the list can end
// short of its row count while older unread mail remains in the maps.
constexpr int kMostRounds = 1000;

class MailMerge {
public:
    // Opens one source per folder. The three vectors grow together, so one index names the same
    // folder's map, walk and current element; when no map comes back, none of them grows.
    void Add(HFolder* folder)
    {
        HObject* map = HAlertLogic::BeginWhatsNewWalk(folder, m_maps);
        if (!map)
            return;
        HIterator* walk = InterfaceOf<HMap>(map)->Iterate();
        HObject* first = HAlertLogic::NextWhatsNewElement(walk);
        m_maps.push_back(map);
        m_walks.push_back(walk);
        // An empty map still gets the entry {null, 0}, which keeps the indexes aligned.
        m_sources.push_back({first, first ? HAlertLogic::MTimeOf(first) : 0});
    }

    void Run(int32_t rowCount, std::vector<HObject*>& rows)
    {
        for (int round = 0; round < kMostRounds && static_cast<int32_t>(rows.size()) < rowCount; ++round) {
            // An index equal to the source count means no source has an element left.
            const size_t picked = HAlertLogic::PickNewestSource(m_sources);
            if (picked == m_sources.size())
                break;
            HObject* element = m_sources[picked].current;
            if (IsUnreadReceivedMail(element))
                rows.push_back(element);
            // Only the picked walk moves on. With current MTimes 50 and 40 the 50 is taken; if its
            // successor has 30, the other folder's 40 comes next.
            HObject* next = HAlertLogic::NextWhatsNewElement(m_walks[picked]);
            m_sources[picked] = {next, next ? HAlertLogic::MTimeOf(next) : 0};
        }
    }

    // Ends the walk of each map that Add opened, also when an exception leaves Gather.
    ~MailMerge()
    {
        for (HObject* map : m_maps)
            HAlertLogic::EndWhatsNewWalk(map);
    }

private:
    // A map walks with its own iterator, so each source has one map.
    std::vector<HObject*> m_maps;
    std::vector<HIterator*> m_walks;
    std::vector<HAlertLogic::WhatsNewSource> m_sources;
};

// "Inbox" and "Unsent" in the order subscribed, folders of an id likewise,
// "Sent" after all of them.
void AddSubscribedFolders(HObject* mail, MailMerge& merge)
{
    HAlertLogic::ForEachSubscribedFolder(GetSubscribeSetOf(mail), &FindSpecialMailFolder, &FindMailFolder,
                                         [&merge](HFolder* folder) { merge.Add(folder); });
}

int32_t g_rows = -1;

} // namespace

void HPersonalNotifiedMail::Gather(std::vector<HObject*>& rows)
{
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    if (!personal)
        return;
    // Settled before any folder is opened, so a count of 0 or less walks no map.
    const int32_t rowCount = HAlertLogic::WhatsNewRowCount(personal, "MailRows", m_rows);
    auto* mail = InterfaceOf<HTarget>(personal->GetObject("Mail"));
    if (rowCount <= 0 || !mail)
        return;
    MailMerge merge;
    AddSubscribedFolders(mail, merge);
    merge.Run(rowCount, rows);
}

namespace HAlertLogic {

HPersonalNotifiedMail* GetNotifiedMail()
{
    static HPersonalNotifiedMail list;
    // The count has to be in the list before EnsureLoaded, because Gather works from it.
    list.SetRows(g_rows);
    list.EnsureLoaded();
    return &list;
}

// Only stores the count; the next GetNotifiedMail call hands it to the list.
void SetNotifiedMailRows(int32_t rows)
{
    g_rows = rows;
}

} // namespace HAlertLogic
