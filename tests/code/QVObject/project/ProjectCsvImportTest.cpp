// The project CSV import from files written by Python's csv module in cp932
// and UTF-8: a whole plan into a new project (settings, item forms, links,
// milestones and the theme and task tree, read back from the store), the
// row codes by line with both stores as they were after a failed import,
// who may import into a project, each user's own import file, and the
// row rules (kinds, skipped rows, changing instead of adding, marks).
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "ProjectTestSupport.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectCsvImport.h"
#include "QVObject/project/ProjectPaths.h"
#include "common/PythonCsvFile.h"
#include "objects/model/HRecord.h"

#include <sqlite3.h>

namespace {

using namespace HProjectLogic;
using Rows = std::vector<std::vector<std::string>>;

// A null string reads as "", because building a std::string from a null pointer is undefined. The
// property itself must exist, since its pointer is used unchecked.
std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetString();
    return text ? text : "";
}

// Both a missing date and one whose year is kNoYear read as "-", so "no date" can be compared as
// text. Numbers are not padded: 2023/4/1 in a CSV row is expected back as "2023-4-1".
std::string DateText(HObject* object, const char* name)
{
    const HDate* date = object->GetProperty(name)->GetDate();
    if (!date || date->year == HDate::kNoYear)
        return "-";
    return std::to_string(date->year) + "-" + std::to_string(date->month) + "-" + std::to_string(date->day);
}

// The main store's objects, row by row. Its id counter is left out: the
// entry of a new project that failed to import keeps its id used up.
std::string ObjectRows(HSQLiteDatabase& db)
{
    std::string rows;
    sqlite3_stmt* statement = nullptr;
    // Ordering by rowid gives two dumps of the same table the same text, which the comparison
    // before and after an import relies on.
    sqlite3_prepare_v2(db.GetConnection(), "SELECT * FROM tx_main ORDER BY rowid", -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // The blob must be read before sqlite3_column_bytes, as reading it may convert the
            // value and so change its length. NULL and empty columns give a null pointer, replaced
            // by "" with length 0; the '|' after each column still keeps the columns apart.
            const void* bytes = sqlite3_column_blob(statement, i);
            rows.append(static_cast<const char*>(bytes ? bytes : ""), sqlite3_column_bytes(statement, i));
            rows += '|';
        }
        rows += '\n';
    }
    sqlite3_finalize(statement);
    return rows;
}

// Most tests write a user's CSV file with WriteFor, run ImportCSV through Import or
// ExpectFailedImport, and then read the project back. The file must belong to the acting user;
// tests that don't call As write the creator's file, as that is who the fixture acts for.
class ProjectCsvImportTest : public ProjectTest {
protected:
    void SetUp() override
    {
        ProjectTest::SetUp();
        // ImportFileOf builds its paths below this same folder, so the importer finds what
        // WriteFor wrote.
        system.fileDirectory = scratch / "files";
        // A leader is a member, as the project's own change of leader makes him.
        Join(leader, HProjectLogic::FindProjectEntry(Pid(plan)));
        // Commits the join, so that it belongs to the starting state and not to the changes of the
        // import under test.
        ASSERT_TRUE(main.Commit(0));
    }

    std::string Id(HObject* object) { return std::to_string(object->GetID()); }

    // The user's import file, written by Python in that codec.
    void WriteFor(HObject* user, const Rows& rows, const char* codec = "utf-8")
    {
        // The folder must exist before Python opens the file. create_directories accepts an
        // existing one, so table tests can write for the same user again in each round.
        const std::filesystem::path path = ImportFileOf(user);
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(WritePythonCsvRows(rows, path.string(), codec));
    }
    // The one-field row written count times.
    void WriteRepeatedFor(HObject* user, const char* field, int count)
    {
        // Passes the row and its count instead of the repeated rows: field "X" and count 150
        // become {"repeat": [["X"], 150]}. The count is cast to double because picojson holds
        // numbers that way.
        const std::filesystem::path path = ImportFileOf(user);
        std::filesystem::create_directories(path.parent_path());
        const picojson::array row{picojson::value(field)};
        const picojson::array repeat{picojson::value(row), picojson::value(static_cast<double>(count))};
        ASSERT_TRUE(WritePythonCsv(picojson::object{{"repeat", picojson::value(repeat)}}, path.string(), "utf-8"));
    }
    // Spells the path out, files/Project/<user id>/Project without an extension, instead of asking
    // GetProjectImportFilePath, so tests can check that function against it.
    std::filesystem::path ImportFileOf(HObject* user)
    {
        return std::filesystem::path(scratch / "files") / "Project" / std::to_string(user->GetID()) / "Project";
    }

    // For imports that should succeed. An exception is not caught here and fails the test, and a
    // reported row failure fails the expectation. Without a "PID" in the request the import makes
    // a new project; the returned id is that of the project imported into.
    uint32_t Import(std::initializer_list<std::pair<const char*, const char*>> request = {})
    {
        Request(request);
        std::vector<HCsvRowFailure> failures;
        const uint32_t pid = ImportCSV(host.parameters, failures);
        EXPECT_TRUE(failures.empty());
        return pid;
    }

    // The import fails with the code and the row failures; once both stores
    // are committed they hold what they held before (the main store's
    // objects, see ObjectRows).
    void ExpectFailedImport(std::initializer_list<std::pair<const char*, const char*>> request, int code,
                            const CsvFailurePairs& expected)
    {
        // Committing first keeps changes the test itself left pending out of the comparison.
        ASSERT_TRUE(store.Commit(0));
        ASSERT_TRUE(main.Commit(0));
        const std::string projectBefore = StoreSnapshot::Digest(store);
        const std::string mainBefore = ObjectRows(main);
        Request(request);
        std::vector<HCsvRowFailure> failures;
        // The failures come back through the reference although ImportCSV throws, so the list can
        // be checked after the exception.
        EXPECT_EQ(ThrownCode<HToolsException>([&] { ImportCSV(host.parameters, failures); }), code);
        EXPECT_EQ(FailurePairs(failures), expected);
        // Commits again before comparing: a change the failed import left pending would be written
        // now and show up as a difference.
        ASSERT_TRUE(store.Commit(0));
        ASSERT_TRUE(main.Commit(0));
        EXPECT_EQ(StoreSnapshot::Digest(store), projectBefore);
        EXPECT_EQ(ObjectRows(main), mainBefore);
        // Fetches the project again by id, so that later rounds don't use the object held before
        // the failed import. The test must have set planPid before calling this method.
        plan = GetProject(planPid, false);
    }

    // Gives an empty list when there is no collection or no iterator, so a missing collection
    // shows as a mismatch in the caller's comparison and not as a crash.
    static std::vector<std::string> Names(HObject* collection, const char* property = "Name")
    {
        std::vector<std::string> names;
        auto* list = InterfaceOf<HCollection>(collection);
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            names.push_back(Text(it->GetNext(), property));
        return names;
    }

    // An id without a user becomes "?", which makes a wrong leader visible in the tree line.
    std::string UserName(uint32_t userID)
    {
        HObject* user = FindSystemUser(userID);
        return user ? Text(user, "Name") : "?";
    }

    // The tree as reached through "Themes" and "Tasks", one line a node; the
    // ids reached go to reached.
    void Describe(HProject* project, HObject* node, const std::string& path, std::vector<std::string>& lines,
                  std::set<uint32_t>& reached)
    {
        // Goes depth first, themes before tasks at each node, and adds a node's line before those
        // of its children. The expected lists in the tests depend on this order.
        for (const char* relation : {"Themes", "Tasks"}) {
            auto* children = InterfaceOf<HCollection>(InterfaceOf<HTarget>(node)->GetRelation(relation));
            for (HIterator* it = children ? children->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* child = it->GetNext();
                // The insertion fails for an id seen before, which reveals a node linked below two
                // parents or twice below one.
                EXPECT_TRUE(reached.insert(child->GetID()).second);
                // Joins names with a backslash, the same form in which the CSV rows name a parent,
                // such as "Plan\Design".
                const std::string childPath = path + "\\" + Text(child, "Name");
                std::string line = childPath + " " + DateText(child, "SetDate") + ".." + DateText(child, "EndDate");
                if (std::string(relation) == "Themes")
                    line += " leader=" + UserName(child->GetProperty("LID")->GetDWord());
                else
                    line += TaskDetails(project, child);
                line += " memo=" + Text(child, "Memo");
                lines.push_back(line);
                Describe(project, child, childPath, lines, reached);
            }
        }
    }
    // Item values are stored in the task under the id of the project's item form, so the loop runs
    // over the forms and prints one entry for each. With two forms and a value for just the first,
    // the text is "items=経理部;-;"; a project without forms gives "items=".
    std::string TaskDetails(HProject* project, HObject* task)
    {
        std::string text = " start=" + DateText(task, "Start") + " finish=" + DateText(task, "Finish") + " members=";
        for (const std::string& name : Names(InterfaceOf<HTarget>(task)->GetRelation("Members")))
            text += name + ";";
        text += " items=";
        auto* record = InterfaceOf<HRecord>(task);
        auto* items = InterfaceOf<HCollection>(project->GetObject("Items"));
        for (HIterator* it = items ? items->GetIterator() : nullptr; it && it->HasNext();) {
            const uint32_t itemID = it->GetNext()->GetID();
            const char* value = record->HasValue(itemID) ? record->GetValue(itemID)->GetString() : nullptr;
            text += (value ? value : "-") + std::string(";");
        }
        return text;
    }
    // The tree lines, once every theme and task of the sets was reached
    // exactly once from the project.
    std::vector<std::string> Tree(HProject* project)
    {
        std::vector<std::string> lines;
        std::set<uint32_t> reached;
        Describe(project, project, Text(project, "Name"), lines, reached);
        // Compares two independent records of the tree. A theme or task kept in its set but linked
        // below no parent, or linked but absent from its set, makes the id sets differ. The
        // project itself is in neither.
        std::set<uint32_t> kept;
        for (const char* set : {"ThemeSet", "TaskSet"}) {
            for (uint32_t id : Ids(project->GetObject(set)))
                kept.insert(id);
        }
        EXPECT_EQ(kept, reached);
        return lines;
    }

    // Searches the flat TaskSet, so depth in the tree doesn't matter. Returns the first match, or
    // null when no task has the name.
    HObject* TaskNamed(HProject* project, const char* name)
    {
        auto* tasks = InterfaceOf<HCollection>(project->GetObject("TaskSet"));
        for (HIterator* it = tasks ? tasks->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* task = it->GetNext();
            if (Text(task, "Name") == name)
                return task;
        }
        return nullptr;
    }

    // Kept as a number because ExpectFailedImport replaces the plan pointer and needs the id to
    // find the project again.
    uint32_t planPid = 0;
};

// Separate from its base so that the whole-plan test runs once for each encoding while the other
// tests run once.
class ProjectCsvEncodingTest : public ProjectCsvImportTest,
                               public ::testing::WithParamInterface<CsvFileEncoding> {};

TEST_P(ProjectCsvEncodingTest, AWholePlanMakesANewProject)
{
    const std::string leaderId = Id(leader);
    // A Project row holds name, start, end, private flag, finish, memo, leader name and id, a
    // member count and that many name and id pairs. An id of "" or "0" leaves the name to decide.
    // Task rows hold name, parent, planned and actual dates and memo, then one value for each item
    // form, here two, before the member count. The spaces around the project name are expected to
    // be trimmed, and "theme" and "TASK" to work like "Theme" and "Task".
    WriteFor(creator,
             {{"project", " 新計画 ", "2023/4/1", "2023/12/31", "", "", "計画のメモ", "Leader", leaderId, "2", "Member",
               "", "Leader", "0"},
              {"Item", "担当部署", "Text", "20", "3"},
              {"Item", "予算", "Number", "10"},
              {"Link", "社内サイト", "https://example.com/plan", "1"},
              {"Milestone", "2023/6/30", "中間報告", "説明"},
              {"", "skipped"},
              {"Theme", "設計", "新計画", "2023/4/1", "2023/8/31", "Member", "", "設計のメモ"},
              {"theme", "画面", "新計画\\設計", "2023/5/1", "2023/6/30", "Leader", leaderId},
              {"Task", "画面案", "新計画\\設計\\画面", "2023/5/1", "2023/5/31", "2023/5/2", "", "案, \"引用\"",
               "企画部", "100", "1", "Member", ""},
              {"TASK", "見積", "新計画", "2023/9/1", "2023/9/30", "", "", "", "経理部"}},
             GetParam().python);
    // Taken before the import, so the check below can show that exactly one project was added.
    const std::vector<uint32_t> listed = Ids(projects);

    // The encoding is named in the request and must match the codec the file was written with. The
    // checks below are the same for each encoding.
    const uint32_t pid = Import({{"fencoding", GetParam().encoding}});

    EXPECT_EQ(Ids(projects).size(), listed.size() + 1);
    HProject* project = GetProject(pid, false);
    EXPECT_EQ(Text(project, "Name"), "新計画");
    EXPECT_EQ(DateText(project, "SetDate") + ".." + DateText(project, "EndDate"), "2023-4-1..2023-12-31");
    EXPECT_EQ(project->GetProperty("LID")->GetDWord(), leader->GetID());
    EXPECT_EQ(Text(project, "Memo"), "計画のメモ");
    EXPECT_EQ(DateText(project, "Finish"), "-");
    EXPECT_TRUE(IsProjectMember(pid, member->GetID()));
    EXPECT_TRUE(IsProjectMember(pid, leader->GetID()));
    EXPECT_FALSE(IsProjectMember(pid, outsider->GetID()));
    EXPECT_EQ(Names(project->GetObject("Items")), (std::vector<std::string>{"担当部署", "予算"}));
    EXPECT_EQ(InterfaceOf<HCollection>(project->GetObject("Items"))->GetHead()->GetProperty("Rows")->GetInt(), 3);
    EXPECT_EQ(Names(project->GetObject("Links"), "URL"), std::vector<std::string>{"https://example.com/plan"});
    HObject* milestoneMap = project->GetObject("Milestone");
    milestoneMap->SetProperty("CanIterate", HValue().SetInt(1));
    std::vector<std::string> milestones;
    // If no iterator comes back, the list stays empty and the comparison below fails.
    for (HIterator* it = InterfaceOf<HMap>(milestoneMap)->Iterate(); it && it->HasNext();) {
        HObject* milestone = it->GetNext();
        milestones.push_back(DateText(milestone, "Date") + " " + Text(milestone, "Name") + " " + Text(milestone, "Memo"));
    }
    EXPECT_EQ(milestones, std::vector<std::string>{"2023-6-30 中間報告 説明"});
    // The last task row stops after its first item value, so its second value reads "-" and it has
    // no members.
    EXPECT_EQ(Tree(project), (std::vector<std::string>{
                                 "新計画\\設計 2023-4-1..2023-8-31 leader=Member memo=設計のメモ",
                                 "新計画\\設計\\画面 2023-5-1..2023-6-30 leader=Leader memo=",
                                 "新計画\\設計\\画面\\画面案 2023-5-1..2023-5-31 start=2023-5-2 finish=- "
                                 "members=Member; items=企画部;100; memo=案, \"引用\"",
                                 "新計画\\見積 2023-9-1..2023-9-30 start=- finish=- members= items=経理部;-; memo=",
                             }));
    // A successful import asks for one file action, the removal of the user's import file.
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + ImportFileOf(creator).string()});
}

// Names each run after its encoding, so a failure shows which one broke.
INSTANTIATE_TEST_SUITE_P(Encodings, ProjectCsvEncodingTest, ::testing::ValuesIn(kCsvFileEncodings),
                         [](const auto& info) { return CsvEncodingName(info.param); });

// Each file goes into the existing project "Plan" as its leader and fails
// whole: every row is tried, the failed ones by line.
TEST_F(ProjectCsvImportTest, BadRowsAreReportedByLineAndChangeNothing)
{
    struct Case {
        const char* name;
        Rows rows;
        CsvFailurePairs failures;
    };
    const std::string memberId = Id(member);
    const Case cases[] = {
        {"a good row is undone with the bad one",
         {{"Theme", "Good", "Plan", "2024/2/1", "2024/3/1", "Member", memberId}, {"Theme", "", "Plan"}},
         {{2, 10204}}},
        {"a changed name and member list are put back",
         {{"Project", "Renamed", "2024/1/1", "2024/12/31", "", "", "", "Leader", "", "1", "Outsider", ""}, {"Bogus"}},
         {{2, 16209}}},
        {"missing end date", {{"Project", "Plan", "2024/1/1"}}, {{1, 10204}}},
        {"invalid start date", {{"Project", "Plan", "2024/13/1", "2024/12/31", "", "", "", "Leader", ""}}, {{1, 10401}}},
        {"invalid finish date",
         {{"Project", "Plan", "2024/1/1", "2024/12/31", "", "2024/2/30", "", "Leader", ""}},
         {{1, 10401}}},
        {"unknown leader", {{"Project", "Plan", "2024/1/1", "2024/12/31", "", "", "", "Nobody", "999"}}, {{1, 16211}}},
        {"unknown member",
         {{"Project", "Plan", "2024/1/1", "2024/12/31", "", "", "", "Leader", "", "2", "Member", "", "Nobody", ""}},
         {{1, 16211}}},
        {"private without the access setting",
         {{"Project", "Plan", "2024/1/1", "2024/12/31", "1", "", "", "Leader", ""}},
         {{1, 16213}}},
        {"unknown parent", {{"Theme", "X", "Plan\\Nope", "2024/1/1", "2024/2/1", "Member", ""}}, {{1, 16212}}},
        {"other project's name as parent", {{"Theme", "X", "Other", "2024/1/1", "2024/2/1", "Member", ""}}, {{1, 16212}}},
        {"theme leader not a member", {{"Theme", "X", "Plan", "2024/1/1", "2024/2/1", "Outsider", ""}}, {{1, 16211}}},
        {"theme outside the project's period",
         {{"Theme", "X", "Plan", "2023/1/1", "2023/2/1", "Member", ""}},
         {{1, 16203}}},
        {"task actual start invalid", {{"Task", "X", "Plan", "2024/1/1", "2024/2/1", "2024/1/40"}}, {{1, 10401}}},
        {"task member not in the project",
         {{"Task", "X", "Plan", "2024/1/1", "2024/2/1", "", "", "", "1", "Outsider", ""}},
         {{1, 16211}}},
        {"unknown kind", {{"Bogus", "x"}, {"", "skipped"}, {"Tasks", "x"}}, {{1, 16209}, {3, 16209}}},
        {"new-project rows are skipped here",
         {{"Milestone", "2024/2/30", "M"}, {"Link", "L", "javascript:alert(1)"}, {"Item", "I"}, {"Theme"}},
         {{4, 10204}}},
    };
    planPid = Pid(plan);
    As(leader);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WriteFor(leader, test.rows);
        // 16208 stands for the file as a whole, while the row codes arrive in the list. The
        // temporary string behind c_str() lives until this call has ended, so the request may
        // point into it.
        ExpectFailedImport({{"PID", std::to_string(planPid).c_str()}}, 16208, test.failures);
    }
}

TEST_F(ProjectCsvImportTest, AFailedImportLeavesNoNewProject)
{
    struct Case {
        const char* name;
        Rows rows;
        int code;
        CsvFailurePairs failures;
    };
    const Case cases[] = {
        {"a link the link check refuses",
         {{"Project", "P", "2024/1/1", "2024/12/31", "", "", "", "Leader", "", "1", "Member", ""},
          {"Theme", "T", "P", "2024/1/1", "2024/2/1", "Member", ""},
          {"Link", "L", "javascript:alert(1)"}},
         16208,
         {{3, 14005}}},
        {"no project row", {{"Milestone", "2024/6/1", "M"}}, 16204, {}},
    };
    planPid = Pid(plan);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        WriteFor(creator, test.rows);
        ExpectFailedImport({}, test.code, test.failures);
    }
}

TEST_F(ProjectCsvImportTest, OnlyTheProjectsManagersImportIntoIt)
{
    struct Case {
        const char* name;
        HObject* user;
        bool isAdmin;
        int code;
    };
    // A code of -1 means that nothing was thrown. Belonging to the project is not enough: the
    // plain member is refused with the same code as the outsider.
    const Case cases[] = {
        {"guest", nullptr, false, 10102},      {"outsider", outsider, false, 10103},
        {"member", member, false, 10103},      {"leader", leader, false, -1},
        {"creator", creator, false, -1},       {"administrator", admin, true, -1},
    };
    // Held as a string for the whole loop, since plan is fetched anew each round and the request
    // needs a pointer that stays valid.
    const std::string pid = std::to_string(Pid(plan));
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A guest has no user id and so no import file; the refusal is expected without one.
        if (test.user)
            WriteFor(test.user, {{"Theme", test.name, "Plan", "2024/1/1", "2024/2/1", "Member", ""}});
        As(test.user, test.isAdmin);
        Request({{"PID", pid.c_str()}});
        std::vector<HCsvRowFailure> failures;
        EXPECT_EQ(Code([&] { ImportCSV(host.parameters, failures); }), test.code);
        plan = GetProject(std::stoul(pid), false);
        // The theme is named after the case, so themes added in earlier rounds can't be mistaken
        // for this one.
        EXPECT_EQ(FindThemeByName(Pid(plan), plan->GetID(), test.name) != nullptr, test.code == -1);
    }
}

TEST_F(ProjectCsvImportTest, EachUserImportsHisOwnFile)
{
    WriteFor(creator, {{"Theme", "Creators", "Plan", "2024/1/1", "2024/2/1", "Member", ""}});
    WriteFor(leader, {{"Theme", "Leaders", "Plan", "2024/1/1", "2024/2/1", "Member", ""}});
    EXPECT_NE(ImportFileOf(creator), ImportFileOf(leader));
    // Both files exist at this point, so the import has to choose by the acting user. The
    // creator's theme must stay out and his file must not be removed.
    As(leader);
    const uint32_t pid = Import({{"PID", std::to_string(Pid(plan)).c_str()}});
    EXPECT_EQ(GetProjectImportFilePath(), ImportFileOf(leader).string());
    EXPECT_NE(FindThemeByName(pid, plan->GetID(), "Leaders"), nullptr);
    EXPECT_EQ(FindThemeByName(pid, plan->GetID(), "Creators"), nullptr);
    EXPECT_EQ(system.actions.actions, std::vector<std::string>{"remove " + ImportFileOf(leader).string()});
    As(nullptr);
    EXPECT_EQ(ThrownCode<HToolsException>([] { GetProjectImportFilePath(); }), 10102);
}

TEST_F(ProjectCsvImportTest, AMissingFileIsNotFound)
{
    // No file is written here, so the import fails as a whole with 501 and no row failures.
    planPid = Pid(plan);
    ExpectFailedImport({{"PID", std::to_string(planPid).c_str()}}, 501, {});
}

TEST_F(ProjectCsvImportTest, AProjectRowReplacesTheSettingsAndMembers)
{
    // The private flag "1" in the row needs this setting; without it the same flag fails with
    // 16213 in the table test above.
    static_cast<HTarget*>(store.GetRoot())->SetProperty("Access", "1");
    // The two members are given in different ways, one by name with no id and one by id with no
    // name. The list replaces the old one, so Member, who is not in it, drops out. The finish date
    // lies before the new start and is still accepted.
    WriteFor(creator, {{"Project", "Plan B", "2024/2/1", "2024/11/30", "1", "2023/11/1", "closing words", "Leader", "",
                        "2", "Leader", "", "", Id(outsider)}});
    const uint32_t pid = Import({{"PID", std::to_string(Pid(plan)).c_str()}});
    HProject* project = GetProject(pid, false);
    EXPECT_EQ(Text(project, "Name"), "Plan B");
    EXPECT_EQ(DateText(project, "SetDate") + ".." + DateText(project, "EndDate"), "2024-2-1..2024-11-30");
    EXPECT_FALSE(project->GetProperty("Private")->IsEmpty());
    EXPECT_EQ(DateText(project, "Finish"), "2023-11-1");
    EXPECT_EQ(Text(project, "Memo"), "closing words");
    EXPECT_EQ(Names(EntryUsers(FindProjectEntry(pid))), (std::vector<std::string>{"Leader", "Outsider"}));
}

TEST_F(ProjectCsvImportTest, APidThatNamesNoProjectMakesNone)
{
    planPid = Pid(plan);
    WriteFor(creator, {{"Project", "P", "2024/1/1", "2024/12/31", "", "", "", "Leader", ""}});
    // A PID that was sent but names no project must not be treated like a missing one, which would
    // make a new project.
    ExpectFailedImport({{"PID", "none"}}, 501, {});
}

TEST_F(ProjectCsvImportTest, AThemeOfAnExistingNameIsChanged)
{
    NewTheme(plan, plan, "Design");
    WriteFor(creator, {{"Theme", "Design", "Plan", "2024/2/1", "2024/5/31", "Member", "", "new memo"}});
    const uint32_t pid = Import({{"PID", std::to_string(Pid(plan)).c_str()}});
    // The single line shows that the existing theme was changed and no second "Design" added
    // beside it.
    EXPECT_EQ(Tree(GetProject(pid, false)),
              std::vector<std::string>{"Plan\\Design 2024-2-1..2024-5-31 leader=Member memo=new memo"});
}

TEST_F(ProjectCsvImportTest, ATaskOfAnExistingNameIsChangedWithItsActualDates)
{
    HProjectTask* task = NewTask(plan, plan, "Build");
    Assign(plan, task, member);
    // The member is already assigned and is named again in the row; the result must list him once.
    // The actual dates lie before the planned start and are kept as given. "Plan" has no item
    // forms, so the member count follows the memo directly.
    WriteFor(creator, {{"Task", "Build", "Plan", "2024/2/1", "2024/5/31", "2023/3/2", "2023/3/9", "done", "1", "Member",
                        ""}});
    const uint32_t pid = Import({{"PID", std::to_string(Pid(plan)).c_str()}});
    EXPECT_EQ(Tree(GetProject(pid, false)), std::vector<std::string>{"Plan\\Build 2024-2-1..2024-5-31 start=2023-3-2 "
                                                                     "finish=2023-3-9 members=Member; items= memo=done"});
}

TEST_F(ProjectCsvImportTest, OffAddsTasksWithoutMarks)
{
    struct Case {
        const char* off;
        bool marked;
    };
    for (const Case test : {Case{"", true}, Case{"1", false}}) {
        SCOPED_TRACE(test.off);
        // The two rounds use "T" and "T1", so the second adds a task of its own instead of
        // changing the first one.
        const std::string name = std::string("T") + test.off;
        WriteFor(creator, {{"Task", name, "Plan", "2024/1/1", "2024/2/1", "", "", "", "1", "Member", ""}});
        const uint32_t pid = Import({{"PID", std::to_string(Pid(plan)).c_str()}, {"Off", test.off}});
        HObject* task = TaskNamed(GetProject(pid, false), name.c_str());
        // Stops the test here on a missing task, because the next line uses the pointer.
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(IsTaskNotified(pid, task->GetID(), member->GetID()), test.marked);
    }
}

TEST_F(ProjectCsvImportTest, ImportEndsAfterAHundredFailures)
{
    WriteRepeatedFor(creator, "X", 150);
    planPid = Pid(plan);
    CsvFailurePairs expected;
    for (int32_t line = 1; line <= 100; ++line)
        expected.emplace_back(line, 16209);
    ExpectFailedImport({{"PID", std::to_string(planPid).c_str()}}, 16208, expected);
}

TEST_F(ProjectCsvImportTest, MoreThanAHundredThousandRowsAreRefused)
{
    // Rows with an empty kind are skipped without a failure, so the count of 100001 is the one
    // thing left to refuse. The error carries no row failures.
    WriteRepeatedFor(creator, "", 100001);
    planPid = Pid(plan);
    ExpectFailedImport({{"PID", std::to_string(planPid).c_str()}}, 14013, {});
}

TEST(ProjectCsvRowTest, ARequestWithoutProjectIsMinusOne)
{
    // An empty request has no project to import into. The row function reports this with -1 and
    // needs none of the fixture's stores for it.
    HProperties request;
    EXPECT_EQ(ImportCSVRow({"Project", "P"}, request), -1);
}

} // namespace
