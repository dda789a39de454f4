// Bulletin boxes, categories, box access and subscriptions on real store
// files: which box an address finds or makes, category membership, who may
// change boxes and categories (nothing changes after a refusal), and whether
// a user hears about a thread.
#include "QVObject/message/BulletinBoxes.h"

#include <gtest/gtest.h>

#include <functional>

#include "BulletinFixture.h"
#include "QVObject/message/MessageLookups.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "ThrownCode.h"
#include "objects/model/HCollection.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"

using BulletinBoxesTest = BulletinTest;

// Finding never makes a box, while getting one does for everybody and for groups; the pairs of
// calls below depend on that difference.
TEST_F(BulletinBoxesTest, EachAddressFindsItsBox)
{
    EXPECT_EQ(FindBulletinBox(0, 0), nullptr);
    HObject* everybody = GetBulletinBox(0, 0);
    EXPECT_EQ(FindBulletinBox(0, 0), everybody);
    EXPECT_EQ(GetForumRoot()->GetObject("BroadCast"), everybody);

    // A group box appears on the first request for its group, thread or not;
    // the category id is then ignored.
    const uint32_t group = GroupID();
    EXPECT_EQ(FindBulletinBox(group, 0), nullptr);
    HObject* groupBox = GetBulletinBox(group, 77);
    EXPECT_EQ(groupBox->GetProperty("GID")->GetDWord(), group);
    EXPECT_EQ(GetBulletinBox(group, 0), groupBox);
    EXPECT_EQ(FindBulletinBox(group, 5), groupBox);

    const uint32_t category = AddCategory();
    EXPECT_EQ(GetBulletinBox(0, category), FindBulletinBox(0, category));
    EXPECT_EQ(GetBulletinCategory(category), FindBulletinBox(0, category));
    EXPECT_TRUE(IsBulletinCategory(category));

    // From here the boxes are looked up by address again, instead of comparing pointers obtained
    // before NextRequest.
    NextRequest();
    EXPECT_EQ(FindBulletinBox(group, 0)->GetProperty("GID")->GetDWord(), group);
    EXPECT_NE(FindBulletinBox(0, 0), nullptr);
}

// GetBulletinBox and GetBulletinCategory refuse a category that is not on the list with 14814,
// where FindBulletinBox just answers null or the box.
TEST_F(BulletinBoxesTest, CategoryBoxesMustBeOffered)
{
    // No "Categories" map at all, then an id it lacks, then one taken off
    // the list.
    EXPECT_EQ(ThrownCode<HServerException>([] { GetBulletinBox(0, 4); }), 14814);
    EXPECT_EQ(FindBulletinBox(0, 4), nullptr);
    const uint32_t category = AddCategory();
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetBulletinBox(0, category + 100); }), 14814);
    UnlistCategory(category);
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetBulletinCategory(category); }), 14814);
    EXPECT_FALSE(IsBulletinCategory(category));
    // Taking a category off the list leaves its box in place, so a box found this way does not
    // prove that the category is still offered.
    EXPECT_NE(FindBulletinBox(0, category), nullptr);
    // Id 0 has its own code, 14805, apart from the 14814 for ids that are not offered.
    EXPECT_EQ(ThrownCode<HServerException>([] { GetBulletinCategory(0); }), 14805);
}

TEST_F(BulletinBoxesTest, ExistingGroups)
{
    EXPECT_FALSE(IsExistingGroup(0));
    EXPECT_TRUE(IsExistingGroup(GroupID()));
    // A user's id is a valid id but not a group's, so the answer must depend on what the id names.
    EXPECT_FALSE(IsExistingGroup(UserID("Alice")));
}

TEST_F(BulletinBoxesTest, MembersKeepRequestOrderWithEverybodyInFront)
{
    const uint32_t category = AddCategory();
    const uint32_t group = GroupID();
    const int32_t carol = static_cast<int32_t>(UserID("Carol"));
    // The ids arrive as 0, 5, 0, group, carol, with "Other" passed over. Both zeros move to the
    // front and the rest keep their order, giving 0, 0, 5, group, carol; duplicates are not
    // merged.
    SetBulletinCategoryMembers(GetBulletinCategory(category), TestArgs{{"UID", IntValue(0)},
                                                                       {"UID", IntValue(5)},
                                                                       {"UID", IntValue(0)},
                                                                       {"UID", IntValue(static_cast<int32_t>(group))},
                                                                       {"Other", IntValue(9)},
                                                                       {"UID", IntValue(carol)}});
    HObject* box = GetBulletinCategory(category);
    EXPECT_EQ(Ids(box->GetObject("Members")), (std::vector<uint32_t>{0, 0, 5, group, static_cast<uint32_t>(carol)}));
    // The "Groups" list takes just the zeros and the real group; 5 and Carol's id stay out of it.
    EXPECT_EQ(Ids(box->GetObject("Groups")), (std::vector<uint32_t>{0, 0, group}));

    // Setting again replaces every list, including the users' links.
    SetBulletinCategoryMembers(box, TestArgs{{"UID", IntValue(carol)}});
    NextRequest();
    // The box is fetched again after NextRequest before its lists are compared.
    box = GetBulletinCategory(category);
    EXPECT_EQ(Ids(box->GetObject("Members")), std::vector<uint32_t>{static_cast<uint32_t>(carol)});
    EXPECT_TRUE(Ids(box->GetObject("Groups")).empty());
    // Membership is linked from both sides: the box's "Users" relation and each user's
    // "Categories" relation. Both are checked, since replacing the members must also remove the
    // link held by the earlier member 5.
    auto* users = InterfaceOf<HCollection>(InterfaceOf<HTarget>(box)->GetRelation("Users"));
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->GetCount(), 1);
    HObject* carolInForum = GetStoreUserObject(static_cast<uint32_t>(carol), false);
    EXPECT_TRUE(
        InterfaceOf<HCollection>(InterfaceOf<HTarget>(carolInForum)->GetRelation("Categories"))->ContainsID(category));
    auto* fiveLinks =
        InterfaceOf<HCollection>(InterfaceOf<HTarget>(GetStoreUserObject(5, false))->GetRelation("Categories"));
    // Having no relation at all counts the same as having one without this category.
    EXPECT_TRUE(!fiveLinks || !fiveLinks->ContainsID(category));
}

TEST_F(BulletinBoxesTest, CategoryMembership)
{
    const uint32_t open = AddCategory();
    const uint32_t byGroup = AddCategory();
    const uint32_t byUser = AddCategory();
    const uint32_t unlisted = AddCategory();
    SetBulletinCategoryMembers(GetBulletinCategory(open), TestArgs{{"UID", IntValue(0)}});
    SetBulletinCategoryMembers(GetBulletinCategory(byGroup),
                               TestArgs{{"UID", IntValue(static_cast<int32_t>(GroupID()))}});
    SetBulletinCategoryMembers(GetBulletinCategory(byUser),
                               TestArgs{{"UID", IntValue(static_cast<int32_t>(UserID("Carol")))}});
    // Members are set before the category is unlisted, because GetBulletinCategory refuses it
    // afterwards.
    SetBulletinCategoryMembers(GetBulletinCategory(unlisted), TestArgs{{"UID", IntValue(0)}});
    UnlistCategory(unlisted);
    NextRequest();
    // A row gives either a user's name or, with a null name, a bare id. Member id 0 admits
    // everybody, even 99999; Bob gets in through his group. An unlisted or unknown category
    // answers false instead of throwing.
    struct Case {
        uint32_t category;
        const char* user;
        uint32_t id;
        bool member;
    } cases[] = {
        {open, "Alice", 0, true},        {open, nullptr, 99999, true},  {byGroup, "Bob", 0, true},
        {byGroup, "Alice", 0, false},    {byUser, "Carol", 0, true},    {byUser, "Bob", 0, false},
        {byUser, nullptr, 99999, false}, {unlisted, "Alice", 0, false}, {open + 1000, "Alice", 0, false},
    };
    for (const Case& c : cases) {
        const uint32_t id = c.user ? UserID(c.user) : c.id;
        EXPECT_EQ(IsUserInBulletinCategory(c.category, id), c.member) << c.category << " " << id;
    }
}

TEST_F(BulletinBoxesTest, OnlyTheAdministratorChangesCategoriesAndBoxAccess)
{
    const uint32_t category = AddCategory();
    GetBulletinCategory(category)->SetProperty("Name", "before");
    NextRequest();
    const TestArgs rename{{"Name", TextValue("after")}, {"UID", IntValue(0)}};
    const TestArgs access{{"All", IntValue(0)}};
    // The same four actions run for each kind of caller, so only the caller's standing can change
    // the outcome. They are lambdas because ThrownCode has to make the call itself.
    const std::function<void()> actions[] = {
        [&] { ModifyBulletinCategory(category, rename); },
        [&] { SetBulletinBoxAccess(0, category, access); },
        [&] { SetBulletinBoxAccess(0, 0, access); },
        [&] { SetGroupBoxAccess(GroupID(), access); },
    };
    // Null stands for nobody logged in, refused with 10102; Bob is logged in but not the
    // administrator, refused with 10104.
    for (const char* who : {static_cast<const char*>(nullptr), "Bob"}) {
        LogIn(who);
        for (const auto& action : actions)
            EXPECT_EQ(ThrownCode<HServerException>(action), who ? 10104 : 10102);
        NextRequest();
        EXPECT_STREQ(GetBulletinCategory(category)->GetProperty("Name")->GetText(), "before");
        EXPECT_EQ(GetBulletinCategory(category)->GetObject("Access"), nullptr);
        // The boxes for everybody and for the group must still be missing. Getting either would
        // make it, so the refusal has to come before the box is fetched.
        EXPECT_EQ(FindBulletinBox(0, 0), nullptr);
        EXPECT_EQ(FindBulletinBox(GroupID(), 0), nullptr);
    }
    // The administrator's browser sent by another site: no form key.
    AsAdministrator();
    // Being the administrator is not enough: a request that is no form post is refused with 14011,
    // and again no box may appear.
    system->formPost = false;
    for (const auto& action : actions)
        EXPECT_EQ(ThrownCode<HServerException>(action), 14011);
    NextRequest();
    EXPECT_STREQ(GetBulletinCategory(category)->GetProperty("Name")->GetText(), "before");
    EXPECT_EQ(FindBulletinBox(0, 0), nullptr);
    AsAdministrator();
    // A fixed request time lets the modification time be compared exactly below.
    system->requestTime = 1700001234;
    // Here -1 stands for an action that ended without throwing.
    for (const auto& action : actions)
        EXPECT_EQ(ThrownCode<HServerException>(action), -1);
    NextRequest();
    HObject* box = GetBulletinCategory(category);
    EXPECT_STREQ(box->GetProperty("Name")->GetText(), "after");
    // The change records who made it, by id and by name, along with the request time.
    EXPECT_EQ(box->GetProperty("MID")->GetDWord(), UserID("Alice"));
    EXPECT_STREQ(box->GetProperty("Modifier")->GetText(), "Alice");
    EXPECT_EQ(box->GetProperty("MTime")->GetInt(), 1700001234);
    EXPECT_EQ(Levels(box), (std::map<std::string, int32_t>{{"All", 0}}));
    EXPECT_EQ(Levels(FindBulletinBox(0, 0)), (std::map<std::string, int32_t>{{"All", 0}}));
}

TEST_F(BulletinBoxesTest, CategoryChangesThatAreRefused)
{
    const uint32_t category = AddCategory();
    AsAdministrator();
    EXPECT_EQ(ThrownCode<HServerException>([] {
                  ModifyBulletinCategory(0, TestArgs{{"Name", TextValue("x")}});
              }),
              14805);
    // A missing name and an empty one are refused alike with 10204; a good name on an unknown
    // category gets 14814 instead.
    EXPECT_EQ(ThrownCode<HServerException>([&] { ModifyBulletinCategory(category, TestArgs{}); }), 10204);
    EXPECT_EQ(ThrownCode<HServerException>([&] {
                  ModifyBulletinCategory(category, TestArgs{{"Name", TextValue("")}});
              }),
              10204);
    EXPECT_EQ(ThrownCode<HServerException>([&] {
                  ModifyBulletinCategory(category + 50, TestArgs{{"Name", TextValue("x")}});
              }),
              14814);
    // A group id that names no group is no box to set.
    const uint32_t notAGroup = UserID("Carol");
    // GetBulletinBox makes a box even for an id that names no group, as later tests use it, so the
    // group check has to come first for the box to stay missing below.
    EXPECT_EQ(ThrownCode<HServerException>([&] {
                  SetBulletinBoxAccess(notAGroup, 0, TestArgs{{"All", IntValue(10)}});
              }),
              14814);
    EXPECT_EQ(FindBulletinBox(notAGroup, 0), nullptr);
    EXPECT_TRUE(Ids(GetBulletinCategory(category)->GetObject("Members")).empty());
}

TEST_F(BulletinBoxesTest, BoxAccessGivesItsFileFolderReadingOnly)
{
    AsAdministrator();
    const uint32_t category = AddCategory();
    HObject* folder = MakeFileFolder(GetBulletinCategory(category));
    const int32_t bob = static_cast<int32_t>(UserID("Bob"));
    const int32_t group = static_cast<int32_t>(GroupID());
    // The text behind std::to_string(bob).c_str() lives until the end of this statement, which is
    // long enough for the call; a pointer kept beyond it would dangle. The key "x" is neither
    // "All" nor an id and is dropped.
    SetBulletinBoxAccess(
        0, category, TestArgs{{"All", IntValue(0)}, {std::to_string(bob).c_str(), IntValue(100)}, {"x", IntValue(30)}});
    EXPECT_EQ(Levels(GetBulletinCategory(category)),
              (std::map<std::string, int32_t>{{"All", 0}, {std::to_string(bob), 100}}));
    // The folder lists the same names as the box, but each at level 10, whether the box gives 0 or
    // 100.
    EXPECT_EQ(Levels(folder), (std::map<std::string, int32_t>{{"All", 10}, {std::to_string(bob), 10}}));

    // The group's box: its folder follows as well; the box for everybody,
    // without a folder, gets none.
    HObject* groupFolder = MakeFileFolder(GetBulletinBox(static_cast<uint32_t>(group), 0));
    SetBulletinBoxAccess(static_cast<uint32_t>(group), 0,
                         TestArgs{{"All", IntValue(30)}, {std::to_string(group).c_str(), IntValue(20)}});
    EXPECT_EQ(Levels(groupFolder), (std::map<std::string, int32_t>{{"All", 10}, {std::to_string(group), 10}}));
    // The count is taken before the call so that a folder made as a side effect would show.
    const size_t folders = FileFolders().size();
    SetBulletinBoxAccess(0, 0, TestArgs{{"All", IntValue(10)}});
    EXPECT_EQ(FileFolders().size(), folders);
    EXPECT_EQ(Levels(FindBulletinBox(0, 0)), (std::map<std::string, int32_t>{{"All", 10}}));

    // What the box's rights then mean for a thread in it.
    HObject* thread = FileBareThread(GetBulletinCategory(category), 100);
    LogIn("Carol");
    EXPECT_TRUE(IsBoxReadDenied(thread));
    LogIn("Bob");
    EXPECT_FALSE(IsBoxReadDenied(thread));
}

TEST_F(BulletinBoxesTest, SubscriptionsNeedALogin)
{
    // No LogIn comes before these calls, and the ids name nothing this test has made, so the
    // expected code is the login's and not that of a missing thread, group or category. Even
    // UnclassifiedMessagesExist, which only asks a question, requires a login.
    const uint32_t ids[] = {1};
    const std::function<void()> actions[] = {
        [] { SubscribeBulletinThread(1); },   [] { UnsubscribeBulletinThread(1); },
        [&] { SetSubscribedGroups(ids, 1); }, [&] { SetSubscribedCategories(ids, 1); },
        [] { AddSubscribedGroup(1); },        [] { AddSubscribedCategory(1); },
        [] { RemoveSubscribedGroup(1); },     [] { RemoveSubscribedCategory(1); },
        [] { UpdateBulletinAccessTime(1); },  [] { UnclassifiedMessagesExist(); },
    };
    for (const auto& action : actions)
        EXPECT_EQ(ThrownCode<HServerException>(action), 10102);
}

TEST_F(BulletinBoxesTest, SubscriptionLists)
{
    LogIn("Alice");
    // Id 7 is given twice, and one removal must leave no 7 behind: 7, 3, 7 plus 9 minus 7 ends as
    // 3, 9.
    const uint32_t ids[] = {7, 3, 7};
    SetSubscribedGroups(ids, 3);
    AddSubscribedGroup(9);
    RemoveSubscribedGroup(7);
    SetSubscribedCategories(ids, 2);
    // Passes only the 3, which replaces the earlier 7 and 3. Adding 4 gives 3, 4, and removing 5,
    // which is not there, changes nothing.
    SetSubscribedCategories(ids + 1, 1);
    AddSubscribedCategory(4);
    RemoveSubscribedCategory(5);
    system->requestTime = 1700005555;
    // The read record is keyed by thread id and holds the request time, so entry 42 must read
    // 1700005555.
    UpdateBulletinAccessTime(42);
    NextRequest();
    HObject* settings = system->GetObject("Personal")->GetObject("Forum");
    EXPECT_EQ(Ids(settings->GetObject("SubscribeGroups")), (std::vector<uint32_t>{3, 9}));
    EXPECT_EQ(Ids(settings->GetObject("SubscribeCategories")), (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(InterfaceOf<HRecord>(GetBulletinReadRecord())->GetValue(42)->GetInt(), 1700005555);
    // Another user's settings are their own.
    LogIn("Bob");
    // Bob has stored nothing yet, so his "Forum" object must not exist at all.
    EXPECT_EQ(system->GetObject("Personal")->GetObject("Forum"), nullptr);
}

TEST_F(BulletinBoxesTest, WhoHearsAboutAThread)
{
    const uint32_t group = GroupID();
    const uint32_t category = AddCategory();
    SetBulletinCategoryMembers(GetBulletinCategory(category),
                               TestArgs{{"UID", IntValue(static_cast<int32_t>(UserID("Carol")))}});
    const uint32_t alice = UserID("Alice");
    const uint32_t bob = UserID("Bob");
    const uint32_t carol = UserID("Carol");
    LogIn("Alice");
    // The arguments are thread, group, category and user. An unknown user hears nothing, not even
    // from the box for everybody, although a category open to everybody counts 99999 as a member.
    EXPECT_FALSE(IsBulletinThreadSubscribed(1, 0, 0, 99999));
    // Alice is in neither the group nor the category until she subscribes.
    EXPECT_TRUE(IsBulletinThreadSubscribed(1, 0, 0, alice));
    EXPECT_FALSE(IsBulletinThreadSubscribed(1, group, 0, alice));
    EXPECT_FALSE(IsBulletinThreadSubscribed(1, 0, category, alice));
    AddSubscribedGroup(group);
    AddSubscribedCategory(category);
    EXPECT_TRUE(IsBulletinThreadSubscribed(1, group, 0, alice));
    EXPECT_TRUE(IsBulletinThreadSubscribed(1, 0, category, alice));
    // A muted thread stays muted whatever is subscribed, until the thread
    // itself is subscribed again.
    UnsubscribeBulletinThread(1);
    const uint32_t groups[] = {group};
    // Subscribing to the group again must not lift the mute on thread 1, while thread 2 in the
    // same group is heard.
    SetSubscribedGroups(groups, 1);
    EXPECT_FALSE(IsBulletinThreadSubscribed(1, group, 0, alice));
    EXPECT_FALSE(IsBulletinThreadSubscribed(1, 0, 0, alice));
    EXPECT_TRUE(IsBulletinThreadSubscribed(2, group, 0, alice));
    SubscribeBulletinThread(1);
    EXPECT_TRUE(IsBulletinThreadSubscribed(1, group, 0, alice));
    // An unlisted category is heard by nobody.
    LogIn("Carol");
    // Carol is a member of the category and hears its threads without subscribing; taking the
    // category off the list ends that although she is still a member.
    EXPECT_TRUE(IsBulletinThreadSubscribed(1, 0, category, carol));
    UnlistCategory(category);
    EXPECT_FALSE(IsBulletinThreadSubscribed(1, 0, category, carol));
    LogIn("Bob");
    // Bob belongs to the group, so he needs no subscription, unlike Alice above.
    EXPECT_TRUE(IsBulletinThreadSubscribed(1, group, 0, bob));
}

TEST_F(BulletinBoxesTest, ThreadsLeftWithoutTheirGroupOrCategory)
{
    LogIn("Alice");
    // An empty store has nothing unclassified.
    EXPECT_FALSE(UnclassifiedMessagesExist());
    // Boxes of live groups and listed categories, with threads, are fine;
    // empty boxes of vanished ones too.
    FileBareThread(GetBulletinBox(GroupID(), 0), 10);
    const uint32_t category = AddCategory();
    FileBareThread(GetBulletinCategory(category), 20);
    // This box belongs to an id that names no group, but holds no thread, so it must not count.
    GetBulletinBox(UserID("Carol"), 0);
    const uint32_t emptyUnlisted = AddCategory();
    UnlistCategory(emptyUnlisted);
    EXPECT_FALSE(UnclassifiedMessagesExist());

    const uint32_t unlisted = AddCategory();
    // The thread is filed while the category is still listed, since GetBulletinCategory would
    // refuse it after the next line.
    FileBareThread(GetBulletinCategory(unlisted), 30);
    UnlistCategory(unlisted);
    EXPECT_TRUE(UnclassifiedMessagesExist());
    // The answer must hold after NextRequest too, not just while the objects made above are at
    // hand.
    NextRequest();
    EXPECT_TRUE(UnclassifiedMessagesExist());
}

// Kept apart from the test before, where the unlisted category already makes the answer true and
// would hide this cause.
TEST_F(BulletinBoxesTest, AThreadInTheBoxOfAVanishedGroup)
{
    LogIn("Alice");
    // A group box whose id names no group (the group was removed).
    FileBareThread(GetBulletinBox(UserID("Carol"), 0), 10);
    EXPECT_TRUE(UnclassifiedMessagesExist());
}

TEST_F(BulletinBoxesTest, MessageConfigIsMadeOnce)
{
    HObject* config = GetMessageConfig();
    // Zero is a real setting here and must not be mistaken for a missing one, so the last check
    // also asks that the value is not empty.
    config->SetProperty("CanFollow", 0);
    NextRequest();
    // The second call has to return the stored configuration; a newly made one would have lost the
    // 0.
    EXPECT_EQ(GetMessageConfig()->GetProperty("CanFollow")->GetInt(), 0);
    EXPECT_FALSE(GetMessageConfig()->GetProperty("CanFollow")->IsEmpty());
}
