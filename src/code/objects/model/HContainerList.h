// HContainerList: the ordered list of stored objects (class "List"). It
// stores only the ids of its members, in an order users set, and loads each
// member on demand. A container list owns its members: adding attaches a new
// object to the store, removing deletes it. Subclasses decide what taking in
// and letting go of a member means through AcceptMember and ReleaseMember.
// A list read from the store keeps its ids in one array until something
// needs the members in order: finding one member of a large list (a login
// among all users) then loads that member alone. Whether an id is a member
// is answered from a count per id, made when first asked, so building a
// list does not search it once per member added.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "objects/model/HCollection.h"
#include "objects/model/HCollectionItem.h"
#include "objects/model/HItems.h"
#include "objects/model/HIterator.h"
#include "objects/model/HPersist.h"

class HContainerList : public HPersist, public HCollection, public HIterator {
public:
    static constexpr const char* kClassName = "List";
    using MemberList = HPersistItems<HCollectionItem>;
    using Position = MemberList::Position;

    explicit HContainerList(HDatabase* store) : HPersist(store) {}

    void* GetInterface(int kind) override;
    const char* ClassName() const override { return kClassName; }
    // "Reverse" (any letter case) sets the iteration direction; it is not
    // stored and does not mark the list modified. Every other name and every
    // other overload is ignored.
    using HPersist::SetProperty;
    void SetProperty(const char* name, int value) override;
    int SetProperty(const char* name, const HValue& value) override;
    // Hands every member to ReleaseMember, then goes.
    void Delete() override;
    // A signed 32-bit count, then each member's id.
    void Read(HDatabaseBuffer& stream) override;
    void Write(HDatabaseBuffer& stream) override;

    // Takes a new member in: a container list attaches an object without id
    // (1) and refuses one that has an id (0).
    virtual int AcceptMember(HPersist* object);
    // Lets a member go: a container list deletes it (when it still loads).
    virtual int ReleaseMember(HPersist* object);

    int32_t GetCount() override;
    int IsEmpty() override { return GetCount() == 0; }
    int Add(HObject* object) override { return AddTail(object); }
    // Only on a list with an id, for an object of its store that is not a
    // member and that AcceptMember takes. HToolsException 2 when memory runs
    // out.
    int AddHead(HObject* object) override { return Insert(object, true); }
    int AddTail(HObject* object) override { return Insert(object, false); }
    // The same insertion before the member at the position (null: at the
    // tail), for lists that keep an order of their own.
    int InsertObject(Position before, HObject* object);
    // Removing asks ReleaseMember first; its refusal leaves the list alone.
    int RemoveByID(uint32_t id) override { return RemoveAt(FindFromHead(id)); }
    int Remove(HObject* object) override;
    int RemoveHead() override { return RemoveAt(Members().GetHeadPosition()); }
    int RemoveTail() override { return RemoveAt(Members().GetTailPosition()); }
    // Releases every member, then drops them all whatever ReleaseMember says.
    void RemoveAll() override;
    int ContainsID(uint32_t id) override;
    int Contains(HObject* object) override;
    // Loaded through the member's item; null when absent.
    HObject* GetByID(uint32_t id) override;
    HObject* GetHead() override { return Load(Members().GetHeadPosition()); }
    HObject* GetTail() override { return Load(Members().GetTailPosition()); }
    // Moves each named member in turn to the tail; 0 for an empty array.
    int SetOrder(const HDWordArray& ids) override;
    int MoveUp(uint32_t id) override;
    int MoveDown(uint32_t id) override;
    int MoveToHead(uint32_t id) override;
    int MoveToTail(uint32_t id) override;
    // From the head, or from the tail when "Reverse" is set.
    HIterator* GetIterator() override;
    // Appends a stored object of the same store without attaching it.
    // HBadAllocException when memory runs out.
    int AddStored(HObject* object) override;
    // Drops a member's entry without releasing the object.
    int Detach(HObject* object) override;

    // Skips members that no longer load.
    int HasNext() override;
    // HInvalidArgumentException without a current member.
    HObject* GetNext() override;

    const MemberList& GetMembers() { return Members(); }

private:
    // The object seen as a stored object of this list's store, or null.
    HPersist* SameStore(HObject* object) const;
    int Insert(HObject* object, bool atHead);
    int InsertAt(HObject* object, Position before);
    int RemoveAt(Position position);
    // Unlinks the node and frees its item; the iteration moves past it.
    void DropNode(Position position);
    Position FindFromHead(uint32_t id);
    Position FindFromTail(uint32_t id);
    HPersist* Load(Position position);
    // Moves the member at position before next (to the tail for null).
    void MoveBefore(Position position, Position next);
    // MoveBefore, then marks the list modified; answers 1.
    int MoveAndMark(Position position, Position next);
    Position Step(Position position) const { return m_reverse ? position->pPrev : position->pNext; }

    // The members in order, made from the ids read when first asked for.
    MemberList& Members();
    // Whether a member has the id, from the members' counts per id.
    bool IsMember(uint32_t id);
    // Keeps the counts per id, once made, in step with a member added or
    // dropped.
    void CountIn(uint32_t id);
    void CountOut(uint32_t id);

    MemberList m_members;
    // Read but not yet made into members, and the items of those looked up
    // alone (each holds its loaded member as a member's item does).
    std::vector<uint32_t> m_unreadIDs;
    bool m_unread = false;
    std::map<uint32_t, std::unique_ptr<HCollectionItem>> m_lookedUp;
    // The members per id, made at the first IsMember.
    std::unordered_map<uint32_t, uint32_t> m_idCounts;
    bool m_counted = false;
    Position m_position = nullptr;
    int32_t m_reverse = 0;
};
