// The users' marks in a project: document marks and notify lists, read
// times and their purge, the notified-project lists, resuming, folder
// states and view settings, memos, and the documents in which the user was
// mentioned, read from the real notification list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "QVObject/common/AlertQueue.h"
#include "QVObject/notify/MentionEvents.h"
#include "QVObject/notify/MentionList.h"
#include "QVObject/notify/MentionStore.h"
#include "QVObject/project/HProjectDoc.h"
#include "QVObject/project/HProjectNotifiedCollection.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectMarks.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"

namespace {

using namespace HProjectLogic;

constexpr int32_t kNow = 1700000000;

class ProjectMarksTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        system.requestTime = kNow;
        savedMap = GetAlertQueueHooks().getNotificationMap;
        GetAlertQueueHooks().getNotificationMap = [](const char* name) -> HObject* {
            return HAlertLogic::GetNotificationMap(name);
        };
    }
    void TearDown() override { GetAlertQueueHooks().getNotificationMap = savedMap; }

    HProjectDoc* NewDoc(std::vector<HObject*> notify = {})
    {
        auto* docs = InterfaceOf<HCollection>(GetChildObject(plan, "DocSet", IFACE_COLLECTION, "ProjectDocSet"));
        auto* doc = dynamic_cast<HProjectDoc*>(store.CreateObject(HProjectDoc::kClassName));
        EXPECT_EQ(docs->Add(doc), 1);
        auto* list = InterfaceOf<HVector>(GetChildObject(doc, "Notify", IFACE_VECTOR, "Items"));
        for (HObject* user : notify)
            list->Add(IdValue(user->GetID()));
        return doc;
    }
    HObject* NewComment(HObject* doc)
    {
        auto* comments = InterfaceOf<HCollection>(GetChildObject(doc, "Comments", IFACE_COLLECTION, "List"));
        HPersist* comment = store.CreateObject("Object");
        EXPECT_EQ(comments->AddHead(comment), 1);
        return comment;
    }
    // The current user is mentioned in the document's comment at time
    // (item "p-<pid>-<document>-<comment number>").
    void Mention(HObject* doc, HObject* comment, int32_t time)
    {
        HInternalAlertData event;
        const std::string item = "p-" + std::to_string(Pid(plan)) + "-" + std::to_string(doc->GetID()) + "-1";
        HAlertLogic::StampMentionData(event, item, comment->GetID());
        event.MTime = time;
        EXPECT_EQ(HAlertLogic::OnMentionAdded(event), 1);
    }

    std::vector<uint32_t> Marks(HObject* user, const char* name)
    {
        HTarget* own = FindProjectMember(plan, user->GetID());
        return own ? GetVectorIds(own->GetObject(name)) : std::vector<uint32_t>{};
    }
    HRecord* Record(HObject* owner, const char* name)
    {
        return owner ? InterfaceOf<HRecord>(owner->GetObject(name)) : nullptr;
    }
    bool HasStamp(HObject* user, const char* name, uint32_t id)
    {
        HRecord* stamps = Record(FindProjectMember(plan, user->GetID()), name);
        return stamps && stamps->HasValue(id);
    }
    std::vector<uint32_t> Listed(HObject* user)
    {
        HTarget* record = FindUserProjectRecord(user->GetID());
        return record ? GetVectorIds(record->GetObject("Notify")) : std::vector<uint32_t>{};
    }
    std::vector<uint32_t> Collected(bool mentionsOnly)
    {
        HProjectNotifiedCollection collection;
        CollectNotifiedDocuments(plan, &collection, mentionsOnly);
        return Ids(&collection);
    }
    void ReadAt(HObject* user, uint32_t itemID, int32_t time)
    {
        As(user);
        system.requestTime = time;
        SetRead(Pid(plan), itemID);
    }

    HObject* (*savedMap)(const char*) = nullptr;
};

TEST_F(ProjectMarksTest, DocumentMarksSkipTheWriterAndOutsidersAndMoveToTheFront)
{
    HProjectDoc* first = NewDoc({creator, member, outsider});
    HProjectDoc* second = NewDoc({member});
    As(creator);
    NotifyDocument(plan, first);
    system.requestTime = kNow + 5;
    NotifyDocument(plan, second);
    system.requestTime = kNow + 9;
    NotifyDocument(plan, first);
    EXPECT_EQ(Marks(member, "DocNotified"), (std::vector<uint32_t>{first->GetID(), second->GetID()}));
    EXPECT_EQ(Record(FindProjectMember(plan, member->GetID()), "DNTS")->GetValue(first->GetID())->GetTimeStamp(),
              kNow + 9);
    EXPECT_EQ(Listed(member), std::vector<uint32_t>{Pid(plan)});
    EXPECT_TRUE(Marks(creator, "DocNotified").empty());
    EXPECT_EQ(FindProjectMember(plan, outsider->GetID()), nullptr);
    EXPECT_TRUE(Listed(outsider).empty());
}

TEST_F(ProjectMarksTest, NotifyListChangesMarkJoinersAndUnmarkLeavers)
{
    HProjectDoc* doc = NewDoc();
    As(creator);
    // Ids that are no members are left out.
    SetDocumentNotify(Pid(plan), doc->GetID(), {member->GetID(), outsider->GetID(), creator->GetID()});
    EXPECT_EQ(GetVectorIds(doc->GetObject("Notify")), (std::vector<uint32_t>{creator->GetID(), member->GetID()}));
    EXPECT_EQ(Marks(member, "DocNotified"), std::vector<uint32_t>{doc->GetID()});
    EXPECT_EQ(doc->GetProperty("NMTime")->GetTimeStamp(), kNow);
    EXPECT_EQ(plan->GetProperty("LastModified")->GetTimeStamp(), kNow);

    SetDocumentNotify(Pid(plan), doc->GetID(), {});
    EXPECT_TRUE(GetVectorIds(doc->GetObject("Notify")).empty());
    EXPECT_TRUE(Marks(member, "DocNotified").empty());
    EXPECT_FALSE(HasStamp(member, "DNTS", doc->GetID()));
    EXPECT_TRUE(Listed(member).empty());
}

TEST_F(ProjectMarksTest, NotifyListRefusalsChangeNothing)
{
    HProjectDoc* doc = NewDoc();
    const uint32_t pid = Pid(plan);
    const std::vector<uint32_t> ids{member->GetID()};
    As(nullptr);
    EXPECT_EQ(Code([&] { SetDocumentNotify(pid, doc->GetID(), ids); }), 10102);
    As(outsider);
    EXPECT_EQ(Code([&] { SetDocumentNotify(pid, doc->GetID(), ids); }), 10103);
    As(member);
    EXPECT_EQ(Code([&] { SetDocumentNotify(pid, doc->GetID() + 100, ids); }), 501);
    EXPECT_EQ(Code([&] { SetDocumentNotify(pid, doc->GetID(), ids); }), -1);
    AsAdmin();
    EXPECT_EQ(Code([&] { SetDocumentNotify(pid, doc->GetID(), {}); }), -1);
}

TEST_F(ProjectMarksTest, ReadMarksGoAtTheReadersNextChangeUnreadOnesStay)
{
    HProjectDoc* read = NewDoc({member});
    HProjectDoc* unread = NewDoc({member});
    HProjectTask* task = NewTask(plan, plan, "Task");
    As(creator);
    NotifyDocument(plan, read);
    NotifyDocument(plan, unread);
    MarkTaskNotified(plan, task, member->GetID());
    ReadAt(member, read->GetID(), kNow);  // equal to the mark's time: read
    ReadAt(member, task->GetID(), kNow - 1);
    for (int change = 0; change < 3; ++change)
        Touch(Pid(plan));
    EXPECT_EQ(Marks(member, "DocNotified"), std::vector<uint32_t>{unread->GetID()});
    EXPECT_FALSE(HasStamp(member, "DNTS", read->GetID()));
    EXPECT_EQ(Marks(member, "TaskNotified"), std::vector<uint32_t>{task->GetID()});

    ReadAt(member, unread->GetID(), kNow + 1);
    ReadAt(member, task->GetID(), kNow + 1);
    Touch(Pid(plan));
    EXPECT_TRUE(Marks(member, "DocNotified").empty());
    EXPECT_TRUE(Marks(member, "TaskNotified").empty());
    EXPECT_TRUE(Listed(member).empty());
}

TEST_F(ProjectMarksTest, ReadingAndViewSettingsNeedTheReadRight)
{
    store.GetRoot()->SetProperty("Access", "1");
    plan->SetProperty("Private", "1");
    const uint32_t pid = Pid(plan);
    HPersonalView view;
    view.view = 2;
    As(nullptr);
    EXPECT_EQ(Code([&] { SetRead(pid, 1); }), 10102);
    As(outsider);
    EXPECT_EQ(Code([&] { SetRead(pid, 1); }), 10103);
    EXPECT_EQ(Code([&] { SetPersonalView(pid, view); }), 10103);
    EXPECT_EQ(Code([&] { CloseAllFolders(pid); }), 10103);
    EXPECT_EQ(Code([&] { OpenFolder(pid, 3); }), 10103);
    As(member);
    EXPECT_EQ(Code([&] { SetRead(pid, 1); }), -1);
    EXPECT_EQ(Record(FindPersonalProject(pid), "Read")->GetValue(1)->GetTimeStamp(), kNow);
}

TEST_F(ProjectMarksTest, PersonalViewTakesTheFirstFolderChangeAndKeepsWhatIsNotGiven)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> parameters;
        bool closed;
        std::vector<std::pair<uint32_t, int>> folders;
    };
    const Case cases[] = {
        {{{"Open", "1"}, {"Close", "1"}}, false, {}},
        {{{"Close", "1"}, {"On", "4"}}, true, {}},
        {{{"On", "7"}, {"Off", "8"}}, false, {{5, 0}, {7, 1}}},
        {{{"Off", "9"}}, false, {{5, 0}, {9, 0}}},
        {{}, false, {{5, 0}}},
    };
    As(member);
    const uint32_t pid = Pid(plan);
    for (const Case& c : cases) {
        CloseFolder(pid, 5);
        OpenAllFolders(pid);
        CloseFolder(pid, 5);
        host.parameters.DeleteAll();
        for (const auto& [name, value] : c.parameters)
            host.parameters.Add(name)->GetValue().SetString(value);
        SetPersonalViewFromRequest(pid, host.parameters, HValue());
        HTarget* personal = FindPersonalProject(pid);
        const std::string label = c.parameters.empty() ? "none" : c.parameters[0].first;
        EXPECT_EQ(personal->GetProperty("Close")->GetInt() == 1, c.closed) << label;
        std::vector<std::pair<uint32_t, int>> folders;
        for (uint32_t id : {4u, 5u, 7u, 8u, 9u})
            if (Record(personal, "Folder")->HasValue(id))
                folders.emplace_back(id, Record(personal, "Folder")->GetValue(id)->GetInt());
        EXPECT_EQ(folders, c.folders) << label;
    }
}

TEST_F(ProjectMarksTest, PersonalViewStoresGivenNumbersAndOnlyValidDates)
{
    As(member);
    const uint32_t pid = Pid(plan);
    Request({{"View", "3"}, {"Tab", "2"}, {"vDate", "x"}});
    SetPersonalViewFromRequest(pid, host.parameters, DateValue(2024, 2, 29));
    HTarget* personal = FindPersonalProject(pid);
    Request({{"View", ""}, {"CV", "0"}, {"vDate", "x"}});
    SetPersonalViewFromRequest(pid, host.parameters, DateValue(2023, 2, 29));
    EXPECT_EQ(personal->GetProperty("View")->GetInt(), 3);
    EXPECT_EQ(personal->GetProperty("Tab")->GetInt(), 2);
    EXPECT_EQ(personal->GetProperty("CV")->GetInt(), 0);
    EXPECT_FALSE(personal->GetProperty("CV")->IsEmpty());
    EXPECT_TRUE(personal->GetProperty("AD")->IsEmpty());
    EXPECT_EQ(personal->GetProperty("vDate")->GetDate()->Compare(Day(2024, 2, 29)), 0);
    Request({{"View", "0"}});
    SetPersonalViewFromRequest(pid, host.parameters, DateValue(2025, 1, 1));
    EXPECT_EQ(personal->GetProperty("View")->GetInt(), 0);
    EXPECT_EQ(personal->GetProperty("vDate")->GetDate()->Compare(Day(2024, 2, 29)), 0);
}

TEST_F(ProjectMarksTest, ALeavingUserLosesMarksListingAndNotifyPlaces)
{
    HProjectDoc* doc = NewDoc({member, creator});
    HProjectTask* task = NewTask(plan, plan, "Task");
    As(creator);
    NotifyDocument(plan, doc);
    MarkTaskNotified(plan, task, member->GetID());
    RemoveUserMarks(plan, member->GetID());
    HTarget* own = FindProjectMember(plan, member->GetID());
    for (const char* name : {"TaskNotified", "DocNotified", "TNTS", "DNTS"})
        EXPECT_EQ(own->GetObject(name), nullptr) << name;
    EXPECT_TRUE(Listed(member).empty());
    EXPECT_EQ(GetVectorIds(doc->GetObject("Notify")), std::vector<uint32_t>{creator->GetID()});
}

TEST_F(ProjectMarksTest, DroppingForAllUsersMakesNoMemberObjects)
{
    HProjectTask* task = NewTask(plan, plan, "Task");
    As(creator);
    MarkTaskNotified(plan, task, member->GetID());
    AddNotifiedProject(Pid(plan), outsider->GetID());
    DropUnmarkedProjectForAllUsers(Pid(plan));
    EXPECT_EQ(Listed(member), std::vector<uint32_t>{Pid(plan)});
    EXPECT_TRUE(Listed(outsider).empty());
    for (HObject* user : {leader, outsider, admin})
        EXPECT_EQ(FindProjectMember(plan, user->GetID()), nullptr);
}

TEST_F(ProjectMarksTest, ResumeListsTheProjectAgainForUsersWithMarks)
{
    HProjectTask* task = NewTask(plan, plan, "Task");
    As(creator);
    MarkTaskNotified(plan, task, member->GetID());
    GetProjectMember(plan, leader->GetID());
    plan->SetProperty("Finish", DateValue(2024, 6, 1));
    RemoveProjectFromAllUsers(Pid(plan));
    EXPECT_TRUE(Listed(member).empty());
    const uint32_t pid = Pid(plan);
    As(nullptr);
    EXPECT_EQ(Code([&] { Resume(pid); }), 10102);
    As(member);
    EXPECT_EQ(Code([&] { Resume(pid); }), 10103);
    As(leader);
    EXPECT_EQ(Code([&] { Resume(pid); }), -1);
    EXPECT_TRUE(plan->GetProperty("Finish")->IsEmpty());
    EXPECT_EQ(Listed(member), std::vector<uint32_t>{pid});
    EXPECT_TRUE(Listed(leader).empty());
    EXPECT_EQ(FindProjectMember(plan, outsider->GetID()), nullptr);
}

TEST_F(ProjectMarksTest, MemosNeedTheRightToChangeTheProject)
{
    const uint32_t pid = Pid(plan);
    const uint32_t target = creator->GetID();
    As(nullptr);
    EXPECT_EQ(Code([&] { SetUserMemo(pid, target, "x"); }), 10102);
    As(outsider);
    EXPECT_EQ(Code([&] { SetUserMemo(pid, target, "x"); }), 10103);
    As(member);
    EXPECT_EQ(Code([&] { SetUserMemo(pid, 9999, "x"); }), 501);
    EXPECT_EQ(Code([&] { SetUserMemo(pid, target, "会議メモ"); }), -1);
    EXPECT_STREQ(FindProjectMember(plan, target)->GetProperty("Memo")->GetString(), "会議メモ");
    EXPECT_EQ(plan->GetProperty("LastModified")->GetTimeStamp(), kNow);
}

TEST_F(ProjectMarksTest, MentionedDocumentsMergeWithMarkedOnesByTime)
{
    HProjectDoc* marked = NewDoc({member});
    HProjectDoc* both = NewDoc({member});
    HProjectDoc* mentioned = NewDoc();
    HProjectDoc* old = NewDoc();
    HProjectDoc* gone = NewDoc();
    As(creator);
    system.requestTime = kNow + 10;
    NotifyDocument(plan, both);
    system.requestTime = kNow + 20;
    NotifyDocument(plan, marked);
    As(member);
    Mention(old, NewComment(old), kNow + 1);
    Mention(both, NewComment(both), kNow + 12);
    Mention(mentioned, NewComment(mentioned), kNow + 30);
    HObject* withdrawn = NewComment(gone);
    Mention(gone, withdrawn, kNow + 40);
    InterfaceOf<HCollection>(gone->GetObject("Comments"))->RemoveByID(withdrawn->GetID());

    EXPECT_EQ(Collected(false),
              (std::vector<uint32_t>{mentioned->GetID(), marked->GetID(), both->GetID(), old->GetID()}));
    EXPECT_EQ(Collected(true), (std::vector<uint32_t>{mentioned->GetID(), both->GetID(), old->GetID()}));
    // Once read, the marked document leaves the merge.
    ReadAt(member, marked->GetID(), kNow + 50);
    EXPECT_EQ(Collected(false), (std::vector<uint32_t>{mentioned->GetID(), both->GetID(), old->GetID()}));
    As(nullptr);
    EXPECT_TRUE(Collected(false).empty());
}

} // namespace
