// Making and changing projects: what a new project holds in both stores,
// the members joining and leaving, the logo's files, every refusal and
// failure with the stores left as they were, and who may change a project.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ProjectTestSupport.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectEntry.h"
#include "QVObject/project/ProjectLogo.h"
#include "QVObject/project/ProjectMarks.h"
#include "address/AddressFilesSupport.h"
#include "objects/model/HVector.h"

namespace {

using namespace HProjectLogic;

// The request time for the tests in this file. A time written by the code under test has to equal
// it exactly.
constexpr int32_t kNow = 1700000000;

// A request's argument list in the order given; freed with the test.
class Args {
public:
    // Pairs are added one after another and a name may come more than once, as a form sends
    // several "Members".
    Args(std::initializer_list<std::pair<std::string, std::string>> values)
    {
        for (const auto& [name, value] : values)
            Set(name, value);
    }
    // The list's entries are freed here, which is why copying is switched off: one object alone
    // has to own them.
    ~Args() { m_list.DeleteAll(); }
    Args(const Args&) = delete;
    Args& operator=(const Args&) = delete;

    // Appends and does not replace: setting a name twice leaves two entries. Building a case's
    // list in two steps relies on names not being repeated by accident.
    Args& Set(const std::string& name, const std::string& value)
    {
        m_list.Add(name.c_str())->GetValue().SetString(value.c_str());
        return *this;
    }
    // Lets an Args be passed directly where the calls under test take a property list. The
    // reference is valid as long as the Args lives.
    operator const HProperties&() const { return m_list; }

private:
    HProperties m_list;
};

// Gives the id as text, because forms carry ids as strings and the import even uses them as
// parameter names. Comparisons with stored values take GetID() instead.
std::string Id(HObject* object)
{
    return std::to_string(object->GetID());
}

// Fixture for making and changing projects. A project has two halves: an entry in the main store,
// which holds the name and the members, and a project object in the project store, which holds
// leader, dates, memo and logo. The helpers read both halves, and the recorded file actions show
// what would happen to logo files.
class ProjectEntryTest : public ProjectTest {
protected:
    // The base is set up first, so that the clock and the file folder given here stand. LogoPath
    // repeats this folder and has to change together with it.
    void SetUp() override
    {
        ProjectTest::SetUp();
        system.requestTime = kNow;
        system.fileDirectory = "/data/tx5/file";
    }

    // An empty property reads as "", so tests that care whether a value was removed ask IsEmpty
    // instead.
    std::string Text(HObject* object, const char* name)
    {
        const char* text = object->GetProperty(name)->GetString();
        return text ? text : "";
    }
    uint32_t DWord(HObject* object, const char* name) { return object->GetProperty(name)->GetDWord(); }
    // A property without a date gives HDate::None(), so a comparison with an expected day fails
    // cleanly and does not read through a null pointer.
    HDate DateOf(HObject* object, const char* name)
    {
        const HDate* date = object->GetProperty(name)->GetDate();
        return date ? *date : HDate::None();
    }
    // The file name is the logo object's id alone; the name of the uploaded file has no part in
    // it.
    static std::string LogoPath(uint32_t logoID) { return "/data/tx5/file/Project/" + std::to_string(logoID); }
    // A logo for the project as a stored one would be; its id.
    uint32_t GiveLogo(HProject* project)
    {
        // Makes the stored object without a file on disk. That is enough, since the tests look at
        // the queued removal and not at the folder.
        HPersist* logo = store.CreateObject("Object");
        EXPECT_EQ(project->SetObject("Logo", logo), 1);
        logo->SetProperty("FileName", "old.png");
        return logo->GetID();
    }
    std::vector<uint32_t> Listed(HObject* user)
    {
        // A user without a project record gives an empty list, the same as a user whose list was
        // emptied.
        HTarget* record = FindUserProjectRecord(user->GetID());
        return record ? GetVectorIds(record->GetObject("Notify")) : std::vector<uint32_t>{};
    }
    // The ids of the entry's "Users", which mirror the users' "Projects".
    std::vector<uint32_t> Members(uint32_t pid) { return Ids(FindProjectEntry(pid)->GetRelation("Users")); }
    std::vector<uint32_t> UserIds(std::initializer_list<HObject*> list)
    {
        std::vector<uint32_t> ids;
        for (HObject* user : list)
            ids.push_back(user->GetID());
        return ids;
    }

    // A valid logo, with a fitting name and fitting bytes, for the tests in which the upload
    // itself is not in question.
    AddressUpload png{"File", "logo.png", kPngBytes};
};

TEST_F(ProjectEntryTest, ANewProjectHoldsTheFormAndItsListedMembers)
{
    As(member);
    // The leader is named by "UID" and does not appear under "Members". The outsider is listed
    // twice and 99999 is no user, so four entries give two members, in the form's order.
    Args args{{"Name", "新製品"}, {"UID", Id(leader)}, {"Members", Id(outsider)}, {"Members", "99999"},
              {"Members", Id(member)}, {"Members", Id(outsider)}, {"Private", "1"}, {"Memo", "メモ"}};
    const uint32_t pid = EntryProject(args, Day(2025, 4, 1), Day(2025, 9, 30), nullptr);

    HTarget* entry = FindProjectEntry(pid);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Ids(projects).back(), pid);
    EXPECT_EQ(Text(entry, "Name"), "新製品");
    // The leader was not listed, so is no member; the unknown id is skipped
    // and a repeated one joins once.
    EXPECT_EQ(Members(pid), UserIds({outsider, member}));
    EXPECT_FALSE(IsProjectMember(pid, leader->GetID()));
    HProject* project = GetProject(pid, false);
    // The project object carries the entry's id as "PID", which is what ties the two stores
    // together.
    EXPECT_EQ(DWord(project, "PID"), pid);
    EXPECT_EQ(DWord(project, "LID"), leader->GetID());
    EXPECT_EQ(Text(project, "Leader"), "Leader");
    EXPECT_EQ(DateOf(project, "SetDate").Compare(Day(2025, 4, 1)), 0);
    EXPECT_EQ(DateOf(project, "EndDate").Compare(Day(2025, 9, 30)), 0);
    EXPECT_EQ(Text(project, "Private"), "1");
    EXPECT_EQ(Text(project, "Memo"), "メモ");
    EXPECT_EQ(Text(project, "Name"), "新製品");
    // Making the project also counts as its first change, so creator, modifier and last modifier
    // are the same user with the same time.
    for (const char* id : {"UID", "MID", "LastMID"})
        EXPECT_EQ(DWord(project, id), member->GetID()) << id;
    for (const char* name : {"Creator", "Modifier", "LastModifier"})
        EXPECT_EQ(Text(project, name), "Member") << name;
    for (const char* time : {"CTime", "MTime", "LastModified"})
        EXPECT_EQ(project->GetProperty(time)->GetTimeStamp(), kNow) << time;
    EXPECT_EQ(project->GetObject("Logo"), nullptr);
    // No upload was given, so no file action may be waiting.
    EXPECT_TRUE(system.actions.actions.empty());
    // The creator of a private project may read it without being a member.
    EXPECT_TRUE(IsAccessManage(pid));
}

// Both stores written and read back: the membership is two-sided in the
// stored objects too, and the project is found under its entry's id.
TEST_F(ProjectEntryTest, ANewProjectSurvivesTheCommit)
{
    // The ids are read before the reload, because the user objects do not outlive it.
    const uint32_t memberID = member->GetID();
    const uint32_t leaderID = leader->GetID();
    Args args{{"Name", "Stored"}, {"UID", std::to_string(leaderID)}, {"Members", std::to_string(memberID)}};
    // The same day as start and end is allowed and makes a project of one day.
    const uint32_t pid = EntryProject(args, Day(2025, 1, 1), Day(2025, 1, 1), nullptr);
    ASSERT_TRUE(main.CommitAndReload(0));
    ASSERT_TRUE(store.CommitAndReload(0));
    // The login user is looked up again, as the old pointer belongs to the store's state before
    // the reload.
    system.loginUser = FindSystemUser(memberID);
    EXPECT_TRUE(IsProjectMember(pid, memberID));
    // The other direction of the membership: the user's "Projects" has to name the project just as
    // the entry's "Users" names the user.
    EXPECT_EQ(Ids(FindSystemUser(memberID)->GetRelation("Projects")).back(), pid);
    EXPECT_FALSE(IsProjectMember(pid, leaderID));
    EXPECT_EQ(Text(FindProjectEntry(pid), "Name"), "Stored");
    EXPECT_EQ(DWord(GetProject(pid, false), "LID"), leaderID);
}

TEST_F(ProjectEntryTest, ANewProjectIsRefusedBeforeAnythingIsMade)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> args;
        HDate from;
        HDate to;
        bool withUpload;
        std::string uploadName;
        std::string uploadBytes;
        int code;
    };
    const std::string leaderID = Id(leader);
    // Each row has one fault and is otherwise valid, so the code can be traced to it. April has 30
    // days, so its day 31 is an invalid date and gives 10401 like a reversed period. A logo needs
    // both an image's name and an image's bytes: the right bytes under "logo.exe" fail as surely
    // as "<script>" under "logo.png".
    const Case cases[] = {
        {"no name", {{"UID", leaderID}}, Day(2025, 1, 1), Day(2025, 2, 1), false, "", "", 10204},
        {"empty name", {{"Name", ""}, {"UID", leaderID}}, Day(2025, 1, 1), Day(2025, 2, 1), false, "", "", 10204},
        {"no leader id", {{"Name", "P"}, {"Members", Id(member)}}, Day(2025, 1, 1), Day(2025, 2, 1), false, "", "",
         10204},
        {"no such leader", {{"Name", "P"}, {"UID", "99999"}, {"Members", Id(member)}}, Day(2025, 1, 1),
         Day(2025, 2, 1), false, "", "", 501},
        {"no start", {{"Name", "P"}, {"UID", leaderID}}, HDate::None(), Day(2025, 2, 1), false, "", "", 10401},
        {"day 31 of April", {{"Name", "P"}, {"UID", leaderID}}, Day(2025, 4, 31), Day(2025, 5, 1), false, "", "",
         10401},
        {"reversed", {{"Name", "P"}, {"UID", leaderID}}, Day(2025, 2, 2), Day(2025, 2, 1), false, "", "", 10401},
        {"logo not named as an image", {{"Name", "P"}, {"UID", leaderID}}, Day(2025, 1, 1), Day(2025, 2, 1), true,
         "logo.exe", kPngBytes, 14002},
        {"logo without an image's bytes", {{"Name", "P"}, {"UID", leaderID}}, Day(2025, 1, 1), Day(2025, 2, 1),
         true, "logo.png", "<script>", 14002},
    };
    As(member);
    const std::vector<uint32_t> before = Ids(projects);
    for (const Case& c : cases) {
        Args args{};
        for (const auto& [name, value] : c.args)
            args.Set(name, value);
        // The upload object is made in each round but handed over only where the case asks for
        // one.
        AddressUpload upload("File", c.uploadName, c.uploadBytes);
        EXPECT_EQ(Code([&] { EntryProject(args, c.from, c.to, c.withUpload ? &upload : nullptr); }), c.code)
            << c.what;
    }
    // The guest is tried with faultless arguments, so 10102 can come from the missing login alone.
    As(nullptr);
    Args good{{"Name", "P"}, {"UID", leaderID}};
    EXPECT_EQ(Code([&] { EntryProject(good, Day(2025, 1, 1), Day(2025, 2, 1), nullptr); }), 10102);
    // The list of entries is the same as before the loop: no refused call left a half-made project
    // behind.
    EXPECT_EQ(Ids(projects), before);
    EXPECT_TRUE(system.actions.actions.empty());
}

// A store that is missing or open for reading only takes no project.
TEST_F(ProjectEntryTest, ANewProjectNeedsBothStoresWritable)
{
    const uint32_t memberID = member->GetID();
    As(member);
    Args args{{"Name", "P"}, {"UID", Id(leader)}};
    // The arguments hold ids as text and no object pointers, so the same call can be repeated
    // after the stores were reopened.
    auto entry = [&] { EntryProject(args, Day(2025, 1, 1), Day(2025, 2, 1), nullptr); };

    system.storeHidden = true;
    EXPECT_EQ(Code(entry), 502);
    system.storeHidden = false;

    // Reopening a store frees its objects: the users are looked up again.
    for (HSQLiteDatabase* readOnly : {&store, &main}) {
        const std::string path = scratch / (readOnly == &store ? "project.odbx" : "main.odbx");
        ASSERT_TRUE(readOnly->Close(nullptr));
        ASSERT_TRUE(readOnly->Open(path.c_str(), HDatabase::kReadOnly, nullptr, 0, nullptr));
        As(FindSystemUser(memberID));
        // The digests are taken after the reopening and the new login, so a difference can come
        // from the call alone.
        const std::string mainBefore = StoreSnapshot::Digest(main);
        const std::string projectBefore = StoreSnapshot::Digest(store);
        EXPECT_EQ(ThrownCode<HToolsException>(entry), 502) << path;
        // Both stores have to be unchanged, the writable one included: the check of both comes
        // before the first write to either.
        EXPECT_FALSE(main.HasChanges()) << path;
        EXPECT_FALSE(store.HasChanges()) << path;
        EXPECT_EQ(StoreSnapshot::Digest(main), mainBefore) << path;
        EXPECT_EQ(StoreSnapshot::Digest(store), projectBefore) << path;
        ASSERT_TRUE(readOnly->Close(nullptr));
        // This store becomes writable again before the next one has its turn, so there is one
        // obstacle at a time.
        ASSERT_TRUE(readOnly->Open(path.c_str(), 3, nullptr, 0, nullptr));
    }
    // Both writable again: the same call makes the project.
    As(FindSystemUser(memberID));
    EXPECT_EQ(ThrownCode<HToolsException>(entry), -1);
}

TEST_F(ProjectEntryTest, ANewProjectsLogoIsSavedThroughTheFileQueue)
{
    As(member);
    Args args{{"Name", "P"}, {"UID", Id(leader)}};
    const uint32_t pid = EntryProject(args, Day(2025, 1, 1), Day(2025, 2, 1), &png);
    HObject* logo = GetProject(pid, false)->GetObject("Logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(Text(logo, "FileName"), "logo.png");
    EXPECT_EQ(logo->GetProperty("TimeStamp")->GetTimeStamp(), kNow);
    // The file is not stored by the call itself but queued, under the id the new logo object has
    // just received.
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"save File -> " + LogoPath(logo->GetID())});
}

TEST_F(ProjectEntryTest, AnEmptyProjectWaitsForTheImport)
{
    As(nullptr);
    EXPECT_EQ(Code([] { CreateEmptyProject(); }), 10102);
    As(member);
    const uint32_t pid = CreateEmptyProject();
    EXPECT_EQ(Ids(projects).back(), pid);
    // The entry exists without a name until the import supplies one; EntryProject would have
    // refused the same state with 10204.
    EXPECT_TRUE(FindProjectEntry(pid)->GetProperty("Name")->IsEmpty());
    HProject* project = GetProject(pid, false);
    EXPECT_EQ(DWord(project, "UID"), member->GetID());
    EXPECT_EQ(DWord(project, "MID"), member->GetID());
    EXPECT_EQ(Text(project, "Creator"), "Member");
    EXPECT_EQ(project->GetProperty("CTime")->GetTimeStamp(), kNow);
    // Making the empty project does not make its creator a member.
    EXPECT_TRUE(Members(pid).empty());
    // Its creator may fill it.
    Args args{{"Name", "Imported"}, {"UID", Id(leader)}, {Id(member), "1"}};
    // The right comes from the stored creator id: at this point the project has neither members
    // nor a leader.
    ModifyProjectFromIds(pid, args, Day(2025, 1, 1), Day(2025, 3, 31));
    EXPECT_EQ(Text(FindProjectEntry(pid), "Name"), "Imported");
    EXPECT_EQ(Members(pid), UserIds({member}));
}

// Who may change a project as a whole: its leader, its creator and the
// administrator. Members and other users are refused, also once the
// leader's account is gone.
TEST_F(ProjectEntryTest, OnlyTheLeaderCreatorOrAdministratorChangesAProject)
{
    const uint32_t pid = Pid(plan);
    // Both forms name the present leader again, so a change that succeeds does not take the right
    // from the actor who comes next.
    Args form{{"Name", "Renamed"}, {"UID", Id(leader)}, {"Members", Id(member)}, {"Remove", "1"}};
    Args byIds{{"Name", "Renamed"}, {"UID", Id(leader)}, {Id(member), "1"}};
    GiveLogo(plan);
    struct Call {
        const char* name;
        std::function<void()> run;
    };
    const Call calls[] = {
        {"Modify", [&] { ModifyProject(pid, form, Day(2024, 2, 1), Day(2024, 3, 1), &png); }},
        {"ModifyFromIds", [&] { ModifyProjectFromIds(pid, byIds, Day(2024, 2, 1), Day(2024, 3, 1)); }},
        {"SetLogo", [&] { SetLogo(pid, &png); }},
        {"RemoveLogo", [&] { SetLogo(pid, nullptr); }},
    };
    struct Actor {
        const char* who;
        HObject* user;
        bool isAdmin;
        int code;
    };
    // The codes hold for the four calls alike: 10102 without a login, 10103 for a user without the
    // right, -1 for success. Being a member is not enough.
    const Actor actors[] = {
        {"guest", nullptr, false, 10102},
        {"second user", outsider, false, 10103},
        {"member", member, false, 10103},
        {"leader", leader, false, -1},
        {"creator", creator, false, -1},
        {"administrator", admin, true, -1},
    };
    for (const Call& call : calls) {
        for (const Actor& actor : actors) {
            As(actor.user, actor.isAdmin);
            // An earlier allowed call may have taken the logo away. It is put back so that
            // removing has something to remove for the leader, the creator and the administrator
            // alike.
            if (actor.code == -1 && !plan->GetObject("Logo"))
                GiveLogo(plan);
            EXPECT_EQ(Code(call.run), actor.code) << call.name << " as " << actor.who;
        }
    }
    // With the leader's account gone nobody but the creator and the
    // administrator may manage the project.
    users->RemoveByID(leader->GetID());
    leader = nullptr;
    for (const Call& call : calls) {
        As(member);
        // The forms still name the removed leader, which would give 501 if it were looked up. The
        // answer 10103 shows that the right is checked first.
        EXPECT_EQ(Code(call.run), 10103) << call.name;
        As(outsider);
        EXPECT_EQ(Code(call.run), 10103) << call.name;
    }
}

// A change of members and access comes only from the session's own form.
TEST_F(ProjectEntryTest, AChangeNeedsThePostedForm)
{
    const uint32_t pid = Pid(plan);
    As(creator);
    // The creator has the right and the arguments are valid, so 14011 comes from the missing form
    // alone.
    system.formPost = false;
    Args args{{"Name", "X"}, {"UID", Id(leader)}};
    EXPECT_EQ(Code([&] { ModifyProject(pid, args, Day(2024, 1, 1), Day(2024, 2, 1), nullptr); }), 14011);
    EXPECT_EQ(Code([&] { ModifyProjectFromIds(pid, args, Day(2024, 1, 1), Day(2024, 2, 1)); }), 14011);
}

TEST_F(ProjectEntryTest, AChangeIsRefusedBeforeAnythingChanges)
{
    const uint32_t pid = Pid(plan);
    const uint32_t logoID = GiveLogo(plan);
    HProject* orphan = NewProject("Orphan", creator, leader, {member});
    const uint32_t orphanID = Pid(orphan);
    // Leaves a project object whose entry in the main store is gone. The change needs both halves
    // and answers 501, the same as for an id without any project.
    projects->RemoveByID(orphanID);
    // Puts the project on the member's list, so that dropping him by mistake would show there as
    // well.
    AddNotifiedProject(pid, member->GetID());
    struct Case {
        const char* what;
        uint32_t pid;
        std::vector<std::pair<std::string, std::string>> args;
        HDate from;
        HDate to;
        std::string uploadName;
        std::string uploadBytes;
        int code;
    };
    const std::string leaderID = Id(leader);
    // Each would also drop the member and remove the logo.
    const Case cases[] = {
        {"no name", pid, {{"UID", leaderID}}, Day(2024, 1, 1), Day(2024, 2, 1), "", "", 10204},
        {"no leader id", pid, {{"Name", "P"}}, Day(2024, 1, 1), Day(2024, 2, 1), "", "", 10204},
        {"no project", 99999, {{"Name", "P"}, {"UID", leaderID}}, Day(2024, 1, 1), Day(2024, 2, 1), "", "", 501},
        {"no entry", orphanID, {{"Name", "P"}, {"UID", leaderID}}, Day(2024, 1, 1), Day(2024, 2, 1), "", "", 501},
        {"no such leader", pid, {{"Name", "P"}, {"UID", "99999"}}, Day(2024, 1, 1), Day(2024, 2, 1), "", "", 501},
        {"invalid end", pid, {{"Name", "P"}, {"UID", leaderID}}, Day(2024, 1, 1), Day(2024, 2, 30), "", "", 10401},
        {"reversed", pid, {{"Name", "P"}, {"UID", leaderID}}, Day(2024, 3, 1), Day(2024, 2, 1), "", "", 10401},
        {"logo not an image", pid, {{"Name", "P"}, {"UID", leaderID}}, Day(2024, 1, 1), Day(2024, 2, 1), "a.gif",
         "GIF", 14002},
    };
    // The creator of both projects acts, so no refusal below can come from missing rights.
    As(creator);
    for (const Case& c : cases) {
        // "Remove" is set and no member is listed. A change that began before its checks were done
        // would lose the logo and the member, and the checks after the loop would notice.
        Args args{{"Remove", "1"}};
        for (const auto& [name, value] : c.args)
            args.Set(name, value);
        AddressUpload upload("File", c.uploadName, c.uploadBytes);
        HUploadedFile* given = c.uploadName.empty() ? nullptr : &upload;
        EXPECT_EQ(Code([&] { ModifyProject(c.pid, args, c.from, c.to, given); }), c.code) << c.what;
        // The change by ids takes no file, so the logo case applies to the form's change alone.
        if (!given) {
            EXPECT_EQ(Code([&] { ModifyProjectFromIds(c.pid, args, c.from, c.to); }), c.code) << c.what;
        }
    }
    EXPECT_EQ(Text(FindProjectEntry(pid), "Name"), "Plan");
    EXPECT_TRUE(IsProjectMember(pid, member->GetID()));
    EXPECT_EQ(Listed(member), std::vector<uint32_t>{pid});
    EXPECT_EQ(plan->GetObject("Logo")->GetID(), logoID);
    EXPECT_TRUE(system.actions.actions.empty());
}

TEST_F(ProjectEntryTest, AChangeRewritesTheProjectAndClampsItsTree)
{
    const uint32_t pid = Pid(plan);
    HProjectTheme* theme = NewTheme(plan, plan, "Theme");
    HProjectTask* task = NewTask(plan, theme, "Late task", DateValue(2024, 11, 1), DateValue(2024, 12, 31));
    HTarget* memberObject = Assign(plan, task, member);
    // The mark also puts the project on the member's list, as the next line confirms, so there are
    // two places to clean up when he leaves.
    MarkTaskNotified(plan, task, member->GetID());
    ASSERT_EQ(Listed(member), std::vector<uint32_t>{pid});
    const std::vector<uint32_t> order = Ids(projects);

    As(leader);
    // The list drops the member, keeps the creator and adds the outsider. The resulting order is
    // creator, outsider: those who stay keep their place and new ones follow, whatever the order
    // in the form.
    Args args{{"Name", "Plan B"},        {"UID", Id(outsider)}, {"Members", Id(outsider)}, {"Members", Id(creator)},
              {"Members", "99999"},      {"Private", "1"},      {"Memo", "new memo"}};
    ModifyProject(pid, args, Day(2024, 3, 1), Day(2024, 6, 30), nullptr);

    EXPECT_EQ(Text(FindProjectEntry(pid), "Name"), "Plan B");
    EXPECT_EQ(Ids(projects), order);
    // The member who was dropped leaves with his marks; creator stays.
    EXPECT_EQ(Members(pid), UserIds({creator, outsider}));
    EXPECT_FALSE(IsProjectMember(pid, member->GetID()));
    // Both directions of the membership are cut, the user's "Projects" as well as the entry's
    // "Users".
    EXPECT_TRUE(Ids(member->GetRelation("Projects")).empty());
    EXPECT_TRUE(Listed(member).empty());
    // The object of the former member stays in the project; its marks are emptied.
    EXPECT_TRUE(GetVectorIds(memberObject->GetObject("TaskNotified")).empty());
    EXPECT_EQ(DWord(plan, "LID"), outsider->GetID());
    EXPECT_EQ(Text(plan, "Leader"), "Outsider");
    EXPECT_EQ(Text(plan, "Private"), "1");
    EXPECT_EQ(Text(plan, "Memo"), "new memo");
    EXPECT_EQ(DWord(plan, "MID"), leader->GetID());
    EXPECT_EQ(Text(plan, "Modifier"), "Leader");
    EXPECT_EQ(plan->GetProperty("MTime")->GetTimeStamp(), kNow);
    EXPECT_EQ(plan->GetProperty("LastModified")->GetTimeStamp(), kNow);
    // A change rewrites the modifier but leaves the creator as he was, and with him the creator's
    // right to change the project.
    EXPECT_EQ(DWord(plan, "UID"), creator->GetID());
    // The shortened period clamps the theme and the task below it.
    EXPECT_EQ(DateOf(theme, "SetDate").Compare(Day(2024, 3, 1)), 0);
    EXPECT_EQ(DateOf(theme, "EndDate").Compare(Day(2024, 6, 30)), 0);
    // The task ran from 1 November to 31 December, wholly after the new end. Both dates are pulled
    // back to 30 June, leaving a task of one day and not one that starts after its end.
    EXPECT_EQ(DateOf(task, "SetDate").Compare(Day(2024, 6, 30)), 0);
    EXPECT_EQ(DateOf(task, "EndDate").Compare(Day(2024, 6, 30)), 0);
    // The old leader has lost the right; the new one makes the project
    // public again with an empty privacy value.
    EXPECT_EQ(Code([&] { ModifyProject(pid, args, Day(2024, 3, 1), Day(2024, 6, 30), nullptr); }), 10103);
    As(outsider);
    // The form leaves out "Private" and "Memo". A missing argument empties the stored value and
    // does not keep it.
    Args open{{"Name", "Plan B"}, {"UID", Id(outsider)}, {"Members", Id(creator)}};
    ModifyProject(pid, open, Day(2024, 3, 1), Day(2024, 6, 30), nullptr);
    EXPECT_TRUE(plan->GetProperty("Private")->IsEmpty());
    EXPECT_TRUE(plan->GetProperty("Memo")->IsEmpty());
}

TEST_F(ProjectEntryTest, AChangeKeepsRemovesOrReplacesTheLogo)
{
    struct Case {
        const char* what;
        bool hasLogo;
        const char* remove;
        bool upload;
        bool oldRemoved;
        bool newSaved;
    };
    // "Remove" counts when it has a value; an empty one keeps the logo. An upload replaces the old
    // logo with or without "Remove", and the old file is removed once in both cases.
    const Case cases[] = {
        {"kept", true, "", false, false, false},
        {"removed", true, "1", false, true, false},
        {"replaced", true, "", true, true, true},
        {"replaced, Remove set", true, "1", true, true, true},
        {"none to remove", false, "1", false, false, false},
        {"first logo", false, "", true, false, true},
    };
    As(creator);
    for (const Case& c : cases) {
        // Takes away the logo of the case before, so each case begins with just the logo it asks
        // for.
        plan->RemoveObject("Logo");
        system.actions.actions.clear();
        const uint32_t oldID = c.hasLogo ? GiveLogo(plan) : 0;
        Args args{{"Name", "Plan"}, {"UID", Id(leader)}, {"Members", Id(member)}, {"Remove", c.remove}};
        ModifyProject(Pid(plan), args, Day(2024, 1, 1), Day(2024, 12, 31), c.upload ? &png : nullptr);
        HObject* logo = plan->GetObject("Logo");
        std::vector<std::string> expected;
        // The removal of the old file is expected ahead of the save of the new one.
        if (c.oldRemoved)
            expected.push_back("remove " + LogoPath(oldID));
        if (c.newSaved) {
            ASSERT_NE(logo, nullptr) << c.what;
            // A replacement is a new object with a new id, so the two queued actions concern
            // different paths and cannot undo each other.
            EXPECT_NE(logo->GetID(), oldID) << c.what;
            EXPECT_EQ(Text(logo, "FileName"), "logo.png") << c.what;
            expected.push_back("save File -> " + LogoPath(logo->GetID()));
        } else if (c.hasLogo && !c.oldRemoved) {
            ASSERT_NE(logo, nullptr) << c.what;
            EXPECT_EQ(logo->GetID(), oldID) << c.what;
        } else {
            EXPECT_EQ(logo, nullptr) << c.what;
        }
        EXPECT_EQ(system.actions.actions, expected) << c.what;
    }
}

// The import names each member by a parameter whose name is the user's id;
// a parameter left empty, or any other name, makes nobody a member.
TEST_F(ProjectEntryTest, TheImportsChangeNamesMembersByTheirIds)
{
    const uint32_t pid = Pid(plan);
    const uint32_t logoID = GiveLogo(plan);
    plan->SetProperty("Memo", "kept");
    // Gives the creator a listed project, to show that a user dropped by the import loses it there
    // too.
    AddNotifiedProject(pid, creator->GetID());
    As(creator);
    // Any text makes a user a member, "1" for the outsider as well as "x" for the member, while
    // the creator's empty value drops him. "0" and 99999 name no user. "Members", "Memo" and
    // "Remove" belong to the other form and have no effect here.
    Args args{{"Name", "Imported"}, {"UID", Id(leader)}, {Id(creator), ""},  {Id(outsider), "1"},
              {"0", "1"},           {"99999", "1"},     {"Members", Id(admin)}, {"Memo", "dropped"},
              {Id(member), "x"},    {"Remove", "1"}};
    // The creator takes himself out of the members in this call; his right to make it rests on
    // having created the project, not on membership.
    ModifyProjectFromIds(pid, args, Day(2024, 2, 1), Day(2024, 5, 31));
    EXPECT_EQ(Members(pid), UserIds({member, outsider}));
    EXPECT_TRUE(Listed(creator).empty());
    EXPECT_EQ(Text(FindProjectEntry(pid), "Name"), "Imported");
    // The import changes neither memo nor logo, although the list has values that the form's
    // change would have acted on.
    EXPECT_EQ(Text(plan, "Memo"), "kept");
    EXPECT_EQ(plan->GetObject("Logo")->GetID(), logoID);
    EXPECT_TRUE(system.actions.actions.empty());
    EXPECT_EQ(DateOf(plan, "EndDate").Compare(Day(2024, 5, 31)), 0);
    EXPECT_EQ(Text(plan, "Leader"), "Leader");
}

TEST_F(ProjectEntryTest, SetLogoReplacesOrRemovesTheLogo)
{
    const uint32_t pid = Pid(plan);
    const uint32_t oldID = GiveLogo(plan);
    As(leader);
    SetLogo(pid, &png);
    HObject* logo = plan->GetObject("Logo");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(Text(logo, "FileName"), "logo.png");
    EXPECT_EQ(logo->GetProperty("TimeStamp")->GetTimeStamp(), kNow);
    // The old file's removal comes before the new file's save, the same order as in a change
    // through the form.
    EXPECT_EQ(system.actions.actions,
              (std::vector<std::string>{"remove " + LogoPath(oldID), "save File -> " + LogoPath(logo->GetID())}));
    // A new logo counts as a change of the project, so its last modification moves to the acting
    // user and the present time.
    EXPECT_EQ(plan->GetProperty("LastModified")->GetTimeStamp(), kNow);
    EXPECT_EQ(DWord(plan, "LastMID"), leader->GetID());

    // Taking the logo away is no change of the project's contents.
    const uint32_t newID = logo->GetID();
    system.actions.actions.clear();
    // The clock stands still, so a second write of the same time could not be seen. With the
    // property removed, any write would show.
    plan->RemoveProperty("LastModified");
    As(creator);
    SetLogo(pid, nullptr);
    EXPECT_EQ(plan->GetObject("Logo"), nullptr);
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + LogoPath(newID)});
    EXPECT_TRUE(plan->GetProperty("LastModified")->IsEmpty());
    system.actions.actions.clear();
    // Removing a logo that is not there passes quietly and queues nothing.
    SetLogo(pid, nullptr);
    EXPECT_TRUE(system.actions.actions.empty());
}

TEST_F(ProjectEntryTest, SetLogoRefusesWhatIsNoImageAndKeepsTheOldOne)
{
    const uint32_t oldID = GiveLogo(plan);
    As(leader);
    // One fault each: a name that is no image's, bytes that are no image's, no name, and no bytes.
    // They share the code 14002.
    for (const auto& [name, bytes] : std::vector<std::pair<std::string, std::string>>{
             {"logo.txt", kPngBytes}, {"logo.png", "not an image"}, {"", kPngBytes}, {"logo.png", ""}}) {
        AddressUpload upload("File", name, bytes);
        EXPECT_EQ(Code([&] { SetLogo(Pid(plan), &upload); }), 14002) << name;
    }
    // The upload is examined before the old logo is touched, so a refused one costs the project
    // nothing.
    EXPECT_EQ(plan->GetObject("Logo")->GetID(), oldID);
    EXPECT_TRUE(system.actions.actions.empty());
}

// The logo file is placed only below the file folder, whatever the upload's
// own name says.
TEST_F(ProjectEntryTest, TheUploadsNameNeverPicksTheLogosPath)
{
    As(leader);
    // The ending and the bytes are those of an image, so the upload is accepted and the test is
    // about the path alone.
    AddressUpload upload("File", "../../../etc/passwd.png", kPngBytes);
    SetLogo(Pid(plan), &upload);
    HObject* logo = plan->GetObject("Logo");
    ASSERT_NE(logo, nullptr);
    // The directories in the upload's name leave no trace: the target is the file folder plus the
    // new logo's id.
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"save File -> " + LogoPath(logo->GetID())});
}

} // namespace
