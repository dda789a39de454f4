// Object lookup helpers: the class tests of the server and system objects,
// children, members and relations found or made, with the uniform 501 and
// 502 failures, and the search of a collection by property.
#include "objects/model/ObjectLookup.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

#include "FakeSystem.h"
#include "RecordedFileActions.h"
#include "StoreFixture.h"
#include "ThrownCode.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/model/HRelationList.h"
#include "objects/model/HValues.h"

namespace {

// Adds a system object working on the fixture's store. The store comes from the base class, so it
// is built before the system and destroyed after it.
class ObjectLookupTest : public StoreTest {
protected:
    // A list child of the root with members named by the letters of names.
    HContainerList* List(const char* name, const char* names)
    {
        auto* list = New<HContainerList>();
        // The list is attached before it gets its members. An object that isn't attached has ID 0,
        // and the tests tell members apart by their IDs.
        EXPECT_EQ(Root()->SetObject(name, list), 1);
        for (const char* c = names; *c; ++c) {
            HTarget* member = New();
            member->SetProperty("Name", std::string(1, *c).c_str());
            EXPECT_EQ(list->AddTail(member), 1);
        }
        return list;
    }

    FakeSystem system{&store};
};

// The HServerException code an action throws; -1 when none.
int ServerCode(const std::function<void()>& action)
{
    return ThrownCode<HServerException>(action);
}

// A system object that can be registered but is not a general one, for the wrong-class failure.
class PlainSystem : public HSystemServices {};

// General, but without the data system's class, so GetGeneralSystem accepts it and GetQVDataSystem
// refuses it. The overrides only make the class complete.
class GeneralOnlySystem : public HGeneralSystem {
public:
    int IsLoggedIn() override { return 0; }
    HObject* GetLoginUser() override { return nullptr; }
    int32_t GetRequestTime() override { return 0; }
    const char* GetFileDirectory() override { return ""; }
    HFileActions& GetFileActions() override { return actions; }
    RecordedFileActions actions;
};

class PlainServer : public HServerServices {};
class GeneralServer : public HGeneralServer {};

} // namespace

TEST(ObjectLookupSingletonTest, TheSystemObjectMustBeOfTheExpectedClass)
{
    // Clears whatever is registered, so the first check meets no object at all. That gives 501,
    // while an object of the wrong class gives 101.
    SetSystem(nullptr);
    EXPECT_EQ(ServerCode([] { GetGeneralSystem(); }), 501);
    PlainSystem plain;
    SetSystem(&plain);
    EXPECT_EQ(ServerCode([] { GetGeneralSystem(); }), 101);
    GeneralOnlySystem general;
    SetSystem(&general);
    EXPECT_EQ(GetGeneralSystem(), &general);
    EXPECT_EQ(ServerCode([] { GetQVDataSystem(); }), 101);
    {
        MemoryStore store;
        // Constructing the fake registers it, with no SetSystem call, in place of the object set
        // before. Its end of life clears the registration, which the 501 after the block confirms.
        FakeSystem data(&store);
        EXPECT_EQ(GetGeneralSystem(), &data);  // a newly registered object is tested anew
        EXPECT_EQ(GetQVDataSystem(), &data);
    }
    EXPECT_EQ(ServerCode([] { GetGeneralSystem(); }), 501);
}

TEST(ObjectLookupSingletonTest, TheServerObjectMustBeOfTheGeneralClass)
{
    SetServer(nullptr);
    EXPECT_EQ(ServerCode([] { GetGeneralServer(); }), 501);
    PlainServer plain;
    SetServer(&plain);
    EXPECT_EQ(ServerCode([] { GetGeneralServer(); }), 101);
    GeneralServer general;
    SetServer(&general);
    EXPECT_EQ(GetGeneralServer(), &general);
    // The registered server is a local of this test, so it is taken out before it goes out of
    // scope.
    SetServer(nullptr);
}

TEST_F(ObjectLookupTest, CreateObjectByClassNameMakesANewObjectOfTheOwnersStore)
{
    HPersist* made = CreateObjectByClassName("Items", Root());
    EXPECT_STREQ(made->ClassName(), "Items");
    // The new object already belongs to the store and stands in its list of new objects, but it
    // has no ID until something attaches it.
    EXPECT_EQ(made->GetID(), 0u);
    EXPECT_EQ(made->GetStore(), &store);
    EXPECT_TRUE(store.GetNewObjectList().Find(made));
    // A plain HObject as owner, a null owner and an unknown class all end in the same 502, so the
    // code alone does not tell a caller which one it was.
    HObject plain;
    EXPECT_EQ(ServerCode([&] { CreateObjectByClassName("Items", &plain); }), 502);
    EXPECT_EQ(ServerCode([&] { CreateObjectByClassName("Items", nullptr); }), 502);
    EXPECT_EQ(ServerCode([&] { CreateObjectByClassName("NoSuchClass", Root()); }), 502);
}

TEST_F(ObjectLookupTest, CreateObjectInStoreAsksTheSystemForTheNamedStore)
{
    EXPECT_STREQ(CreateObjectInStore("Record", "Quaden")->ClassName(), "Record");
    // An unknown store name and an unknown class name are reported alike.
    EXPECT_EQ(ServerCode([] { CreateObjectInStore("Record", "Elsewhere"); }), 502);
    EXPECT_EQ(ServerCode([] { CreateObjectInStore("NoSuchClass", "Quaden"); }), 502);
}

TEST_F(ObjectLookupTest, GetChildObjectFindsOrMakesTheChild)
{
    HTarget* existing = NewChild(Root(), "Existing");
    Root()->SetProperty("Prop", 1);
    // The codes separate two stages. 501 means that no fitting child was found and none could be
    // tried: a child of the wrong kind is there, or no class was given. 502 means that making or
    // attaching one failed. A child that exists is never replaced, even when a class is passed,
    // and its name is matched without regard to case. Kind 0 accepts a child of any kind.
    struct Case {
        const char* what;
        const char* name;
        int kind;
        const char* className;
        int code;  // -1: answered
    } cases[] = {
        {"existing of the kind", "Existing", IFACE_TARGET, nullptr, -1},
        {"existing, no kind asked", "existing", 0, "Items", -1},
        {"existing of the wrong kind, even with a class", "Existing", IFACE_COLLECTION, "List", 501},
        {"missing without a class", "Missing", IFACE_COLLECTION, nullptr, 501},
        {"unknown class", "Missing", 0, "NoSuchClass", 502},
        {"made but of the wrong kind", "Missing", IFACE_COLLECTION, "Items", 502},
        {"a relation object is never a child", "Missing", 0, "Relation", 502},
        {"name refused for a child", "Properties", 0, "Items", 502},
        {"name held by a property", "Prop", 0, "Items", 502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HObject* answer = nullptr;
        EXPECT_EQ(ServerCode([&] { answer = GetChildObject(Root(), c.name, c.kind, c.className); }), c.code);
        if (c.code == -1) {
            EXPECT_EQ(answer, existing);
        }
        // A failed attempt must leave nothing attached under the name. The later rows also depend
        // on this, since several of them use the same missing name.
        EXPECT_EQ(Root()->GetObject("Missing"), nullptr);
    }
}

TEST_F(ObjectLookupTest, AMissingListIsMadeAttachedAndFoundTheSecondTime)
{
    HObject* list = GetChildObject(Root(), "Folders", IFACE_COLLECTION, "List");
    ASSERT_NE(list, nullptr);
    // The root is already stored, so the list gets its ID as soon as it is attached, within the
    // same call.
    EXPECT_NE(list->GetID(), 0u);
    EXPECT_EQ(Root()->GetObject("Folders"), list);
    EXPECT_EQ(GetChildObject(Root(), "Folders", IFACE_COLLECTION, "List"), list);
    Reload();
    EXPECT_STREQ(InterfaceOf<HPersist>(Root()->GetObject("Folders"))->ClassName(), "List");
}

TEST_F(ObjectLookupTest, AChildMadeUnderAnUnattachedParentWaitsForTheParent)
{
    // The parent has no ID yet, so the child made under it has none either. Attaching the parent
    // to the root gives the child its ID as well, so callers must not keep a child's ID taken
    // before that.
    HTarget* parent = New();
    HObject* child = GetChildObject(parent, "Items", IFACE_VECTOR, "Items");
    EXPECT_EQ(child->GetID(), 0u);
    ASSERT_EQ(Root()->SetObject("Parent", parent), 1);
    EXPECT_NE(child->GetID(), 0u);
}

TEST_F(ObjectLookupTest, GetItemByIDFindsAMemberOfTheKind)
{
    HContainerList* list = List("People", "ab");
    uint32_t a = list->GetHead()->GetID();
    HObject* answer = nullptr;
    EXPECT_EQ(ServerCode([&] { answer = GetItemByID(list, a, IFACE_TARGET); }), -1);
    EXPECT_EQ(answer, list->GetHead());
    EXPECT_EQ(ServerCode([&] { GetItemByID(list, a, 0); }), -1);
    // The member exists but is no vector. The answer is the same 501 as for an unknown ID, for a
    // container that is not a collection and for a null one.
    EXPECT_EQ(ServerCode([&] { GetItemByID(list, a, IFACE_VECTOR); }), 501);
    EXPECT_EQ(ServerCode([&] { GetItemByID(list, 999, 0); }), 501);
    EXPECT_EQ(ServerCode([&] { GetItemByID(Root(), a, 0); }), 501);
    EXPECT_EQ(ServerCode([&] { GetItemByID(nullptr, a, 0); }), 501);
}

TEST_F(ObjectLookupTest, GetRelationObjectMakesOnlyOwnedRelations)
{
    HTarget* object = NewChild(Root(), "Object");
    HTarget* peer = NewChild(Root(), "Peer");
    // Links both ends at once: the peer is reached from the object as Link, and the object from
    // the peer as Back.
    ASSERT_EQ(object->AddRelation("Link", peer, "Back", RELATION_PEER), 1);
    // Only an owned relation can be made, and only with both a key and a class. The link types
    // point to an object that must exist already, so they give 501 even when both are passed. 502
    // means that making was tried: the Items object is no relation, or the name is taken by a
    // relation of another type.
    struct Case {
        const char* what;
        const char* name;
        int32_t type;
        const char* key;
        const char* className;
        int code;
    } cases[] = {
        {"existing relation of the type", "Link", RELATION_PEER, nullptr, nullptr, -1},
        {"missing link to an existing object", "Other", RELATION_PEER, "Back", "Object", 501},
        {"missing list-owner link", "Other", RELATION_LIST_LINK, "Back", "Relation", 501},
        {"missing map-owner link", "Other", RELATION_MAP_LINK, "Back", "Relation", 501},
        {"no key", "Other", RELATION_LIST, nullptr, "Relation", 501},
        {"no class", "Other", RELATION_LIST, "Back", nullptr, 501},
        {"made object refused", "Other", RELATION_LIST, "Back", "Items", 502},
        {"name already a relation of another type", "Link", RELATION_LIST, "Back", "Relation", 502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HObject* answer = nullptr;
        EXPECT_EQ(ServerCode([&] { answer = GetRelationObject(object, c.name, c.type, c.key, c.className); }),
                  c.code);
        if (c.code == -1) {
            EXPECT_EQ(answer, peer);
        }
    }
    // A vector is no target and so has no relations to search, which gives 501 although key and
    // class are present.
    EXPECT_EQ(ServerCode([&] { GetRelationObject(New<HValues>(), "Link", RELATION_PEER, "k", "Object"); }), 501);
}

TEST_F(ObjectLookupTest, AMissingOwnedListIsMadeAndAddedUnderItsName)
{
    HTarget* group = NewChild(Root(), "Group");
    HObject* members = GetRelationObject(group, "Members", RELATION_LIST, "Group", "Relation");
    ASSERT_NE(InterfaceOf<HRelation>(members), nullptr);
    EXPECT_NE(members->GetID(), 0u);
    EXPECT_EQ(group->GetRelation("Members", RELATION_LIST, nullptr), members);
    // Key and class matter only for making the list. Once it exists, the call finds it with both
    // left null.
    EXPECT_EQ(GetRelationObject(group, "Members", RELATION_LIST, nullptr, nullptr), members);
    // An owned relation needs an attached owner, unlike a child from GetChildObject, which may
    // wait under an unattached parent.
    HTarget* unattached = New();
    EXPECT_EQ(ServerCode([&] { GetRelationObject(unattached, "Members", RELATION_LIST, "Group", "Relation"); }),
              502);
}

TEST_F(ObjectLookupTest, FindItemByPropertyComparesExactlyAndSkipsTheExcludedMember)
{
    // The members are a, A, b and a at indexes 0 to 3, and only the last has a Mail property.
    // Searching "a" finds index 0, or index 3 when the first is excluded, and "A" finds index 1. A
    // null property name searches by Name.
    HContainerList* list = List("People", "aAba");
    list->GetTail()->SetProperty("Mail", "x@example.jp");
    std::vector<HObject*> members;
    for (HIterator* iterator = list->GetIterator(); iterator->HasNext();)
        members.push_back(iterator->GetNext());
    struct Case {
        const char* text;
        const char* property;
        int excluded;  // member index, -1: none
        int found;     // member index, -1: null
    } cases[] = {
        {"a", nullptr, -1, 0},
        {"A", nullptr, -1, 1},
        {"a", nullptr, 0, 3},
        {"a", "Name", -1, 0},
        {"x@example.jp", "Mail", -1, 3},
        {"x@example.jp", "mail", 3, -1},
        {"c", nullptr, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An excluded ID of 0 excludes nobody, which works because attached members have IDs other
        // than 0.
        uint32_t excluded = c.excluded < 0 ? 0 : members[c.excluded]->GetID();
        EXPECT_EQ(FindItemByProperty(list, c.text, c.property, excluded), c.found < 0 ? nullptr : members[c.found]);
    }
    // An object that is no collection gives null here, where GetItemByID throws 501.
    EXPECT_EQ(FindItemByProperty(Root(), "a", nullptr, 0), nullptr);
}
