// Relations kept in both directions: peer links, owned lists whose members
// link back, mutual lists, owned maps whose members carry their entry value,
// and the suspension of back-link upkeep.
#include "objects/model/HRelation.h"

#include <gtest/gtest.h>

#include "RelationDoubles.h"
#include "StoreFixture.h"

namespace {

// Members are attached before use because a relation needs an id at both ends; an object fresh
// from New has none.
class HRelationTest : public StoreTest {
protected:
    // An attached member below the root.
    HTarget* Member(const char* name) { return NewChild(Root(), name); }
    // A new owned list under the relation name of owner.
    TestList* AddList(HTarget* owner, const char* name, const char* key, int32_t type = RELATION_LIST)
    {
        // The list must be new and without an id, since the relation takes it over and attaches
        // it. The key is the name under which each member will hold its link back to the owner.
        TestList* list = New<TestList>();
        EXPECT_EQ(owner->AddRelation(name, list, key, type), 1);
        return list;
    }
    // Looks at the raw entry instead of the related object, so a test can check type, key and
    // value. It answers null when the object has no relation of that name, and letter case is
    // ignored.
    static HRelationItem* Item(HTarget* object, const char* name)
    {
        return object->GetRelations().Find(name);
    }
};

} // namespace

TEST_F(HRelationTest, PeerLinksAreMirrored)
{
    HTarget* a = Member("A");
    HTarget* b = Member("B");
    ASSERT_EQ(a->AddRelation("Partner", b, "PartnerOf", RELATION_PEER), 1);
    // The mirror swaps name and key: A holds "Partner" with key "PartnerOf", so B holds
    // "PartnerOf" with key "Partner" and the id of A. Either side can then find and remove the
    // other.
    HRelationItem* mirror = Item(b, "partnerof");
    ASSERT_NE(mirror, nullptr);
    EXPECT_STREQ(mirror->GetKey().GetText(), "Partner");
    EXPECT_EQ(mirror->GetType(), RELATION_PEER);
    EXPECT_EQ(mirror->GetID(), a->GetID());
    EXPECT_EQ(b->GetRelation("PartnerOf"), a);
    EXPECT_EQ(a->GetRelation("Partner", RELATION_LIST, nullptr), nullptr) << "another type answers nothing";

    // Removing one side takes the mirror with it. The second call finds nothing and answers 0.
    EXPECT_EQ(a->RemoveRelation("PARTNER"), 1);
    EXPECT_EQ(Item(b, "PartnerOf"), nullptr);
    EXPECT_EQ(a->RemoveRelation("Partner"), 0);
}

TEST_F(HRelationTest, RelinkingAPeerMovesTheMirror)
{
    HTarget* a = Member("A");
    HTarget* b = Member("B");
    HTarget* c = Member("C");
    ASSERT_EQ(a->AddRelation("Partner", b, "PartnerOf", RELATION_PEER), 1);
    // Reusing a name with the same type replaces the link. The old peer's mirror has to go first
    // or B would still point at A, while A points at C.
    ASSERT_EQ(a->AddRelation("Partner", c, "PartnerOf", RELATION_PEER), 1);
    EXPECT_EQ(Item(b, "PartnerOf"), nullptr);
    EXPECT_NE(Item(c, "PartnerOf"), nullptr);
    EXPECT_EQ(a->GetRelation("Partner"), c);
    // A name that is in use keeps its relation type, so switching from a peer to a list link is
    // refused even though B is a valid target.
    EXPECT_EQ(a->AddRelation("Partner", b, "PartnerOf", RELATION_LIST_LINK), 0) << "the type must stay";
}

TEST_F(HRelationTest, RefusedRelations)
{
    HTarget* a = Member("A");
    HTarget* b = Member("B");
    // Not attached anywhere, so its id is 0. A relation is stored by id and cannot refer to such
    // an object from either end.
    HTarget* unattached = New();
    b->SetProperty("Taken", 1);
    a->SetProperty("Prop", 1);
    // The cases vary one condition at a time. A name must be free on both sides: the mirror name
    // is checked against the peer's properties, and the relation name against the properties,
    // children and reserved names of the source. "A" counts as a child of the root because Member
    // attached it there.
    struct Case {
        const char* what;
        HTarget* from;
        const char* name;
        HObject* to;
        const char* key;
    } cases[] = {
        {"from an object without id", unattached, "R", b, "K"},
        {"to an object without id", a, "R", unattached, "K"},
        {"mirror name used on the peer", a, "R", b, "Taken"},
        {"name is a property", a, "Prop", b, "K"},
        {"name is a child", Root(), "A", b, "K"},
        {"reserved name", a, "Objects", b, "K"},
        {"empty key", a, "R", b, ""},
        {"no peer", a, "R", nullptr, "K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.from->AddRelation(c.name, c.to, c.key, RELATION_PEER), 0);
    }
    EXPECT_EQ(a->AddRelation("R", b, "K", 6), 0) << "unknown type";
    // A refusal must leave no half-made pair, so both sides are checked for leftover entries.
    EXPECT_EQ(a->GetRelations().GetCount(), 0);
    EXPECT_EQ(b->GetRelations().GetCount(), 0);
}

TEST_F(HRelationTest, ListMembersLinkBackToTheOwner)
{
    HTarget* owner = Member("Owner");
    TestList* list = AddList(owner, "Members", "MemberOf");
    EXPECT_NE(list->GetID(), 0u) << "the owned list is attached with its relation";
    HTarget* m1 = Member("M1");
    HTarget* m2 = Member("M2");
    ASSERT_EQ(list->Add(m1), 1);
    ASSERT_EQ(list->Add(m2), 1);
    HRelationItem* back = Item(m1, "MemberOf");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetType(), RELATION_LIST_LINK);
    EXPECT_STREQ(back->GetKey().GetText(), "Members");
    // The back-link resolves to the owner and not to the list, while the owner's own relation
    // resolves to the list. A member reaches the list by way of the owner and the key "Members".
    EXPECT_EQ(m1->GetRelation("MemberOf"), owner);
    EXPECT_EQ(owner->GetRelation("Members", RELATION_LIST, nullptr), list);

    // Removal from the list unlinks the removed member alone; M2 keeps its back-link.
    ASSERT_EQ(list->Remove(m1), 1);
    EXPECT_EQ(Item(m1, "MemberOf"), nullptr);
    EXPECT_NE(Item(m2, "MemberOf"), nullptr);
}

TEST_F(HRelationTest, MemberUsingTheBackLinkNameIsNotAdded)
{
    HTarget* owner = Member("Owner");
    TestList* list = AddList(owner, "Members", "MemberOf");
    HTarget* member = Member("M");
    // The name differs from the back-link name in letter case alone and still blocks it. Since the
    // back-link cannot be made, the list must not keep the entry either, or the two directions
    // would disagree.
    member->SetProperty("memberof", "busy");
    EXPECT_EQ(list->Add(member), 0);
    EXPECT_EQ(list->GetCount(), 0);
}

TEST_F(HRelationTest, LinkingToAListAddsToIt)
{
    HTarget* owner = Member("Owner");
    TestList* list = AddList(owner, "Members", "MemberOf");
    HTarget* member = Member("M");
    // The same pair can be made from the member's side. The key names the list to look up on the
    // owner, so an owner without that list gives 0.
    ASSERT_EQ(member->AddRelation("MemberOf", owner, "Members", RELATION_LIST_LINK), 1);
    EXPECT_EQ(list->ContainsID(member->GetID()), 1);
    EXPECT_EQ(list->GetCount(), 1) << "the list adds without making a second back-link";
    // Unlinking from the member's side also takes the entry out of the list.
    ASSERT_EQ(member->RemoveRelation("MemberOf"), 1);
    EXPECT_EQ(list->GetCount(), 0);
    EXPECT_EQ(member->AddRelation("MemberOf", owner, "NoSuchList", RELATION_LIST_LINK), 0);
}

TEST_F(HRelationTest, DeletingTheOwnerRemovesEveryBackLink)
{
    HTarget* owner = Member("Owner");
    TestList* list = AddList(owner, "Members", "MemberOf");
    uint32_t listID = list->GetID();
    HTarget* m1 = Member("M1");
    HTarget* m2 = Member("M2");
    list->Add(m1);
    list->Add(m2);
    // The deletion starts from objects read back from the store, so the members have to be found
    // through the stored list rather than through pointers left from building it.
    Reload();
    HTarget* member1 = dynamic_cast<HTarget*>(store.GetObject("M1"));
    HTarget* member2 = dynamic_cast<HTarget*>(store.GetObject("M2"));
    ASSERT_NE(Item(member1, "MemberOf"), nullptr);
    // The links are checked before the commit: members are unlinked as part of the removal itself.
    EXPECT_EQ(Root()->RemoveObject("Owner"), 1);
    EXPECT_EQ(Item(member1, "MemberOf"), nullptr);
    EXPECT_EQ(Item(member2, "MemberOf"), nullptr);
    // The stored record of the list disappears with this commit, so the count is taken after it.
    store.Commit(0);
    EXPECT_EQ(store.GetRecords().count(listID), 0u) << "the owned list goes with its owner";
}

TEST_F(HRelationTest, ListOfTheOwnerLoadsBoundAfterAReload)
{
    HTarget* owner = Member("Owner");
    AddList(owner, "Members", "MemberOf");
    Member("M");
    Reload();
    HTarget* loadedOwner = dynamic_cast<HTarget*>(store.GetObject("Owner"));
    HRelationItem* item = nullptr;
    // The third argument receives the relation entry. It lets the test check that the loaded list
    // is bound to that very entry and to the loaded owner, which the list needs in order to link
    // members.
    HObject* loaded = loadedOwner->GetRelation("members", RELATION_LIST, &item);
    TestList* list = dynamic_cast<TestList*>(loaded);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetOwner(), loadedOwner);
    EXPECT_EQ(list->GetRelationItem(), item);
    HObject* member = store.GetObject("M");
    // Adding after a reload must still make the back-link, which proves that the binding works and
    // is not just recorded.
    ASSERT_EQ(list->Add(member), 1);
    EXPECT_EQ(dynamic_cast<HTarget*>(member)->GetRelation("MemberOf"), loadedOwner);
}

TEST_F(HRelationTest, OwnedRelationsMustBeNewRelationObjects)
{
    HTarget* owner = Member("Owner");
    // An owned relation object belongs to one entry. Once attached it has an id, and that is how a
    // second AddRelation recognises and refuses it.
    TestList* stored = AddList(owner, "Existing", "K");
    EXPECT_EQ(owner->AddRelation("Other", stored, "K", RELATION_LIST), 0) << "already has an id";
    EXPECT_EQ(owner->AddRelation("Plain", New(), "K", RELATION_LIST), 0) << "not a relation object";
    EXPECT_EQ(owner->AddRelation("Map", New<TestList>(), "K", RELATION_MAP), 0) << "a list is not a map";
    EXPECT_EQ(owner->AddRelation("Existing", New<TestList>(), "K", RELATION_LIST), 0) << "name in use";
    EXPECT_EQ(Root()->SetObject("Child", New<TestList>()), 0) << "a relation object is never a child";
}

TEST_F(HRelationTest, MutualListsListEachOther)
{
    HTarget* user = Member("User");
    HTarget* group = Member("Group");
    // Each list's key is the name of the list on the other side: adding the group to the user's
    // "Groups" puts the user into the group's "Users". Both lists must exist before the first Add
    // for the lookup to succeed.
    TestList* groups = AddList(user, "Groups", "Users", RELATION_MUTUAL_LIST);
    TestList* users = AddList(group, "Users", "Groups", RELATION_MUTUAL_LIST);
    ASSERT_EQ(groups->Add(group), 1);
    EXPECT_EQ(users->ContainsID(user->GetID()), 1);
    // Removal works from the opposite side too, so neither list is the leading one.
    ASSERT_EQ(users->Remove(user), 1);
    EXPECT_EQ(groups->ContainsID(group->GetID()), 0);
}

TEST_F(HRelationTest, MapMembersCarryTheirEntryValue)
{
    HTarget* owner = Member("Owner");
    TestMap* map = New<TestMap>();
    ASSERT_EQ(owner->AddRelation("Index", map, "IndexedBy", RELATION_MAP), 1);
    HTarget* member = Member("M");
    HValue key;
    key.SetInt(42);
    ASSERT_EQ(map->Add(key, member), 1);
    HRelationItem* back = Item(member, "IndexedBy");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetType(), RELATION_MAP_LINK);
    // The member keeps a copy of its key in the back-link. With it the member can find its own
    // entry in the map when it is unlinked from its side.
    EXPECT_EQ(back->GetValue().GetInt(), 42);

    HValue newKey;
    newKey.SetInt(43);
    // Changing the key updates the value inside the existing back-link. The pointer taken earlier
    // still reads it, now as 43.
    ASSERT_EQ(map->ChangeKey(key, member->GetID(), newKey), 1);
    EXPECT_EQ(back->GetValue().GetInt(), 43);

    ASSERT_EQ(member->RemoveRelation("IndexedBy"), 1);
    EXPECT_EQ(map->Exists(newKey, member->GetID()), 0) << "unlinking the back-link removes the entry";
}

TEST_F(HRelationTest, BindingHappensOnce)
{
    HTarget* owner = Member("Owner");
    TestList* list = AddList(owner, "Members", "MemberOf");
    // A second Bind answers 0 and keeps the first owner, even when the entry passed is the right
    // one.
    EXPECT_EQ(list->Bind(Root(), Item(owner, "Members")), 0);
    EXPECT_EQ(list->GetOwner(), owner);
    // With no owner there is nothing to link members to, so both hooks answer 0 instead of failing
    // on the missing binding.
    TestList unbound(&store);
    HTarget* member = Member("M");
    EXPECT_EQ(unbound.OnAdd(member, HValue()), 0);
    EXPECT_EQ(unbound.OnRemove(member), 0);
}

TEST_F(HRelationTest, SuspendedUpkeepLeavesMembersAlone)
{
    HTarget* owner = Member("Owner");
    TestList* list = AddList(owner, "Members", "MemberOf");
    HTarget* member = Member("M");
    {
        // The pause lasts for this block. Inside it the hook still answers 1, so a caller that
        // adds an entry carries on, but the member gets no back-link.
        HLinkingPause pause(list);
        EXPECT_EQ(list->OnAdd(member, HValue()), 1);
        EXPECT_EQ(Item(member, "MemberOf"), nullptr);
    }
    // Linking is on again once the pause has left its scope, so this Add makes the back-link that
    // the rest of the test depends on.
    ASSERT_EQ(list->Add(member), 1);
    // The same switch by hand, now for removal: OnRemove answers 1 and leaves the back-link. The
    // identical call removes it after linking is turned on again.
    list->SetLinking(0);
    EXPECT_EQ(list->OnRemove(member), 1);
    EXPECT_NE(Item(member, "MemberOf"), nullptr);
    list->SetLinking(1);
    EXPECT_EQ(list->OnRemove(member), 1);
    EXPECT_EQ(Item(member, "MemberOf"), nullptr);
}

TEST_F(HRelationTest, BackLinkOfAnotherOwnerIsNotRemoved)
{
    HTarget* owner = Member("Owner");
    HTarget* other = Member("Other");
    TestList* list = AddList(owner, "Members", "MemberOf");
    HTarget* member = Member("M");
    // Makes one side of a link directly, without touching any list. The member now has a back-link
    // with the expected name and key but another owner's identity.
    ASSERT_EQ(member->AddMirrorItem("MemberOf", "Members", RELATION_LIST_LINK, other, nullptr), 1);
    // The hook compares the owner as well as the name. Going by the name alone would cut the
    // member off from the other owner.
    EXPECT_EQ(list->OnRemove(member), 0);
    EXPECT_NE(Item(member, "MemberOf"), nullptr);
}
