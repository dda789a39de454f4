// The report drafts: starting one (new, from a report, from a saved draft),
// filling it from a form, its companies and notify list, its check, and
// the saved drafts with their files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QVObject/common/IdVectors.h"
#include "QVObject/report/ReportDrafts.h"
#include "QVObject/report/ReportForm.h"
#include "ReportEventSupport.h"
#include "ReportTestSupport.h"
#include "ScopedTimeZone.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "objects/model/HMap.h"
#include "schedule/ScheduleTestSupport.h"
#include "objects/model/HRecord.h"
#include "objects/shell/HUploadedFile.h"

namespace {

// An upload without a real file behind it: MoveTo reports 0 and does nothing. The tests look at
// the file actions the system records instead. The names are copied, so the returned pointers hold
// as long as the upload does.
class TestUpload : public HUploadedFile {
public:
    TestUpload(const char* part, const char* name, int32_t size) : m_part(part), m_name(name), m_size(size) {}
    const char* GetPartName() const override { return m_part.c_str(); }
    const char* GetFileName() const override { return m_name.c_str(); }
    int32_t GetSize() const override { return m_size; }
    std::string ReadFirstBytes(size_t) const override { return ""; }
    const char* GetTemporaryPath() const override { return "/tmp/upload"; }
    int MoveTo(const char*) override { return 0; }

private:
    std::string m_part;
    std::string m_name;
    int32_t m_size;
};

// Works on the current user's draft, as a rule the writer's. File work is checked through the
// strings in system.actions, whose paths Personal and the "Report" directory spell out.
class ReportDraftsTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        system.fileDirectory = scratch / "files";
        // StoreReportFile opens its file directly and creates no directory, so "Report" has to
        // exist beforehand.
        std::filesystem::create_directories(system.fileDirectory + "/Report");
    }
    HRecord* Draft() { return dynamic_cast<HRecord*>(GetDraft()); }
    uint32_t Id(HTarget* user) { return user->GetID(); }
    // An unset property and an empty text both give "". Tests that need to tell that a property is
    // absent ask IsEmpty instead.
    std::string Text(HObject* object, const char* name)
    {
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }
    // A stored file of the report area of that size.
    void StoreReportFile(uint32_t fileID, size_t size)
    {
        // The stream is a temporary and closes at the end of the statement, so the file has its
        // full size when the next line runs.
        std::ofstream(system.fileDirectory + "/Report/" + std::to_string(fileID)) << std::string(size, 'x');
    }
    // A file object in the owner's "Files" named so.
    HObject* AddFile(HObject* owner, const char* name, int size = 0)
    {
        auto* files = InterfaceOf<HCollection>(GetChildObject(owner, "Files", IFACE_COLLECTION, "List"));
        HPersist* file = CreateObjectByClassName("Object", owner);
        EXPECT_EQ(files->AddTail(file), 1);
        file->SetProperty("FileName", name);
        file->SetProperty("Size", size);
        return file;
    }
    // Builds the path of a file in the writer's own area, Personal/writer id/file id. It is right
    // only for drafts of the writer, whoever is logged in.
    std::string Personal(uint32_t fileID)
    {
        return system.fileDirectory + "/Personal/" + std::to_string(writer->GetID()) + "/" + std::to_string(fileID);
    }
    // Sends a complete form: date, times and partner are fixed, so a test varies only the subject,
    // the named values and the uploads. A name may be given more than once, as "Member" is for
    // several members. What the form leaves out counts as cleared for item values.
    void Fill(const char* subject, std::initializer_list<std::pair<const char*, const char*>> values,
              std::vector<HUploadedFile*> uploads = {})
    {
        HValue date;
        date.SetDate(HDate{2024, 5, 31});
        HValue start;
        start.SetTime(HTime{9, 0, 0, 0});
        HValue end;
        end.SetTime(HTime{18, 0, 0, 0});
        SetDraft(subject, "Mr. Tanaka", date, start, end, ReportArgs(values), uploads);
    }

    FakeCompanies companies;
};

TEST_F(ReportDraftsTest, NoDraftObjectIsRefused)
{
    // Both the plain access and the start of a new draft must throw the same code when the user
    // has no draft object.
    system.draftHidden = true;
    EXPECT_EQ(ThrownCode<HToolsException>([] { GetDraft(); }), 101);
    EXPECT_EQ(ThrownCode<HToolsException>([] { InitNewDraft(0); }), 101);
}

TEST_F(ReportDraftsTest, NewDraftHoldsTheWriterTodayAndTheCompanysOtherUsers)
{
    // The test clock stands at 22:13:20 UTC on the 14th, which is 07:13:20 on the 15th in Tokyo.
    // Without a fixed zone the expected date would depend on the machine.
    ScopedTimeZone zone("Asia/Tokyo");
    HTarget* userA = NewUser("A");
    // The flag says whether the current user may read the company's card; the list holds the users
    // in charge of it.
    companies.companies[7] = {true, {Id(userA), Id(writer)}};
    const uint32_t label = AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "L"}, {"Default", "tbd"}});
    // An item switched off gets no value in a new draft, not even its default.
    const uint32_t off =
        AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "O"}, {"Default", "x"}, {"Disable", "1"}});
    InitNewDraft(0);
    EXPECT_EQ(Ids(Draft(), "Members"), std::vector<uint32_t>{Id(writer)});
    EXPECT_TRUE(Ids(Draft(), "Notify").empty());
    EXPECT_TRUE(Ids(Draft(), "Companies").empty());
    const HDate* date = Draft()->GetProperty("SetDate")->GetDate();
    EXPECT_EQ(*date, (HDate{2023, 11, 15}));  // 1700000000 is the 15th in Tokyo
    EXPECT_STREQ(Draft()->GetValue(label)->GetString(), "tbd");
    EXPECT_FALSE(Draft()->HasValue(off));

    InitNewDraft(7);
    EXPECT_EQ(Ids(Draft(), "Companies"), std::vector<uint32_t>{7});
    // The writer is also listed for company 7 but is not notified of the writer's own report.
    EXPECT_EQ(Ids(Draft(), "Notify"), std::vector<uint32_t>{Id(userA)});
}

TEST_F(ReportDraftsTest, DraftFromAReportTakesWhatStillExistsAndCopiesItsFiles)
{
    companies.companies[7] = {true, {}};
    companies.companies[8] = {false, {}};  // in a book the writer may not read
    HTarget* member = NewUser("Member");
    const uint32_t photo = AddFormItem(ReportArgs{{"Type", "File"}, {"Name", "Photo"}});
    const uint32_t label = AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "L"}, {"Disable", "1"}});
    // The source is written by the second user, so the draft is made from someone else's report.
    // That is why "Group" must not be carried over below.
    As(second);
    HReport* source = NewReport(second);
    source->SetProperty("Group", "Sales");
    source->SetProperty("Private", 1);
    source->SetProperty("Partner", "Mr. Sato");
    AddMember(source, member);
    // The report is private, so the writer can read it only by being listed on it.
    AddMember(source, writer);
    HObject* members = source->GetObject("Members");
    // An entry for a user who does not exist. It must drop out of the draft's members.
    HPersist* gone = CreateObjectByClassName("Object", source);
    gone->SetProperty("UID", 999999);
    InterfaceOf<HCollection>(members)->AddTail(gone);
    HObject* companyList = GetChildObject(source, "Companies", IFACE_COLLECTION, "List");
    // Of these, only 7 may arrive, and once: 0 is a company given by name alone, 8 is not
    // readable, and the second 7 is a duplicate.
    for (int cid : {7, 0, 8, 7}) {
        HPersist* entry = CreateObjectByClassName("Object", source);
        entry->SetProperty("CID", cid);
        entry->SetProperty("Name", "by name");
        InterfaceOf<HCollection>(companyList)->AddTail(entry);
    }
    AddNotify(source, member);
    HObject* file = AddFile(source, "plan.pdf");
    StoreReportFile(file->GetID(), 1234);
    // A file item's value is the id of a file object. The draft gets its own copy of the file
    // under a new id, so the value has to be changed to that id as well.
    source->SetValue(photo, HValue().SetInt(static_cast<int32_t>(file->GetID())));
    source->SetValue(label, HValue().SetString("hidden item"));

    As(writer);
    InitDraftFromReport(source->GetID(), false);
    HRecord* draft = Draft();
    EXPECT_EQ(Text(draft, "Subject"), "Visit");
    EXPECT_EQ(Text(draft, "Partner"), "Mr. Sato");
    EXPECT_EQ(Ids(draft, "Companies"), std::vector<uint32_t>{7});
    EXPECT_EQ(Ids(draft, "Members"), (std::vector<uint32_t>{Id(member), Id(writer)}));
    EXPECT_EQ(Ids(draft, "Notify"), std::vector<uint32_t>{Id(member)});
    EXPECT_FALSE(draft->GetProperty("Modify")->IsEmpty());
    EXPECT_FALSE(draft->GetProperty("Private")->IsEmpty());
    EXPECT_TRUE(draft->GetProperty("Group")->IsEmpty());  // not the writer's own report
    EXPECT_FALSE(draft->HasValue(label));
    auto* files = InterfaceOf<HCollection>(draft->GetObject("Files"));
    ASSERT_EQ(files->GetCount(), 1);
    HObject* copy = files->GetHead();
    EXPECT_EQ(draft->GetValue(photo)->GetDWord(), copy->GetID());
    EXPECT_EQ(copy->GetProperty("Size")->GetInt(), 1234);
    EXPECT_EQ(Text(copy, "FileName"), "plan.pdf");
    // The stored file is copied and not moved, as the report still needs it. This must also be the
    // only file action.
    EXPECT_EQ(system.actions.actions,
              std::vector<std::string>{"copy " + system.fileDirectory + "/Report/" + std::to_string(file->GetID()) +
                                       " -> " + Personal(copy->GetID())});

    // With true the values of items that are switched off come along too; with false, as above,
    // they are dropped.
    InitDraftFromReport(source->GetID(), true);
    EXPECT_STREQ(Draft()->GetValue(label)->GetString(), "hidden item");
}

TEST_F(ReportDraftsTest, UnreadableReportGivesANewDraftAndNothingOfItself)
{
    // Private, written by the second user, and the writer is neither member nor notified.
    HReport* hidden = NewReport(second, true, "Secret");
    HObject* file = AddFile(hidden, "secret.pdf");
    StoreReportFile(file->GetID(), 10);
    const uint32_t photo = AddFormItem(ReportArgs{{"Type", "File"}, {"Name", "Photo"}});
    hidden->SetValue(photo, HValue().SetInt(static_cast<int32_t>(file->GetID())));
    // Even with true the report must not be read. The file exists on disk, so an empty action list
    // shows that it was left alone and not merely that nothing was found.
    InitDraftFromReport(hidden->GetID(), true);
    EXPECT_TRUE(Draft()->GetProperty("Subject")->IsEmpty());
    EXPECT_EQ(Ids(Draft(), "Members"), std::vector<uint32_t>{Id(writer)});
    EXPECT_TRUE(system.actions.actions.empty());
    // An id without a report is treated like an unreadable one: a new draft and no error.
    InitDraftFromReport(999999, true);
    EXPECT_TRUE(Draft()->GetProperty("Subject")->IsEmpty());
}

TEST_F(ReportDraftsTest, FillingANewDraftNotifiesMembersAndCompanyUsersButNotAnExistingOnes)
{
    HTarget* member = NewUser("Member");
    HTarget* staff = NewUser("Staff");
    companies.companies[7] = {true, {Id(staff), Id(writer)}};
    const std::string memberId = std::to_string(Id(member));
    const std::string selfId = std::to_string(Id(writer));
    InitNewDraft(0);
    // The form names one member twice, the writer, an unknown user and an unknown company 9.
    // Duplicates and unknown ids must vanish without an error.
    Fill("Visit", {{"Member", memberId.c_str()}, {"Member", selfId.c_str()}, {"Member", memberId.c_str()},
                   {"Member", "999999"}, {"Company", "7"}, {"Company", "9"}, {"Group", "Sales"}});
    EXPECT_EQ(Ids(Draft(), "Members"), (std::vector<uint32_t>{Id(member), Id(writer)}));
    // Members come first, then the users of the companies; the writer is in both sources and still
    // left out.
    EXPECT_EQ(Ids(Draft(), "Notify"), (std::vector<uint32_t>{Id(member), Id(staff)}));
    EXPECT_EQ(Ids(Draft(), "Companies"), std::vector<uint32_t>{7});
    EXPECT_EQ(Text(Draft(), "Group"), "Sales");
    EXPECT_EQ(Text(Draft(), "Partner"), "Mr. Tanaka");

    const std::string secondId = std::to_string(Id(second));
    // The given list replaces the old one as a whole. The repeated id counts once and the empty
    // text is skipped.
    SetDraftNotify(ReportArgs{{"Notify", secondId.c_str()}, {"Notify", secondId.c_str()}, {"Notify", ""}});
    EXPECT_EQ(Ids(Draft(), "Notify"), std::vector<uint32_t>{Id(second)});
    // Names the member and company 7 again, yet neither the member nor the staff user returns: the
    // list chosen by hand stays as it is.
    Fill("Visit", {{"Member", memberId.c_str()}, {"Company", "7"}});
    EXPECT_EQ(Ids(Draft(), "Notify"), std::vector<uint32_t>{Id(second)});
}

TEST_F(ReportDraftsTest, FillingReplacesItemValuesAndUploadedFiles)
{
    const uint32_t photo = AddFormItem(ReportArgs{{"Type", "File"}, {"Name", "Photo"}});
    const uint32_t label = AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "L"}});
    // A form field is named by its item's id in decimal, and so is the part of an upload that
    // belongs to a file item.
    const std::string photoField = std::to_string(photo);
    const std::string labelField = std::to_string(label);
    InitNewDraft(0);
    TestUpload first(photoField.c_str(), "a.png", 10);
    Fill("Visit", {{labelField.c_str(), "one"}}, {&first});
    EXPECT_STREQ(Draft()->GetValue(label)->GetString(), "one");
    const uint32_t firstFile = Draft()->GetValue(photo)->GetDWord();
    ASSERT_NE(firstFile, 0u);
    TestUpload second(photoField.c_str(), "b.png", 20);
    system.actions.actions.clear();
    // The label is not in this form, so its value must go, and the new upload takes the place of
    // the first file. The old file is removed before the new one is saved, and no second entry
    // stays in "Files".
    Fill("Visit", {}, {&second});
    const uint32_t secondFile = Draft()->GetValue(photo)->GetDWord();
    EXPECT_FALSE(Draft()->HasValue(label));
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"remove " + Personal(firstFile), "save " + photoField + " -> " +
                                                                               Personal(secondFile)}));
    // The list is kept across the next fill, which has to empty this very list.
    auto* files = InterfaceOf<HCollection>(Draft()->GetObject("Files"));
    ASSERT_EQ(files->GetCount(), 1);
    EXPECT_EQ(files->GetHead()->GetProperty("Size")->GetInt(), 20);
    system.actions.actions.clear();
    // "Remove" carries the field name of the file item, not the id of the file.
    Fill("Visit", {{"Remove", photoField.c_str()}});
    EXPECT_EQ(files->GetCount(), 0);
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + Personal(secondFile)});
}

TEST_F(ReportDraftsTest, RemovingACompanyKeepsUsersStillConcerned)
{
    HTarget* a = NewUser("A");
    HTarget* b = NewUser("B");
    HTarget* c = NewUser("C");
    // A is a member as well as a user of company 7, B belongs to both companies, and C only to 7.
    // Each will have a different reason to stay or go.
    companies.companies[7] = {true, {Id(a), Id(b), Id(c)}};
    companies.companies[8] = {true, {Id(b)}};
    const std::string memberId = std::to_string(Id(a));
    InitNewDraft(0);
    Fill("Visit", {{"Member", memberId.c_str()}, {"Company", "7"}});
    EXPECT_EQ(Ids(Draft(), "Notify"), (std::vector<uint32_t>{Id(a), Id(b), Id(c)}));
    // Adding the company a second time must not list it twice.
    SetDraftCompany(8);
    SetDraftCompany(8);
    EXPECT_EQ(Ids(Draft(), "Companies"), (std::vector<uint32_t>{7, 8}));
    RemoveDraftCompany(7);
    EXPECT_EQ(Ids(Draft(), "Companies"), std::vector<uint32_t>{8});
    // Only C leaves with company 7. A is still a member, and B is still reached through company 8.
    EXPECT_EQ(Ids(Draft(), "Notify"), (std::vector<uint32_t>{Id(a), Id(b)}));
    RemoveDraftCompany(42);  // no card: nothing
    EXPECT_EQ(Ids(Draft(), "Companies"), std::vector<uint32_t>{8});
}

TEST_F(ReportDraftsTest, CheckFindsTheFirstFault)
{
    const uint32_t required = AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "R"}, {"Necessary", "1"}});
    // Required but switched off. Fill never sets it, and the complete draft must pass
    // nevertheless.
    const uint32_t requiredOff =
        AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "O"}, {"Necessary", "1"}, {"Disable", "1"}});
    // No case uploads a file for this item, so "complete" also shows that an empty required file
    // item does not stop the draft.
    AddFormItem(ReportArgs{{"Type", "File"}, {"Name", "F"}, {"Necessary", "1"}});
    // One change to a complete draft and the code CheckDraft must throw, with -1 for none. 10204
    // stands for something required that is empty, 10401 for the date and 10404 for the times.
    struct Case {
        const char* what;
        std::function<void(HRecord*)> change;
        bool membersRequired;
        int code;
    };
    // Takes hours beyond 23 as well, since one case needs 25 as a time that does not exist.
    const auto time = [](int hour) {
        HValue value;
        value.SetTime(HTime{static_cast<uint8_t>(hour), 0, 0, 0});
        return value;
    };
    const std::vector<Case> cases = {
        {"complete", [](HRecord*) {}, true, -1},
        {"no subject", [](HRecord* d) { d->RemoveProperty("Subject"); }, true, 10204},
        {"no members", [](HRecord* d) { InterfaceOf<HVector>(d->GetObject("Members"))->RemoveAll(); }, true, 10204},
        {"no members, not required",
         [](HRecord* d) { InterfaceOf<HVector>(d->GetObject("Members"))->RemoveAll(); }, false, -1},
        {"no date", [](HRecord* d) { d->RemoveProperty("SetDate"); }, true, 10401},
        {"February 30", [](HRecord* d) { d->SetProperty("SetDate", HValue().SetDate(HDate{2024, 2, 30})); }, true,
         10401},
        {"end before start", [&](HRecord* d) { d->SetProperty("SetTime", time(18)); d->SetProperty("EndTime", time(9)); },
         true, 10404},
        {"bad start", [&](HRecord* d) { d->SetProperty("SetTime", time(25)); }, true, 10404},
        {"no times", [](HRecord* d) { d->RemoveProperty("SetTime"); d->RemoveProperty("EndTime"); }, true, -1},
        {"no times, time required",
         [](HRecord* d) {
             // The first flag switches the fixed item off, the second makes it required. Times may
             // normally be left out; here their absence becomes an error.
             SetFixedItem("Time", false, true);
             d->RemoveProperty("SetTime");
             d->RemoveProperty("EndTime");
         },
         true, 10204},
        {"bad times, time off",
         [&](HRecord* d) {
             // The same reversed times give 10404 while the item is on. Switched off, they must
             // not be looked at.
             SetFixedItem("Time", true, false);
             d->SetProperty("SetTime", time(18));
             d->SetProperty("EndTime", time(9));
         },
         true, -1},
        {"partner required and empty",
         [](HRecord* d) {
             SetFixedItem("Partner", false, true);
             d->RemoveProperty("Partner");
         },
         true, 10204},
        {"partner required but off",
         [](HRecord* d) {
             // Being off wins over being required; the case before differs only in the first flag.
             SetFixedItem("Partner", true, true);
             d->RemoveProperty("Partner");
         },
         true, -1},
        {"required item empty", [=](HRecord* d) { d->RemoveValue(required); }, true, 10204},
        {"off required item with a value", [=](HRecord* d) { d->SetValue(requiredOff, HValue().SetString("v")); },
         true, -1},
    };
    const std::string requiredField = std::to_string(required);
    const std::string writerId = std::to_string(Id(writer));
    for (const Case& c : cases) {
        // SetFixedItem changes the form and not the draft, so a case's setting would reach the
        // cases after it. Both items are reset before the draft is filled.
        SetFixedItem("Time", false, false);
        SetFixedItem("Partner", false, false);
        InitNewDraft(0);
        Fill("Visit", {{requiredField.c_str(), "value"}, {"Member", writerId.c_str()}});
        c.change(Draft());
        EXPECT_EQ(ThrownCode<HToolsException>([&] { CheckDraft(c.membersRequired); }), c.code) << c.what;
    }
}

TEST_F(ReportDraftsTest, SavedDraftsKeepTheirFilesAndAreLoadedOnce)
{
    const uint32_t photo = AddFormItem(ReportArgs{{"Type", "File"}, {"Name", "Photo"}});
    const std::string photoField = std::to_string(photo);
    InitNewDraft(0);
    TestUpload upload(photoField.c_str(), "a.png", 10);
    Fill("Visit", {}, {&upload});
    const uint32_t uploaded = Draft()->GetValue(photo)->GetDWord();
    const uint32_t saved = EntryDraftReport();
    // Shows that the saved draft is in the store and not just in memory. Afterwards it is found
    // again by its id.
    ReopenMain();
    ASSERT_NE(FindSavedDraft(saved), nullptr);
    EXPECT_EQ(Text(FindSavedDraft(saved), "Subject"), "Visit");
    // Marks the record as a saved draft, and "UID" below names its owner.
    EXPECT_EQ(FindSavedDraft(saved)->GetProperty("DraftReport")->GetInt(), 1);
    EXPECT_EQ(FindSavedDraft(saved)->GetProperty("UID")->GetDWord(), Id(writer));
    EXPECT_TRUE(Draft()->GetProperty("Subject")->IsEmpty());  // a new working draft

    system.actions.actions.clear();
    LoadSavedDraft(saved, true);
    EXPECT_EQ(Text(Draft(), "Subject"), "Visit");
    const uint32_t loaded = Draft()->GetValue(photo)->GetDWord();
    EXPECT_EQ(InterfaceOf<HCollection>(Draft()->GetObject("Files"))->GetHead()->GetProperty("Size")->GetInt(), 10);
    // Loading copies the file under a new id, so the saved draft keeps its own file while the
    // working draft is changed or thrown away.
    EXPECT_EQ(system.actions.actions,
              std::vector<std::string>{"copy " + Personal(uploaded) + " -> " + Personal(loaded)});
    // The working draft now belongs to the saved one. It can be neither entered as another new
    // draft nor written over a different id; both are refused with 501.
    EXPECT_EQ(Code([] { EntryDraftReport(); }), 501);
    EXPECT_EQ(Code([&] { ModifyDraftReport(saved + 1000); }), 501);

    system.actions.actions.clear();
    // Without a new upload the file loaded before stays in the draft.
    Fill("Changed", {});
    ModifyDraftReport(saved);
    HObject* kept = FindSavedDraft(saved);
    EXPECT_EQ(Text(kept, "Subject"), "Changed");
    const uint32_t moved = dynamic_cast<HRecord*>(kept)->GetValue(photo)->GetDWord();
    // Writing back first removes the old file of the saved draft, then moves the working file to
    // it under yet another id. Nothing is left behind in the personal area.
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"remove " + Personal(uploaded),
                                        "move " + Personal(loaded) + " -> " + Personal(moved)}));
    EXPECT_TRUE(Draft()->GetProperty("Subject")->IsEmpty());

    system.actions.actions.clear();
    DeleteDraftReport(saved);
    EXPECT_EQ(FindSavedDraft(saved), nullptr);
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + Personal(moved)});
    // Deleting a draft that is already gone must pass without an error.
    DeleteDraftReport(saved);
}

// Adds a shared calendar to the drafts fixture. The classes are registered before the "Calendar"
// child and its map are asked for.
class ReportEventDraftsTest : public ReportDraftsTest {
protected:
    void SetUp() override
    {
        ReportDraftsTest::SetUp();
        RegisterCalendarClasses();
        RegisterScheduleClasses();
        MainChild("Calendar");
        map = GetSharedCalendarMap();
    }
    // A one-time event of the members from start to end, with the numbers
    // set before it is entered.
    HCalendarEvent* NewEvent(const HDateTime& start, const HDateTime& end, std::initializer_list<uint32_t> users,
                             std::initializer_list<std::pair<const char*, uint32_t>> numbers = {})
    {
        return AddReportTestEvent(main, map, SpanArgs(start, end), users, numbers);
    }

    HSharedCalendarMap* map = nullptr;
    // The last day of a month, so the following day is June 1 and falls in another month.
    const HDate day{2024, 5, 31};
};

TEST_F(ReportEventDraftsTest, DraftFromAnEventTakesItsTimesCompanyAndMembers)
{
    HTarget* member = NewUser("Member");
    HTarget* staff = NewUser("Staff");
    companies.companies[7] = {true, {Id(staff)}};
    const uint32_t label = AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "L"}, {"Default", "tbd"}});
    // The member appears twice and 999999 is no user, so two of the four entries must drop out.
    // The event is private, and the writer takes part in it.
    HCalendarEvent* event = NewEvent(At(day, 9), At(day, 18), {Id(member), Id(writer), Id(member), 999999},
                                     {{"CompanyID", 7}, {"Private", 1}, {"UID", Id(member)}});
    InitDraftFromEvent(event->GetID(), day);
    HRecord* draft = Draft();
    EXPECT_EQ(*draft->GetProperty("SetDate")->GetDate(), day);
    EXPECT_EQ(*draft->GetProperty("SetTime")->GetTime(), (HTime{9, 0, 0, 0}));
    EXPECT_EQ(*draft->GetProperty("EndTime")->GetTime(), (HTime{18, 0, 0, 0}));
    EXPECT_EQ(Ids(draft, "Companies"), std::vector<uint32_t>{7});
    EXPECT_EQ(Ids(draft, "Members"), (std::vector<uint32_t>{Id(member), Id(writer)}));
    // Here the company's users come before the members, the other way round from a filled form.
    // The writer is again left out.
    EXPECT_EQ(Ids(draft, "Notify"), (std::vector<uint32_t>{Id(staff), Id(member)}));
    EXPECT_FALSE(draft->GetProperty("Private")->IsEmpty());
    // "EID" and "Date" together tie the draft to the event on this one day; EntryDraftReport
    // checks both when the draft is saved.
    EXPECT_EQ(draft->GetProperty("EID")->GetDWord(), event->GetID());
    EXPECT_EQ(*draft->GetProperty("Date")->GetDate(), day);
    EXPECT_STREQ(draft->GetValue(label)->GetString(), "tbd");

    // With the time item off, neither time of the event may enter the draft.
    SetFixedItem("Time", true, false);
    InitDraftFromEvent(event->GetID(), day);
    EXPECT_TRUE(Draft()->GetProperty("SetTime")->IsEmpty());
    EXPECT_TRUE(Draft()->GetProperty("EndTime")->IsEmpty());
}

TEST_F(ReportEventDraftsTest, AnEventEndingOnALaterDayGivesNoEndTime)
{
    // From 22:00 to 02:00 the next day. Taken as a plain time, the end would lie before the start,
    // which CheckDraft refuses, so the draft leaves it empty.
    HCalendarEvent* event = NewEvent(At(day, 22), At(HDate{2024, 6, 1}, 2), {Id(writer)});
    InitDraftFromEvent(event->GetID(), day);
    EXPECT_EQ(*Draft()->GetProperty("SetTime")->GetTime(), (HTime{22, 0, 0, 0}));
    EXPECT_TRUE(Draft()->GetProperty("EndTime")->IsEmpty());
}

TEST_F(ReportEventDraftsTest, AnEventNotOnTheDateOrNotReadableGivesANewDraft)
{
    // The first event is private and the writer has no part in it. The second is the same but
    // open, so it fails only for the wrong date.
    HCalendarEvent* hidden =
        NewEvent(At(day, 9), At(day, 10), {Id(second)}, {{"Private", 1}, {"UID", Id(second)}});
    HCalendarEvent* open = NewEvent(At(day, 9), At(day, 10), {Id(second)});
    struct Case {
        const char* what;
        uint32_t event;
        HDate date;
    };
    const Case cases[] = {
        {"private event of another user", hidden->GetID(), day},
        {"another date", open->GetID(), {2024, 6, 1}},
        {"no such event", 999999, day},
    };
    for (const Case& c : cases) {
        // Each refusal gives an ordinary new draft: the writer as only member and no link to an
        // event.
        InitDraftFromEvent(c.event, c.date);
        EXPECT_EQ(Ids(Draft(), "Members"), std::vector<uint32_t>{Id(writer)}) << c.what;
        EXPECT_TRUE(Draft()->GetProperty("EID")->IsEmpty()) << c.what;
    }
    // The counterpart to the cases: the open event is accepted on its own date. The members are
    // then those of the event, without the writer being added.
    InitDraftFromEvent(open->GetID(), day);
    EXPECT_EQ(Ids(Draft(), "Members"), std::vector<uint32_t>{Id(second)});
}

TEST_F(ReportEventDraftsTest, EventDraftIsSavedOnlyForItsEventOnItsDateWithoutAReport)
{
    HCalendarEvent* event = NewEvent(At(day, 9), At(day, 10), {Id(writer)});
    const uint32_t eventID = event->GetID();
    struct Case {
        const char* what;
        uint32_t event;
        HDate date;
        bool hasReport;
        // 16720 is for an event that is not there on that date, 16722 for one that already has a
        // report, and -1 for no error.
        int code;
    };
    const Case cases[] = {
        {"another date", eventID, {2024, 6, 1}, false, 16720},
        {"no such event", 999999, day, false, 16720},
        {"event with a report", eventID, day, true, 16722},
        {"event on its date", eventID, day, false, -1},
    };
    for (const Case& c : cases) {
        InitNewDraft(0);
        // The draft is linked by hand instead of through InitDraftFromEvent, which would refuse a
        // wrong date or id before the save is reached.
        Draft()->SetProperty("Subject", c.what);
        Draft()->SetProperty("EID", c.event);
        Draft()->SetProperty("Date", HValue().SetDate(c.date));
        // All cases share one event, so the report link is set or removed each time and cannot
        // carry over from the case before.
        if (c.hasReport)
            event->SetProperty("ReportID", 77);
        else
            event->RemoveProperty("ReportID");
        uint32_t saved = 0;
        EXPECT_EQ(ThrownCode<HToolsException>([&] { saved = EntryDraftReport(); }), c.code) << c.what;
        if (c.code != -1) {
            // A refused save must not start a new draft, or the user's text would be lost.
            EXPECT_EQ(Text(Draft(), "Subject"), c.what) << "the working draft stays";
            continue;
        }
        HObject* kept = FindSavedDraft(saved);
        ASSERT_NE(kept, nullptr);
        // The saved draft carries the event's id as "SID", and "DraftEventMap" leads from that id
        // back to the draft. The two must change together.
        EXPECT_EQ(kept->GetProperty("SID")->GetDWord(), eventID);
        auto* events = InterfaceOf<HMap>(GetPersonalReport()->GetRelation("DraftEventMap"));
        ASSERT_NE(events, nullptr);
        EXPECT_EQ(events->Lookup(IdValue(eventID)), kept);

        // A draft whose event is gone, written back, loses its link.
        LoadSavedDraft(saved, true);
        EXPECT_EQ(Draft()->GetProperty("EID")->GetDWord(), eventID);
        // Marks the event as gone. Writing the draft back then clears "EID" and "SID" and takes
        // the map entry out, so the event no longer leads to this draft.
        Draft()->SetProperty("NoEvent", 1);
        ModifyDraftReport(saved);
        EXPECT_TRUE(kept->GetProperty("EID")->IsEmpty());
        EXPECT_TRUE(kept->GetProperty("SID")->IsEmpty());
        EXPECT_EQ(events->Lookup(IdValue(eventID)), nullptr);
    }
}

}  // namespace
