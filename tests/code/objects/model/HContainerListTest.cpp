// Stored id lists: members attached on the way in and deleted on the way
// out, the refusals, reordering, iteration that skips members gone elsewhere
// (also while removing), the relation list's back-links, and the payload.
#include "objects/model/HContainerList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "StoreFixture.h"
#include "ValueRecordReader.h"
#include "TXTools/collections/SmallBlockAlloc.h"
#include "objects/model/HRelationList.h"

namespace {

// Runs stored lists through adding, removing, reordering, walking and reloading, and compares the
// member order as a string of one-letter names. StoredList builds a committed list, IdOf turns a
// letter into the id that the list methods take, and Walk reads the order back through the
// iterator. After Reload the tests fetch lists and objects again from the root or by id. The
// relation fixture further down builds on this one and adds an owner and two people.
class HContainerListTest : public StoreTest {
protected:
    // An attached, committed list under the root with members named by the
    // letters of names.
    HContainerList* StoredList(const char* names = "")
    {
        // The list is attached before members are added, because an unattached list refuses them.
        // Lists are named L1, L2 and so on in the order they are made, which lets tests find them
        // again by name after a reload. The closing commit leaves the list unmodified, so a later
        // IsModified answers only for what the test itself did.
        auto* list = New<HContainerList>();
        EXPECT_EQ(Root()->SetObject(("L" + std::to_string(++m_lists)).c_str(), list), 1);
        for (const char* c = names; *c; ++c)
            EXPECT_EQ(list->AddTail(Named(std::string(1, *c))), 1);
        store.Commit(0);
        return list;
    }
    // The object has no id yet, which is what AddHead and AddTail require; adding it to a list
    // gives it one. NewChild, in contrast, yields an object that already has an id.
    HTarget* Named(const std::string& name)
    {
        HTarget* object = New();
        object->SetProperty("Name", name.c_str());
        return object;
    }
    uint32_t IdOf(HContainerList* list, char name)
    {
        // Goes through the member entries instead of GetIterator, so it can be called in the
        // middle of a walk without moving that walk. Entries whose object does not load are passed
        // over.
        for (auto position = list->GetMembers().GetHeadPosition(); position; position = position->pNext) {
            HPersist* member = HContainerList::MemberList::ItemAt(position)->GetObject(&store);
            if (member && member->GetProperty("Name")->GetString()[0] == name)
                return member->GetID();
        }
        // No member has the id 0, so it can stand for "not found".
        return 0;
    }

    int m_lists = 0;
};

// The member names in iteration order.
std::string Walk(HCollection* list)
{
    std::string out;
    // HasNext is asked before every GetNext, because GetNext throws when there is no member left.
    for (HIterator* iterator = list->GetIterator(); iterator->HasNext();)
        out += iterator->GetNext()->GetProperty("Name")->GetString();
    return out;
}

} // namespace

TEST_F(HContainerListTest, AnswersTheCollectionKindAndARelationListAlsoTheRelationKind)
{
    HContainerList* list = StoredList();
    // The cast to the base comes before the cast to void*, since a base part may have another
    // address than the whole object.
    EXPECT_EQ(list->GetInterface(IFACE_COLLECTION), static_cast<void*>(static_cast<HCollection*>(list)));
    EXPECT_EQ(list->GetInterface(IFACE_RELATION), nullptr);
    EXPECT_STREQ(list->ClassName(), "List");
    HRelationList relation(&store);
    EXPECT_EQ(relation.GetInterface(IFACE_RELATION), static_cast<void*>(static_cast<HRelation*>(&relation)));
    EXPECT_NE(relation.GetInterface(IFACE_COLLECTION), nullptr);
    EXPECT_STREQ(relation.ClassName(), "Relation");
}

TEST_F(HContainerListTest, AddingAttachesANewObjectAtTheHeadOrTail)
{
    // Starting from "b", the head insertion gives "ab" and the tail insertion "abc".
    HContainerList* list = StoredList("b");
    HTarget* a = Named("a");
    HTarget* c = Named("c");
    EXPECT_EQ(list->AddHead(a), 1);
    EXPECT_EQ(list->Add(c), 1);
    EXPECT_NE(a->GetID(), 0u);
    EXPECT_NE(c->GetID(), 0u);
    EXPECT_TRUE(list->IsModified());
    EXPECT_EQ(Walk(list), "abc");
    EXPECT_EQ(list->GetHead(), a);
    EXPECT_EQ(list->GetTail(), c);
    EXPECT_EQ(list->GetByID(c->GetID()), c);
    EXPECT_TRUE(list->ContainsID(a->GetID()));
    EXPECT_TRUE(list->Contains(a));
}

TEST_F(HContainerListTest, AddingIsRefusedWithoutChange)
{
    MemoryStore other;
    // An object belongs to the store that created it, so one made here must be refused by a list
    // of the fixture's store.
    ASSERT_TRUE(other.Create("other", 3, nullptr));
    struct Case {
        const char* what;
        HObject* object;
        bool listAttached;
    } cases[] = {
        {"list not attached", Named("x"), false},
        {"object already has an id", NewChild(Root(), "Stored"), true},
        {"object of another store", other.CreateObject("Object"), true},
        {"not a stored object", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets its own list: a committed one holding a single member, or one that was
        // never attached and stays empty.
        HContainerList* list = c.listAttached ? StoredList("a") : New<HContainerList>();
        // The refusal must not touch the object either: a new one stays without an id and a stored
        // one keeps the id it had.
        uint32_t idBefore = c.object ? c.object->GetID() : 0;
        EXPECT_EQ(list->AddTail(c.object), 0);
        EXPECT_EQ(list->AddHead(c.object), 0);
        EXPECT_EQ(list->GetCount(), c.listAttached ? 1 : 0);
        if (c.object) {
            EXPECT_EQ(c.object->GetID(), idBefore);
        }
        // Only an attached list is required to be unmodified; for a list without an id the
        // condition is false whatever its flag says.
        EXPECT_EQ(list->IsModified() && list->GetID() != 0, false);
    }
}

TEST_F(HContainerListTest, AddStoredTakesAnAttachedObjectWithoutAttachingIt)
{
    HContainerList* list = StoredList();
    HTarget* stored = NewChild(Root(), "Stored");
    stored->SetProperty("Name", "s");
    uint32_t id = stored->GetID();
    // The same object is refused by AddTail because it has an id, and then accepted by AddStored,
    // which demands one.
    EXPECT_EQ(list->AddTail(stored), 0);
    EXPECT_EQ(list->AddStored(stored), 1);
    EXPECT_EQ(stored->GetID(), id);
    EXPECT_EQ(list->AddStored(stored), 0);  // already a member
    EXPECT_EQ(list->AddStored(Named("new")), 0);  // no id
    EXPECT_EQ(Walk(list), "s");
    HRelationList relation(&store);
    EXPECT_EQ(relation.AddStored(stored), 0);
}

TEST_F(HContainerListTest, RemovingDeletesTheMember)
{
    HContainerList* list = StoredList("abcd");
    uint32_t a = IdOf(list, 'a');
    uint32_t b = IdOf(list, 'b');
    HObject* c = list->GetByID(IdOf(list, 'c'));
    // The id is read before the removal, because the object must not be used once Remove has
    // deleted it.
    uint32_t cId = c->GetID();
    // The list shrinks from "abcd" to "acd", "ad" and "d", then to nothing; the second RemoveTail
    // meets an empty list and answers 0.
    EXPECT_EQ(list->RemoveByID(b), 1);
    EXPECT_EQ(list->Remove(c), 1);
    EXPECT_EQ(list->RemoveHead(), 1);
    EXPECT_EQ(Walk(list), "d");
    EXPECT_EQ(list->RemoveTail(), 1);
    EXPECT_EQ(list->RemoveTail(), 0);
    EXPECT_EQ(list->RemoveByID(a), 0);
    store.Commit(0);
    for (uint32_t id : {a, b, cId})
        EXPECT_FALSE(store.Contains(id)) << id;
}

// Lookups meet in the middle of the list: every member of lists of odd and
// even length is found from whichever end is nearer, and an id of another
// list, of the list itself or 0 is not.
TEST_F(HContainerListTest, GetByIDFindsEveryMemberFromEitherEnd)
{
    const uint32_t elsewhere = IdOf(StoredList("xy"), 'x');
    // With seven members the two ends meet at d, the fourth. The empty string leaves only the
    // absent ids to look up, so an empty list is covered as well.
    for (const char* names : {"", "a", "ab", "abc", "abcd", "abcdefg"}) {
        HContainerList* list = StoredList(names);
        for (const char* c = names; *c; ++c) {
            HObject* found = list->GetByID(IdOf(list, *c));
            ASSERT_NE(found, nullptr) << names << " " << *c;
            EXPECT_EQ(found->GetProperty("Name")->GetString()[0], *c) << names;
        }
        for (uint32_t absent : {elsewhere, list->GetID(), 0u})
            EXPECT_EQ(list->GetByID(absent), nullptr) << names << " " << absent;
    }
}

TEST_F(HContainerListTest, DetachDropsTheEntryButKeepsTheObject)
{
    HContainerList* list = StoredList("ab");
    // The pointer stays usable after Detach, since only the list's entry goes; the object is asked
    // for its id again at the end.
    HObject* a = list->GetHead();
    EXPECT_EQ(list->Detach(a), 1);
    EXPECT_EQ(list->Detach(a), 0);
    EXPECT_EQ(Walk(list), "b");
    store.Commit(0);
    EXPECT_TRUE(store.Contains(a->GetID()));
}

TEST_F(HContainerListTest, SetOrderMovesTheNamedMembersToTheTailInArrayOrder)
{
    // Each named member moves to the tail in turn. For "ca", c moves first and gives "abdc", then
    // a gives "bdca". An id that is not a member is passed over, so "?b" only moves b. An empty
    // order changes nothing and answers 0.
    struct Case {
        const char* order;  // member names; '?' is an id that is not a member
        int answer;
        const char* after;
    } cases[] = {
        {"ca", 1, "bdca"},
        {"", 0, "abcd"},
        {"d", 1, "abcd"},   // already last: answered 1 all the same
        {"?b", 1, "acdb"},
        {"abcd", 1, "abcd"},
        {"dcba", 1, "dcba"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        HContainerList* list = StoredList("abcd");
        HDWordArray ids;
        for (const char* n = c.order; *n; ++n)
            ids.Add(*n == '?' ? 9999 : IdOf(list, *n));
        EXPECT_EQ(list->SetOrder(ids), c.answer);
        // The flag follows the answer, not the resulting order: "d" and "abcd" leave the order as
        // it was and still mark the list modified.
        EXPECT_EQ(list->IsModified(), c.answer == 1);
        EXPECT_EQ(Walk(list), c.after);
    }
}

TEST_F(HContainerListTest, MovesAnswerWhetherTheMemberMoved)
{
    using Move = int (HContainerList::*)(uint32_t);
    // Moving c up and moving b down swap the same pair, so both give "acbd". A move that has
    // nowhere to go, or an id that is not a member, answers 0 and leaves the list unmodified.
    struct Case {
        const char* what;
        Move move;
        char member;
        int answer;
        const char* after;
    } cases[] = {
        {"up", &HContainerList::MoveUp, 'c', 1, "acbd"},
        {"up from the head", &HContainerList::MoveUp, 'a', 0, "abcd"},
        {"down", &HContainerList::MoveDown, 'b', 1, "acbd"},
        {"down from the tail", &HContainerList::MoveDown, 'd', 0, "abcd"},
        {"to head", &HContainerList::MoveToHead, 'c', 1, "cabd"},
        {"to head from the head", &HContainerList::MoveToHead, 'a', 0, "abcd"},
        {"to tail", &HContainerList::MoveToTail, 'b', 1, "acdb"},
        {"to tail from the tail", &HContainerList::MoveToTail, 'd', 0, "abcd"},
        {"not a member", &HContainerList::MoveUp, '?', 0, "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HContainerList* list = StoredList("abcd");
        EXPECT_EQ((list->*c.move)(c.member == '?' ? 9999 : IdOf(list, c.member)), c.answer);
        EXPECT_EQ(list->IsModified(), c.answer == 1);
        EXPECT_EQ(Walk(list), c.after);
    }
}

TEST_F(HContainerListTest, IterationSkipsAMemberDeletedElsewhere)
{
    HContainerList* list = StoredList("abc");
    uint32_t b = IdOf(list, 'b');
    Reload();
    // The member is deleted through the store, behind the back of the list, whose stored ids still
    // name it.
    ASSERT_TRUE(store.DeleteID(b));
    store.Commit(0);
    auto* loaded = dynamic_cast<HContainerList*>(Root()->GetObject("L1"));
    EXPECT_EQ(Walk(loaded), "ac");
    // The count is that of the entries, so it still includes b and can be higher than the number
    // of members a walk yields.
    EXPECT_EQ(loaded->GetCount(), 3);
    loaded->SetProperty("Reverse", 1);
    EXPECT_EQ(Walk(loaded), "ca");
}

TEST_F(HContainerListTest, ReverseStartsAtTheTailAndIsNeitherStoredNorAChange)
{
    HContainerList* list = StoredList("abc");
    // The cases share one list and build on each other. The switch is off again before the 1u
    // case, so "abc" there shows that the unsigned overload does not turn it on. The property name
    // matches in any case, and the text "1" counts as on.
    struct Case {
        void (*set)(HContainerList*);
        const char* walk;
    } cases[] = {
        {[](HContainerList* l) { l->SetProperty("Reverse", 1); }, "cba"},
        {[](HContainerList* l) { l->SetProperty("REVERSE", 0); }, "abc"},
        {[](HContainerList* l) { l->SetProperty("reverse", HValue().SetString("1")); }, "cba"},
        {[](HContainerList* l) { l->SetProperty("Reverse", HValue()); }, "abc"},
        {[](HContainerList* l) { l->SetProperty("Reverse", 1u); }, "abc"},  // that overload is ignored
        {[](HContainerList* l) { l->SetProperty("Other", 1); }, "abc"},
    };
    for (const auto& c : cases) {
        c.set(list);
        EXPECT_EQ(Walk(list), c.walk);
    }
    // Reverse is switched on once more, so that the forward walk after the reload proves the
    // switch was not stored.
    list->SetProperty("Reverse", 1);
    EXPECT_FALSE(list->IsModified());
    EXPECT_TRUE(list->GetProperty("Reverse")->IsEmpty());
    Reload();
    EXPECT_EQ(Walk(InterfaceOf<HCollection>(Root()->GetObject("L1"))), "abc");
}

TEST_F(HContainerListTest, GetNextWithoutACurrentMemberThrows)
{
    HContainerList* list = StoredList("a");
    HIterator* iterator = list->GetIterator();
    ASSERT_TRUE(iterator->HasNext());
    // This takes the only member, so the iterator has no current one when GetNext is called again.
    iterator->GetNext();
    EXPECT_FALSE(iterator->HasNext());
    EXPECT_THROW(iterator->GetNext(), HInvalidArgumentException);
}

TEST_F(HContainerListTest, RemovingOrMovingTheNextMemberDuringAWalkKeepsTheWalkOnTheList)
{
    HContainerList* list = StoredList("abcd");
    // The walk has a next member that must be kept valid: when b goes, c takes its place. Once c
    // is read, d is next.
    HIterator* iterator = list->GetIterator();
    ASSERT_TRUE(iterator->HasNext());
    EXPECT_STREQ(iterator->GetNext()->GetProperty("Name")->GetString(), "a");
    EXPECT_EQ(list->RemoveByID(IdOf(list, 'b')), 1);  // the next one goes
    ASSERT_TRUE(iterator->HasNext());
    EXPECT_STREQ(iterator->GetNext()->GetProperty("Name")->GetString(), "c");
    EXPECT_EQ(list->MoveToHead(IdOf(list, 'd')), 1);  // the walk follows it to its new place
    std::string rest;
    while (iterator->HasNext())
        rest += iterator->GetNext()->GetProperty("Name")->GetString();
    // Moving d to the head makes the list "dac", and the walk goes on from d's new place, so a and
    // c are yielded a second time.
    EXPECT_EQ(rest, "dac");
    list->GetIterator();
    list->RemoveAll();
    EXPECT_FALSE(iterator->HasNext());
}

TEST_F(HContainerListTest, DeletingOrEmptyingAContainerListDeletesItsMembers)
{
    HContainerList* list = StoredList("ab");
    uint32_t a = IdOf(list, 'a');
    uint32_t b = IdOf(list, 'b');
    HContainerList* other = StoredList("c");
    uint32_t c = IdOf(other, 'c');
    // L1 is the first list made here, so its members go because the list itself is deleted, while
    // those of the second list go through RemoveAll.
    Root()->RemoveObject("L1");
    other->RemoveAll();
    EXPECT_EQ(other->GetCount(), 0);
    EXPECT_TRUE(other->IsModified());
    store.Commit(0);
    for (uint32_t id : {a, b, c})
        EXPECT_FALSE(store.Contains(id)) << id;
}

TEST_F(HContainerListTest, MembersSurviveAReloadAndThePayloadIsCountThenIds)
{
    HContainerList* list = StoredList("xyz");
    list->MoveToHead(IdOf(list, 'z'));
    // The commit writes the new order into the record that is decoded next.
    store.Commit(0);
    // The root has id 1, the list got 2, and x, y and z got 3, 4 and 5 as they were added. With z
    // moved to the head the ids read 5, 3, 4.
    EXPECT_EQ(DecodeValueRecordInPython(store.GetRecords().at(list->GetID())),
              "{\"id\":2,\"class\":\"List\",\"ids\":[5,3,4]}");
    Reload();
    EXPECT_EQ(Walk(InterfaceOf<HCollection>(Root()->GetObject("L1"))), "zxy");
}

namespace {

// An owner with a type-2 relation list "Members" whose members link back
// through "Team", and a type-3 list "Friends" mirrored by "Friends".
class HRelationListTest : public HContainerListTest {
protected:
    void SetUp() override
    {
        HContainerListTest::SetUp();
        owner = NewChild(Root(), "Owner");
        ASSERT_EQ(owner->AddRelation("Members", New<HRelationList>(), "Team", RELATION_LIST), 1);
        // The people are stored children of the root, because a relation list takes only objects
        // that already have an id. In people, index 0 is p and index 1 is q.
        for (const char* name : {"p", "q"}) {
            HTarget* person = NewChild(Root(), name);
            person->SetProperty("Name", name);
            people.push_back(person);
        }
        store.Commit(0);
    }
    // The list is looked up through owner on each call, so after a reload it is enough to assign
    // owner again.
    HCollection* Members() { return InterfaceOf<HCollection>(owner->GetRelation("Members", RELATION_LIST, nullptr)); }
    bool LinksBack(HTarget* person) { return person->GetRelation("Team", RELATION_LIST_LINK, nullptr) == owner; }

    HTarget* owner = nullptr;
    std::vector<HTarget*> people;
};

} // namespace

TEST_F(HRelationListTest, AddingLinksBackAndRemovingUnlinksWithoutDeleting)
{
    EXPECT_EQ(Members()->Add(people[0]), 1);
    EXPECT_EQ(Members()->AddHead(people[1]), 1);
    EXPECT_EQ(Walk(Members()), "qp");
    EXPECT_TRUE(LinksBack(people[0]));
    // This is the reverse of a container list, whose Add takes new objects and refuses stored
    // ones.
    EXPECT_EQ(Members()->Add(New()), 0);  // a relation list takes stored objects only
    EXPECT_EQ(Members()->Remove(people[0]), 1);
    EXPECT_FALSE(LinksBack(people[0]));
    store.Commit(0);
    EXPECT_TRUE(store.Contains(people[0]->GetID()));
}

TEST_F(HRelationListTest, AMemberThatNoLongerLoadsIsDroppedOnlyByRemoveAll)
{
    Members()->Add(people[0]);
    Members()->Add(people[1]);
    uint32_t gone = people[0]->GetID();
    uint32_t stays = people[1]->GetID();
    Reload();
    store.DeleteID(gone);
    store.Commit(0);
    owner = InterfaceOf<HTarget>(Root()->GetObject("Owner"));
    // p can no longer be loaded, so its place is left null and only people[1] may be used from
    // here on. q is loaded by the id noted before the reload.
    people = {nullptr, InterfaceOf<HTarget>(store.LoadObject(stays, nullptr, nullptr))};
    // Removing a single member needs its object, so the entry of one that does not load stays and
    // still counts.
    EXPECT_EQ(Members()->RemoveByID(gone), 0);
    EXPECT_EQ(Members()->GetCount(), 2);
    // RemoveAll drops the dead entry along with the other and still takes the back-link off q.
    Members()->RemoveAll();
    EXPECT_EQ(Members()->GetCount(), 0);
    EXPECT_FALSE(LinksBack(people[1]));
}

TEST_F(HRelationListTest, DeletingTheRelationListOnlyRemovesTheBackLinks)
{
    Members()->Add(people[0]);
    Members()->Add(people[1]);
    // Removing the relation deletes its list, but unlike with a container list the members stay
    // stored and lose only their link to the owner.
    owner->RemoveRelation("Members");
    store.Commit(0);
    for (HTarget* person : people) {
        EXPECT_TRUE(store.Contains(person->GetID()));
        EXPECT_FALSE(LinksBack(person));
    }
}

TEST_F(HRelationListTest, MutualListsKeepBothSidesInStep)
{
    // Both people need a list of their own before the first Add, and the relation names itself as
    // its counterpart, so adding q to p's list also puts p in q's.
    for (HTarget* person : people)
        ASSERT_EQ(person->AddRelation("Friends", New<HRelationList>(), "Friends", RELATION_MUTUAL_LIST), 1);
    auto friends = [](HTarget* person) {
        return InterfaceOf<HCollection>(person->GetRelation("Friends", RELATION_MUTUAL_LIST, nullptr));
    };
    EXPECT_EQ(friends(people[0])->Add(people[1]), 1);
    EXPECT_EQ(Walk(friends(people[1])), "p");
    // The pair was linked from p's side and is taken apart from q's, so a change on either side
    // must reach the other.
    EXPECT_EQ(friends(people[1])->Remove(people[0]), 1);
    EXPECT_EQ(friends(people[0])->GetCount(), 0);
    EXPECT_EQ(friends(people[1])->Add(people[0]), 1);
    // No commit is made here before the reload; both lists are still expected to hold the link
    // afterwards.
    Reload();
    EXPECT_EQ(Walk(friends(InterfaceOf<HTarget>(Root()->GetObject("p")))), "q");
    EXPECT_EQ(Walk(friends(InterfaceOf<HTarget>(Root()->GetObject("q")))), "p");
}

TEST_F(HContainerListTest, AMemberNamingItsListOrTheRootIsLetGoButNeverDeleted)
{
    // As a damaged record can make it: the list and the root among the
    // members. Letting go of them, one at a time or by deleting the list,
    // deletes only the real members.
    HContainerList* list = StoredList("a");
    const uint32_t a = IdOf(list, 'a');
    const uint32_t listID = list->GetID();
    // The members are now a and the list itself. With the root added there are three, and
    // RemoveTail lets go of the root again, which leaves two. The root is then added once more, so
    // that deleting the list meets both special members.
    ASSERT_EQ(list->AddStored(list), 1);
    ASSERT_EQ(list->AddStored(Root()), 1);
    EXPECT_EQ(list->RemoveTail(), 1);
    EXPECT_EQ(list->GetCount(), 2);
    ASSERT_EQ(list->AddStored(Root()), 1);
    EXPECT_EQ(Root()->RemoveObject("L1"), 1);
    store.Commit(0);
    // Id 1 is the root, which must survive although the deleted list named it as a member.
    EXPECT_TRUE(store.Contains(1));
    for (uint32_t id : {a, listID})
        EXPECT_FALSE(store.Contains(id)) << id;
    Reload();
    EXPECT_EQ(Root()->GetObject("L1"), nullptr);
}

// A login finds one user among all of them: a list read from the store
// answers one member, its count and whether it holds an id without making
// an entry for every member; asked for them in order, it has them all, the
// member looked up among them, and it is stored as it was read.
TEST_F(HContainerListTest, OneMemberOfALargeStoredListIsFoundWithoutTheOthers)
{
    constexpr int kMembers = 3000;
    HContainerList* list = StoredList();
    std::string names;
    for (int i = 0; i < kMembers; ++i) {
        // Letters repeat every 26 members, so member 1234 is called "m": 1234 % 26 is 12.
        names += static_cast<char>('a' + i % 26);
        ASSERT_EQ(list->AddTail(Named(names.substr(i, 1))), 1);
    }
    const uint32_t listID = list->GetID();
    uint32_t ids[kMembers];
    int index = 0;
    for (auto position = list->GetMembers().GetHeadPosition(); position; position = position->pNext)
        ids[index++] = HContainerList::MemberList::ItemAt(position)->GetID();
    Reload();
    // The pool use is taken after the reload but before the list is fetched, so the difference
    // below includes loading the list and one member.
    const size_t inUseBefore = GetSmallBlockTotalBytes() - GetSmallBlockFreeBytes();
    auto* stored = dynamic_cast<HContainerList*>(Root()->GetObject("L1"));
    ASSERT_NE(stored, nullptr);
    HObject* member = stored->GetByID(ids[1234]);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(std::string(member->GetProperty("Name")->GetString()), names.substr(1234, 1));
    // A repeated lookup must answer the same object, not a second copy of it.
    EXPECT_EQ(stored->GetByID(ids[1234]), member);
    EXPECT_EQ(stored->GetByID(listID), nullptr);
    EXPECT_EQ(stored->ContainsID(ids[kMembers - 1]), 1);
    EXPECT_EQ(stored->ContainsID(listID), 0);
    EXPECT_EQ(stored->GetCount(), kMembers);
    // One entry of a list costs some 80 bytes of the pool; the few objects
    // loaded here cost far less than the entries of all members would.
    if (GetSmallBlockTotalBytes() > 0) {
        // The limit is 60,000 bytes, while entries of 80 bytes for all 3000 members would take
        // about 240,000. A pool that reports no total is not measured.
        EXPECT_LT(GetSmallBlockTotalBytes() - GetSmallBlockFreeBytes() - inUseBefore, kMembers * 20u);
    }
    EXPECT_FALSE(stored->IsModified());
    store.Commit(0);
    // The full walk needs every member. Its order must match the stored one, including the member
    // that was looked up early.
    EXPECT_EQ(Walk(stored), names);
    EXPECT_EQ(stored->GetByID(ids[1234]), member);
    ASSERT_EQ(stored->AddTail(Named("z")), 1);
    Reload();
    stored = dynamic_cast<HContainerList*>(Root()->GetObject("L1"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(Walk(stored), names + "z");
    Reload();
    stored = dynamic_cast<HContainerList*>(Root()->GetObject("L1"));
    ASSERT_NE(stored, nullptr);
    // After another reload this is the first call on the list, so the tail must be found and
    // removed without an earlier lookup or walk. Only the added z goes.
    EXPECT_EQ(stored->RemoveTail(), 1);
    EXPECT_EQ(Walk(stored), names);
}

// Whether an id is a member follows every change of the list: adding,
// removing, detaching, emptying, a reload, and a stored list that names an
// id twice (it stays a member until both entries go).
TEST_F(HContainerListTest, MembershipFollowsEveryChange)
{
    HContainerList* list = StoredList("abc");
    const uint32_t a = IdOf(list, 'a');
    const uint32_t c = IdOf(list, 'c');
    HObject* stored = list->GetByID(a);
    EXPECT_EQ(list->AddStored(stored), 0);
    // Detaching a leaves "bc", and adding it back puts it at the tail, hence "bca" below.
    EXPECT_EQ(list->Detach(stored), 1);
    EXPECT_EQ(list->ContainsID(a), 0);
    EXPECT_EQ(list->AddStored(stored), 1);
    EXPECT_EQ(list->ContainsID(a), 1);
    EXPECT_EQ(Walk(list), "bca");
    // The payload ends with the last member's id: name a in c's place.
    Reload();
    list = dynamic_cast<HContainerList*>(Root()->GetObject("L1"));
    ASSERT_NE(list, nullptr);
    // This is a reference to the stored record itself, so the replacement below edits what the
    // store will read.
    std::string& record = store.GetRecords().at(list->GetID());
    ASSERT_EQ(record.compare(record.size() - 4, 4, reinterpret_cast<const char*>(&a), 4), 0);
    // The ids take four bytes each and end with b, c, a. The last four bytes are a's, so the four
    // before them are c's; afterwards the record names b, a, a.
    record.replace(record.size() - 8, 4, reinterpret_cast<const char*>(&a), 4);
    // The list loaded above still knows c. Closing and reopening the store makes the next
    // GetObject read the edited record.
    ASSERT_TRUE(store.Close(nullptr));
    ASSERT_TRUE(store.Open("memory", 3, nullptr, 0, nullptr));
    list = dynamic_cast<HContainerList*>(Root()->GetObject("L1"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->ContainsID(c), 0);
    stored = list->GetByID(a);
    ASSERT_NE(stored, nullptr);
    // One of the two entries goes here, so a is still a member and AddStored refuses it; the
    // second Detach removes the last entry.
    EXPECT_EQ(list->Detach(stored), 1);
    EXPECT_EQ(list->ContainsID(a), 1);
    EXPECT_EQ(list->AddStored(stored), 0);
    EXPECT_EQ(list->Detach(stored), 1);
    EXPECT_EQ(list->ContainsID(a), 0);
    EXPECT_EQ(list->AddStored(stored), 1);
    // The list holds b and a at this point. Emptying it must also clear what ContainsID knows, and
    // the list must still take new members.
    list->RemoveAll();
    EXPECT_EQ(list->ContainsID(a), 0);
    EXPECT_EQ(list->AddTail(Named("d")), 1);
    EXPECT_EQ(Walk(list), "d");
}

// Adding a member does not search the members already there: a list of
// 200,000 is built in well under a second, where a search per member took
// minutes.
TEST_F(HContainerListTest, BuildingALargeListTakesTimeInProportionToItsMembers)
{
    constexpr int kMembers = 200000;
    HContainerList* list = StoredList();
    // A steady clock never runs backwards, so a change of the system time cannot distort the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kMembers; ++i)
        ASSERT_EQ(list->AddTail(New()), 1);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(list->GetCount(), kMembers);
    // The limit leaves ample room for slow machines. A search of all earlier members on each
    // addition would add up to about 20 billion steps for 200,000 members.
    EXPECT_LT(seconds, 20.0);
}
