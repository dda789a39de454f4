// Access rights: who is denied which level (everybody, visitors, logged-in
// users, own and group entries), the boolean properties scripts read, the
// validity check and its cache, and the "IDs" view of the entries.
#include "objects/access/HAccess.h"

#include <gtest/gtest.h>

#include <string>

#include "FakeSystem.h"
#include "StoreFixture.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HRelationList.h"

namespace {

// Users u1 (member of group g1) and u2 (no "Groups" relation at all), groups
// g1 (member u1) and g2 (no members), in the root's "Users" and "Groups".
class HAccessTest : public StoreTest {
protected:
    // The order matters: the two lists are stored in the root first, the members go into the lists
    // next, and then u1 is joined to g1. Levels later uses the ids of these stored members as
    // entry numbers.
    void SetUp() override
    {
        StoreTest::SetUp();
        users = List("Users");
        groups = List("Groups");
        u1 = Member(users, RELATION_MUTUAL_LIST, "Groups", "Users");
        u2 = Member(users, -1, nullptr, nullptr);
        g1 = Member(groups, RELATION_MUTUAL_LIST, "Users", "Groups");
        g2 = Member(groups, RELATION_MUTUAL_LIST, "Users", "Groups");
        // One Add on the user's side is enough: the validity test counts g1 as a group with
        // members although nothing is added to g1's own "Users" relation here.
        ASSERT_EQ(Relation(u1, "Groups")->Add(g1), 1);
        access = New<HAccess>();
        ASSERT_EQ(Root()->SetObject("Access", access), 1);
    }
    HContainerList* List(const char* name)
    {
        auto* list = New<HContainerList>();
        EXPECT_EQ(Root()->SetObject(name, list), 1);
        return list;
    }
    HTarget* Member(HContainerList* list, int32_t type, const char* relation, const char* key)
    {
        HTarget* member = New();
        EXPECT_EQ(list->AddTail(member), 1);
        // u2 passes a null relation name, so the -1 and the null key that come with it never reach
        // AddRelation.
        if (relation) {
            EXPECT_EQ(member->AddRelation(relation, New<HRelationList>(), key, type), 1);
        }
        return member;
    }
    static HCollection* Relation(HTarget* object, const char* name)
    {
        return InterfaceOf<HCollection>(object->GetRelation(name, RELATION_MUTUAL_LIST, nullptr));
    }
    // A level of 0 leaves the property or entry out instead of storing a 0. Nothing set earlier is
    // cleared, so a test that calls this in a loop has to empty the properties and values first.
    void Levels(int all, int guest, int user, int u1Entry, int g1Entry)
    {
        for (auto [name, level] : {std::pair{"All", all}, {"Guest", guest}, {"User", user}}) {
            if (level)
                access->SetProperty(name, level);
        }
        if (u1Entry)
            access->SetValue(u1->GetID(), HValue().SetInt(u1Entry));
        if (g1Entry)
            access->SetValue(g1->GetID(), HValue().SetInt(g1Entry));
    }
    // Compares addresses, not contents: a flag that does not hold is answered with the shared null
    // value itself. A stored property would count as set here even if its value were 0.
    bool Flag(const char* name) { return access->GetProperty(name) != &HValue::GetNullValue(); }

    FakeSystem system{&store};
    HContainerList* users = nullptr;
    HContainerList* groups = nullptr;
    HTarget* u1 = nullptr;
    HTarget* u2 = nullptr;
    HTarget* g1 = nullptr;
    HTarget* g2 = nullptr;
    HAccess* access = nullptr;
};

} // namespace

TEST_F(HAccessTest, AnswersTheRecordAndObjectKinds)
{
    EXPECT_STREQ(access->ClassName(), "Access");
    EXPECT_EQ(InterfaceOf<HRecord>(access), access);
    EXPECT_NE(InterfaceOf<HTarget>(access), nullptr);
    EXPECT_NE(InterfaceOf<HPersist>(access), nullptr);
}

TEST_F(HAccessTest, IsDeniedWeighsEverybodyVisitorsUsersAndEntries)
{
    enum Who { kVisitor, kU1, kU2, kU1ById, kUnknownId };
    struct Case {
        const char* what;
        int all, guest, user, u1Entry, g1Entry;
        Who who;
        int level;
        int denied;
    } cases[] = {
        {"everybody may read", 10, 0, 0, 0, 0, kVisitor, 10, 0},
        {"everybody read, visitor write", 10, 0, 0, 0, 0, kVisitor, 20, 1},
        {"everybody read, user read", 10, 0, 0, 0, 0, kU2, 10, 0},
        {"guest write", 0, 20, 0, 0, 0, kVisitor, 20, 0},
        {"guest level does not reach users", 0, 10, 0, 0, 0, kU2, 10, 1},
        {"user level does not reach visitors", 0, 0, 100, 0, 0, kVisitor, 10, 1},
        {"user level", 0, 0, 100, 0, 0, kU2, 100, 0},
        {"group create", 0, 0, 0, 0, 30, kU1, 30, 0},
        {"group create is not full", 0, 0, 0, 0, 30, kU1, 100, 1},
        {"own entry", 0, 0, 0, 20, 0, kU1, 20, 0},
        {"another user's entry", 0, 0, 0, 20, 0, kU2, 20, 1},
        {"no groups relation", 0, 0, 0, 0, 100, kU2, 10, 1},
        {"by id without login", 0, 0, 0, 0, 30, kU1ById, 30, 0},
        {"by id of no user", 0, 0, 0, 0, 0, kUnknownId, 10, 1},
        {"by id, user level first", 0, 0, 20, 0, 0, kUnknownId, 20, 0},
        {"nothing set", 0, 0, 0, 0, 0, kU1, 10, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one access object, so a level left over from the case before could grant
        // what this one expects to be denied.
        access->RemoveAllProperties();
        access->RemoveAllValues();
        Levels(c.all, c.guest, c.user, c.u1Entry, c.g1Entry);
        system.user = c.who == kU1 ? u1 : c.who == kU2 ? u2 : nullptr;
        // An id of 0 leaves the question to the login user. With u1's id, the entry of 30 for g1
        // grants level 30 though nobody is logged in; with 999, the "User" level of 20 grants
        // level 20.
        uint32_t id = c.who == kU1ById ? u1->GetID() : c.who == kUnknownId ? 999 : 0;
        EXPECT_EQ(access->IsDenied(c.level, id), c.denied);
    }
}

TEST_F(HAccessTest, DenyPropertiesAnswerASharedOneOrTheNullValue)
{
    // A visitor reaches 10 through "All", while u1 reaches 30 through g1. So writing is denied to
    // the visitor but not to u1, and "DenyFull" is set for both.
    Levels(10, 0, 0, 0, 30);
    struct Case {
        const char* name;
        bool visitor;
        bool u1;
    } cases[] = {
        {"DenyRead", false, false}, {"denyread", false, false}, {"DenyWrite", true, false},
        {"DENYCREATE", true, false}, {"DenyFull", true, true},   {"Deny", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The login changes between two reads of the same name on the same object, so an answer
        // kept from the first read would fail the second wherever the two differ.
        system.user = nullptr;
        EXPECT_EQ(Flag(c.name), c.visitor);
        system.user = u1;
        EXPECT_EQ(Flag(c.name), c.u1);
        if (c.u1) {
            EXPECT_EQ(access->GetProperty(c.name)->GetInt(), 1);
        }
    }
    EXPECT_EQ(access->GetProperty("All")->GetInt(), 10);  // other names are the stored properties
    EXPECT_EQ(access->GetProperty("Other"), &HValue::GetNullValue());
}

TEST_F(HAccessTest, LoginDenyLooksOnlyAtTheLoginUsersEntries)
{
    struct Case {
        const char* what;
        int all, guest, user, u1Entry, g1Entry;
        bool loggedIn;
        bool denied;
    } cases[] = {
        {"no login", 100, 100, 100, 100, 100, false, true},
        {"levels for all are not consulted", 100, 100, 100, 0, 0, true, true},
        {"own full control", 0, 0, 0, 100, 0, true, false},
        {"group full control", 0, 0, 0, 0, 100, true, false},
        {"less than full", 0, 0, 0, 30, 30, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        access->RemoveAllProperties();
        access->RemoveAllValues();
        // The second case gives 100 to everybody, visitors and users and is still denied, because
        // neither u1 nor g1 has an entry. In the last one, two entries of 30 do not add up to full
        // control.
        Levels(c.all, c.guest, c.user, c.u1Entry, c.g1Entry);
        system.user = c.loggedIn ? u1 : nullptr;
        EXPECT_EQ(Flag("LoginDeny"), c.denied);
    }
}

TEST_F(HAccessTest, ValidityNeedsSomebodyWhoCanReachTheObject)
{
    enum Entry { kNone, kUser, kGroupWithMembers, kGroupWithoutMembers, kNoSuchId };
    struct Case {
        const char* what;
        int all, guest, user;
        Entry entry;
        bool valid;
    } cases[] = {
        {"everybody", 1, 0, 0, kNone, true},
        {"visitors", 0, 1, 0, kNone, true},
        {"logged-in users", 0, 0, 1, kNone, true},
        {"a user entry", 0, 0, 0, kUser, true},
        {"a group with members", 0, 0, 0, kGroupWithMembers, true},
        {"only a group without members", 0, 0, 0, kGroupWithoutMembers, false},
        {"an id of nobody", 0, 0, 0, kNoSuchId, false},
        {"nothing", 0, 0, 0, kNone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new object per case, because IsValid keeps its first answer and a reused object would
        // repeat the result of the case before.
        auto* fresh = New<HAccess>();
        for (auto [name, level] : {std::pair{"All", c.all}, {"Guest", c.guest}, {"User", c.user}}) {
            if (level)
                fresh->SetProperty(name, level);
        }
        // Indexed by Entry, so the order must follow the enum: kGroupWithoutMembers is 3 and picks
        // g2. The leading 0 is a filler for kNone, which sets no entry.
        uint32_t ids[] = {0, u1->GetID(), g1->GetID(), g2->GetID(), 999};
        if (c.entry != kNone)
            fresh->SetValue(ids[c.entry], HValue().SetInt(10));
        EXPECT_EQ(fresh->IsValid() != 0, c.valid);
        EXPECT_EQ(fresh->GetProperty("isvalid") != &HValue::GetNullValue(), c.valid);
    }
}

TEST_F(HAccessTest, WithoutUsersOnlyLevelsForEverybodyOrVisitorsMakeItValid)
{
    // With no users left, a level for logged-in users reaches nobody, while a level for visitors
    // still does.
    users->RemoveAll();
    auto* forUsers = New<HAccess>();
    forUsers->SetProperty("User", 10);
    EXPECT_FALSE(forUsers->IsValid());
    auto* forVisitors = New<HAccess>();
    forVisitors->SetProperty("Guest", 10);
    EXPECT_TRUE(forVisitors->IsValid());
    Root()->RemoveObject("Groups");
    auto* noGroups = New<HAccess>();
    noGroups->SetProperty("User", 10);
    EXPECT_FALSE(noGroups->IsValid());
}

TEST_F(HAccessTest, ValidityIsComputedOnceWhileLoaded)
{
    // This first call fixes the answer for the loaded object: "All" is set right after it, and the
    // next call still says false. The object loaded after Reload has no kept answer and finds the
    // level.
    EXPECT_FALSE(access->IsValid());
    access->SetProperty("All", 10);
    EXPECT_FALSE(access->IsValid());
    store.Commit(0);
    Reload();
    auto* loaded = dynamic_cast<HAccess*>(Root()->GetObject("Access"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->IsValid());
}

TEST_F(HAccessTest, IDsIsAWalkOverTheEntryNumbersWithoutACount)
{
    access->SetValue(7, HValue().SetInt(10));
    // As a signed number this would be -16; reading it back with GetDWord gives 4294967280.
    access->SetValue(0xFFFFFFF0u, HValue().SetInt(20));
    access->SetValue(3, HValue().SetInt(30));
    HObject* ids = access->GetObject("ids");
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(access->GetObject("IDs"), ids);
    HVector* vector = InterfaceOf<HVector>(ids);
    ASSERT_NE(vector, nullptr);
    // The count stays 0 with three entries present, so a caller has to walk with HasNext and must
    // not loop up to GetCount.
    EXPECT_EQ(vector->GetCount(), 0);
    std::string seen;
    HVectorIterator* iterator = vector->GetIterator();
    const HValue* first = nullptr;
    while (iterator->HasNext()) {
        const HValue* value = iterator->GetNext();
        // Remembers the address of the first value to compare the later ones with. A caller that
        // wants to keep a number has to copy it out before the next GetNext.
        first = first ? first : value;
        EXPECT_EQ(value, first);  // one value object, overwritten
        seen += std::to_string(value->GetDWord()) + " ";
    }
    EXPECT_EQ(seen, "7 4294967280 3 ");
    EXPECT_THROW(iterator->GetNext(), HInvalidArgumentException);
}

TEST_F(HAccessTest, RemovingEntriesDuringTheWalkOfIDsEndsItSafely)
{
    for (uint32_t number : {1u, 2u, 3u})
        access->SetValue(number, HValue().SetInt(10));
    HVectorIterator* iterator = InterfaceOf<HVector>(access->GetObject("IDs"))->GetIterator();
    ASSERT_TRUE(iterator->HasNext());
    EXPECT_EQ(iterator->GetNext()->GetInt(), 1);
    // The iterator stands after entry 1 with 2 and 3 still ahead. Emptying the record must leave
    // it at its end, not on a removed entry.
    access->RemoveAllValues();
    EXPECT_FALSE(iterator->HasNext());
    EXPECT_THROW(iterator->GetNext(), HInvalidArgumentException);
}

TEST_F(HAccessTest, StoredAsARecord)
{
    access->SetProperty("All", 10);
    // The id is read before Reload, and the record is then fetched again from the root instead of
    // being used through the old pointer.
    uint32_t id = u1->GetID();
    access->SetValue(id, HValue().SetInt(100));
    Reload();
    auto* loaded = dynamic_cast<HAccess*>(Root()->GetObject("Access"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetProperty("All")->GetInt(), 10);
    EXPECT_EQ(loaded->GetValue(id)->GetInt(), 100);
}
