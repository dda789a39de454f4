// The start page's notified projects and reports over real main, project
// and report stores: the notification list walked newest first, the
// user's own pending marks merged in by time, and nothing the user may not
// read (a deleted comment, a private project or report of others).
#include "QVObject/notify/NotifiedItems.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "../project/ProjectTestSupport.h"
#include "../report/ReportTestSupport.h"
#include "NotificationEntries.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/project/ProjectMarks.h"
#include "QVObject/report/ReportNotify.h"
#include "ThrownCode.h"
#include "objects/model/HUniqueDWordArray.h"
#include "objects/model/HUniqueDWordMap.h"

namespace {

// Keeps the order in which the set's own iterator yields its ids, so a comparison checks the order
// as well as the members.
std::vector<uint32_t> Values(HUniqueDWordArray* set)
{
    std::vector<uint32_t> values;
    for (HVectorIterator* it = set->GetIterator(); it->HasNext();)
        values.push_back(it->GetNext()->GetDWord());
    return values;
}

std::vector<std::pair<uint32_t, int32_t>> Entries(HUniqueDWordMap* map)
{
    std::vector<std::pair<uint32_t, int32_t>> entries;
    for (HIterator* it = map->GetIterator(); it->HasNext();) {
        // Moves the map to its next entry. "Key" and "Value" are then read from the map itself,
        // not from what the iterator returns, so this call has to come before them.
        it->GetNext();
        entries.emplace_back(map->GetProperty("Key")->GetDWord(), map->GetProperty("Value")->GetInt());
    }
    return entries;
}

// The member is signed in from the start, because both entries and lists belong to whoever is
// signed in. A test that needs another user switches with As.
class NotifiedProjectsTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        As(member);
    }
    // A document of the project with one comment; the comment's id.
    uint32_t CommentIn(HProject* project, uint32_t& docID)
    {
        auto* docs = InterfaceOf<HCollection>(GetChildObject(project, "DocSet", IFACE_COLLECTION, "ProjectDocSet"));
        HPersist* doc = store.CreateObject("ProjectDoc");
        EXPECT_EQ(docs->Add(doc), 1);
        // Handed back through the reference, since an entry has to name the document as well as
        // the comment returned.
        docID = doc->GetID();
        auto* comments = InterfaceOf<HCollection>(GetChildObject(doc, "Comments", IFACE_COLLECTION, "List"));
        HPersist* comment = store.CreateObject("Object");
        EXPECT_EQ(comments->Add(comment), 1);
        return comment->GetID();
    }
    // Files an entry in the signed-in user's list. With deleteComment the comment is taken out of
    // its document first, so the entry carries the id of a comment that no longer exists.
    void NotifyComment(HProject* project, int32_t mtime, bool deleteComment = false)
    {
        uint32_t docID = 0;
        const uint32_t commentID = CommentIn(project, docID);
        if (deleteComment)
            InterfaceOf<HCollection>(HProjectLogic::GetProjectDoc(Pid(project), docID)->GetObject("Comments"))->RemoveByID(commentID);
        AddNotificationEntry("Project", {{"PID", Pid(project)}, {"DID", docID}, {"FID", commentID}}, mtime);
    }
};

// The order follows the ids, not the times: plan has the newest readable entry, at 300, yet second
// leads with its only entry at 50. Two entries for plan still list it once.
TEST_F(NotifiedProjectsTest, OnlyProjectsOfVisibleCommentsLargestIdFirst)
{
    HProject* second = NewProject("Second", creator, leader, {creator, member});
    HProject* gone = NewProject("Gone", creator, leader, {creator, member});
    HProject* hidden = NewProject("Hidden", creator, leader, {creator}, true);
    store.GetRoot()->SetProperty("Access", 1);
    NotifyComment(plan, 100);
    NotifyComment(second, 50);
    NotifyComment(plan, 300);
    NotifyComment(gone, 200, true);
    NotifyComment(hidden, 400);
    // Gives the hidden project an own mark besides its entry, so both ways into the list are tried
    // for a project he may not read.
    HProjectLogic::AddNotifiedProject(Pid(hidden), member->GetID());
    // With true the user's own marks are left out and only the entries count.
    EXPECT_EQ(Values(HPersonalLogic::GetNotifiedProjects(true)), (std::vector<uint32_t>{Pid(second), Pid(plan)}));
    // Own marks join them, except for a project he may not read.
    HProjectLogic::AddNotifiedProject(Pid(gone), member->GetID());
    // The project whose comment was deleted is back, because a mark does not depend on a comment.
    // The hidden one stays out in spite of its mark.
    EXPECT_EQ(Values(HPersonalLogic::GetNotifiedProjects(false)),
              (std::vector<uint32_t>{Pid(gone), Pid(second), Pid(plan)}));
    // Every call starts afresh.
    EXPECT_EQ(Values(HPersonalLogic::GetNotifiedProjects(true)), (std::vector<uint32_t>{Pid(second), Pid(plan)}));
}

// No entry is filed here, so whatever is listed comes from marks: one mark gives just plan, and
// the creator, who has none, gets an empty list.
TEST_F(NotifiedProjectsTest, WithoutNotificationsOnlyOwnMarksCount)
{
    EXPECT_TRUE(Values(HPersonalLogic::GetNotifiedProjects(false)).empty());
    HProjectLogic::AddNotifiedProject(Pid(plan), member->GetID());
    EXPECT_EQ(Values(HPersonalLogic::GetNotifiedProjects(false)), std::vector<uint32_t>{Pid(plan)});
    // Another user's marks are not his.
    As(creator);
    EXPECT_TRUE(Values(HPersonalLogic::GetNotifiedProjects(false)).empty());
    As(nullptr);
    // With nobody signed in the call throws instead of returning an empty list.
    EXPECT_EQ(ThrownCode<HServerException>([] { HPersonalLogic::GetNotifiedProjects(false); }), 10102);
}

// The writer makes the reports and the second user is told of them. The helpers leave different
// users signed in: CommentOn ends as the writer, ReadAt as the second user, and Pending does not
// switch. Tests therefore call As(second) before they read the list.
class NotifiedReportsTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        // The clock at the start of a test. Pending moves it and does not set it back.
        system.requestTime = 1000;
    }
    // A report of the writer with a comment the second user is notified of.
    HReport* Commented(int32_t mtime, bool isPrivate = false)
    {
        HReport* made = NewReport(writer, isPrivate);
        CommentOn(made, mtime);
        return made;
    }
    void CommentOn(HReport* made, int32_t mtime)
    {
        auto* comments = InterfaceOf<HCollection>(GetChildObject(made, "Comments", IFACE_COLLECTION, "List"));
        HPersist* comment = CreateObjectByClassName("Object", made);
        EXPECT_EQ(comments->Add(comment), 1);
        // The entry goes into the list of whoever is signed in, so the switch must come before it
        // is filed.
        As(second);
        AddNotificationEntry("Report", {{"RID", made->GetID()}, {"FID", comment->GetID()}}, mtime);
        As(writer);
    }
    // The report pending for the second user since the time.
    HReport* Pending(int32_t notifiedAt)
    {
        HReport* made = NewReport(writer);
        // MarkNotified is given no time, so the time of the mark is set through the request clock
        // just before the call.
        system.requestTime = notifiedAt;
        MarkNotified(second->GetID(), made->GetID());
        return made;
    }
    // Stores the time under the report's id in the second user's own read record. A time after the
    // mark takes the report off the pending ones, an earlier one does not.
    void ReadAt(HReport* made, int32_t time)
    {
        As(second);
        auto* read = InterfaceOf<HRecord>(GetChildObject(GetPersonalReport(), "Read", IFACE_RECORD, "LargeRecord"));
        read->SetValue(made->GetID(), HValue().SetTimeStamp(time));
    }
};

TEST_F(NotifiedReportsTest, PendingReportsAreMergedByTimeAndReadOnesLeftOut)
{
    HReport* newest = Commented(300);
    HReport* oldest = Commented(100);
    HReport* unread = Pending(200);
    HReport* readSince = Pending(150);
    HReport* readBefore = Pending(120);
    ReadAt(readSince, 160);
    ReadAt(readBefore, 110);
    As(second);
    // The report read at 160 after its mark at 150 is dropped; the one read at 110 before its mark
    // at 120 stays. Merging takes the later of the two heads each time: 300 against 120, then 120
    // against 100, then 200 against 100, then 100. So 120 comes before 200, as the pending ones
    // are not sorted by time among themselves.
    const std::vector<std::pair<uint32_t, int32_t>> expected{
        {newest->GetID(), 300}, {readBefore->GetID(), 120}, {unread->GetID(), 200}, {oldest->GetID(), 100}};
    // "Notified" is newest first, so the last marked (readBefore) leads the
    // pending ones.
    EXPECT_EQ(Entries(HPersonalLogic::GetNotifiedReports(false)), expected);
    EXPECT_EQ(Entries(HPersonalLogic::GetNotifiedReports(true)),
              (std::vector<std::pair<uint32_t, int32_t>>{{newest->GetID(), 300}, {oldest->GetID(), 100}}));
}

// Both entries name the same report, at 100 and 250. Walked newest first, 250 is met first and the
// entry at 100 adds nothing.
TEST_F(NotifiedReportsTest, TwoCommentsListTheReportOnceAtTheNewer)
{
    HReport* made = Commented(100);
    CommentOn(made, 250);
    As(second);
    EXPECT_EQ(Entries(HPersonalLogic::GetNotifiedReports(true)),
              (std::vector<std::pair<uint32_t, int32_t>>{{made->GetID(), 250}}));
}

TEST_F(NotifiedReportsTest, NothingHeMayNotRead)
{
    HReport* secret = Commented(300, true);
    HReport* gone = Commented(200);
    InterfaceOf<HCollection>(gone->GetObject("Comments"))->RemoveAll();
    // Marked while still open and made private afterwards, so the right to read has to be judged
    // when the list is built, not when the mark is set.
    HReport* madePrivate = Pending(100);
    madePrivate->SetProperty("Private", 1);
    // Another member does not open the report to the second user.
    AddMember(secret, admin);
    As(second);
    EXPECT_TRUE(Entries(HPersonalLogic::GetNotifiedReports(false)).empty());
    // A member of the private report sees its comment.
    AddMember(secret, second);
    // The entry filed at the start now counts without being filed again, so the earlier empty
    // result did not remove it. The other two reports stay out.
    EXPECT_EQ(Entries(HPersonalLogic::GetNotifiedReports(false)),
              (std::vector<std::pair<uint32_t, int32_t>>{{secret->GetID(), 300}}));
}

TEST_F(NotifiedReportsTest, TheUserMustBeASystemUser)
{
    As(nullptr);
    EXPECT_EQ(ThrownCode<HServerException>([] { HPersonalLogic::GetNotifiedReports(false); }), 10102);
    // An object of class "User" is not enough to be accepted. The code differs from the one for
    // nobody signed in, so the two refusals can be told apart.
    HPersist* stranger = main.CreateObject("User");
    As(dynamic_cast<HTarget*>(stranger));
    EXPECT_EQ(ThrownCode<HServerException>([] { HPersonalLogic::GetNotifiedReports(false); }), 501);
}

} // namespace
