// Stored id lists (see HContainerList.h). Members are moved by unlinking
// their node and linking a new one for the same item; the iteration
// position follows a node that moves or goes, so a walk never touches a
// freed node.
#include "objects/model/HContainerList.h"

#include <algorithm>
#include <memory>

#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/store/HDatabase.h"

namespace {
constexpr int kNoMemory = 2;

// The walk from both ends finds the id as soon as the nearer end reaches it,
// so a page near the tail of a long list is not looked up from the head. A
// list holds an id once (InsertAt refuses a second); a stored list that
// repeats one names the same object from either end.
HContainerList::Position FindFromBothEnds(const HContainerList::MemberList& members, uint32_t id)
{
    using Members = HContainerList::MemberList;
    HContainerList::Position head = members.GetHeadPosition();
    HContainerList::Position tail = members.GetTailPosition();
    while (head && tail) {
        if (Members::ItemAt(head)->GetID() == id)
            return head;
        if (Members::ItemAt(tail)->GetID() == id)
            return tail;
        if (head == tail || head->pNext == tail)
            return nullptr;
        head = head->pNext;
        tail = tail->pPrev;
    }
    return nullptr;
}

} // namespace

void* HContainerList::GetInterface(int kind)
{
    return kind == IFACE_COLLECTION ? static_cast<HCollection*>(this) : HPersist::GetInterface(kind);
}

void HContainerList::SetProperty(const char* name, int value)
{
    if (StrICmp(name, "Reverse") == 0)
        m_reverse = value != 0;
}

int HContainerList::SetProperty(const char* name, const HValue& value)
{
    if (StrICmp(name, "Reverse") != 0)
        return 0;
    m_reverse = value.GetInt() != 0;
    return 1;
}

void HContainerList::Read(HDatabaseBuffer& stream)
{
    m_unreadIDs.clear();
    m_idCounts.clear();
    m_counted = false;
    stream.ReadCountedDWords(m_unreadIDs);
    m_unread = true;
    // Ids read behind members already held join them at once.
    if (m_members.GetCount() > 0)
        Members();
}

void HContainerList::Write(HDatabaseBuffer& stream)
{
    if (!m_unread) {
        m_members.Write(stream);
        return;
    }
    stream.WriteInt(static_cast<int32_t>(m_unreadIDs.size()));
    for (uint32_t id : m_unreadIDs)
        stream.WriteDWord(id);
}

HContainerList::MemberList& HContainerList::Members()
{
    if (!m_unread)
        return m_members;
    m_unread = false;
    try {
        for (uint32_t id : m_unreadIDs) {
            auto item = std::make_unique<HCollectionItem>(id);
            const auto lookedUp = m_lookedUp.find(id);
            if (lookedUp != m_lookedUp.end()) {
                item = std::move(lookedUp->second);
                m_lookedUp.erase(lookedUp);
            }
            m_members.AddTail(item.get());
            CountIn(item.release()->GetID());
        }
    } catch (const HBadAllocException&) {
        HTHROW(HToolsException, kNoMemory);
    }
    m_unreadIDs = std::vector<uint32_t>();
    return m_members;
}

bool HContainerList::IsMember(uint32_t id)
{
    if (!m_counted) {
        const MemberList& members = Members();
        m_idCounts.reserve(static_cast<size_t>(members.GetCount()));
        for (Position position = members.GetHeadPosition(); position; position = position->pNext)
            ++m_idCounts[MemberList::ItemAt(position)->GetID()];
        m_counted = true;
    }
    return m_idCounts.count(id) != 0;
}

void HContainerList::CountIn(uint32_t id)
{
    if (m_counted)
        ++m_idCounts[id];
}

void HContainerList::CountOut(uint32_t id)
{
    if (!m_counted)
        return;
    const auto counted = m_idCounts.find(id);
    if (counted != m_idCounts.end() && --counted->second == 0)
        m_idCounts.erase(counted);
}

int32_t HContainerList::GetCount()
{
    return m_unread ? static_cast<int32_t>(m_unreadIDs.size()) : m_members.GetCount();
}

int HContainerList::ContainsID(uint32_t id)
{
    if (m_unread)
        return std::find(m_unreadIDs.begin(), m_unreadIDs.end(), id) != m_unreadIDs.end();
    return IsMember(id);
}

HObject* HContainerList::GetByID(uint32_t id)
{
    if (!m_unread)
        return Load(FindFromBothEnds(Members(), id));
    if (std::find(m_unreadIDs.begin(), m_unreadIDs.end(), id) == m_unreadIDs.end())
        return nullptr;
    std::unique_ptr<HCollectionItem>& item = m_lookedUp[id];
    if (!item)
        item = std::make_unique<HCollectionItem>(id);
    return item->GetObject(GetStore());
}

void HContainerList::Delete()
{
    for (Position position = Members().GetHeadPosition(); position; position = position->pNext)
        ReleaseMember(Load(position));
    HPersist::Delete();
}

int HContainerList::AcceptMember(HPersist* object)
{
    if (object->GetID() != 0)
        return 0;
    object->Attach();
    return 1;
}

int HContainerList::ReleaseMember(HPersist* object)
{
    DeleteOwnedMember(this, object);
    return 1;
}

HPersist* HContainerList::SameStore(HObject* object) const
{
    HPersist* stored = InterfaceOf<HPersist>(object);
    return stored && stored->GetStore() == GetStore() ? stored : nullptr;
}

HContainerList::Position HContainerList::FindFromHead(uint32_t id)
{
    for (Position position = Members().GetHeadPosition(); position; position = position->pNext)
        if (MemberList::ItemAt(position)->GetID() == id)
            return position;
    return nullptr;
}

HContainerList::Position HContainerList::FindFromTail(uint32_t id)
{
    for (Position position = Members().GetTailPosition(); position; position = position->pPrev)
        if (MemberList::ItemAt(position)->GetID() == id)
            return position;
    return nullptr;
}

HPersist* HContainerList::Load(Position position)
{
    return position ? MemberList::ItemAt(position)->GetObject(GetStore()) : nullptr;
}

int HContainerList::Insert(HObject* object, bool atHead)
{
    return InsertAt(object, atHead ? Members().GetHeadPosition() : nullptr);
}

int HContainerList::InsertObject(Position before, HObject* object)
{
    return InsertAt(object, before);
}

int HContainerList::InsertAt(HObject* object, Position before)
{
    HPersist* member = SameStore(object);
    if (GetID() == 0 || !member || IsMember(member->GetID()) || !AcceptMember(member))
        return 0;
    std::unique_ptr<HCollectionItem> item;
    try {
        item = std::make_unique<HCollectionItem>(member->GetID());
        if (before)
            Members().InsertBefore(before, item.get());
        else
            Members().AddTail(item.get());
    } catch (const HBadAllocException&) {
        HTHROW(HToolsException, kNoMemory);
    }
    item.release()->SetObject(member);
    CountIn(member->GetID());
    SetModified();
    return 1;
}

void HContainerList::DropNode(Position position)
{
    if (m_position == position)
        m_position = Step(position);
    CountOut(MemberList::ItemAt(position)->GetID());
    Members().DeleteAt(position);
}

int HContainerList::RemoveAt(Position position)
{
    if (!position || !ReleaseMember(Load(position)))
        return 0;
    DropNode(position);
    SetModified();
    return 1;
}

int HContainerList::Remove(HObject* object)
{
    HPersist* member = SameStore(object);
    return member && member->GetID() != 0 ? RemoveByID(member->GetID()) : 0;
}

void HContainerList::RemoveAll()
{
    for (Position position = Members().GetHeadPosition(); position; position = position->pNext)
        ReleaseMember(Load(position));
    Members().DeleteAll();
    m_idCounts.clear();
    m_position = nullptr;
    SetModified();
}

int HContainerList::Contains(HObject* object)
{
    HPersist* member = SameStore(object);
    return member && member->GetID() != 0 ? ContainsID(member->GetID()) : 0;
}

void HContainerList::MoveBefore(Position position, Position next)
{
    HCollectionItem* item = MemberList::ItemAt(position);
    Position moved = next ? Members().HPtrList::InsertBefore(next, item) : Members().HPtrList::AddTail(item);
    if (m_position == position)
        m_position = moved;
    Members().HPtrList::RemoveAt(position);
}

int HContainerList::SetOrder(const HDWordArray& ids)
{
    if (ids.GetSize() == 0)
        return 0;
    for (int32_t i = 0; i < ids.GetSize(); ++i) {
        Position position = FindFromHead(ids.GetAt(i));
        if (position && position != Members().GetTailPosition())
            MoveBefore(position, nullptr);
    }
    SetModified();
    return 1;
}

int HContainerList::MoveAndMark(Position position, Position next)
{
    MoveBefore(position, next);
    SetModified();
    return 1;
}

int HContainerList::MoveUp(uint32_t id)
{
    Position position = FindFromTail(id);
    return position && position->pPrev ? MoveAndMark(position, position->pPrev) : 0;
}

int HContainerList::MoveDown(uint32_t id)
{
    Position position = FindFromHead(id);
    return position && position->pNext ? MoveAndMark(position, position->pNext->pNext) : 0;
}

int HContainerList::MoveToHead(uint32_t id)
{
    Position position = FindFromTail(id);
    return position && position->pPrev ? MoveAndMark(position, Members().GetHeadPosition()) : 0;
}

int HContainerList::MoveToTail(uint32_t id)
{
    Position position = FindFromHead(id);
    return position && position->pNext ? MoveAndMark(position, nullptr) : 0;
}

HIterator* HContainerList::GetIterator()
{
    m_position = m_reverse ? Members().GetTailPosition() : Members().GetHeadPosition();
    return this;
}

int HContainerList::HasNext()
{
    while (m_position && !Load(m_position))
        m_position = Step(m_position);
    return m_position != nullptr;
}

HObject* HContainerList::GetNext()
{
    HPersist* member = Load(m_position);
    if (!member)
        HTHROW(HInvalidArgumentException);
    m_position = Step(m_position);
    return member;
}

int HContainerList::AddStored(HObject* object)
{
    HPersist* member = SameStore(object);
    if (GetID() == 0 || !member || member->GetID() == 0 || IsMember(member->GetID()))
        return 0;
    // Only the id: the member is loaded through the item when asked for.
    auto item = std::make_unique<HCollectionItem>(member->GetID());
    Members().AddTail(item.get());
    CountIn(item.release()->GetID());
    SetModified();
    return 1;
}

int HContainerList::Detach(HObject* object)
{
    HPersist* member = SameStore(object);
    Position position = member && member->GetID() != 0 ? FindFromHead(member->GetID()) : nullptr;
    if (!position)
        return 0;
    DropNode(position);
    SetModified();
    return 1;
}
