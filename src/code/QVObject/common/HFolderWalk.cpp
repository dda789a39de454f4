// The shared folder walk (see HFolderWalk.h).
#include "QVObject/common/HFolderWalk.h"

#include "objects/model/HCollection.h"
#include "objects/model/HTarget.h"

void HFolderWalk::BeginWalk(HFolderWalk* walkParent)
{
    m_walkParent = walkParent;
    m_current = nullptr;
    m_childWalk = nullptr;
    m_currentPending = false;
    auto* list = InterfaceOf<HCollection>(m_folder.GetRelation("Folders", RELATION_LIST, nullptr));
    m_list = list ? list->GetIterator() : nullptr;
}

bool HFolderWalk::IsOnWalkPath(const HObject* folder) const
{
    for (const HFolderWalk* walker = this; walker; walker = walker->m_walkParent) {
        if (&walker->m_folder == folder)
            return true;
    }
    return false;
}

bool HFolderWalk::EnterCurrentChild()
{
    m_currentEntered = true;
    if (m_rank >= m_maxRank || m_current->GetProperty("IsOpen")->GetInt() == 0 || IsOnWalkPath(m_current))
        return false;
    HIterator* walk = nullptr;
    if (auto* folder = dynamic_cast<HFolderWalk*>(m_current)) {
        folder->BeginWalk(this);
        walk = folder;
    } else if (auto* collection = InterfaceOf<HCollection>(m_current)) {
        walk = collection->GetIterator();
    }
    if (!walk || !walk->HasNext())
        return false;
    m_childWalk = walk;
    return true;
}

int HFolderWalk::HasNext()
{
    if (m_currentPending)
        return 1;
    if (m_childWalk) {
        if (m_childWalk->HasNext())
            return 1;
        m_childWalk = nullptr;
    } else if (m_current && !m_currentEntered && EnterCurrentChild()) {
        return 1;
    }
    m_current = nullptr;
    while (m_list && m_list->HasNext()) {
        HObject* child = m_list->GetNext();
        if (!child || !child->GetInterface(IFACE_COLLECTION))
            continue;
        HValue rank;
        child->SetProperty("Rank", rank.SetInt(m_rank + 1));
        m_current = child;
        m_currentPending = true;
        m_currentEntered = false;
        return 1;
    }
    m_list = nullptr;
    return 0;
}

HObject* HFolderWalk::GetNext()
{
    if (!m_currentPending && m_childWalk)
        return m_childWalk->GetNext();
    if (!m_currentPending)
        return HIterator::GetNext();
    m_currentPending = false;
    return m_current;
}
