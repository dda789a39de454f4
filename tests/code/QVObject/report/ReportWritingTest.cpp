// Writing reports from the working draft, changing and deleting them: who
// follows a report afterwards, its place in the date list and in the
// companies' report lists, its files, and what a deletion leaves behind
// (read back from the committed store with Python's sqlite3).
#include <gtest/gtest.h>
#include <picojson.h>

#include <filesystem>
#include <string>
#include <vector>

#include "PythonReference.h"
#include "QVObject/report/HReportDateRelation.h"
#include "QVObject/report/ReportDrafts.h"
#include "QVObject/report/ReportForm.h"
#include "QVObject/report/ReportNotify.h"
#include "QVObject/report/ReportWriting.h"
#include "ReportTestSupport.h"
#include "ScopedTimeZone.h"
#include "TXTools/values/HDateTime.h"

namespace {

// Fixture for the path from working draft to stored report: Fill builds a draft, Entry or Modify
// carries it over, and the helpers read back members, dates, companies and file paths. File moves
// and removals are compared as recorded actions.
class ReportWritingTest : public ReportTest {
protected:
    void SetUp() override
    {
        // The base creates both stores and the user list, which NewUser needs.
        ReportTest::SetUp();
        system.fileDirectory = scratch / "files";
        third = NewUser("Third");
        // Companies 7 and 9 are known to every test here; a test needing another one adds it
        // itself.
        companies.companies[7] = {true, {}, "Acme Tokyo"};
        companies.companies[9] = {true, {}, "Bolt"};
    }
    HRecord* Draft() { return dynamic_cast<HRecord*>(GetDraft()); }
    static std::string Id(HObject* user) { return std::to_string(user->GetID()); }
    static HValue DateValue(const HDate& date) { return HValue().SetDate(date); }

    // A new working draft of the subject on the date with the members, the
    // companies and the users to notify.
    void Fill(const char* subject, const HDate& date, std::vector<HObject*> members, std::vector<uint32_t> companyIDs,
              std::vector<HObject*> notify)
    {
        InitNewDraft(0);
        HRecord* draft = Draft();
        draft->SetProperty("Subject", subject);
        draft->SetProperty("SetDate", date);
        SetList(draft, "Members", members);
        SetList(draft, "Notify", notify);
        auto* list = InterfaceOf<HVector>(GetChildObject(draft, "Companies", IFACE_VECTOR, "Items"));
        // Emptied first, so the draft holds exactly the companies given, whatever a new draft
        // starts with.
        list->RemoveAll();
        for (uint32_t id : companyIDs)
            list->Add(IdValue(id));
    }
    // Replaces the whole list with the users' ids; an empty vector clears it.
    static void SetList(HObject* draft, const char* name, const std::vector<HObject*>& users)
    {
        auto* list = InterfaceOf<HVector>(GetChildObject(draft, name, IFACE_VECTOR, "Items"));
        list->RemoveAll();
        for (HObject* user : users)
            list->Add(IdValue(user->GetID()));
    }
    // A draft file of the item, as an upload leaves it.
    uint32_t AttachDraftFile(uint32_t itemID, const char* name, int size)
    {
        HRecord* draft = Draft();
        auto* files = InterfaceOf<HCollection>(GetChildObject(draft, "Files", IFACE_COLLECTION, "List"));
        HPersist* file = CreateObjectByClassName("Object", draft);
        EXPECT_EQ(files->AddTail(file), 1);
        file->SetProperty("FileName", name);
        file->SetProperty("Size", size);
        // The item's value is the file's id, which is how an item and its entry in "Files" belong
        // together. Only the record is made, no file on disk; the returned id is the last part of
        // the expected upload path.
        draft->SetValue(itemID, IdValue(file->GetID()));
        return file->GetID();
    }
    bool Dated(HReport* report, const HDate& date)
    {
        return GetReportCalendar()->Exists(DateValue(date), report->GetID()) != 0;
    }
    // The users in the report's "Members", in list order; empty when the report has no such list.
    // The "UID" of each entry is read, since the entry's own id is not the user's.
    std::vector<uint32_t> Members(HReport* report)
    {
        std::vector<uint32_t> ids;
        auto* list = InterfaceOf<HCollection>(report->GetObject("Members"));
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            ids.push_back(it->GetNext()->GetProperty("UID")->GetDWord());
        return ids;
    }
    std::string Text(HObject* object, const char* name)
    {
        // A null text becomes an empty one, because a std::string must not be built from null.
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }
    std::string FilePath(const char* folder, uint32_t id) { return system.fileDirectory + "/" + folder + "/" + std::to_string(id); }
    // Uses the writer's folder whoever is acting, so it fits only files that the writer attached.
    std::string PersonalPath(uint32_t id)
    {
        return system.fileDirectory + "/Personal/" + Id(writer) + "/" + std::to_string(id);
    }
    // Every object row of the committed report store, read by Python's
    // sqlite3 while the store is closed: object id to the record's bytes in
    // hex. The store is open again afterwards (its objects loaded anew).
    std::map<std::string, std::string> StoreRows()
    {
        EXPECT_TRUE(report.Commit(0));
        EXPECT_TRUE(main.Commit(0));
        // Pointers to reports taken before this call must not be used after it. Callers keep the
        // ids and look the reports up again.
        EXPECT_TRUE(report.Close(nullptr));
        const std::string answer = RunPythonReference(
            "store_rows_by_id.py",
            picojson::value(picojson::object{{"path", picojson::value(scratch / "report.odbx")}})
                .serialize());
        HDatabaseException error(0);
        EXPECT_TRUE(report.Open((scratch / "report.odbx").c_str(), 3, &error, 0, nullptr));
        picojson::value parsed;
        EXPECT_TRUE(picojson::parse(parsed, answer).empty()) << answer;
        std::map<std::string, std::string> rows;
        // The parse has already been reported as failed or odd; returning here avoids asking a
        // non-object for its members.
        if (!parsed.is<picojson::object>())
            return rows;
        EXPECT_EQ(parsed.get("integrity").to_str(), "ok");
        for (const auto& [id, bytes] : parsed.get("rows").get<picojson::object>())
            rows[id] = bytes.to_str();
        return rows;
    }

    // Installs the company hooks for as long as the test runs. As a member of the derived class it
    // is destroyed before the stores of the base.
    FakeCompanies companies;
    HTarget* third = nullptr;
    const HDate day{2024, 5, 31};
};

TEST_F(ReportWritingTest, AWrittenReportIsFollowedByItsMembersAndNotifiedUsersAndPendingForOthersOnly)
{
    const uint32_t fileItem = AddFormItem(ReportArgs{{"Type", "File"}, {"Name", "Doc"}});
    const uint32_t textItem = AddFormItem(ReportArgs{{"Type", "String"}, {"Name", "Where"}});
    // Company 11 exists only while the draft is filled, to show what writing does with an id that
    // no longer leads anywhere.
    companies.companies[11] = {true, {}, "Gone Inc."};
    Fill("Visit", day, {writer, second}, {7, 11}, {third});
    Draft()->SetValue(textItem, HValue().SetString("Osaka"));
    const uint32_t draftFile = AttachDraftFile(fileItem, "plan.pdf", 1234);
    // The company goes from the address book between drafting and writing.
    companies.companies.erase(11);
    // A time set just before writing, so the three stamps checked below can be told to come from
    // this request.
    system.requestTime = 1700000100;

    const uint32_t id = Entry(false);
    HReport* made = FindReport(id);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Text(made, "Subject"), "Visit");
    EXPECT_EQ(Text(made, "Creator"), "Writer");
    EXPECT_EQ(made->GetProperty("UID")->GetDWord(), writer->GetID());
    for (const char* name : {"CTime", "MTime", "Version"})
        EXPECT_EQ(made->GetProperty(name)->GetTimeStamp(), 1700000100) << name;
    EXPECT_TRUE(Dated(made, day));

    // Followers are the members and then the notified user, each once.
    EXPECT_EQ(Ids(made, "Subscribes"), (std::vector<uint32_t>{writer->GetID(), second->GetID(), third->GetID()}));
    EXPECT_EQ(Members(made), (std::vector<uint32_t>{writer->GetID(), second->GetID()}));
    // Those told about the new report are the followers other than its writer. He has nothing
    // pending, though the report stands in his "Received" and "Sent" lists.
    for (HTarget* told : {second, third}) {
        EXPECT_EQ(Notified(told), std::vector<uint32_t>{id});
        EXPECT_EQ(Received(told), std::vector<uint32_t>{id});
    }
    EXPECT_TRUE(Notified(writer).empty());
    EXPECT_EQ(Received(writer), std::vector<uint32_t>{id});
    EXPECT_EQ(Related(writer, "Sent"), std::vector<uint32_t>{id});

    auto* entries = InterfaceOf<HCollection>(made->GetObject("Companies"));
    // The draft named two companies; the one gone from the address book is left out and the
    // writing still succeeds.
    ASSERT_EQ(entries->GetCount(), 1);
    HIterator* company = entries->GetIterator();
    HObject* entry = company->GetNext();
    EXPECT_EQ(entry->GetProperty("CID")->GetDWord(), 7u);
    EXPECT_EQ(Text(entry, "Name"), "Acme Tokyo");
    EXPECT_EQ(companies.companies[7].reports, (std::map<int32_t, HDate>{{static_cast<int32_t>(id), day}}));

    EXPECT_STREQ(made->GetValue(textItem)->GetString(), "Osaka");
    auto* files = InterfaceOf<HCollection>(made->GetObject("Files"));
    // The item of the written report holds the id of the report's own file entry, which may differ
    // from the draft file's id, so the entry is looked up through the item.
    HObject* file = files ? files->GetByID(made->GetValue(fileItem)->GetDWord()) : nullptr;
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Text(file, "FileName"), "plan.pdf");
    EXPECT_EQ(file->GetProperty("Size")->GetInt(), 1234) << "the size is kept";
    EXPECT_EQ(file->GetProperty("RID")->GetDWord(), id);
    // The upload is moved, not copied: from the writer's personal folder under the draft file's id
    // to the report folder under the new id.
    EXPECT_EQ(system.actions.actions,
              std::vector<std::string>{"move " + PersonalPath(draftFile) + " -> " + FilePath("Report", file->GetID())});
    // The draft has to let go of the file, or it would go on naming an upload that has been moved
    // away.
    EXPECT_FALSE(Draft()->HasValue(fileItem));
    EXPECT_EQ(InterfaceOf<HCollection>(Draft()->GetObject("Files"))->GetCount(), 0);
}

TEST_F(ReportWritingTest, WritingALoadedSavedDraftRemovesTheSavedOne)
{
    Fill("Saved", day, {writer}, {}, {});
    const uint32_t saved = EntryDraftReport();
    // Loading ties the working draft to the saved one. Writing must then remove the saved draft
    // and clear "rDID", the trace of that tie.
    LoadSavedDraft(saved, true);
    Entry(false);
    EXPECT_EQ(FindSavedDraft(saved), nullptr);
    EXPECT_TRUE(Draft()->GetProperty("rDID")->IsEmpty());
}

TEST_F(ReportWritingTest, AtTheReportLimitNothingIsWritten)
{
    // With a limit of 1 the first report still fits and the second is refused.
    system.reportLimit = 1;
    Fill("First", day, {writer}, {7}, {second});
    Entry(false);
    // The first report entered itself in this list. Cleared here, so an entry found at the end
    // could only come from the refused call.
    companies.companies[7].reports.clear();
    EXPECT_EQ(Code([&] { Entry(false); }), 16723);
    EXPECT_TRUE(companies.companies[7].reports.empty());
}

TEST_F(ReportWritingTest, ANewDateMovesTheReportInTheDateListAndInItsCompaniesLists)
{
    Fill("Visit", day, {writer}, {7, 9}, {});
    const uint32_t id = Entry(false);
    HReport* made = FindReport(id);
    const HDate later{2024, 6, 3};
    // Loads the report into the working draft. Changes made there reach the report only with
    // Modify.
    InitDraftFromReport(id, true);
    Draft()->SetProperty("SetDate", later);
    SetList(Draft(), "Companies", {});
    // The companies are set anew with 7 alone, so 9 is dropped in the same step as the date
    // changes.
    InterfaceOf<HVector>(Draft()->GetObject("Companies"))->Add(IdValue(7));
    EXPECT_EQ(Modify(id), 1);
    EXPECT_FALSE(Dated(made, day));
    EXPECT_TRUE(Dated(made, later));
    // Company 7 keeps one entry, now with the new date; company 9, no longer named, loses its own.
    EXPECT_EQ(companies.companies[7].reports, (std::map<int32_t, HDate>{{static_cast<int32_t>(id), later}}));
    EXPECT_TRUE(companies.companies[9].reports.empty());

    // The same date again: a company is entered only when its list lacks
    // the report.
    const int added = companies.companies[7].added;
    InitDraftFromReport(id, true);
    EXPECT_EQ(Modify(id), 1);
    // `added` counts the calls that enter a report, so an equal number means the entry was not
    // made a second time.
    EXPECT_EQ(companies.companies[7].added, added);
    // The entry is taken away without the report knowing. The next change has to put it back
    // although the date stays the same.
    companies.companies[7].reports.clear();
    InitDraftFromReport(id, true);
    EXPECT_EQ(Modify(id), 1);
    EXPECT_EQ(companies.companies[7].reports, (std::map<int32_t, HDate>{{static_cast<int32_t>(id), later}}));
}

TEST_F(ReportWritingTest, AMemberTakenOffAPrivateReportStopsFollowingItUnlessHeStillHasAccess)
{
    // `follows` is whether the second user still has the report among its subscribers and in his
    // received list after he is taken off the members.
    struct Case {
        const char* what;
        bool isPrivate;
        bool alsoNotified;
        bool follows;
    };
    // Losing the membership matters only where it was the sole access: a notified user keeps his
    // access to a private report, and a public one needs none.
    const Case cases[] = {
        {"private, only a member", true, false, false},
        {"private, also notified", true, true, true},
        {"public, only a member", false, false, true},
    };
    for (const Case& c : cases) {
        As(writer);
        Fill(c.what, day, {writer, second}, {}, c.alsoNotified ? std::vector<HObject*>{second} : std::vector<HObject*>{});
        const uint32_t id = Entry(c.isPrivate);
        HReport* made = FindReport(id);
        InitDraftFromReport(id, true);
        // Only "Members" changes; "Notify" stays as it was loaded from the report, which is what
        // keeps the second case following.
        SetList(Draft(), "Members", {writer});
        EXPECT_EQ(Modify(id), 1) << c.what;
        EXPECT_EQ(Members(made), std::vector<uint32_t>{writer->GetID()}) << c.what;
        const std::vector<uint32_t> received = Received(second);
        // Searched by id, since the received list may also hold the reports of earlier cases.
        const bool listed = std::find(received.begin(), received.end(), id) != received.end();
        EXPECT_EQ(VectorHoldsId(made->GetObject("Subscribes"), second->GetID()), c.follows) << c.what;
        EXPECT_EQ(listed, c.follows) << c.what;
    }
}

TEST_F(ReportWritingTest, ModifyTellsEverySubscriberButTheEditorAndAnswersWhetherHeStillReadsIt)
{
    // A private report with the administrator as a member and the second user notified.
    Fill("Visit", day, {writer, admin}, {}, {second});
    const uint32_t id = Entry(true);
    HReport* made = FindReport(id);
    As(second);
    // The second user reads the report and his pending list is cleaned, so an entry found there
    // later was made by the change.
    MarkRead(id);
    CleanNotifiedData();
    EXPECT_TRUE(Notified(second).empty());

    // The administrator edits the writer's private report and takes
    // himself off it.
    AsAdmin();
    // A minute later, so that the times of the change differ from those of the writing.
    system.requestTime += 60;
    InitDraftFromReport(id, true);
    SetList(Draft(), "Members", {writer});
    Draft()->SetProperty("Subject", "Visit, corrected");
    // 0 tells that the editor can no longer read the report: off the member list, he is neither
    // its writer nor notified, and being administrator does not count.
    EXPECT_EQ(Modify(id), 0);
    EXPECT_EQ(Text(made, "Subject"), "Visit, corrected");
    EXPECT_EQ(made->GetProperty("EID")->GetDWord(), admin->GetID());
    EXPECT_EQ(Text(made, "Editor"), "Admin");
    EXPECT_EQ(made->GetProperty("MID")->GetDWord(), admin->GetID());
    EXPECT_EQ(made->GetProperty("ETime")->GetTimeStamp(), system.requestTime);
    EXPECT_EQ(Notified(second), std::vector<uint32_t>{id});
    EXPECT_EQ(NTS(second, id), system.requestTime);
    // The writer is told this time, because somebody else made the change.
    EXPECT_EQ(Notified(writer), std::vector<uint32_t>{id});
    EXPECT_FALSE(VectorHoldsId(made->GetObject("Subscribes"), admin->GetID()));
    EXPECT_EQ(Code([&] { Modify(4242); }), 501);
}

TEST_F(ReportWritingTest, ModifyReplacesTheItemFilesAndKeepsTheirSize)
{
    const uint32_t fileItem = AddFormItem(ReportArgs{{"Type", "File"}, {"Name", "Doc"}});
    Fill("Visit", day, {writer}, {}, {});
    AttachDraftFile(fileItem, "old.pdf", 10);
    const uint32_t id = Entry(false);
    HReport* made = FindReport(id);
    // Read before the change, which replaces the item's value with the new file's id.
    const uint32_t oldFile = made->GetValue(fileItem)->GetDWord();
    InitDraftFromReport(id, true);
    const uint32_t draftFile = AttachDraftFile(fileItem, "new.pdf", 77);
    // Drops the move recorded while writing, leaving only the actions of the change.
    system.actions.actions.clear();
    EXPECT_EQ(Modify(id), 1);
    const uint32_t newFile = made->GetValue(fileItem)->GetDWord();
    auto* files = InterfaceOf<HCollection>(made->GetObject("Files"));
    EXPECT_EQ(files->GetByID(oldFile), nullptr);
    ASSERT_NE(files->GetByID(newFile), nullptr);
    EXPECT_EQ(files->GetByID(newFile)->GetProperty("Size")->GetInt(), 77);
    // The order counts too: the old file is removed first, then the new upload is moved in.
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"remove " + FilePath("Report", oldFile),
                                        "move " + PersonalPath(draftFile) + " -> " + FilePath("Report", newFile)}));
}

TEST_F(ReportWritingTest, MakingPrivateIsForThoseWithAccessAndDropsTheOthersFollowing)
{
    Fill("Visit", day, {writer}, {}, {});
    const uint32_t id = Entry(false);
    HReport* made = FindReport(id);
    As(third);
    // The third user follows a public report without being its writer, a member or notified, so he
    // is the one to drop when it becomes private.
    Subscribe(id);
    As(second);
    // Being able to read the public report is not enough to make it private; the second user is
    // not on its access list.
    EXPECT_EQ(Code([&] { MakePrivate(id); }), 16703);
    As(writer);
    MakePrivate(id);
    EXPECT_FALSE(made->GetProperty("Private")->IsEmpty());
    EXPECT_EQ(Ids(made, "Subscribes"), std::vector<uint32_t>{writer->GetID()});
    // Already private: nothing happens, also for someone without access.
    As(second);
    EXPECT_EQ(Code([&] { MakePrivate(id); }), -1);
    // Code() looks for pending changes only after a refusal. This call throws nothing, so the
    // check is made here; it is meaningful because Code() committed beforehand.
    EXPECT_FALSE(report.HasChanges());
    As(writer);
    MakePublic(id);
    EXPECT_TRUE(made->GetProperty("Private")->IsEmpty());
    EXPECT_EQ(Code([&] { MakePublic(4242); }), 501);
    EXPECT_EQ(Code([&] { MakePrivate(4242); }), 501);
}

TEST_F(ReportWritingTest, DeleteAllTakesTheReportsLastActiveBeforeTheStartOfTheDay)
{
    // The start of the day depends on the time zone: midnight of 2020-04-01 in Tokyo is 15:00 UTC
    // on 2020-03-31.
    ScopedTimeZone zone("Asia/Tokyo");
    HDateTime midnight = HDateTime::None();
    midnight.Set(2020, 4, 1, 0, 0, 0, 0);
    const int32_t start = midnight.GetTimeT();
    struct Case {
        const char* what;
        HValue mtime;
        bool kept;
    };
    // The limit is exclusive: a report stamped exactly at midnight stays, one a second older goes.
    // An "MTime" that is not a time stamp counts as old, even when its text names a later day.
    const Case cases[] = {
        {"a second before", HValue().SetTimeStamp(start - 1), false},
        {"at midnight", HValue().SetTimeStamp(start), true},
        {"a day later", HValue().SetTimeStamp(start + 86400), true},
        {"no time stamp", HValue().SetString("2021-01-01"), false},
    };
    std::vector<uint32_t> ids;
    for (const Case& c : cases) {
        Fill(c.what, day, {writer}, {}, {});
        ids.push_back(Entry(false));
        // Set after writing, because Entry puts its own time stamp there.
        FindReport(ids.back())->SetProperty("MTime", c.mtime);
    }
    // The writer is no administrator, yet a text in place of a date gives the error about the
    // value. The value is therefore checked before the right, which the next call fails on.
    EXPECT_EQ(Code([&] { DeleteAllBefore(HValue().SetString("2020-04-01")); }), 10401);
    EXPECT_EQ(Code([&] { DeleteAllBefore(DateValue(HDate{2020, 4, 1})); }), 10104);
    AsAdmin();
    DeleteAllBefore(DateValue(HDate{2020, 4, 1}));
    // Reports that are kept are checked as well as the deleted ones, so deleting too much fails
    // just like deleting too little.
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(FindReport(ids[i]) != nullptr, cases[i].kept) << cases[i].what;
    // A day past the last 32-bit time stamp lies after every report.
    DeleteAllBefore(DateValue(HDate{2040, 1, 1}));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(FindReport(ids[i]), nullptr) << cases[i].what;
}

TEST_F(ReportWritingTest, ADeletedReportLeavesNoRowAndNoMentionInTheStore)
{
    const uint32_t fileItem = AddFormItem(ReportArgs{{"Type", "File"}, {"Name", "Doc"}});
    // Everything a report reaches, made once so that the users' lists
    // exist; the same report again must then leave the store as it was.
    const auto writeFull = [&](const char* subject) {
        // The steps touch every kind of follower: two members, one of whom reads it, a notified
        // user who unsubscribes, and an administrator who subscribes. The writer acts again at the
        // end, ready to delete.
        As(writer);
        Fill(subject, day, {writer, second}, {7, 9}, {third});
        AttachDraftFile(fileItem, "plan.pdf", 5);
        const uint32_t id = Entry(false);
        As(second);
        MarkRead(id);
        As(admin);
        Subscribe(id);
        As(third);
        Unsubscribe(id);
        As(writer);
        return id;
    };
    // Written and deleted once before the rows are taken, so lists that are made on first use and
    // stay are already part of `before`.
    Delete(writeFull("First"));
    const std::map<std::string, std::string> before = StoreRows();
    system.actions.actions.clear();
    const uint32_t id = writeFull("Second");
    // Taken while the report exists, since the path of the removed file is built from it
    // afterwards.
    const uint32_t fileID = FindReport(id)->GetValue(fileItem)->GetDWord();
    // Shows that the second report does change the rows; without this the comparison below could
    // pass while nothing was written.
    EXPECT_NE(StoreRows(), before);
    system.actions.actions.clear();
    EXPECT_EQ(Code([&] { Delete(id); }), -1);
    const std::map<std::string, std::string> after = StoreRows();
    // Compared row by row so that a failure names the row. The loop finds added or altered rows,
    // and the equal size then rules out missing ones.
    for (const auto& [row, bytes] : after) {
        auto kept = before.find(row);
        EXPECT_TRUE(kept != before.end() && kept->second == bytes) << "row " << row << " differs";
    }
    EXPECT_EQ(after.size(), before.size());
    // Deleting takes the attached file off the disk too, and that is its only file action.
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + FilePath("Report", fileID)});
    for (uint32_t company : {7u, 9u})
        EXPECT_TRUE(companies.companies[company].reports.empty()) << company;
    // Everybody who followed the report at some point is checked, including the one who had
    // unsubscribed; -1 means the user's record holds no stamp for it.
    for (HTarget* user : {writer, second, third, admin}) {
        EXPECT_TRUE(Notified(user).empty()) << Text(user, "Name");
        EXPECT_TRUE(Received(user).empty()) << Text(user, "Name");
        EXPECT_EQ(NTS(user, id), -1) << Text(user, "Name");
    }
    EXPECT_TRUE(Related(writer, "Sent").empty());
    // An unknown id does nothing.
    EXPECT_EQ(Code([&] { Delete(id); }), -1);
}

}  // namespace
