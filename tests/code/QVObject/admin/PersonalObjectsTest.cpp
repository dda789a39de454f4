// The signed-in user's draft files, request drafts, marks, saved search
// conditions and switches, on a real store: which slot a draft file takes
// (never one a saved draft still lists), the size limits, the file actions
// queued, and the edge cases of marks, CSV items and search conditions.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PersonalFixture.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HServerServices.h"
#include "objects/model/HProperties.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"

namespace {

// Exercises the signed-in user's drafts, marks, search conditions and switches through
// HPersonalLogic on a real store. The draft file tests prepare slots with AddSlot(), may list them
// in a saved draft, and then check which slot the next file takes and which file action is queued.
// A slot's id also names its file on disk, so taking a slot again means replacing that file.
// Pointers into the store are looked up again after a commit, because a commit reloads it. The
// later tests check stored settings and their boundary values; the last one installs a hook of its
// own for record files.
class PersonalObjectsTest : public PersonalFixture {
protected:
    PersonalObjectsTest()
    {
        // The upload limit test reads this "Config" object back and sets the send limit on its
        // "Mail" child.
        HTarget* config = AddRootChild(store, "Config");
        HTarget* mail = dynamic_cast<HTarget*>(store.CreateObject("Object"));
        config->SetObject("Mail", mail);
        Commit();
        SetServer(&server);
    }
    // The destructor's body runs before the members are destroyed, so the global pointer is
    // cleared while the server still exists.
    ~PersonalObjectsTest() override { SetServer(nullptr); }

    // A draft file entry as an earlier request left it.
    uint32_t AddSlot(const char* fileName, int32_t age)
    {
        // This asks the code under test for a slot, so it yields a new one only if no slot in the
        // list can be taken again. Callers have to empty the list or protect the old slot first.
        HObject* slot = HPersonalLogic::GetDraftFileSlot();
        slot->SetProperty("FileName", fileName);
        // The age is in seconds before the request's time.
        slot->SetProperty("TimeStamp", HValue().SetTimeStamp(system.requestTime - age));
        return slot->GetID();
    }
    // A saved draft's "FileIDs" naming the slot.
    void ListInSavedDraft(HObject* owner, uint32_t slot)
    {
        auto* ids = InterfaceOf<HVector>(GetChildObject(owner, "FileIDs", IFACE_VECTOR, "Items"));
        ids->Add(HValue().SetInt(static_cast<int32_t>(slot)));
    }
    // The saved message under "Personal", separate from the message draft that GetMessageDraft()
    // returns. Either of them can list a slot.
    HObject* MessageSaveData()
    {
        HObject* messages = GetChildObject(Personal(), "Message", IFACE_TARGET, "Object");
        return GetChildObject(messages, "SaveData", IFACE_TARGET, "Object");
    }
    // Only the owner and the slot id make up the path; the file's own name is not part of it.
    std::string DraftPath(uint32_t slot)
    {
        return system.fileDirectory + "/Personal/" + std::to_string(owner) + "/" + std::to_string(slot);
    }

    CabinetServer server;
};

TEST_F(PersonalObjectsTest, DraftSlotIsReusedOnlyWhenFreeOrStaleAndNotListedBySavedDraft)
{
    enum Listed { kNone, kMessageDraft, kSavedMessage };
    // An empty file name frees a slot at any age. A named one has to be more than a day old: 86400
    // seconds are not enough, 86401 are. A listing in either saved place keeps the slot, however
    // old it is.
    const struct {
        const char* what;
        const char* fileName;
        int32_t age;
        Listed listed;
        bool reused;
    } cases[] = {
        {"free slot", "", 5, kNone, true},
        {"exactly a day old", "a.txt", 86400, kNone, false},
        {"a second older", "a.txt", 86401, kNone, true},
        {"old, listed by the message draft", "a.txt", 86401, kMessageDraft, false},
        {"old, listed by the saved message", "a.txt", 200000, kSavedMessage, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HObject* files = HPersonalLogic::GetDraftFiles();
        // Leaves a single candidate, so that comparing the returned id with it settles whether it
        // was reused.
        InterfaceOf<HCollection>(files)->RemoveAll();
        const uint32_t old = AddSlot(c.fileName, c.age);
        if (c.listed == kMessageDraft)
            ListInSavedDraft(HPersonalLogic::GetMessageDraft(), old);
        if (c.listed == kSavedMessage)
            ListInSavedDraft(MessageSaveData(), old);
        Commit();
        HObject* slot = HPersonalLogic::GetDraftFileSlot();
        EXPECT_EQ(slot->GetID() == old, c.reused);
        // A slot taken over from an old file comes back with its name cleared; the free slot had
        // no name to clear.
        if (c.reused && *c.fileName) {
            EXPECT_TRUE(slot->GetProperty("FileName")->IsEmpty());
        }
        HObject* kept = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())->GetByID(old);
        if (!c.reused) {
            EXPECT_EQ(Text(kept, "FileName"), c.fileName);
        }
        // The rollback undoes the taking of the slot. The listings were committed before the
        // check, so they have to be removed and committed separately, or they would carry over
        // into the next case.
        Rollback();
        GetChildObject(Personal(), "Message", IFACE_TARGET, "Object")->RemoveObject("SaveData");
        GetChildObject(HPersonalLogic::GetDraft(), "Message", IFACE_TARGET, "Object")->RemoveObject("FileIDs");
        Commit();
    }
}

// The fault this guards against: an old slot that a saved draft lists was
// taken again, and the new upload's bytes replaced the saved draft's file.
TEST_F(PersonalObjectsTest, UploadNeverOverwritesTheFileOfASavedDraft)
{
    const uint32_t saved = AddSlot("plan.pdf", 3 * 86400);
    // Has to come before the next AddSlot(): unlisted, this three-day-old slot would be taken
    // again, and both ids would be the same.
    ListInSavedDraft(MessageSaveData(), saved);
    const uint32_t unlisted = AddSlot("old.txt", 3 * 86400);
    Commit();
    system.actions.actions.clear();

    CabinetUpload first(scratch, "first.txt", "one");
    CabinetUpload second(scratch, "second.txt", "two");
    const uint32_t a = HPersonalLogic::AddDraftFileFromUpload(first, true, "Mail", 0);
    // By now the unlisted slot holds first.txt with the current time, and the other one is listed,
    // so this upload needs a new slot.
    const uint32_t b = HPersonalLogic::AddDraftFileFromUpload(second, true, "Mail", 0);
    EXPECT_EQ(a, unlisted);
    EXPECT_NE(b, saved);
    EXPECT_NE(b, a);
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"save first.txt -> " + DraftPath(a), "save second.txt -> " + DraftPath(b)}));
    HObject* kept = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())->GetByID(saved);
    EXPECT_EQ(Text(kept, "FileName"), "plan.pdf");
    HObject* slot = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())->GetByID(b);
    EXPECT_EQ(Text(slot, "FileName"), "second.txt");
    // The three bytes of "two".
    EXPECT_EQ(slot->GetProperty("Size")->GetInt(), 3);
    EXPECT_EQ(slot->GetProperty("TimeStamp")->GetTimeStamp(), system.requestTime);
}

TEST_F(PersonalObjectsTest, UploadOverTheApplicationsLimitWritesNothing)
{
    HObject* config = store.GetRoot()->GetObject("Config");
    config->GetObject("Mail")->SetProperty("SendLimit", HValue().SetInt(1));
    GetChildObject(config, "Cabinet", IFACE_TARGET, "Object")->SetProperty("AttachedFileLimit", HValue().SetInt(2));
    Commit();
    // Lies between the two limits: 1024 < 1500 < 2048.
    const std::string bytes1500(1500, 'x');
    // "MAIL" falls under the limit set on "Mail", so the application's name is matched without
    // regard to case.
    const struct {
        const char* application;
        bool skip;
        bool stored;
    } cases[] = {
        {"MAIL", false, false},     // 1 KiB send limit
        {"Cabinet", false, true},   // 2 KiB attachment limit
        {"Mail", true, true},       // the caller checked the size itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.application);
        CabinetUpload upload(scratch, "big.bin", bytes1500);
        StoreSnapshot before(store);
        // Too large a file is reported by the id 0 and not by an exception.
        const uint32_t id = HPersonalLogic::AddDraftFileFromUpload(upload, c.skip, c.application, 0);
        EXPECT_EQ(id != 0, c.stored);
        if (!c.stored) {
            EXPECT_TRUE(before.Unchanged());
        }
        Rollback();
    }
}

TEST_F(PersonalObjectsTest, DraftFilesGoOnlyIntoTheActorsOwnArea)
{
    CabinetUpload upload(scratch, "a.txt", "abc");
    StoreSnapshot before(store);
    // The last argument names another user's area, which gives 10103 even though the upload itself
    // is fine.
    EXPECT_EQ(Code([&] { HPersonalLogic::AddDraftFileFromUpload(upload, true, "", second); }), 10103);
    // The fixture's hook lets the user read stored files from "Cabinet" only, so "Message" is
    // refused with the same code.
    EXPECT_EQ(Code([&] { HPersonalLogic::AddDraftFileFromStoredFile("m.txt", "Message", 4, 0); }), 10103);
    EXPECT_TRUE(before.Unchanged());
    EXPECT_TRUE(system.actions.actions.empty());

    const uint32_t id = HPersonalLogic::AddDraftFileFromStoredFile("c.txt", "Cabinet", 12, 0);
    HObject* slot = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())->GetByID(id);
    EXPECT_EQ(Text(slot, "FileName"), "c.txt");
    // The test puts no such file on disk, and the size then reads -1.
    EXPECT_EQ(slot->GetProperty("Size")->GetInt(), -1);
}

TEST_F(PersonalObjectsTest, RequestDraftsNeedTheRequestsDraftObject)
{
    // The request has no draft object yet; the line below supplies one.
    EXPECT_EQ(Code([] { HPersonalLogic::GetIDDraft(); }), 101);
    system.draftObject = GetChildObject(Personal(), "RequestDraft", IFACE_TARGET, "Object");
    // Repeated ids are counted and not merged. An empty list replaces the earlier one and leaves a
    // count of 0.
    EXPECT_EQ(HPersonalLogic::SetIDDraft({4, 9, 4}), 3);
    EXPECT_EQ(HPersonalLogic::SetIDDraft({}), 0);
    EXPECT_EQ(HPersonalLogic::GetIDDraft()->GetCount(), 0);

    // Digits that fit into 32 unsigned bits become integers; other text stays a string, the empty
    // one included. 4294967295 is the largest that fits, and 4294967296 is one too many. The
    // largest is read with GetDWord() because it is beyond the signed range.
    HPersonalLogic::SetCSVItem({"12", "a1", "", "4294967296", "4294967295"});
    HVector* items = HPersonalLogic::GetCSVDraft();
    ASSERT_EQ(items->GetCount(), 5);
    EXPECT_EQ(items->GetAt(0)->GetTag(), HValue::kInteger);
    EXPECT_EQ(items->GetAt(0)->GetInt(), 12);
    EXPECT_STREQ(items->GetAt(1)->GetString(), "a1");
    EXPECT_EQ(items->GetAt(2)->GetTag(), HValue::kString);
    EXPECT_STREQ(items->GetAt(3)->GetString(), "4294967296");
    EXPECT_EQ(items->GetAt(4)->GetDWord(), 4294967295u);
}

TEST_F(PersonalObjectsTest, MarksMatchTheSubIdOnlyWhenOneIsGiven)
{
    const uint32_t first = HPersonalLogic::AddMark("Star", 7, 1, HValue().SetString("x"));
    // Sub id 0 matches a mark with whatever sub id, here 1, while 2 has to match exactly and finds
    // nothing yet.
    EXPECT_EQ(HPersonalLogic::FindMark("Star", 7, 0)->GetID(), first);
    EXPECT_EQ(HPersonalLogic::FindMark("Star", 7, 2), nullptr);
    const uint32_t second = HPersonalLogic::AddMark("Star", 7, 2, HValue());
    EXPECT_NE(second, first);
    // Adding a mark that exists returns its id and makes no second one.
    EXPECT_EQ(HPersonalLogic::AddMark("Star", 7, 2, HValue()), second);
    EXPECT_EQ(HPersonalLogic::FindMark("Other", 7, 0), nullptr);
    HObject* mark = HPersonalLogic::FindMark("Star", 7, 1);
    EXPECT_EQ(mark->GetProperty("Version")->GetTimeStamp(), system.requestTime);
    EXPECT_EQ(Text(mark, "Supl"), "x");

    // Removes only the mark with this sub id; the one with sub id 1 stays.
    HPersonalLogic::RemoveMark("Star", 7, 2);
    EXPECT_EQ(HPersonalLogic::FindMark("Star", 7, 2), nullptr);
    EXPECT_NE(HPersonalLogic::FindMark("Star", 7, 1), nullptr);
    HPersonalLogic::ResetAllMarks();
    Commit();
    // The reset takes away the whole "Marks" object and does not just empty it.
    EXPECT_EQ(Personal()->GetObject("Marks"), nullptr);
}

TEST_F(PersonalObjectsTest, SearchConditionsStopAtTheFirstMissingItem)
{
    // The empty "IID1" ends the reading, so the complete item 2 is never reached and one condition
    // is stored.
    Form form = Args({{"IID0", "Subject"}, {"Text0", "plan"}, {"Expr0", "1"}, {"IID1", ""}, {"Text1", "x"},
                      {"IID2", "Name"}, {"Text2", "y"}, {"Expr2", "2"}});
    HTarget* setting = HPersonalLogic::SetSearchCondition(1, "Report", 20, 1, 3, form, "");
    Commit();
    HObject* search = Personal()->GetObject("Report")->GetObject("Search");
    // "Result" is there as well, although the call filled "Setting".
    ASSERT_NE(search->GetObject("Result"), nullptr);
    // The pointer returned by the call dates from before the commit, so it is replaced by a fresh
    // lookup.
    setting = InterfaceOf<HTarget>(search->GetObject("Setting"));
    EXPECT_EQ(setting->GetProperty("Rows")->GetInt(), 20);
    EXPECT_EQ(setting->GetProperty("OR")->GetInt(), 1);
    HObject* conditions = setting->GetObject("Conditions");
    ASSERT_EQ(Ids(conditions).size(), 1u);
    HObject* condition = InterfaceOf<HCollection>(conditions)->GetHead();
    EXPECT_EQ(Text(condition, "IID"), "Subject");
    EXPECT_EQ(Text(condition, "Text"), "plan");
    EXPECT_EQ(condition->GetProperty("Expr")->GetInt(), 1);

    // With 0 as the first argument the conditions go to "Result" instead of "Setting", and a name
    // puts the whole search under an object of that name.
    HPersonalLogic::SetSearchCondition(0, "Report", 5, 0, 1, form, "mine");
    Commit();
    EXPECT_EQ(Ids(Personal()->GetObject("Report")->GetObject("mine")->GetObject("Search")->GetObject("Result")
                      ->GetObject("Conditions"))
                  .size(),
              1u);
    // Removal empties the conditions but keeps the "Setting" object.
    HPersonalLogic::RemoveSearchCondition(1, "Report", "");
    EXPECT_TRUE(Ids(HPersonalLogic::GetSearchConfig("Report")->GetObject("Setting")->GetObject("Conditions"))
                    .empty());
}

TEST_F(PersonalObjectsTest, WelcomePageAndTaskList)
{
    EXPECT_TRUE(HPersonalLogic::IsVisibleWelcomePage());
    HPersonalLogic::ReadWelcomePage();
    EXPECT_FALSE(HPersonalLogic::IsVisibleWelcomePage());
    // Reading the page stores this number; the task list cases below use the same property.
    EXPECT_EQ(HPersonalLogic::GetConfig()->GetProperty("WelcomePageLastAccessVer")->GetInt(), 10851);

    HObject* user = users->GetByID(owner);
    // A stored completion value decides first: 1 hides the list even for a new account, 0 shows it
    // even after a year. Without one, an older welcome page number hides it. Otherwise the
    // account's age counts, with exactly 30 days still visible and one second more not.
    const struct {
        const char* what;
        int32_t complete;  // -1: unset
        int32_t welcome;   // -1: unset
        int32_t age;
        bool visible;
    } cases[] = {
        {"new account", -1, -1, 86400, true},
        {"account of 30 days", -1, -1, 30 * 86400, true},
        {"older account", -1, -1, 30 * 86400 + 1, false},
        {"completed, new account", 1, -1, 0, false},
        {"reset to 0", 0, -1, 365 * 86400, true},
        {"welcome page of an old build", -1, 10800, 0, false},
        {"welcome page of this build", -1, 10851, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HTarget* config = HPersonalLogic::GetConfig();
        // An empty HValue stands for unset, which has to be told apart from a stored 0.
        config->SetProperty("TaskListCompleteVer", c.complete < 0 ? HValue() : HValue().SetInt(c.complete));
        config->SetProperty("WelcomePageLastAccessVer", c.welcome < 0 ? HValue() : HValue().SetInt(c.welcome));
        user->SetProperty("CTime", HValue().SetTimeStamp(system.requestTime - c.age));
        EXPECT_EQ(HPersonalLogic::IsVisibleTaskList(), c.visible);
    }
    // The last case left the list visible, so the change to hidden comes from this call.
    HPersonalLogic::SetTaskListComplete();
    EXPECT_FALSE(HPersonalLogic::IsVisibleTaskList());
}

TEST_F(PersonalObjectsTest, TaskNamesAndHiddenDatabases)
{
    // The empty name, a hyphen, a blank and non-ASCII letters are refused; plain letters and
    // digits pass below.
    for (const char* bad : {"", "a-b", "タスク", "a b"})
        EXPECT_EQ(Code([&] { HPersonalLogic::SetTaskRead(bad); }), 10201) << bad;
    HPersonalLogic::SetTaskRead("Mail1");
    HPersonalLogic::SetTaskRead("Todo");
    // Marking a task again succeeds but adds no second entry, so the count stays at 2.
    EXPECT_EQ(HPersonalLogic::SetTaskRead("Todo"), 1);
    EXPECT_EQ(InterfaceOf<HVector>(HPersonalLogic::GetConfig()->GetObject("TaskRead"))->GetCount(), 2);

    // The hidden ids are the first list without the second, in ascending order: {5, 3, 9} without
    // 9 gives 3, 5.
    HPersonalLogic::SetDatabaseDisplay({5, 3, 9}, {9});
    HVector* hidden = InterfaceOf<HVector>(HPersonalLogic::GetConfig()->GetObject("HiddenDatabaseIDs"));
    ASSERT_EQ(hidden->GetCount(), 2);
    EXPECT_EQ(hidden->GetAt(0)->GetInt(), 3);
    EXPECT_EQ(hidden->GetAt(1)->GetInt(), 5);

    // The form has "Show" but the store keeps the opposite: a missing "Show" sets "HideSystemLink"
    // to 1, and a given one removes the property.
    HPersonalLogic::SetLinkView(Args({}));
    EXPECT_EQ(Personal()->GetObject("Bookmark")->GetProperty("HideSystemLink")->GetInt(), 1);
    HPersonalLogic::SetLinkView(Args({{"Show", "1"}}));
    EXPECT_TRUE(Personal()->GetObject("Bookmark")->GetProperty("HideSystemLink")->IsEmpty());
}

} // namespace

namespace {

TEST_F(PersonalObjectsTest, ScheduleSearchConditionsAreRefilledInOrder)
{
    HScheduleSearchCondition condition;
    condition.text = "会議";
    condition.tl = 2;
    condition.chk = 1;
    condition.cgid = HValue().SetInt(5);
    condition.startDate.Set(2026, 12, 1);
    condition.endDate.Set(2026, 12, 31);
    condition.userIDs = {9, 3, 9};
    condition.facilityIDs = {4};
    HPersonalLogic::SaveScheduleSearchCondition(1, condition);
    // The second save has shorter lists, so ids left over from the first, or appended to them,
    // would show in the counts below.
    condition.userIDs = {owner};
    condition.facilityIDs = {};
    HPersonalLogic::SaveScheduleSearchCondition(1, condition);
    Commit();
    HObject* saved = Personal()->GetObject("Calendar")->GetObject("Search")->GetObject("Setting");
    EXPECT_EQ(Text(saved, "Text"), "会議");
    EXPECT_EQ(saved->GetProperty("TL")->GetInt(), 2);
    EXPECT_EQ(saved->GetProperty("CGID")->GetInt(), 5);
    // The test sets no value for this one, and the property stays empty.
    EXPECT_TRUE(saved->GetProperty("FGID")->IsEmpty());
    EXPECT_EQ(saved->GetProperty("ED")->GetDate()->day, 31);
    HVector* users = InterfaceOf<HVector>(saved->GetObject("sUID"));
    ASSERT_EQ(users->GetCount(), 1);
    EXPECT_EQ(users->GetAt(0)->GetDWord(), owner);
    // An empty list is stored as a vector without items, not as a missing object.
    EXPECT_EQ(InterfaceOf<HVector>(saved->GetObject("sFID"))->GetCount(), 0);

    // With 1 the whole "Setting" object goes, unlike RemoveSearchCondition(), which only empties
    // its conditions. "Result" is left alone.
    HPersonalLogic::RemoveScheduleSearchCondition(1);
    Commit();
    HObject* search = Personal()->GetObject("Calendar")->GetObject("Search");
    EXPECT_EQ(search->GetObject("Setting"), nullptr);
    EXPECT_NE(search->GetObject("Result"), nullptr);
}

} // namespace

namespace {

// Set by the test before it installs the hook, since the function below cannot reach the fixture's
// scratch directory.
std::string g_recordFile;

// Stands in for the record's read rule: only files 1 and 9 of did 3, number 1, field 2 are
// readable. File 9 gets a path with ".gone" added, where the test writes nothing, so it is allowed
// but absent. The path is cleared first, so a refusal hands none out.
bool ReadableRecordFileForTest(uint32_t did, uint32_t number, uint32_t field, uint32_t file, HBasicString<>& path)
{
    path = "";
    if (did != 3 || number != 1 || field != 2 || (file != 1 && file != 9))
        return false;
    path = (g_recordFile + (file == 9 ? ".gone" : "")).c_str();
    return true;
}

} // namespace

// The record's read rule comes through the hook; only a file it lets the
// user read is copied, and a source that is gone leaves no old copy.
TEST_F(PersonalObjectsTest, ARecordFileBecomesADraftFileOnlyWhenItsRecordIsReadable)
{
    g_recordFile = scratch / "record-file";
    scratch.Write("record-file", "record bytes");
    // The fixture's destructor resets all hooks, so this one does not reach the next test.
    GetPersonalHooks().readableRecordFile = &ReadableRecordFileForTest;
    system.actions.actions.clear();
    StoreSnapshot before(store);
    // Each set differs from the readable {3, 1, 2, 1} in one id, so every refusal comes from that
    // id alone.
    for (const auto& ids : std::vector<std::vector<uint32_t>>{{4, 1, 2, 1}, {3, 2, 2, 1}, {3, 1, 2, 5}}) {
        EXPECT_EQ(Code([&] { HPersonalLogic::AddDraftFileFromRecordFile("r.txt", ids[0], ids[1], ids[2], ids[3]); }),
                  10103);
    }
    EXPECT_TRUE(before.Unchanged());
    EXPECT_TRUE(system.actions.actions.empty());

    const uint32_t id = HPersonalLogic::AddDraftFileFromRecordFile("r.txt", 3, 1, 2, 1);
    HObject* slot = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())->GetByID(id);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(Text(slot, "FileName"), "r.txt");
    // "record bytes" has 12 characters.
    EXPECT_EQ(slot->GetProperty("Size")->GetInt(), 12);
    EXPECT_EQ(system.actions.actions, (std::vector<std::string>{"copy " + g_recordFile + " -> " + DraftPath(id)}));

    // The source is gone: the size reads -1 and an old copy at the target
    // goes.
    Commit();
    system.actions.actions.clear();
    std::filesystem::create_directories(std::filesystem::path(DraftPath(id)).parent_path());
    // The temporary stream closes at the end of the statement, so the old copy is complete on disk
    // before the next call.
    std::ofstream(DraftPath(id)) << "old copy";
    // Without a name the slot is free at any age, so the next call takes it again and aims at the
    // same path.
    InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())->GetByID(id)->RemoveProperty("FileName");
    const uint32_t again = HPersonalLogic::AddDraftFileFromRecordFile("gone.txt", 3, 1, 2, 9);
    EXPECT_EQ(again, id);
    HObject* refilled = InterfaceOf<HCollection>(HPersonalLogic::GetDraftFiles())->GetByID(again);
    ASSERT_NE(refilled, nullptr);
    EXPECT_EQ(refilled->GetProperty("Size")->GetInt(), -1);
    // The read rule allowed the file but its source is absent, so a removal is queued in place of
    // a copy; otherwise the old bytes would stay under the new name.
    EXPECT_EQ(system.actions.actions, (std::vector<std::string>{"remove " + DraftPath(id)}));
}
