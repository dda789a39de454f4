// The reports' bindings as the program installs them: who may read an
// object or a file of the report store, and an event that goes away marks its report
// while the schedule's other change hooks stay bound.
#include "QV/program/ReportHooks.h"

#include <gtest/gtest.h>

#include "../../QVObject/report/ReportTestSupport.h"
#include "../system/DataSystemFixture.h"
#include "QV/system/root/StoredReadRules.h"
#include "QVObject/report/ReportComments.h"
#include "QVObject/report/ReportForm.h"
#include "QVObject/schedule/CalendarEventModify.h"
#include "TXTools/strings/HStringArray.h"

namespace {

void NoteDate(const HDate&) {}

class ReportHooks : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        InstallReportHooks();
    }
    void TearDown() override
    {
        SetEventChangeHooks(HEventChangeHooks());
        SetStoredObjectReadRule("Report", nullptr);
        SetStoredFileReadRule("Report", nullptr);
    }
    // A file entry appended to the owner's list of that name, with the
    // report's "RID" when given.
    HObject* FileEntry(HObject* owner, const char* list, uint32_t reportID)
    {
        HPersist* entry = CreateObjectByClassName("Object", owner);
        EXPECT_EQ(InterfaceOf<HCollection>(GetChildObject(owner, list, IFACE_COLLECTION, "List"))->AddTail(entry), 1);
        entry->SetProperty("FileName", "f.txt");
        if (reportID != 0)
            entry->SetProperty("RID", reportID);
        return entry;
    }
    static bool MayReadFile(const std::string& name)
    {
        HStringArray parts;
        parts.Add(HBasicString<>("Report"));
        parts.Add(HBasicString<>(name.c_str()));
        return MayReadStoredFile(parts);
    }
};

TEST_F(ReportHooks, ReportObjectsAreReadAsTheReportsAllow)
{
    HReport* hidden = NewReport(writer, true);
    HReport* open = NewReport(writer);
    const uint32_t itemID = AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "L"}});
    SetFixedItem("Partner", false, true);
    HObject* item = InterfaceOf<HCollection>(GetFormItems())->GetByID(itemID);
    HObject* userData = GetUserData(writer->GetID());
    struct Case {
        const char* who;
        HTarget* user;
        bool isAdmin;
        bool hiddenReport, openReport, form, userEntry;
    };
    const Case cases[] = {
        {"guest", nullptr, false, false, false, false, false},
        {"second user", second, false, false, true, true, false},
        {"writer", writer, false, true, true, true, false},
        {"administrator", admin, true, false, true, true, true},
    };
    for (const Case& c : cases) {
        As(c.user, c.isAdmin);
        EXPECT_EQ(MayReadStoredObject("Report", hidden, 0), c.hiddenReport) << c.who;
        EXPECT_EQ(MayReadStoredObject("Report", open, 0), c.openReport) << c.who;
        for (HObject* part : {static_cast<HObject*>(GetForm()), GetFormItems(), item, GetForm()->GetObject("Partner")})
            EXPECT_EQ(MayReadStoredObject("Report", part, 0), c.form) << c.who;
        EXPECT_EQ(MayReadStoredObject("Report", userData, 0), c.userEntry) << c.who;
    }
}

TEST_F(ReportHooks, ReportFilesAreReadAsTheirReportsAllow)
{
    HReport* hidden = NewReport(writer, true);
    HReport* open = NewReport(writer);
    // Files of this version name their report; older ones are found in
    // the report's files, its comments' files, or as a comment's own file.
    HObject* hiddenFile = FileEntry(hidden, "Files", hidden->GetID());
    HObject* openFile = FileEntry(open, "Files", open->GetID());
    HObject* oldHiddenFile = FileEntry(hidden, "Files", 0);
    HObject* oldComment = FileEntry(hidden, "Comments", 0);
    HObject* oldCommentFile = FileEntry(oldComment, "AttachFiles", 0);
    const uint32_t commentID = AddComment(open->GetID(), "c", "", 0, {}, {});
    HObject* comment = InterfaceOf<HCollection>(open->GetObject("Comments"))->GetByID(commentID);
    HObject* commentFile = FileEntry(comment, "AttachFiles", open->GetID());
    HObject* userData = GetUserData(writer->GetID());
    struct File {
        const char* what;
        std::string name;
        bool hidden;  // of the private report (else the open one, or none)
        bool owned;   // a file of a report at all
    };
    const std::vector<File> files = {
        {"private report's file", std::to_string(hiddenFile->GetID()), true, true},
        {"open report's file", std::to_string(openFile->GetID()), false, true},
        {"older file of the private report", std::to_string(oldHiddenFile->GetID()), true, true},
        {"older comment's own file", std::to_string(oldComment->GetID()), true, true},
        {"older comment's attached file", std::to_string(oldCommentFile->GetID()), true, true},
        {"comment's attached file", std::to_string(commentFile->GetID()), false, true},
        {"the report object", std::to_string(open->GetID()), false, false},
        {"a user's report data", std::to_string(userData->GetID()), false, false},
        {"no object", "999999", false, false},
        {"id with a leading zero", "0" + std::to_string(openFile->GetID()), false, false},
        {"not an id", "abc", false, false},
    };
    struct Actor {
        const char* who;
        HTarget* user;
        bool isAdmin;
    };
    const Actor actors[] = {
        {"guest", nullptr, false}, {"second user", second, false}, {"writer", writer, false}, {"administrator", admin, true}};
    InstallReportHooks();
    for (const Actor& actor : actors) {
        As(actor.user, actor.isAdmin);
        for (const File& file : files) {
            bool expected = false;
            if (actor.user && file.owned)
                expected = !file.hidden || actor.user == writer;
            else if (actor.user && !file.owned)
                expected = actor.isAdmin;
            EXPECT_EQ(MayReadFile(file.name), expected) << file.what << " as " << actor.who;
        }
    }
    // An older file made after the first walk is found too.
    As(second);
    EXPECT_TRUE(MayReadFile(std::to_string(openFile->GetID())));
    HObject* later = FileEntry(open, "Files", 0);
    EXPECT_TRUE(MayReadFile(std::to_string(later->GetID())));
    // Without a report store every file is the administrator's.
    system.storeHidden = true;
    EXPECT_FALSE(MayReadFile(std::to_string(openFile->GetID())));
    AsAdmin();
    EXPECT_TRUE(MayReadFile(std::to_string(openFile->GetID())));
}

TEST_F(ReportHooks, AnEventThatGoesAwayMarksItsReport)
{
    HEventChangeHooks schedule;
    schedule.noteFirstDate = &NoteDate;
    SetEventChangeHooks(schedule);
    InstallReportHooks();  // after the schedule's hooks, as the program does
    const HEventChangeHooks& hooks = GetEventChangeHooks();
    EXPECT_EQ(hooks.noteFirstDate, &NoteDate);
    ASSERT_NE(hooks.reportLosesEvent, nullptr);
    HReport* linked = NewReport(writer);
    HReport* other = NewReport(writer);
    hooks.reportLosesEvent(linked->GetID());
    hooks.reportLosesEvent(0);
    hooks.reportLosesEvent(999999);
    EXPECT_FALSE(linked->GetProperty("NoEvent")->IsEmpty());
    EXPECT_TRUE(other->GetProperty("NoEvent")->IsEmpty());
}

// A reading may open the report store for writing only before anything
// of the request has opened it.
class ReportStoreMode : public DataSystemFixture {};

TEST_F(ReportStoreMode, TheStoreIsSetForWritingOnlyBeforeItIsOpen)
{
    MakeMainStore({});
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/report.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("Report", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    const auto mode = [](TestRootSystem& system) {
        return system.GetStore("Report")->GetOpenMode() == HDatabase::kReadOnly ? "read-only" : "writable";
    };
    for (bool first : {true, false}) {
        EXPECT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem& system) {
                      if (first)
                          Note(OpenReportStoreForWriting() ? "set" : "not set");
                      EXPECT_NE(system.GetObject("Report"), nullptr);
                      Note(mode(system));
                      Note(OpenReportStoreForWriting() ? "set" : "not set");
                  }),
                  0);
    }
    // A GET opens the store read-only unless a reading asked first.
    EXPECT_EQ(Notes(), "set\nwritable\nnot set\nread-only\nnot set\n");
}

}  // namespace
