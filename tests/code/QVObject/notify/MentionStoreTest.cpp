// The notification list's layout in a real SQLite store: entries taken
// from and returned to the pool keep their object ids and come back blank,
// a database entry loses its library link when recycled, the trim cuts to
// 1000, the applications' index kinds, and that the list is the signed-in
// user's alone.
#include "MentionTestSupport.h"

#include "ThrownCode.h"

namespace {

using namespace HAlertLogic;

// Works on the list's store functions directly, with no queue or event in between: an entry is
// taken from the pool, entered in the key map, linked to an application or library, and later
// recycled or trimmed. This helper does the taking and the key entry and leaves the linking to the
// test. The results are read back as ids from the list, the pool and the relations. Commit reloads
// the store, so the tests carry ids across it instead of entry pointers.
HTarget* NewEntry(const char* key, int32_t mtime)
{
    HTarget* entry = TakeNotificationEntry(GetNotifications());
    // The key map answers 1 for a newly entered key, so a test that used one key twice would fail
    // here.
    EXPECT_EQ(GetKeyMap(GetMentionObject())->Add(HValue().SetString(key), entry), 1);
    entry->SetProperty("Key", key);
    // The time is in place before a test links the entry, because a time-indexed application sorts
    // by it.
    entry->SetProperty("MTime", HValue().SetTimeStamp(mtime));
    return entry;
}

// One leftover property, such as Key or MTime, is enough to fail this, and so is one leftover
// relation.
bool IsBlank(HTarget* entry)
{
    return entry->GetProperties().GetCount() == 0 && entry->GetRelations().GetCount() == 0;
}

TEST_F(MentionTest, ARecycledEntryIsReusedBlankUnderItsOwnId)
{
    HTarget* first = NewEntry("b-7-0-a-0", 100);
    ASSERT_EQ(LinkToApplication("Forum", first), 1);
    const uint32_t id = first->GetID();
    Commit();

    // One call has to undo every registration: the list, the key map and the application's index
    // are each checked below.
    ASSERT_EQ(RecycleNotification(GetNotifications(), id), 1);
    EXPECT_EQ(Ids(GetNotifications()), std::vector<uint32_t>{});
    EXPECT_EQ(Ids(GetOldNotifications()), std::vector<uint32_t>{id});
    EXPECT_EQ(ByKey("b-7-0-a-0"), nullptr);
    EXPECT_EQ(MapIds(GetNotificationMap("Forum")), std::vector<uint32_t>{});
    Commit();

    HTarget* again = TakeNotificationEntry(GetNotifications());
    // The pool held just this entry, so taking one must empty the pool and bring back the same id
    // rather than a new object.
    EXPECT_EQ(again->GetID(), id);
    EXPECT_TRUE(IsBlank(again));
    EXPECT_EQ(Ids(GetOldNotifications()), std::vector<uint32_t>{});
    EXPECT_EQ(Ids(GetNotifications()), std::vector<uint32_t>{id});
}

TEST_F(MentionTest, RecyclingADatabaseEntryDropsItsLibraryLink)
{
    HTarget* record = NewEntry("c-5-12-0-a-0", 100);
    ASSERT_EQ(LinkToApplication("Customapp", record), 1);
    ASSERT_EQ(LinkToLibrary(5, record), 1);
    HTarget* later = NewEntry("c-5-13-0-a-0", 101);
    ASSERT_EQ(LinkToLibrary(5, later), 1);
    // The newest database entry goes to the front.
    EXPECT_EQ(Ids(GetLibraryNotifications(5)), (std::vector<uint32_t>{later->GetID(), record->GetID()}));
    const uint32_t recordID = record->GetID();
    const uint32_t laterID = later->GetID();
    Commit();

    ASSERT_EQ(RecycleNotification(GetNotifications(), recordID), 1);
    Commit();
    // Only the recycled entry leaves the library's list; its neighbour under the same library
    // stays.
    EXPECT_EQ(Ids(GetLibraryNotifications(5)), std::vector<uint32_t>{laterID});
    EXPECT_EQ(Ids(GetNotificationMap("Customapp")), std::vector<uint32_t>{});
    EXPECT_TRUE(IsBlank(dynamic_cast<HTarget*>(GetOldNotifications()->GetByID(recordID))));
}

TEST_F(MentionTest, RecyclingAnEntryOutsideTheListFails)
{
    HTarget* entry = NewEntry("r-1-1", 100);
    const uint32_t id = entry->GetID();
    ASSERT_EQ(RecycleNotification(GetNotifications(), id), 1);
    // The entry is in the pool by now, so its id is as unknown to the list as 0 is, and both raise
    // 501.
    EXPECT_EQ(ThrownCode<HServerException>([&] { RecycleNotification(GetNotifications(), id); }), 501);
    EXPECT_EQ(ThrownCode<HServerException>([&] { RecycleNotification(GetNotifications(), 0); }), 501);
}

TEST_F(MentionTest, TrimCutsTheOldestDownToOneThousand)
{
    std::vector<uint32_t> ids;
    for (int i = 0; i < 1000; ++i)
        ids.push_back(NewEntry(("t-" + std::to_string(i) + "-a-0").c_str(), i)->GetID());
    // Exactly 1000 entries are still within the limit, so nothing is cut.
    EXPECT_EQ(TrimNotifications(), 0);
    for (int i = 1000; i < 1003; ++i)
        ids.push_back(NewEntry(("t-" + std::to_string(i) + "-a-0").c_str(), i)->GetID());
    Commit();

    // With 1003 entries, three are over: t-0, t-1 and t-2 go to the pool in that order, and t-3
    // becomes the front of the list.
    EXPECT_EQ(TrimNotifications(), 3);
    Commit();
    EXPECT_EQ(GetNotifications()->GetCount(), 1000);
    EXPECT_EQ(Ids(GetOldNotifications()), (std::vector<uint32_t>{ids[0], ids[1], ids[2]}));
    EXPECT_EQ(Ids(GetNotifications()).front(), ids[3]);
    EXPECT_EQ(ByKey("t-0-a-0"), nullptr);
    EXPECT_NE(ByKey("t-3-a-0"), nullptr);
}

TEST_F(MentionTest, ApplicationsOfTheOrderedKindsGetNoTimeIndex)
{
    // The spelling matters to the expected kind: both forms of Customapp and all three of Workflow
    // are listed, while a name such as Other gets the time index.
    const struct {
        const char* name;
        int useMap;
    } cases[] = {
        {"Forum", 1},    {"Message", 1},  {"Project", 1},   {"Report", 1},     {"Customapp", 0},
        {"customapp", 0}, {"Schedule", 0}, {"PhoneMemo", 0}, {"Workflow", 0},  {"WorkFlow", 0},
        {"workflow", 0},  {"Other", 1},
    };
    for (const auto& c : cases) {
        HTarget* application = AddApplication(c.name);
        ASSERT_NE(application, nullptr) << c.name;
        EXPECT_EQ(application->GetProperty("UseMap")->GetInt(), c.useMap) << c.name;
        EXPECT_STREQ(application->GetProperty("Name")->GetString(), c.name);
        // The relation implements HMap exactly when UseMap is 1; GetNotificationMap hands out the
        // relation of either kind.
        HObject* relation = GetApplicationRelation(application);
        EXPECT_EQ(InterfaceOf<HMap>(relation) != nullptr, c.useMap == 1) << c.name;
        EXPECT_EQ(GetNotificationMap(c.name), relation) << c.name;
    }
    // Names are keys: the same name twice is refused, and lookups are exact.
    EXPECT_EQ(AddApplication("Forum"), nullptr);
    EXPECT_EQ(FindApplication("FORUM"), nullptr);
    // Looking up an unknown application or library gives null and no exception.
    EXPECT_EQ(GetNotificationMap("Nothing"), nullptr);
    EXPECT_EQ(GetLibraryNotifications(9), nullptr);
}

TEST_F(MentionTest, ATimeIndexedApplicationKeepsEntriesByTheirTime)
{
    // Linked as 300, 100, 200 and expected as 300, 200, 100, which is neither the order of linking
    // nor its reverse.
    HTarget* late = NewEntry("r-1-1", 300);
    HTarget* early = NewEntry("r-2-1", 100);
    HTarget* middle = NewEntry("r-3-1", 200);
    for (HTarget* entry : {late, early, middle})
        ASSERT_EQ(LinkToApplication("Report", entry), 1);
    const std::vector<uint32_t> newestFirst{late->GetID(), middle->GetID(), early->GetID()};
    Commit();
    EXPECT_EQ(MapIds(GetNotificationMap("Report")), newestFirst);
}

TEST_F(MentionTest, TheListIsTheSignedInUsersOwn)
{
    NewEntry("r-1-1", 100);
    Commit();
    ActAs(second);
    EXPECT_EQ(GetNotifications()->GetCount(), 0);
    // User 0 leaves the system without a login; the list and the application index then both raise
    // 10102 instead of returning null.
    ActAs(0);
    EXPECT_EQ(ThrownCode<HServerException>([] { GetNotifications(); }), 10102);
    EXPECT_EQ(ThrownCode<HServerException>([] { GetNotificationMap("Report"); }), 10102);
    ActAs(owner);
    EXPECT_EQ(GetNotifications()->GetCount(), 1);
}

} // namespace
