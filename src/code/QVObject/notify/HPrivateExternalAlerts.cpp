// The external notification list of a page (see HPrivateExternalAlerts.h).
// It reads the user's store as it is and makes nothing that is missing.
#include "QVObject/notify/HPrivateExternalAlerts.h"

#include <algorithm>

#include "QVObject/notify/AlertStore.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Gathers a page's unread external notifications into m_entries. Load asks BeginLoad whether to
// run, takes the row limit from RowLimit and the unread map from Source, walks that map in reverse
// until a cap is reached and then sorts what it kept. An empty m_application makes Source take the
// index over all applications.
constexpr int32_t kDefaultRows = 5;
constexpr int32_t kMostRows = 100;
constexpr int32_t kMostSlots = 500;
constexpr int32_t kMostExamined = 499;

// The application's unread index, or every notification's; null when the
// user has none.
HObject* Source(HObject* personal, const std::string& application)
{
    auto* store = InterfaceOf<HTarget>(personal->GetObject("ExternalNotify"));
    if (!store)
        return nullptr;
    if (application.empty())
        return store->GetRelation("NewNotifys", RELATION_MAP, nullptr);
    HMap* applications = InterfaceOf<HMap>(store->GetObject("Applications"));
    HValue name;
    name.SetString(application.c_str());
    // A missing "Applications" map and an application without an entry both end in null, and Load
    // then gathers nothing.
    auto* entry = applications ? InterfaceOf<HTarget>(applications->Lookup(name)) : nullptr;
    return entry ? entry->GetRelation("AppNewNotifys", RELATION_MAP, nullptr) : nullptr;
}

} // namespace

void HPrivateExternalAlerts::Load()
{
    if (BeginLoad() == 0)
        return;
    HObject* personal = HAlertLogic::GetSignedInPersonal();
    const size_t limit = static_cast<size_t>(RowLimit(personal));
    HObject* source = Source(personal, m_application);
    HMap* map = InterfaceOf<HMap>(source);
    if (!map)
        return;
    ReserveEntries(std::min(source->GetProperty("Count")->GetInt(), kMostSlots));
    // Both properties must be set before Iterate; the reverse walk meets the newest entries first,
    // so stopping at the limit leaves out the older ones.
    source->SetProperty("CanIterate", HValue().SetInt(1));
    source->SetProperty("Reverse", HValue().SetInt(1));
    int32_t examined = 0;
    // Read and null entries use up the cap as well, so at most 499 entries are looked at however
    // few are kept.
    for (HIterator* walk = map->Iterate(); examined < kMostExamined && walk->HasNext(); ++examined) {
        HObject* notification = walk->GetNext();
        if (!notification || notification->GetProperty("Read")->GetInt() != 0)
            continue;
        notification->SetProperty("Index", HValue().SetInt(static_cast<int32_t>(m_entries.size())));
        m_entries.push_back(notification);
        if (m_entries.size() >= limit)
            break;
    }
    // The limit has already cut the list, so "Name" puts the newest rows in name order and brings
    // in no older ones.
    if (m_sort == kReceived || m_sort == kName || m_sort == kAppName)
        SortEntries(m_sort);
}

int32_t HPrivateExternalAlerts::SortKindOf(const char* name) const
{
    if (name && StrICmp(name, "RTime") == 0)
        return kReceived;
    if (name && StrICmp(name, "Name") == 0)
        return kName;
    if (name && StrICmp(name, "AppName") == 0)
        return kAppName;
    return HPrivateAlerts::SortKindOf(name);
}

// A page value other than 0 wins: m_rows 250 becomes 100. With m_rows 0, a stored "NotifyRows" of
// 20 gives 20, and without a stored value the result is 5.
int32_t HPrivateExternalAlerts::RowLimit(HObject* personal) const
{
    int32_t rows = kDefaultRows;
    if (HObject* topPage = personal->GetObject("TopPage")) {
        const HValue* stored = topPage->GetProperty("NotifyRows");
        if (!stored->IsEmpty())
            rows = std::clamp(stored->GetInt(), 0, kMostRows);
    }
    return m_rows != 0 ? std::clamp(m_rows, 0, kMostRows) : rows;
}

namespace HAlertLogic {

HPrivateExternalAlerts* GetPrivateExternalAlerts(const char* appName)
{
    // One object serves every call, so a pointer kept from an earlier call sees the application
    // set by the latest one.
    static HPrivateExternalAlerts list;
    list.SetApplication(appName);
    return &list;
}

} // namespace HAlertLogic
