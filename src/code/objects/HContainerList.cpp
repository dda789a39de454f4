// Stored id lists (see HContainerList.h). Members are moved by unlinking
// their node and linking a new one for the same item; the iteration
// position follows a node that moves or goes, so a walk never touches a
// freed node.
#include "objects/HContainerList.h"

#include <memory>

#include "TXTools/HException.h"
#include "TXTools/ZeroTerminatedText.h"
#include "objects/HDatabase.h"

namespace {
// Keeps an ordered list of member ids and loads a member's object through its item when it is
// needed. Insert and the removals take in and release the objects themselves, while AddStored and
// Detach only link or unlink an id. The moves relink nodes and leave the objects alone. The list
// is its own iterator with one shared m_position, so a second GetIterator restarts a walk in
// progress; call HasNext before each GetNext.
constexpr int kNoMemory = 2;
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
    m_members.Read(stream);
}

void HContainerList::Write(HDatabaseBuffer& stream)
{
    m_members.Write(stream);
}

// The nodes stay linked because the list itself is deleted next, and the answers of ReleaseMember
// are not looked at.
void HContainerList::Delete()
{
    for (Position position = m_members.GetHeadPosition(); position; position = position->pNext)
        ReleaseMember(Load(position));
    HPersist::Delete();
}

// Takes only an object that has no id yet; AddStored is the way in for one that has. Insert reads
// the id for its item after this call, not before.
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

// An id identifies an object only within its own store, so an object from another store is treated
// as no possible member.
HPersist* HContainerList::SameStore(HObject* object) const
{
    HPersist* stored = InterfaceOf<HPersist>(object);
    return stored && stored->GetStore() == GetStore() ? stored : nullptr;
}

HContainerList::Position HContainerList::FindFromHead(uint32_t id) const
{
    for (Position position = m_members.GetHeadPosition(); position; position = position->pNext)
        if (MemberList::ItemAt(position)->GetID() == id)
            return position;
    return nullptr;
}

HContainerList::Position HContainerList::FindFromTail(uint32_t id) const
{
    for (Position position = m_members.GetTailPosition(); position; position = position->pPrev)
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
    HPersist* member = SameStore(object);
    // AcceptMember comes last because it attaches the object: a refusal by an earlier test must
    // leave the object as it was.
    if (GetID() == 0 || !member || FindFromHead(member->GetID()) || !AcceptMember(member))
        return 0;
    std::unique_ptr<HCollectionItem> item;
    try {
        item = std::make_unique<HCollectionItem>(member->GetID());
        if (atHead)
            m_members.AddHead(item.get());
        else
            m_members.AddTail(item.get());
    } catch (const HBadAllocException&) {
        HTHROW(HToolsException, kNoMemory);
    }
    // Until the node is linked the smart pointer owns the item and frees it on an exception; from
    // here the list owns it.
    item.release()->SetObject(member);
    SetModified();
    return 1;
}

void HContainerList::DropNode(Position position)
{
    // Step has to run before the node is deleted. In a forward walk over A, B, C standing at B,
    // dropping B leaves the walk at C.
    if (m_position == position)
        m_position = Step(position);
    m_members.DeleteAt(position);
}

int HContainerList::RemoveAt(Position position)
{
    // The member is released first, so an answer of 0 keeps its node in the list and the list
    // unmarked.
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

// Unlike RemoveAt, this empties the list whatever ReleaseMember answers.
void HContainerList::RemoveAll()
{
    for (Position position = m_members.GetHeadPosition(); position; position = position->pNext)
        ReleaseMember(Load(position));
    m_members.DeleteAll();
    m_position = nullptr;
    SetModified();
}

int HContainerList::Contains(HObject* object)
{
    HPersist* member = SameStore(object);
    return member && member->GetID() != 0 ? ContainsID(member->GetID()) : 0;
}

// A null next means the tail. The HPtrList versions are called by name so that only nodes are made
// and dropped; the item passes to the new node and must not be freed with the old one.
void HContainerList::MoveBefore(Position position, Position next)
{
    HCollectionItem* item = MemberList::ItemAt(position);
    Position moved = next ? m_members.HPtrList::InsertBefore(next, item) : m_members.HPtrList::AddTail(item);
    if (m_position == position)
        m_position = moved;
    m_members.HPtrList::RemoveAt(position);
}

// Each listed id goes to the tail in turn, so the named members end up last in the given order and
// the others stay in front: 1, 2, 3, 4 with ids 3, 1 becomes 2, 4, 3, 1. Unknown ids are skipped.
// An array that is not empty answers 1 and marks the list even if nothing moved.
int HContainerList::SetOrder(const HDWordArray& ids)
{
    if (ids.GetSize() == 0)
        return 0;
    for (int32_t i = 0; i < ids.GetSize(); ++i) {
        Position position = FindFromHead(ids.GetAt(i));
        if (position && position != m_members.GetTailPosition())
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

// Moving down means going before the node after the next: B in A, B, C, D goes before D. For the
// last but one that node is null, which MoveBefore takes as the tail.
int HContainerList::MoveDown(uint32_t id)
{
    Position position = FindFromHead(id);
    return position && position->pNext ? MoveAndMark(position, position->pNext->pNext) : 0;
}

// A member already at the head answers 0 and leaves the list unmarked.
int HContainerList::MoveToHead(uint32_t id)
{
    Position position = FindFromTail(id);
    return position && position->pPrev ? MoveAndMark(position, m_members.GetHeadPosition()) : 0;
}

int HContainerList::MoveToTail(uint32_t id)
{
    Position position = FindFromHead(id);
    return position && position->pNext ? MoveAndMark(position, nullptr) : 0;
}

HIterator* HContainerList::GetIterator()
{
    m_position = m_reverse ? m_members.GetTailPosition() : m_members.GetHeadPosition();
    return this;
}

// Passes over members that cannot be loaded, so that a GetNext right after an answer of 1 has an
// object to return.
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
    // The walk moves on before the member is handed out, so the caller may remove that member and
    // continue.
    m_position = Step(m_position);
    return member;
}

int HContainerList::AddStored(HObject* object)
{
    HPersist* member = SameStore(object);
    if (GetID() == 0 || !member || member->GetID() == 0 || FindFromHead(member->GetID()))
        return 0;
    // Only the id: the member is loaded through the item when asked for.
    auto item = std::make_unique<HCollectionItem>(member->GetID());
    m_members.AddTail(item.get());
    item.release();
    SetModified();
    return 1;
}

// Unlinks the id without calling ReleaseMember, so the object itself is not deleted.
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
