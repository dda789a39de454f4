// The user's record notices of a database (see HDBNotifyList.h).
#include "QVObject/db/notifymail/HDBNotifyList.h"

#include <algorithm>

#include "QVObject/db/notifymail/DBNotifyEvents.h"
#include "QVObject/db/personal/DBPersonalData.h"

namespace {

// Fetches a database's record notices and hands them out one by one. Load fetches and sorts only
// while m_loaded is false; GetIterator clears that flag for a fresh walk, and HasNext and GetNext
// share its position m_index.
int32_t NoticeTime(HObject* notice)
{
    const int32_t changed = NotifyTimeOf(*notice->GetProperty("MTime"));
    return changed != 0 ? changed : NotifyTimeOf(*notice->GetProperty("CTime"));
}

} // namespace

void HDBNotifyList::SetDatabaseID(uint32_t did)
{
    m_did = did;
    m_loaded = false;
    m_notices.clear();
    m_index = 0;
}

void HDBNotifyList::Load()
{
    if (m_loaded)
        return;
    // Set before the fetch, so an empty result also counts as loaded.
    m_loaded = true;
    m_notices = GetRecordNotices(m_did);
    std::stable_sort(m_notices.begin(), m_notices.end(),
                     [](HObject* a, HObject* b) { return NoticeTime(a) > NoticeTime(b); });
}

int32_t HDBNotifyList::GetCount()
{
    Load();
    return static_cast<int32_t>(m_notices.size());
}

HIterator* HDBNotifyList::GetIterator()
{
    m_loaded = false;
    Load();
    m_index = 0;
    return this;
}

int HDBNotifyList::HasNext()
{
    Load();
    return m_index < m_notices.size() ? 1 : 0;
}

HObject* HDBNotifyList::GetNext()
{
    Load();
    return m_index < m_notices.size() ? m_notices[m_index++] : nullptr;
}

HDBNotifyList* GetNotifyList(uint32_t did)
{
    // Each call empties this shared list and its position, so one walk must end before the next
    // call.
    static HDBNotifyList list;
    list.SetDatabaseID(did);
    return &list;
}
