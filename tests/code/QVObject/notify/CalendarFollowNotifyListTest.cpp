// The follow notification list over a real calendar store and a real
// notification store: follow entries win over notifications of the same
// event, newest first with the later entry first on equal times, and the
// unread count passes over read and skipped entries. Each user sees only
// their own entries.
#include <filesystem>
#include <fstream>

#include "../schedule/EventCommentFixture.h"
#include "MentionTestSupport.h"
#include "QVObject/notify/HCalendarFollowNotifyList.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/schedule/ScheduleReadTimes.h"
#include "TXTools/values/Clock.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"

namespace {

using namespace HAlertLogic;

// Puts follow entries and notifications into the signed-in user's own stores and compares the rows
// and the unread count that the list makes of them. A test signs a user in first, because the
// helpers write to whoever is signed in, and then asks for the list in a mode. Rows are compared
// as object pointers, so a test checks which entry was chosen and not just its event.
class CalendarFollowNotifyListTest : public EventCommentTest {
protected:
    CalendarFollowNotifyListTest()
    {
        // Run at both ends of a test, so that no remembered list passes into the next one.
        HWhatsNewList::ForgetAll();
        SetUserDirectory((scratch.Path() + "/").c_str());
        std::filesystem::create_directories(scratch / "tx5/module");
        // Leaves an empty file, closed at once. The folders must exist by then, since an output
        // stream does not create them.
        std::ofstream(scratch / "tx5/module/Schedule");
    }
    ~CalendarFollowNotifyListTest() override
    {
        HWhatsNewList::ForgetAll();
        SetUserDirectory(nullptr);
    }

    // A follow entry of the signed-in user, appended to the follow list.
    HObject* AddFollow(uint32_t eventId, int32_t mtime)
    {
        // An entry belongs in two places: it is a child of the "FollowNotifyItems" list and a
        // member of the "FollowNotifyEvents" relation.
        HObject* calendar = GetPersonalCalendarObject();
        auto* items = InterfaceOf<HCollection>(GetChildObject(calendar, "FollowNotifyItems", IFACE_COLLECTION, "List"));
        auto* events = InterfaceOf<HCollection>(
            GetRelationObject(calendar, "FollowNotifyEvents", RELATION_LIST, "FollowNotify", "Relation"));
        HPersist* entry = CreateObjectByClassName("Object", dynamic_cast<HObject*>(items));
        EXPECT_TRUE(items->AddTail(entry));
        auto* object = dynamic_cast<HObject*>(entry);
        object->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(eventId)));
        object->SetProperty("MTime", HValue().SetTimeStamp(mtime));
        events->Add(object);
        return object;
    }
    // A "Schedule" notification of the signed-in user about the event.
    HObject* AddNotification(uint32_t eventId, int32_t mtime)
    {
        const std::string itemId = "s-" + std::to_string(eventId) + "-m";
        HInternalAlertData written;
        StampMentionData(written, itemId, eventId);
        // Set after the stamping, so that the test's time is the one that counts.
        written.MTime = mtime;
        written.Lines = {"", "", "", "", "", "", ""};
        OnMentionAdded(LoadThroughQueueFile(written, kMentionAddKind, scratch / "event.msg"));
        // The entry is looked up by item id and event id joined by a dash: event 7 has the item
        // "s-7-m" and the key "s-7-m-7".
        HObject* entry = GetKeyMap(GetMentionObject())
                             ->Lookup(HValue().SetString((itemId + "-" + std::to_string(eventId)).c_str()));
        // An ASSERT would not compile in a function that returns a value, so a failed lookup is
        // reported here and null is returned.
        EXPECT_NE(entry, nullptr);
        return entry;
    }
    static std::vector<HObject*> Walk(HCalendarFollowNotifyList* list)
    {
        std::vector<HObject*> rows;
        for (HIterator* it = list->GetIterator(); it->HasNext();)
            rows.push_back(it->GetNext());
        return rows;
    }
    static int32_t DataCount(HCalendarFollowNotifyList* list) { return list->GetProperty("DataCount")->GetInt(); }
};

TEST_F(CalendarFollowNotifyListTest, FollowEntriesWinOverNotificationsOfTheSameEventInModeZero)
{
    LogIn("Alice");
    const int32_t t = system->requestTime - 600;
    HObject* follow = AddFollow(7, t);
    HObject* notified = AddNotification(7, t + 10);
    HObject* other = AddNotification(8, t + 5);

    // The notification of event 7 is the newest at t + 10 but gives way to the follow entry. That
    // entry keeps its own time t and so comes after event 8 at t + 5.
    EXPECT_EQ(Walk(GetCalendarFollowNotifyList(0)), (std::vector<HObject*>{other, follow}));
    // Another mode gathers afresh: the notifications alone.
    EXPECT_EQ(Walk(GetCalendarFollowNotifyList(1)), (std::vector<HObject*>{notified, other}));
    EXPECT_EQ(Walk(GetCalendarFollowNotifyList(0)), (std::vector<HObject*>{other, follow}));
}

TEST_F(CalendarFollowNotifyListTest, NewestFirstAndTheLaterEntryFirstOnEqualTimes)
{
    LogIn("Alice");
    const int32_t t = system->requestTime - 600;
    HObject* first = AddFollow(1, t);
    HObject* second = AddFollow(2, t);
    HObject* newest = AddFollow(3, t + 1);
    HObject* untimed = AddFollow(4, 0);
    // A text in place of a time puts the entry at the end instead of failing the sort.
    untimed->SetProperty("MTime", HValue().SetString("soon"));
    // A second follow entry for event 1 stays a row of its own; follow entries replace
    // notifications, not each other.
    HObject* repeated = AddFollow(1, t - 1);

    EXPECT_EQ(Walk(GetCalendarFollowNotifyList(0)), (std::vector<HObject*>{newest, second, first, repeated, untimed}));
}

TEST_F(CalendarFollowNotifyListTest, ReadAndSkippedEntriesAreListedButNotCounted)
{
    LogIn("Alice");
    const int32_t past = system->requestTime - 3600;
    AddFollow(1, past);                                          // read afterwards
    AddFollow(2, past)->SetProperty("SkipNotify", HValue().SetInt(1)); // never counted
    AddFollow(3, past);                                          // unread
    // An hour ahead of the clock, so the read time set below is sure to be earlier and the entry
    // still counts as unread.
    AddFollow(4, GetNow() + 3600);                               // changed after the read
    SetEventReadTime(EventDay(), 1);
    SetEventReadTime(EventDay(), 4);

    HCalendarFollowNotifyList* list = GetCalendarFollowNotifyList(0);
    // The same count before, while and after the page walks the list.
    EXPECT_EQ(DataCount(list), 2);
    HIterator* it = list->GetIterator();
    it->GetNext();
    EXPECT_EQ(DataCount(list), 2);
    EXPECT_TRUE(it->HasNext());
    // Asking for the iterator again starts from the first row, although one row was taken above.
    EXPECT_EQ(Walk(list).size(), 4u);
    EXPECT_EQ(DataCount(list), 2);
    EXPECT_TRUE(list->GetProperty("Count")->IsEmpty());
    // Rows come from the iterator only; the list itself refuses to step.
    EXPECT_THROW(list->GetNext(), HInvalidArgumentException);
}

TEST_F(CalendarFollowNotifyListTest, EachUserSeesOnlyTheirOwnAndAGuestNothing)
{
    const int32_t t = system->requestTime - 600;
    LogIn("Alice");
    HObject* alices = AddFollow(1, t);
    HObject* alicesNewer = AddFollow(3, t + 1);
    LogIn("Bob");
    HObject* bobs = AddNotification(2, t);

    EXPECT_EQ(Walk(GetCalendarFollowNotifyList(0)), std::vector<HObject*>{bobs});
    EXPECT_EQ(DataCount(GetCalendarFollowNotifyList(0)), 1);
    LogIn("Alice");
    // Back with the first user after the second one's list was gathered, the rows must be hers
    // again and not those gathered last.
    EXPECT_EQ(Walk(GetCalendarFollowNotifyList(0)), (std::vector<HObject*>{alicesNewer, alices}));
    EXPECT_EQ(DataCount(GetCalendarFollowNotifyList(0)), 2);
    system->user = nullptr;
    // Without a user the list still exists, with no rows and a count of 0, so a caller needs no
    // check of its own.
    EXPECT_TRUE(Walk(GetCalendarFollowNotifyList(0)).empty());
    EXPECT_EQ(DataCount(GetCalendarFollowNotifyList(0)), 0);
}

} // namespace
