// Paging through the public what's-new list on real store files: page
// starts, which threads count (readable boxes, publishing, unclassified),
// and the neighbours of one thread.
#include "QVObject/message/BulletinWhatsNew.h"

#include <gtest/gtest.h>

#include <vector>

#include "BulletinFixture.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/MessageLookups.h"
#include "TXTools/values/HDateTime.h"
#include "TXTools/process/HException.h"
#include "ThrownCode.h"
#include "objects/model/HProperties.h"

namespace {

class BulletinWhatsNewTest : public BulletinTest {
protected:
    // A thread by the login user, one second after the previous one.
    uint32_t Post(uint32_t group = 0, uint32_t category = 0)
    {
        HProperties args;
        args.Add("Subject")->GetValue().SetString("t");
        system->requestTime += 1;
        return CreateBulletinThread(args, group, category);
    }
    void CloseGroupBoxToAllButBob()
    {
        const bool admin = system->admin;
        HObject* user = system->user;
        AsAdministrator();
        HProperties rights;
        rights.Add("All")->GetValue().SetInt(0);
        rights.Add(std::to_string(UserID("Bob")).c_str())->GetValue().SetInt(10);
        SetBulletinBoxAccess(GroupID(), 0, rights);
        system->admin = admin;
        system->user = user;
    }
    struct Page {
        int result;
        int32_t previous;
        int32_t next;
    };
    Page List(int32_t start, int32_t size, BulletinPageFilter filter = {})
    {
        Page page{0, 7, 7};
        page.result = GetListIndex(start, size, page.previous, page.next, filter);
        return page;
    }
};

} // namespace

TEST_F(BulletinWhatsNewTest, PageStarts)
{
    LogIn("Alice");
    EXPECT_EQ(List(0, 10).result, 0);
    for (int i = 0; i < 25; ++i)
        Post();
    NextRequest();
    struct Case {
        int32_t start;
        int32_t size;
        Page page;
    } cases[] = {
        {0, 10, {1, -1, 10}},  {10, 10, {1, 0, 20}},  {20, 10, {1, 10, -1}},         {5, 10, {1, 0, 15}},
        {40, 10, {1, 15, -1}}, {25, 10, {1, 15, -1}}, {0, 25, {1, -1, -1}},          {0, 24, {1, -1, 24}},
        {0, 0, {1, -1, -1}},   {0, -3, {1, -1, -1}},  {2147483600, 100, {1, 0, -1}}, {40, 30, {1, 10, -1}},
    };
    for (const Case& c : cases) {
        const Page page = List(c.start, c.size);
        EXPECT_EQ(page.result, c.page.result) << c.start << "/" << c.size;
        EXPECT_EQ(page.previous, c.page.previous) << c.start << "/" << c.size;
        EXPECT_EQ(page.next, c.page.next) << c.start << "/" << c.size;
    }
}

TEST_F(BulletinWhatsNewTest, AnEmptyListHasNoPages)
{
    LogIn("Alice");
    const uint32_t only = Post();
    // Nothing qualifies as unclassified: no page either way.
    const Page page = List(0, 10, {true, true, false});
    EXPECT_EQ(page.result, 1);
    EXPECT_EQ(page.previous, -1);
    EXPECT_EQ(page.next, -1);
    EXPECT_NE(only, 0u);
}

TEST_F(BulletinWhatsNewTest, OnlyReadableThreadsCount)
{
    LogIn("Bob");
    for (int i = 0; i < 5; ++i)
        Post(GroupID());
    for (int i = 0; i < 3; ++i)
        Post();
    CloseGroupBoxToAllButBob();
    NextRequest();
    EXPECT_EQ(List(0, 3).next, 3);
    EXPECT_EQ(List(3, 3).next, 6);
    LogIn("Alice");
    EXPECT_EQ(List(0, 3).next, -1);
    EXPECT_EQ(List(0, 2).next, 2);
    // Guests are refused unless the caller asks for every thread.
    LogIn(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { List(0, 3); }), 10102);
    EXPECT_EQ(List(0, 3, {false, false, false}).next, 3);
}

TEST_F(BulletinWhatsNewTest, PublishingAndUnclassifiedFilters)
{
    LogIn("Alice");
    const uint32_t finished = Post();
    Post();
    const uint32_t category = AddCategory();
    Post(0, category);
    Post(UserID("Carol"));
    UnlistCategory(category);
    HObject* thread = FindStoreMessage(finished, false);
    thread->SetProperty("EnableTerm", 1);
    HDateTime end = HDateTime::None();
    end.Set(2001, 1, 1, 0, 0, 0, 0);
    thread->SetProperty("FinishDateTime", end);
    NextRequest();
    EXPECT_EQ(List(0, 3).next, 3);
    EXPECT_EQ(List(0, 3, {true, false, true}).next, -1);
    EXPECT_EQ(List(0, 2, {true, false, true}).next, 2);
    // The thread of the unlisted category and the one in the box of an id
    // that is no group.
    EXPECT_EQ(List(0, 1, {true, true, false}).next, 1);
    EXPECT_EQ(List(0, 2, {true, true, false}).next, -1);
    // Without those two: the two threads of the box for everybody.
    EXPECT_EQ(List(0, 1, {true, false, false, true}).next, 1);
    EXPECT_EQ(List(0, 2, {true, false, false, true}).next, -1);
}

TEST_F(BulletinWhatsNewTest, NeighboursOfAThread)
{
    LogIn("Bob");
    const uint32_t a = Post();
    const uint32_t closed = Post(GroupID());
    const uint32_t c = Post();
    const uint32_t d = Post();
    CloseGroupBoxToAllButBob();
    NextRequest();
    struct Case {
        const char* who;
        uint32_t thread;
        int32_t previous;
        int32_t next;
    } cases[] = {
        // The list runs newest first: d, c, closed, a.
        {"Alice", c, static_cast<int32_t>(d), static_cast<int32_t>(a)},
        {"Bob", c, static_cast<int32_t>(d), static_cast<int32_t>(closed)},
        {"Alice", a, static_cast<int32_t>(c), -1},
        {"Alice", closed, static_cast<int32_t>(c), static_cast<int32_t>(a)},
        {"Alice", d, -1, static_cast<int32_t>(c)},
        {"Alice", d + 1000, static_cast<int32_t>(a), -1},
    };
    for (const Case& x : cases) {
        LogIn(x.who);
        int32_t previous = 0;
        int32_t next = 0;
        EXPECT_EQ(GetPublicWhatsNewAroundMessageID(x.thread, previous, next, 0), 1);
        EXPECT_EQ(previous, x.previous) << x.who << " " << x.thread;
        EXPECT_EQ(next, x.next) << x.who << " " << x.thread;
    }
    int32_t previous = 0;
    int32_t next = 0;
    EXPECT_EQ(GetPublicWhatsNewAroundMessageID(c, previous, next, 1), 0);
    LogIn(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetPublicWhatsNewAroundMessageID(c, previous, next, 0); }), 10102);
}
