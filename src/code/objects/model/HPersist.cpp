// Stored object bookkeeping (see HPersist.h).
#include "objects/model/HPersist.h"

#include "TXTools/process/HException.h"
#include "TXTools/collections/SmallBlockAlloc.h"
#include "objects/store/HDatabase.h"

void* HPersist::operator new(size_t size)
{
    return SmallBlockAlloc(size);
}

void* HPersist::operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return SmallBlockAlloc(size);
    } catch (const HBadAllocException&) {
        return nullptr;
    }
}

void HPersist::operator delete(void* block)
{
    SmallBlockFree(block);
}

void HPersist::operator delete(void* block, const std::nothrow_t&) noexcept
{
    SmallBlockFree(block);
}

void* HPersist::GetInterface(int kind)
{
    return kind == IFACE_PERSIST ? this : HObject::GetInterface(kind);
}

void HPersist::SetModified()
{
    if (m_store)
        m_store->NoteChange();
    if (m_modified)
        return;
    if (m_id != 0)
        m_listPosition = m_store->GetModifiedList().AddTail(this);
    m_modified = 1;
}

void HPersist::Attach()
{
    // The store queues the object it attaches, on the node that held it as
    // a new object.
    const bool attached = m_store->AttachNew(this);
    m_modified = 0;
    if (!attached) {
        SetModified();
        return;
    }
    m_store->NoteChange();
    m_modified = 1;
}

void HPersist::Delete()
{
    if (m_id == 0)
        return;
    if (m_modified && m_listPosition) {
        m_store->GetModifiedList().RemoveAt(m_listPosition);
        m_listPosition = nullptr;
    }
    m_store->DeleteObject(this);
}

int HPersist::IsStored()
{
    return m_id != 0 && !m_modified;
}

int HPersist::Unload()
{
    if (!IsStored())
        return 0;
    return m_store->Unload(this) ? 1 : 0;
}

void DeleteOwnedMember(HPersist* owner, HPersist* member)
{
    if (member && member != owner && member != owner->GetStore()->GetRoot())
        member->Delete();
}
