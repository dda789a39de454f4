// "qv -x upgrade" over stores written in the forms of older scheme versions:
// the objects each step converts read back as the step makes them (the
// whole object with its children, compared with what the step is meant to
// leave), the steps whose version has passed leave their objects as they
// were, and a patch whose personal store cannot be committed ends the run
// with the earlier steps kept and is applied by the next run.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <ctime>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "CgiProcess.h"
#include "PersonalAlertsFixture.h"
#include "QV/program/ProgramEntry.h"
#include "QV/program/UpgradeHooks.h"
#include "QVObject/common/HFolder.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectStore.h"
#include "QVObject/report/ReportStore.h"
#include "QVObject/schedule/CalendarLogic.h"
#include "QVObject/schedule/HSharedCalendarMap.h"
#include "objects/model/HCollection.h"
#include "objects/model/HItemMaps.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HContainerList.h"
#include "objects/model/HObjectItem.h"
#include "objects/model/HRecord.h"
#include "objects/model/HRelation.h"
#include "objects/model/HTarget.h"
#include "objects/model/HValues.h"
#include "objects/model/HVector.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/ObjectLookup.h"
#include "objects/store/HDatabaseBuffer.h"

namespace fs = std::filesystem;

namespace {

// "name=value" of every property in name order, then every child by name
// in braces, the values of a list and every member of a collection in
// parentheses; relations are left out (they lead back up the tree).
std::string DescribeStored(HObject* object, int depth = 0)
{
    // A missing object is "-", while an object that is there but holds nothing gives an empty
    // text, or "[]" for a collection. Comparisons can so tell "no such child" from "an empty
    // child". FirstMember's null result, passed on by the readers below, also ends here.
    if (!object)
        return "-";
    std::string text;
    if (auto* target = dynamic_cast<HTarget*>(object)) {
        // Properties are gathered in a sorted map before any text is made, so the result does not
        // depend on the order in which the object's own property map is walked. Expected texts in
        // the tests must therefore list properties by name, such as "Contents" before "TimeStamp".
        std::map<std::string, std::string> properties;
        for (auto at = target->GetProperties().GetStartPosition(); at; at = at->pNext)
            properties[at->key.GetText()] = HValue(at->value).GetString();
        for (const auto& [name, value] : properties)
            text += name + "=" + value + ";";
        // The walk collects names alone; the objects are fetched with GetObject in the next loop,
        // once the walk over the child map has ended. The sorted map again makes the order of the
        // text independent of the order of storage.
        std::map<std::string, HObject*> children;
        for (auto at = target->GetChildren().GetStartPosition(); at; at = at->pNext)
            children[HObjectItemMap::ItemAt(at)->GetName().GetText()] = nullptr;
        // Children are followed from depths 0 to 3; below that a child shows as its name with
        // empty braces, which ends the walk down a deep chain of children. A list's members count
        // as one level too: a comment list described at 0 has its comments at 1, their
        // "AttachFiles" at 2 and the attachments at 3.
        for (auto& [name, child] : children)
            text += name + "{" + (depth < 4 ? DescribeStored(target->GetObject(name.c_str()), depth + 1) : "") + "}";
    }
    // These blocks are not alternatives: an object with properties that is also a list of values
    // or a collection adds one part after the other. Values are joined by commas without brackets
    // of their own, so a list child with the single value 7 reads "FileIDs{7}".
    if (auto* values = InterfaceOf<HVector>(object)) {
        for (int32_t i = 0, count = values->GetCount(); i < count; ++i)
            text += std::string(i ? "," : "") + values->GetAt(i)->GetString();
    }
    // Members appear in the iterator's order and are not sorted, so a text compared as a whole
    // also checks the order of a list. The brackets are written even without members, and a
    // missing iterator counts as an empty collection.
    if (auto* members = InterfaceOf<HCollection>(object)) {
        text += "[";
        for (HIterator* it = members->GetIterator(); it && it->HasNext();)
            text += "(" + DescribeStored(it->GetNext(), depth + 1) + ")";
        text += "]";
    }
    return text;
}

// The first member of a collection (a tree set has no head of its own).
HObject* FirstMember(HObject* set)
{
    // Null comes back when the object is no collection, gives no iterator or has no members. The
    // callers test for it before asking the member for a child, so an empty store is described as
    // "-" and does not crash the reading request.
    auto* members = InterfaceOf<HCollection>(set);
    HIterator* it = members ? members->GetIterator() : nullptr;
    return it && it->HasNext() ? it->GetNext() : nullptr;
}

// A file that cannot be opened reads as an empty text, as the stream buffer is then at its end at
// once. Comparing with a text that is not empty thus also checks that the file exists. Binary mode
// keeps line ends and attachment bytes exactly as stored.
std::string ReadFileText(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// Shared ground of the upgrade tests below. A test writes older data, either in a request with
// RunRequest or by opening the store file itself, runs the real program with Upgrade, and reads
// the result back through Describe or a reader of its own. Requests run in a child process, so
// whatever they find out comes back through the "notes" file and not through captured variables.
class UpgradeStoredFormsRun : public PersonalAlertsFixture {
protected:
    static void SetUpTestSuite() { RegisterStoredClasses(); }
    void SetUp() override
    {
        // The base fixture comes first, as the script needs the scratch directory, and the stores
        // come last, as they are made by running the program inside the new installation. A failed
        // assertion here keeps the test body from running, so no test meets half an installation.
        PersonalAlertsFixture::SetUp();
        // The module switches the oldest schemes set live in the
        // installation's files.
        const CgiResult made = RunCgiProcess(QV_SOURCE_ROOT "/scripts/new-installation.sh",
                                             {scratch.Path(), QV_EXECUTABLE}, {{"PATH", std::getenv("PATH")}}, "", "", 60);
        ASSERT_EQ(made.exitCode, 0) << made.errorOutput;
        MakeMissingStores();
    }
    // The application stores that are missing, made as a new installation
    // makes them.
    void MakeMissingStores()
    {
        // Tests call this again after deleting a store file, to get that store back empty while
        // the other stores stay as they are. The program in the scratch installation makes the
        // stores, so they have the layout the upgrade will meet.
        const CgiResult made = RunCgiProcess(scratch / "qv.cgi", {"-x", "InitialStores"},
                                             {{"PATH", std::getenv("PATH")}}, "", scratch.Path(), 60);
        ASSERT_EQ(made.exitCode, 0) << made.output << made.errorOutput;
    }
    // The old log is removed first, so Log() tells of this run alone even when a test upgrades
    // several times. The exit code is handed back unchecked, because one test expects the run to
    // fail.
    CgiResult Upgrade()
    {
        fs::remove(scratch / "tx5/log/sched/dynamic/upgrade.log");
        return RunCgiProcess(scratch / "qv.cgi", {"-x", "upgrade", "-s"}, {{"PATH", std::getenv("PATH")}}, "",
                             scratch.Path(), 120);
    }
    std::string Log() const { return ReadFileText(scratch / "tx5/log/sched/dynamic/upgrade.log"); }
    // One store's object, described, as a request reads it.
    std::string Describe(const char* store, const std::function<HObject*(TestRootSystem&)>& find)
    {
        // Notes of an earlier request would otherwise be read as part of this one's answer. Inside
        // the request the store is asked for before find runs, since the lookups in find start
        // from global functions and are not given the store.
        fs::remove(scratch / "notes");
        const int code = RunRequest(2, {}, [&](TestRootSystem& system) {
            system.GetObject(store);
            Note(DescribeStored(find(system)));
        });
        EXPECT_EQ(code, 0) << "reading " << store;
        // Note ends its text with a line break, which is cut off here so that the result can be
        // compared with plain text. Without notes, as after a request that failed early, the
        // result is empty and the exit code check above has already reported the failure.
        const std::string notes = Notes();
        return notes.empty() ? notes : notes.substr(0, notes.size() - 1);
    }
    // File contents lie outside the stores, in a folder per application and under the id of the
    // object they belong to. Moving a file to another object therefore means renaming it, which
    // the comment test checks.
    fs::path Stored(const char* folder, uint32_t id) const
    {
        return fs::path(scratch / "tx5/file") / folder / std::to_string(id);
    }
    // The folder is created on demand, as the tests delete it whole between rounds. Whatever
    // already lies under that id is replaced.
    void WriteStored(const char* folder, uint32_t id, const std::string& bytes) const
    {
        fs::create_directories(Stored(folder, id).parent_path());
        std::ofstream(Stored(folder, id), std::ios::binary) << bytes;
    }
};

// What an older comment with its one file becomes: the file an attachment
// of its own, named and sized after the stored file, which moves to the
// attachment's id; the comment keeps everything else.
std::string ConvertedComment(const std::string& otherProperties, const std::string& attachment)
{
    // With the attachment "FileName=plan.txt;Size=12;" this gives the comment's properties
    // followed by "AttachFiles{[(FileName=plan.txt;Size=12;)]}", which is how DescribeStored shows
    // a child list with one member. The properties passed in must no longer hold the comment's own
    // "FileName".
    return otherProperties + "AttachFiles{[(" + attachment + ")]}";
}

// One round of a test: the "SchemeVer" the main store is given, and whether the step under test
// has to act on it. The tables hold the last scheme that converts and the one after it, such as 6
// and 7, so a limit that slips by one is caught.
struct SchemeCase {
    int scheme;
    bool converts;
};

// --- Report comments and project comments with their older single file.

class UpgradeCommentFiles : public UpgradeStoredFormsRun {
protected:
    // The id is needed outside the request because the stored file is named after it: the test
    // writes the bytes under this id and later checks that they have left it.
    struct Written {
        uint32_t withFile = 0;
    };
    // A report with two comments, the first with an older single file.
    Written WriteReport()
    {
        // The lambda runs later, inside the request that WriteOlderComments starts and after the
        // store has been opened for writing. It must not be called here, where no request is
        // active. Its result is the object the comments are hung on.
        return WriteOlderComments("Report", [] {
            HObject* reports = GetReports();
            HPersist* report = CreateObjectByClassName("Report", reports);
            InterfaceOf<HCollection>(reports)->Add(report);
            report->SetProperty("Subject", "Visit");
            return report;
        });
    }
    // A project document with the same two comments.
    Written WriteProject()
    {
        // The 7 is the project that ProjectComments looks up again, so both must name the same
        // one. The second argument is true here, where the project has yet to come into being, and
        // false in the reader, which must not write.
        return WriteOlderComments("Project", [] {
            HObject* project = HProjectLogic::GetProject(7, true);
            HCollection* documents =
                InterfaceOf<HCollection>(GetChildObject(project, "DocSet", IFACE_COLLECTION, "ProjectDocSet"));
            HPersist* document = CreateObjectByClassName("ProjectDoc", project);
            documents->Add(document);
            document->SetProperty("Name", "Plan");
            return document;
        });
    }
    // The two comments on what holder makes in the store; the id of the
    // first is noted, as the request runs in a child process.
    Written WriteOlderComments(const char* store, const std::function<HObject*()>& holder)
    {
        // Old notes must go first, because the text is parsed as a number below and an earlier
        // note in front would be taken for the id.
        fs::remove(scratch / "notes");
        EXPECT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.OpenForWriting(store);
                      HObject* on = holder();
                      HCollection* comments =
                          InterfaceOf<HCollection>(GetChildObject(on, "Comments", IFACE_COLLECTION, "List"));
                      // The id of the first comment is noted and the other's is not, since just
                      // the first one has a file. The second comment has no "FileName" and shows
                      // that the step leaves such comments alone.
                      Note(std::to_string(AddOldComment(comments, on, "with file", "plan.txt")));
                      AddOldComment(comments, on, "no file", nullptr);
                  }),
                  0);
        Written ids;
        // Parsing stops at the line break behind the number. If the request failed and left no
        // note, stoul throws and the test ends as failed, so it does not go on with id 0.
        ids.withFile = static_cast<uint32_t>(std::stoul(Notes()));
        return ids;
    }
    // A null file leaves "FileName" out altogether and does not store it empty. The time stamp is
    // a fixed number because the test builds its expected text from the same 1700000000. The id is
    // returned for the caller to note, as it means nothing to the parent process until then.
    static uint32_t AddOldComment(HCollection* comments, HObject* near, const char* contents, const char* file)
    {
        HPersist* comment = CreateObjectByClassName("Object", near);
        comments->AddTail(comment);
        comment->SetProperty("Contents", contents);
        comment->SetProperty("TimeStamp", HValue().SetTimeStamp(1700000000));
        if (file)
            comment->SetProperty("FileName", file);
        return comment->GetID();
    }
    std::string ReportComments()
    {
        // Just the first report is read, so the store must hold one report. The test sees to that
        // by deleting the store file before every round.
        return Describe("Report", [](TestRootSystem&) {
            HObject* report = FirstMember(GetReportRoot()->GetObject("Reports"));
            return report ? report->GetObject("Comments") : nullptr;
        });
    }
    std::string ProjectComments()
    {
        return Describe("Project", [](TestRootSystem&) {
            HObject* document = FirstMember(HProjectLogic::GetProject(7, false)->GetObject("DocSet"));
            return document ? document->GetObject("Comments") : nullptr;
        });
    }
};

// For each scheme the same data is written in the old form to fresh stores, described, upgraded
// and described again. In a converting round the comment's file must have become an attachment
// with its own id; in the others the texts and the files must be untouched. "Ver" is stored as
// 10851 throughout, so the rounds differ in the scheme alone.
TEST_F(UpgradeCommentFiles, OlderCommentFilesBecomeAttachmentsUpToTheirScheme)
{
    // Report attachments and project documents are converted from schemes
    // up to 6; the message stores' step (up to 4) has nothing here.
    const SchemeCase cases[] = {{1, true}, {5, true}, {6, true}, {7, false}, {11, false}};
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE("SchemeVer " + std::to_string(c.scheme));
        MakeMainStore({{"Ver", 10851}, {"SchemeVer", c.scheme}}, {"taro"});
        fs::remove_all(scratch / "tx5/file/Report");
        fs::remove_all(scratch / "tx5/file/Project");
        // Leftovers would spoil the next round: FirstMember would find a report or document of the
        // round before, already converted, and the count of files in a folder would be higher than
        // one. MakeMissingStores then puts empty stores in the place of the deleted ones.
        fs::remove(scratch / "tx5/data/report.odbx");
        fs::remove(scratch / "tx5/data/project.odbx");
        MakeMissingStores();
        const Written report = WriteReport();

        const Written project = WriteProject();
        WriteStored("Report", report.withFile, "twelve bytes");
        WriteStored("Project", project.withFile, "sixteen bytes..!");
        const std::string reportBefore = ReportComments();
        const std::string projectBefore = ProjectComments();
        // This proves that the old form really was written and can be read. Without it a round
        // that converts nothing could pass by comparing two empty texts.
        ASSERT_NE(reportBefore.find("FileName=plan.txt;"), std::string::npos) << reportBefore << " " << Notes();

        const CgiResult run = Upgrade();
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();

        const std::string reportAfter = ReportComments();
        const std::string projectAfter = ProjectComments();
        if (!c.converts) {
            // Both sides are checked here: the stored objects are the same and the bytes still lie
            // under the comment's id, so a step that moved the file without touching the store
            // would be noticed.
            EXPECT_EQ(reportAfter, reportBefore);
            EXPECT_EQ(projectAfter, projectBefore);
            EXPECT_EQ(ReadFileText(Stored("Report", report.withFile)), "twelve bytes");
            EXPECT_EQ(ReadFileText(Stored("Project", project.withFile)), "sixteen bytes..!");
            continue;
        }
        // Each store's comments: the first converted, the second as it was.
        const std::string stamp = "TimeStamp=" + std::string(HValue().SetTimeStamp(1700000000).GetString()) + ";";
        // The expected texts list "Contents" before "TimeStamp", as DescribeStored sorts by name.
        // "FileName" is missing from withFile on purpose: it must have left the comment and stand
        // in the attachment alone.
        const std::string plain = "Contents=no file;" + stamp;
        const std::string withFile = "Contents=with file;" + stamp;
        // Both applications go through the same checks with their own sizes: "twelve bytes" is 12
        // long and "sixteen bytes..!" is 16, so a size taken from the wrong file would show.
        for (const auto& [name, after, ids, bytes, folder] :
             {std::tuple{"report", reportAfter, report, std::string("twelve bytes"), "Report"},
              std::tuple{"project", projectAfter, project, std::string("sixteen bytes..!"), "Project"}}) {
            SCOPED_TRACE(name);
            const std::string size = std::to_string(bytes.size());
            // The attachment's id is the one object the step made.
            const size_t open = after.find("AttachFiles{[(");
            ASSERT_NE(open, std::string::npos) << after;
            // The 14 is the length of "AttachFiles{[(": 11 letters and three brackets. The text
            // runs from there to the first ")]}" behind it, which leaves the attachment's own
            // properties without the brackets around them.
            const std::string attachment = after.substr(open + 14, after.find(")]}", open) - open - 14);
            EXPECT_NE(attachment.find("FileName=plan.txt;"), std::string::npos) << attachment;
            EXPECT_NE(attachment.find("Size=" + size + ";"), std::string::npos) << attachment;
            // The expected text contains the attachment just as it was read, so further properties
            // of it are accepted as long as name and size are right. Everything around it must
            // match exactly: one attachment, the comment's other values, and the second comment
            // behind it unchanged.
            EXPECT_EQ(after, "[(" + ConvertedComment(withFile, attachment) + ")(" + plain + ")]");
            // The file lies under the attachment's id now.
            EXPECT_FALSE(fs::exists(Stored(folder, ids.withFile)));
            // The attachment's id is not part of the described text, so the file is looked for by
            // content: the folder must hold exactly one file, with the old bytes. Together with
            // the check above, that the old name is gone, this shows a move and not a copy.
            size_t moved = 0;
            for (const auto& entry : fs::directory_iterator(fs::path(scratch / "tx5/file") / folder)) {
                EXPECT_EQ(ReadFileText(entry.path()), bytes) << entry.path();
                ++moved;
            }
            EXPECT_EQ(moved, 1u);
        }
    }
}


// --- The system start menu of the oldest schemes gains the mail entry.

struct StartMenuCase {
    int scheme;
    const char* anchor;  // the personal folders' entry's "Module"
    bool added;
};

class UpgradeStartMenu : public UpgradeStoredFormsRun {
protected:
    // "Config"/"StartMenus" as the older scheme kept it: the schedule's,
    // the personal folders' and a link entry.
    void WriteOlderMenu(const char* anchor)
    {
        // The main store is opened directly, with no request, and must be committed and closed
        // before the upgrade runs as a process of its own. The anchor goes between two other
        // entries, so the test can tell "behind the anchor" from "at the end of the list".
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr, 0, nullptr));
        HObject* menus = GetChildObject(store.GetObject("Config"), "StartMenus", IFACE_COLLECTION, "List");
        for (const char* module : {"ScheduleIndex", anchor, "LinkIndex"}) {
            HPersist* entry = store.CreateObject("Object");
            entry->SetProperty("Type", "System");
            entry->SetProperty("Module", module);
            entry->SetProperty("Ver", 6001);
            InterfaceOf<HCollection>(menus)->AddTail(entry);
        }
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    std::string Menu()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            return DescribeStored(store.GetObject("Config")->GetObject("StartMenus"));
        });
    }
};

TEST_F(UpgradeStartMenu, TheMailEntryFollowsThePersonalFoldersEntryInTheOldestSchemes)
{
    // The rows pin how the anchor is recognised: "myfolderindex.top" counts, so letter case does
    // not matter and more may follow the name, while "FolderIndex" does not count although it is a
    // part of the name. Schemes 3 and 12 have a proper anchor but are past the step.
    const StartMenuCase cases[] = {{1, "MyFolderIndex", true},
                                   {2, "myfolderindex.top", true},
                                   {2, "FolderIndex", false},
                                   {3, "MyFolderIndex", false},
                                   {12, "MyFolderIndex", false}};
    for (const StartMenuCase& c : cases) {
        SCOPED_TRACE("SchemeVer " + std::to_string(c.scheme) + " " + c.anchor);
        MakeMainStore({{"Ver", 10851}, {"SchemeVer", c.scheme}}, {"taro"});
        WriteOlderMenu(c.anchor);
        // Builds an entry as DescribeStored prints it, with "Module", "Name", "Type" and "Ver" in
        // name order, and without "Name" if none is given. The "Ver" is 6001 for the added mail
        // entry as well, the same number its neighbours were written with.
        const auto entry = [](const char* module, const char* name = nullptr) {
            return std::string("(Module=") + module + ";" + (name ? std::string("Name=") + name + ";" : "") +
                   "Type=System;Ver=6001;)";
        };
        const std::string before = Menu();
        ASSERT_EQ(before, "[" + entry("ScheduleIndex") + entry(c.anchor) + entry("LinkIndex") + "]");
        const CgiResult run = Upgrade();
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
        // The whole menu is compared, so the new entry must stand directly behind the anchor and
        // the link entry must move down by one. Where nothing is added, the text must be the one
        // read before the run.
        EXPECT_EQ(Menu(), c.added ? "[" + entry("ScheduleIndex") + entry(c.anchor) + entry("MailIndex", "メール") +
                                        entry("LinkIndex") + "]"
                                  : before);
    }
}

// --- A patch that cannot commit a user's personal store.

class UpgradePatchFailure : public UpgradeStoredFormsRun {
protected:
    // The user's personal store file: every later write of its objects is
    // refused by SQLite itself, as a failing disk would refuse it.
    void RefuseWrites(const char* account, bool refuse)
    {
        // The file exists only after something has been stored for the user, so AddAlerts has to
        // come before this call. The triggers would also refuse the writes of AddAlerts itself if
        // the order were turned round.
        const fs::path file = PersonalStoreFile(account);
        ASSERT_FALSE(file.empty()) << "no personal store of " << account;
        sqlite3* connection = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &connection), SQLITE_OK);
        // Triggers are part of the database file, so they also bind the connection that the
        // upgrade process opens later. RAISE(ABORT) makes the writing statement fail with an
        // error, while reads go on as usual, so the alerts can still be counted. Lifting the
        // refusal drops the same three names, which must exist by then.
        const std::string sql =
            refuse ? "CREATE TRIGGER refuse_update BEFORE UPDATE ON tx_main BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                     "CREATE TRIGGER refuse_delete BEFORE DELETE ON tx_main BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                     "CREATE TRIGGER refuse_insert BEFORE INSERT ON tx_main BEGIN SELECT RAISE(ABORT, 'refused'); END;"
                   : "DROP TRIGGER refuse_update; DROP TRIGGER refuse_delete; DROP TRIGGER refuse_insert;";
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        // The message from sqlite3_exec is allocated by SQLite and must be given back with
        // sqlite3_free, which accepts null when there was no error. It is released after the check
        // above, which may still print it.
        sqlite3_free(error);
        sqlite3_close(connection);
    }
    // The folder is searched in depth, so the test does not depend on how the personal stores are
    // spread over subfolders. The extension has to match exactly: a companion such as
    // "5.odbx-journal" has the stem "5" too, but another extension. An empty path means that the
    // user has no store yet.
    fs::path PersonalStoreFile(const char* account)
    {
        const std::string id = std::to_string(userIDs[account]);
        for (const auto& entry : fs::recursive_directory_iterator(scratch / "tx5/data/personal"))
            if (entry.is_regular_file() && entry.path().stem() == id && entry.path().extension() == ".odbx")
                return entry.path();
        return {};
    }
};

// The store starts one version behind, at 10850, with the scheme already at 12, so the run
// consists of the version step and the patches. The third of four users cannot be written, which
// splits them into two done before the failure, the failed one, and one not reached. A second run
// with the refusal lifted must finish the work.
TEST_F(UpgradePatchFailure, TheRunEndsFalseKeepsTheEarlierStepsAndTheNextRunAppliesThePatch)
{
    MakeMainStore({{"Ver", 10850}, {"SchemeVer", 12}}, {"one", "two", "three", "four"});
    for (const char* account : {"one", "two", "three", "four"})
        AddAlerts(account, 101);
    RefuseWrites("three", true);

    CgiResult run = Upgrade();
    EXPECT_NE(run.exitCode, 0) << "a failed patch fails the run";
    std::string log = Log();
    EXPECT_NE(log.find("Failed to commit database " + std::to_string(userIDs["three"])), std::string::npos) << log;
    EXPECT_EQ(log.find("Repaired personal database " + std::to_string(userIDs["four"])), std::string::npos)
        << "the users after the failed one are not reached";
    // The configuration step and the first patch stay; the failed patch is
    // not listed; the users before the failed one stay repaired.
    EXPECT_EQ(UpgradeConfig(), "10851 id S-1779");
    // An AlertCount of -1 is how a repaired user reads here, and 101 is what AddAlerts put in. So
    // one and two keep their repair although the run failed, three lost nothing by the refused
    // commit, and four is as it was.
    EXPECT_EQ(AlertCount("one"), -1);
    EXPECT_EQ(AlertCount("two"), -1);
    EXPECT_EQ(AlertCount("three"), 101);
    EXPECT_EQ(AlertCount("four"), 101);
    // A failed run has to clear these two files away as well. If they stayed, the installation
    // would still look as if an upgrade were going on, although the process has ended.
    EXPECT_FALSE(fs::exists(scratch / "tx5/data/maint"));
    EXPECT_FALSE(fs::exists(scratch / "upgrade.pid"));

    // The second run starts from what the first one committed: the version is 10851 and S-1779 is
    // listed, so neither may appear in the log again, and S-2969 is the patch left to apply. In
    // the end all four users must read as repaired, including the two that already were.
    RefuseWrites("three", false);
    run = Upgrade();
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
    log = Log();
    EXPECT_EQ(log.find("Upgrading Tarvex Quaden version"), std::string::npos) << "committed before: " << log;
    EXPECT_EQ(log.find("Applying patch S-1779"), std::string::npos) << log;
    EXPECT_NE(log.find("Applying patch S-2969..."), std::string::npos) << log;
    EXPECT_EQ(UpgradeConfig(), "10851 id S-1779 S-2969");
    for (const char* account : {"one", "two", "three", "four"})
        EXPECT_EQ(AlertCount(account), -1) << account;
}


// --- Each user's part of the schemes below 8.

class UpgradePersonalSteps : public UpgradeStoredFormsRun {
protected:
    // The older personal settings: the retired header menus and the net
    // search switch in the personal "Config", the list columns of the
    // user's own "Config" at their older widths.
    void WriteOlderSettings(const char* account, const char* design)
    {
        // The settings lie in two stores and are written in two ways: the personal part within a
        // request logged in as the user, the columns in the main store opened directly once that
        // request has ended. The id is copied out beforehand for use in both.
        const uint32_t user = userIDs[account];
        ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.OpenForWriting("Personal");
                      system.LogIn(user);
                      HObject* topPage = GetChildObject(system.GetObject("Personal"), "TopPage", IFACE_TARGET, "Object");
                      topPage->SetProperty("TX9Design", design);
                      topPage->SetProperty("LastModified", 1700000000);
                      topPage->SetProperty("Layout", 2);
                      HObject* config = GetChildObject(system.GetObject("Personal"), "Config", IFACE_TARGET, "Object");
                      config->SetProperty("DenyNetSearch", 1);
                      config->SetProperty("ListRows", 20);
                      HCollection* menus =
                          InterfaceOf<HCollection>(GetChildObject(config, "HeaderMenus", IFACE_COLLECTION, "List"));
                      // "Hotel" and "Visit" are retired names and must go; "ScheduleIndex" is in
                      // use and stays. "hotel" in small letters is there to show that the
                      // comparison minds letter case, so that entry must survive.
                      for (const char* module : {"Hotel", "ScheduleIndex", "Visit", "hotel"}) {
                          HPersist* entry = system.GetStore("Personal")->CreateObject("Object");
                          entry->SetProperty("Module", module);
                          menus->AddTail(entry);
                      }
                  }),
                  0);
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr, 0, nullptr));
        HObject* entry = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(user);
        HObject* settings = GetChildObject(entry, "Config", IFACE_TARGET, "Object");
        // The widths are chosen for the rounding: 61 halves to 30, already a multiple of five; 45
        // halves to 22 and goes up to 25; -4 is negative and stays. "OtherCols" is 60 and must
        // still be 60 afterwards, as it is not one of the three columns.
        for (const auto& [name, value] : {std::pair{"SubjectCols", 61}, std::pair{"AbstractCols", 45}, std::pair{"SenderCols", -4}})
            settings->SetProperty(name, value);
        settings->SetProperty("OtherCols", 60);
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    // Reads one child of the user's "Personal" object, by default the settings and on request
    // "TopPage", in a fresh request, so the answer comes from the store and not from objects left
    // in memory. The line break added by Note is cut off at the end.
    std::string PersonalConfig(const char* account, const char* child = "Config")
    {
        const uint32_t user = userIDs[account];
        fs::remove(scratch / "notes");
        RunRequest(2, {}, [&](TestRootSystem& system) {
            system.LogIn(user);
            Note(DescribeStored(system.GetObject("Personal")->GetObject(child)));
        });
        const std::string notes = Notes();
        return notes.substr(0, notes.size() - 1);
    }
    std::string UserConfig(const char* account)
    {
        const uint32_t user = userIDs[account];
        // This "Config" belongs to the user's entry in the main store and is not the personal one
        // read by PersonalConfig. The conversion changes both, each in its own way, so they are
        // compared separately.
        return ReadStore("quaden.odbx", [user](HSQLiteDatabase& store) {
            return DescribeStored(InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(user)->GetObject("Config"));
        });
    }
};

// Two users differ in the design alone: taro's is withdrawn and hanako's is still offered. Up to
// scheme 3 taro's design, menus, switch and columns must be converted while hanako's top page
// stays; from 4 on, everything must read as before, although the old data is the same.
TEST_F(UpgradePersonalSteps, TheUsersSettingsOfSchemesUpToThreeAreBroughtToTheCurrentForm)
{
    const SchemeCase cases[] = {{2, true}, {3, true}, {4, false}, {7, false}, {8, false}};
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE("SchemeVer " + std::to_string(c.scheme));
        MakeMainStore({{"Ver", 10851}, {"SchemeVer", c.scheme}}, {"taro", "hanako"});
        // The personal stores of the round before have to go, since WriteOlderSettings appends to
        // the "HeaderMenus" list. Kept stores would give the menu entries twice, or mix converted
        // entries with older ones.
        for (const auto& entry : fs::directory_iterator(scratch / "tx5/data/personal"))
            fs::remove_all(entry.path());
        // A withdrawn design (named in another letter case) and one still
        // offered.
        WriteOlderSettings("taro", "Theme-Silver");
        WriteOlderSettings("hanako", "std-flat-blue");
        const std::string personalBefore = PersonalConfig("taro");
        const std::string userBefore = UserConfig("taro");
        const std::string topPageBefore = PersonalConfig("taro", "TopPage");
        const std::string keptTopPage = PersonalConfig("hanako", "TopPage");
        // The older data is compared exactly before the run, so a mistake in writing it shows here
        // and is not blamed on the upgrade.
        ASSERT_EQ(keptTopPage, "LastModified=1700000000;Layout=2;TX9Design=std-flat-blue;");
        ASSERT_EQ(userBefore, "AbstractCols=45;OtherCols=60;SenderCols=-4;SubjectCols=61;");

        const CgiResult run = Upgrade();
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
        if (!c.converts) {
            EXPECT_EQ(PersonalConfig("taro"), personalBefore);
            EXPECT_EQ(UserConfig("taro"), userBefore);
            EXPECT_EQ(PersonalConfig("taro", "TopPage"), topPageBefore);
            EXPECT_EQ(PersonalConfig("hanako", "TopPage"), keptTopPage);
            continue;
        }
        // The withdrawn design goes with its time stamp; the other stays.
        EXPECT_EQ(PersonalConfig("taro", "TopPage"), "Layout=2;");
        EXPECT_EQ(PersonalConfig("hanako", "TopPage"), keptTopPage);
        // The retired menus go (only in their exact letter case), the net
        // search switch goes, the three list columns are halved and
        // rounded up to fives, a negative width stays.
        const auto menu = [](const char* module) { return std::string("(Module=") + module + ";)"; };
        // What is left of the three settings: "DenyNetSearch" is gone, "ListRows" is untouched,
        // and the menu list keeps its two surviving entries in their old order. DescribeStored
        // prints properties before children, hence "ListRows" in front.
        EXPECT_EQ(PersonalConfig("taro"),
                  "ListRows=20;HeaderMenus{[" + menu("ScheduleIndex") + menu("hotel") + "]}");
        EXPECT_EQ(UserConfig("taro"), "AbstractCols=25;OtherCols=60;SenderCols=-4;SubjectCols=30;");
    }
}


// --- Follows of the message stores with their older single cabinet file.

class UpgradeFollowFiles : public UpgradeStoredFormsRun {
protected:
    // A message of the store (isPrivate: "Message", else a bulletin thread
    // of "Forum") whose follows carry the older "FileID" values given (0:
    // none).
    void WriteOlderFollows(bool isPrivate, std::initializer_list<int> fileIDs)
    {
        // The follows are numbered from 1 in the order of the ids given: {5, -3, 0} makes "follow
        // 1" with file 5, "follow 2" with -3 and "follow 3" without the property. The number in
        // "Contents" is what the test later finds a follow by.
        const char* storeName = isPrivate ? "Message" : "Forum";
        ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.OpenForWriting(storeName);
                      HObject* tree = GetMessageTree(isPrivate);
                      HPersist* message = CreateObjectByClassName("Object", tree);
                      InterfaceOf<HCollection>(tree)->Add(message);
                      message->SetProperty("Subject", "older");
                      HCollection* follows =
                          InterfaceOf<HCollection>(GetChildObject(message, "Follows", IFACE_COLLECTION, "TreeSet"));
                      int number = 0;
                      for (int fileID : fileIDs) {
                          HPersist* follow = CreateObjectByClassName("Object", message);
                          follows->Add(follow);
                          follow->SetProperty("Contents", ("follow " + std::to_string(++number)).c_str());
                          if (fileID != 0)
                              follow->SetProperty("FileID", fileID);
                      }
                  }),
                  0);
    }
    // Numbered message store 2 (of the ten an installation has by
    // default) with the same older follow.
    void WriteOlderDistributedFollow(int fileID)
    {
        // This store is built from nothing, with its own root, message tree, message and follow,
        // because no request is used to make it. The caller must have removed the folder before,
        // so that Create does not meet the store of the last round.
        fs::create_directories(scratch / "tx5/data/message");
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/message/message2.odbx").c_str(), 3, nullptr));
        HPersist* root = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Message", root), 1);
        HObject* tree = GetChildObject(dynamic_cast<HObject*>(root), "PrivateMessages", IFACE_COLLECTION, "TreeSet");
        HPersist* message = store.CreateObject("Object");
        InterfaceOf<HCollection>(tree)->Add(dynamic_cast<HObject*>(message));
        HObject* follows = GetChildObject(dynamic_cast<HObject*>(message), "Follows", IFACE_COLLECTION, "TreeSet");
        HPersist* follow = store.CreateObject("Object");
        InterfaceOf<HCollection>(follows)->Add(dynamic_cast<HObject*>(follow));
        follow->SetProperty("Contents", "follow 1");
        follow->SetProperty("FileID", fileID);
        // Close is reached only if the commit succeeded. Both must have happened before the
        // upgrade opens the file in its own process.
        ASSERT_TRUE(store.Commit(1) && store.Close(nullptr));
    }
    std::string DistributedFollows()
    {
        // A store that cannot be opened gives the text "(no store)", so the comparison fails
        // readably. The description is made before Close, while the objects can still be loaded
        // from the store.
        HSQLiteDatabase store;
        if (!store.Open((scratch / "tx5/data/message/message2.odbx").c_str(), 1, nullptr, 0, nullptr))
            return "(no store)";
        HObject* message = FirstMember(store.GetObject("Message")->GetObject("PrivateMessages"));
        std::string text = DescribeStored(message ? message->GetObject("Follows") : nullptr);
        store.Close(nullptr);
        return text;
    }
    std::string Follows(bool isPrivate)
    {
        return Describe(isPrivate ? "Message" : "Forum", [isPrivate](TestRootSystem&) {
            HObject* message = FirstMember(GetMessageTree(isPrivate));
            return message ? message->GetObject("Follows") : nullptr;
        });
    }
};

// Three places hold follows with the old property: the private messages, the bulletin threads and
// numbered store 2. Up to scheme 4 the step has to reach them all; from 5 on all three must read
// as before. Both message stores are deleted and remade for every round, so FirstMember finds the
// message just written.
TEST_F(UpgradeFollowFiles, OlderFollowFilesMoveIntoTheirFileListsUpToSchemeFour)
{
    const SchemeCase cases[] = {{2, true}, {4, true}, {5, false}, {9, false}};
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE("SchemeVer " + std::to_string(c.scheme));
        MakeMainStore({{"Ver", 10851}, {"SchemeVer", c.scheme}}, {"taro"});
        fs::remove(scratch / "tx5/data/message.odbx");
        fs::remove(scratch / "tx5/data/forum.odbx");
        MakeMissingStores();
        WriteOlderFollows(true, {7, 0});
        WriteOlderFollows(false, {5, -3, 0});
        // The folder of numbered stores is emptied each round, as its store is created anew.
        // Unlike the two main message stores, it is not brought back by MakeMissingStores but by
        // WriteOlderDistributedFollow.
        fs::remove_all(scratch / "tx5/data/message");
        WriteOlderDistributedFollow(9);
        const std::string distributedBefore = DistributedFollows();
        ASSERT_EQ(distributedBefore, "[(Contents=follow 1;FileID=9;)]");
        const std::string privateBefore = Follows(true);
        const std::string publicBefore = Follows(false);
        ASSERT_NE(privateBefore.find("FileID=7;"), std::string::npos) << privateBefore;

        const CgiResult run = Upgrade();
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
        if (!c.converts) {
            EXPECT_EQ(Follows(true), privateBefore);
            EXPECT_EQ(Follows(false), publicBefore);
            EXPECT_EQ(DistributedFollows(), distributedBefore);
            continue;
        }
        // The file id goes into the follow's list of files; in the bulletin
        // store only a positive one, the others are just dropped.
        const auto follow = [](int number, const char* files) {
            // Gives "(Contents=follow 1;FileIDs{7})" for number 1 and files "7", and
            // "(Contents=follow 2;)" for a null list, where the follow must have no "FileIDs"
            // child at all and not just an empty one.
            return "(Contents=follow " + std::to_string(number) + ";" + (files ? std::string("FileIDs{") + files + "}" : "") +
                   ")";
        };
        const std::string privateAfter = Follows(true);
        const std::string publicAfter = Follows(false);
        // The old property must be gone from both texts. The new child does not trip this search:
        // it is printed as "FileIDs{", which has an "s" where the search expects the equals sign.
        for (const std::string* after : {&privateAfter, &publicAfter})
            EXPECT_EQ(after->find("FileID="), std::string::npos) << *after;
        // Follows are searched for one by one, so their order in the tree does not matter. The
        // closing bracket is part of the text searched for, which rules out any further property
        // or child behind the ones expected.
        EXPECT_NE(privateAfter.find(follow(1, "7")), std::string::npos) << privateAfter;
        EXPECT_NE(privateAfter.find(follow(2, nullptr)), std::string::npos) << privateAfter;
        EXPECT_NE(publicAfter.find(follow(1, "5")), std::string::npos) << publicAfter;
        EXPECT_NE(publicAfter.find(follow(2, nullptr)), std::string::npos) << publicAfter;
        EXPECT_NE(publicAfter.find(follow(3, nullptr)), std::string::npos) << publicAfter;
        EXPECT_EQ(DistributedFollows(), "[" + follow(1, "9") + "]");
    }
}


// --- The hosted edition's scheme: the OAuth mail-server presets.

struct CloudSchemeCase {
    // A row gives the edition, the stored cloud scheme, the servers written beforehand and the
    // list wanted afterwards. The last is compared only when the step has to run, which takes the
    // hosted edition and a scheme below 3; otherwise the store must equal its earlier state.
    bool cloud;
    int cloudScheme;  // 0: none stored
    // The space is required even without a provider, as in "Own ": WriteServers splits at the
    // first space, and without one the name would be taken as the provider too. For the same
    // reason a name written here cannot contain a space.
    std::vector<std::string> servers;  // "name provider" each, in list order
    std::vector<std::string> expected;
};

class UpgradeCloudScheme : public UpgradeStoredFormsRun {
protected:
    void SetCloud(bool on)
    {
        // The line is removed before it may be inserted, so repeated calls do not pile it up and
        // switching off needs no case of its own. The 8 is the length of "[Server]", which the
        // file must contain; the line starts with its own line break and so lands right below the
        // section name.
        std::string ini = ReadFileText(scratch / "qv.ini");
        const std::string line = "\nCloud=1";
        if (const size_t at = ini.find(line); at != std::string::npos)
            ini.erase(at, line.size());
        if (on)
            ini.insert(ini.find("[Server]") + 8, line);
        std::ofstream(scratch / "qv.ini", std::ios::binary) << ini;
    }
    void WriteServers(const std::vector<std::string>& servers)
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, nullptr, 0, nullptr));
        HObject* list = GetChildObject(store.GetObject("Config"), "MailServers", IFACE_COLLECTION, "List");
        for (const std::string& server : servers) {
            HPersist* entry = store.CreateObject("Object");
            entry->SetProperty("Name", server.substr(0, server.find(' ')).c_str());
            // An empty provider is not stored at all. The entry then reads "(Name=Own;)", which is
            // different from one with an empty "OAuthIdentityProvider".
            if (const std::string provider = server.substr(server.find(' ') + 1); !provider.empty())
                entry->SetProperty("OAuthIdentityProvider", provider.c_str());
            InterfaceOf<HCollection>(list)->AddTail(entry);
        }
        ASSERT_TRUE(store.Commit(1));
        store.Close(nullptr);
    }
    // "CloudSchemeVer" as stored ("-" for none) and the server list.
    std::string Servers()
    {
        return ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
            HObject* config = store.GetObject("Config");
            // A scheme that is not stored is read here as an empty value and shown as "-". The
            // text puts scheme and list together, so one comparison covers both: "3 [...]" after
            // the step, or for instance "1 [(Name=Own;)]" where it does not run.
            const HValue* scheme = config->GetProperty("CloudSchemeVer");
            return (scheme->IsEmpty() ? std::string("-") : std::to_string(scheme->GetInt())) + " " +
                   DescribeStored(config->GetObject("MailServers"));
        });
    }
};

TEST_F(UpgradeCloudScheme, ThePresetsAreAddedOnceAtTheHeadInTheHostedEditionOnly)
{
    // A preset added by the upgrade starts suspended.
    const std::string gmail = "(Name=Gmail;OAuthIdentityProvider=google;Suspend=1;)";
    const std::string exchange = "(Name=Exchange Online;OAuthIdentityProvider=microsoft;Suspend=1;)";
    const std::string own = "(Name=Own;)";
    const std::string ownGmail = "(Name=Gmail;OAuthIdentityProvider=google;)";
    const std::string ownExchange = "(Name=Mine;OAuthIdentityProvider=Microsoft;)";
    // The rows in turn: nothing stored, so both presets are added; a server of the user's with
    // "Microsoft" stands for that preset whatever its letter case, so just Gmail is added; an
    // existing Gmail entry stays unsuspended and Exchange follows directly behind it; scheme 3 is
    // current; and without the hosted edition nothing happens even at scheme 1.
    const CloudSchemeCase cases[] = {
        {true, 0, {"Own "}, {gmail, exchange, own}},
        {true, 1, {"Own ", "Mine Microsoft"}, {gmail, own, ownExchange}},
        {true, 2, {"Gmail google", "Own "}, {ownGmail, exchange, own}},
        {true, 3, {"Own "}, {own}},
        {false, 1, {"Own "}, {own}},
    };
    for (const CloudSchemeCase& c : cases) {
        SCOPED_TRACE(std::string(c.cloud ? "cloud" : "on premises") + " CloudSchemeVer " +
                     std::to_string(c.cloudScheme));
        // "Ver" and "SchemeVer" are current, which keeps the ordinary steps out of the run. The
        // cloud scheme is left out of the store for 0, as "none stored" is a case of its own.
        std::map<std::string, int> config = {{"Ver", 10851}, {"SchemeVer", 12}};
        if (c.cloudScheme != 0)
            config["CloudSchemeVer"] = c.cloudScheme;
        MakeMainStore(config, {"taro"});
        WriteServers(c.servers);
        // The setting is written in every round, since qv.ini outlives the loop and would
        // otherwise keep the value of the round before.
        SetCloud(c.cloud);
        const std::string before = Servers();

        const CgiResult run = Upgrade();
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
        std::string list = "[";
        for (const std::string& server : c.expected)
            list += server;
        list += "]";
        // Both directions are checked with this: the log line must be there when the step runs and
        // missing when it does not. If no scheme was stored, the log counts from 1, so the rows
        // with 0 and 1 name the same starting point.
        const bool runs = c.cloud && c.cloudScheme < 3;
        EXPECT_EQ(Servers(), runs ? "3 " + list : before);
        EXPECT_EQ(Log().find("Upgrading Tarvex Quaden cloud scheme version from " +
                             std::to_string(c.cloudScheme == 0 ? 1 : c.cloudScheme) + " to 3...") != std::string::npos,
                  runs)
            << Log();
    }
}


// --- The database application's File fields of stores before 10.8.

class UpgradeDatabaseFileValues : public UpgradeStoredFormsRun {
protected:
    // Ids that the tests need to find the files: did names the database's store file and its file
    // folder, field names the folder below that and the records' "FileItems_" child, and gone is a
    // catalogue entry for which no store file is written.
    struct OlderDatabase {
        uint32_t did = 0;
        uint32_t field = 0;
        uint32_t gone = 0;
    };
    // The catalogue with one database whose store keeps a File field's
    // file names as the records' values: record 1 with its old file, record
    // 2 whose file is gone, record 3 converted already, record 4 with no
    // file at all, record 5 whose old path is a folder.
    OlderDatabase WriteOlderDatabase()
    {
        // Catalogue, stores and files are all removed first, because the ids are given out anew in
        // each round and old files could lie in the folders of the new database.
        OlderDatabase made;
        fs::remove(scratch / "tx5/data/db.odbx");
        fs::remove_all(scratch / "tx5/data/db");
        fs::remove_all(scratch / "tx5/file/DB");
        {
            // The block ends the catalogue's life before the second store is created. The ids that
            // name files are copied out while its entries can still be read.
            HSQLiteDatabase catalogue;
            EXPECT_TRUE(catalogue.Create((scratch / "tx5/data/db.odbx").c_str(), 3, nullptr));
            HPersist* root = catalogue.CreateObject("Object");
            catalogue.SetObject("DB", root);
            root->SetProperty("Version", "10.0");
            HPersist* list = catalogue.CreateObject("List");
            dynamic_cast<HObject*>(root)->SetObject("Databases", dynamic_cast<HObject*>(list));
            HPersist* entry = catalogue.CreateObject("DBDatabase");
            InterfaceOf<HCollection>(list)->Add(dynamic_cast<HObject*>(entry));
            entry->SetProperty("Name", "Orders");
            made.did = entry->GetID();
            // A database whose store file is gone is passed over.
            HPersist* gone = catalogue.CreateObject("DBDatabase");
            InterfaceOf<HCollection>(list)->Add(dynamic_cast<HObject*>(gone));
            gone->SetProperty("Name", "Gone");
            made.gone = gone->GetID();
            EXPECT_TRUE(catalogue.Commit(1) && catalogue.Close(nullptr));
        }
        const fs::path storeFile = scratch / ("tx5/data/db/" + std::to_string(made.did) + ".dbmx");
        fs::create_directories(storeFile.parent_path());
        HSQLiteDatabase store;
        EXPECT_TRUE(store.Create(storeFile.c_str(), 3, nullptr));
        HPersist* inner = store.CreateObject("Object");
        store.SetObject("Database", inner);
        inner->SetProperty("Version", "10.0");
        HObject* fields = GetChildObject(dynamic_cast<HObject*>(inner), "Fields", IFACE_COLLECTION, "List");
        // A "String" field stands in front of the "File" field, so a step that simply took the
        // first field would be found out. Only the id of the "File" field is kept, as the records'
        // values are stored under it.
        for (const char* type : {"String", "File"}) {
            HPersist* field = store.CreateObject("DBField");
            InterfaceOf<HCollection>(fields)->Add(dynamic_cast<HObject*>(field));
            field->SetProperty("Type", type);
            if (std::string(type) == "File")
                made.field = field->GetID();
        }
        HObject* records = GetChildObject(dynamic_cast<HObject*>(inner), "Records", IFACE_MAP, "DBRecords");
        for (uint32_t number = 1; number <= 5; ++number) {
            HPersist* record = store.CreateObject("DBRecord");
            EXPECT_EQ(InterfaceOf<HMap>(records)->Add(HValue().SetInt(static_cast<int32_t>(number)),
                                                       dynamic_cast<HObject*>(record)),
                      1);
            record->SetProperty("RNumber", static_cast<int>(number));
            // Record 4 gets no value, not even an empty one, and must come out of the upgrade
            // without a file list.
            if (number != 4)
                InterfaceOf<HRecord>(dynamic_cast<HObject*>(record))
                    ->SetValue(made.field, HValue().SetString(("file" + std::to_string(number) + ".txt").c_str()));
            // Record 3 already has its list, and the item's name "kept.txt" differs from the
            // record's value "file3.txt" on purpose: if the step converted the record again, the
            // new name would give it away.
            if (number == 3) {
                HObject* items = GetChildObject(dynamic_cast<HObject*>(record),
                                                ("FileItems_" + std::to_string(made.field)).c_str(), IFACE_COLLECTION,
                                                "List");
                HPersist* item = store.CreateObject("Object");
                InterfaceOf<HCollection>(items)->Add(dynamic_cast<HObject*>(item));
                item->SetProperty("FileName", "kept.txt");
            }
        }
        EXPECT_TRUE(store.Commit(1) && store.Close(nullptr));
        // Records 1 and 3 have real files, record 2 has none although its value names one, and
        // record 5 gets a folder where the file should be. That makes the three states a path can
        // be in: file, nothing, and something that is no file.
        for (uint32_t number : {1u, 3u})
            WriteOldFile(made, number, "twelve bytes");
        fs::create_directories(OldFile(made, 5));
        return made;
    }
    fs::path OldFile(const OlderDatabase& db, uint32_t number) const
    {
        // The old layout is database id, field id, then the record's number as the file's name.
        // The conversion moves a file within the same field folder, so Files can list that folder
        // before and after.
        return fs::path(scratch / "tx5/file/DB") / std::to_string(db.did) / std::to_string(db.field) / std::to_string(number);
    }
    void WriteOldFile(const OlderDatabase& db, uint32_t number, const std::string& bytes) const
    {
        fs::create_directories(OldFile(db, number).parent_path());
        std::ofstream(OldFile(db, number), std::ios::binary) << bytes;
    }
    // Each record's file list, in record order.
    std::string FileLists(const OlderDatabase& db)
    {
        // For every record this gives "number:value:list ", for example
        // "1:file1.txt:[(FileName=file1.txt;Size=12;)] " once converted and "1:file1.txt:- "
        // before. Record 4 reads "4::- ", with neither a value nor a list. The test relies on the
        // space at the end of each part.
        HSQLiteDatabase store;
        const fs::path storeFile = scratch / ("tx5/data/db/" + std::to_string(db.did) + ".dbmx");
        if (!store.Open(storeFile.c_str(), 1, nullptr, 0, nullptr))
            return "(no store)";
        HObject* records = store.GetObject("Database")->GetObject("Records");
        std::string text;
        for (int32_t number = 1; number <= 5; ++number) {
            HObject* record = InterfaceOf<HMap>(records)->Lookup(HValue().SetInt(number));
            const HValue* value = InterfaceOf<HRecord>(record)->GetValue(db.field);
            text += std::to_string(number) + ":" + (value ? value->GetString() : "") + ":" +
                    DescribeStored(record->GetObject(("FileItems_" + std::to_string(db.field)).c_str())) + " ";
        }
        store.Close(nullptr);
        return text;
    }
    // The files below the database's field folder, by name.
    std::map<std::string, std::string> Files(const OlderDatabase& db) const
    {
        // A folder gets the mark "(folder)" and is not read as a file, so record 5's path can be
        // seen to have stayed what it was. The map is sorted by name, which the test uses to find
        // the moved file.
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::directory_iterator(OldFile(db, 1).parent_path()))
            files[entry.path().filename().string()] = entry.is_directory() ? "(folder)" : ReadFileText(entry.path());
        return files;
    }
};

TEST_F(UpgradeDatabaseFileValues, OlderFileValuesGetTheirFileListsUpToSchemeEight)
{
    const SchemeCase cases[] = {{2, true}, {8, true}, {9, false}, {12, false}};
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE("SchemeVer " + std::to_string(c.scheme));
        MakeMainStore({{"Ver", 10851}, {"SchemeVer", c.scheme}}, {"taro"});
        const OlderDatabase db = WriteOlderDatabase();
        const std::string listsBefore = FileLists(db);
        const std::map<std::string, std::string> filesBefore = Files(db);
        ASSERT_EQ(filesBefore,
                  (std::map<std::string, std::string>{{"1", "twelve bytes"}, {"3", "twelve bytes"}, {"5", "(folder)"}}));

        const CgiResult run = Upgrade();
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
        // Passing over the missing database also means not creating it: opening it in a way that
        // makes a new store would leave an empty file here.
        EXPECT_FALSE(fs::exists(scratch / ("tx5/data/db/" + std::to_string(db.gone) + ".dbmx")));
        if (!c.converts) {
            EXPECT_EQ(FileLists(db), listsBefore);
            EXPECT_EQ(Files(db), filesBefore);
            continue;
        }
        // Record 1: one item named after the value, sized after its file,
        // which now lies under the item's id; record 2: the item without a
        // size, as there was no file; records 3 and 4 as they were; record
        // 5's item has the size of what cannot be read as a file, and the
        // folder stays.
        const std::string lists = FileLists(db);
        // Position 0 means that the text starts with records 1 and 2, so nothing stands before
        // them. Record 1's size is the 12 of "twelve bytes"; record 2's item has no "Size" at all,
        // which is a different result from the -1 of record 5.
        const size_t head = lists.find("1:file1.txt:[(FileName=file1.txt;Size=12;)] 2:file2.txt:[(FileName=file2.txt;)] ");
        EXPECT_EQ(head, 0u) << lists;
        EXPECT_NE(lists.find(" 3:file3.txt:[(FileName=kept.txt;)] 4::- 5:file5.txt:[(FileName=file5.txt;Size=-1;)] "),
                  std::string::npos)
            << lists;
        std::map<std::string, std::string> files = Files(db);
        // This has to be asked with count, as the index operator would add a missing name to the
        // map. The two lookups after it do add one if their file is gone, but their comparison
        // then fails on the empty text.
        EXPECT_EQ(files.count("1"), 0u) << "moved away";
        EXPECT_EQ(files["3"], "twelve bytes") << "a converted record's file stays";
        EXPECT_EQ(files["5"], "(folder)");
        ASSERT_EQ(files.size(), 3u);
        // With "1" gone and three names left, the first in order is the moved file, since "1-"
        // sorts before "3" and "5". Its name must start with the record's number and a dash; the
        // rest is the item's id, which the test does not know.
        const std::string moved = files.begin()->first;
        EXPECT_EQ(moved.rfind("1-", 0), 0u) << moved;
        EXPECT_EQ(files.begin()->second, "twelve bytes");
    }
}


// --- The shared calendar's entry counts.

class UpgradeSharedCalendar : public UpgradeStoredFormsRun {
protected:
    // The shared event map with stored entry counts that its (empty)
    // indexes do not bear out, as an older program could leave them.
    void WriteStaleCounts(int32_t spot, int32_t regular)
    {
        ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.OpenForWriting("Calendar");
                      HSharedCalendarMap* map = GetSharedCalendarMap();
                      // An image of the map's own stored form is put together: two counts, each
                      // followed by the root id of its index, 16 bytes in all. The root ids are
                      // taken from the live map, so the indexes stay reachable and just the counts
                      // become wrong. The order must be the one that Read takes them in.
                      HDatabaseBuffer stale;
                      stale.WriteInt(spot);
                      stale.WriteDWord(map->GetSpotMap().GetRootID());
                      stale.WriteInt(regular);
                      stale.WriteDWord(map->GetRegularMap().GetRootID());
                      HDatabaseBuffer reader;
                      reader.LoadFrom(stale.GetBuffer(), 16);
                      map->Read(reader);
                      // Read changes the map in memory only; marking it as modified is what gets
                      // the wrong counts written when the request ends.
                      map->SetModified();
                  }),
                  0);
    }
    // "<spot count> <regular count>" as stored.
    std::string Counts()
    {
        fs::remove(scratch / "notes");
        EXPECT_EQ(RunRequest(2, {}, [&](TestRootSystem& system) {
                      system.GetObject("Calendar");
                      // The map is looked up with the function that may come back with null, not
                      // with the one WriteStaleCounts uses. Reading must not bring a map into
                      // being, or the test for an installation without shared events could not
                      // tell the difference.
                      HSharedCalendarMap* map = FindSharedCalendarMap();
                      Note(map ? std::to_string(map->GetSpotMap().GetEntryCount()) + " " +
                                     std::to_string(map->GetRegularMap().GetEntryCount())
                               : "no map");
                  }),
                  0);
        const std::string notes = Notes();
        return notes.substr(0, notes.size() - 1);
    }
};

// The indexes hold no events, so a fresh count gives 0 and 0 in place of the 5 and 3 written. From
// scheme 10 on the wrong counts must stay, which shows that the step is skipped and not merely
// without effect.
TEST_F(UpgradeSharedCalendar, TheCountsAreTakenAgainFromTheIndexesUpToSchemeNine)
{
    const SchemeCase cases[] = {{1, true}, {8, true}, {9, true}, {10, false}, {12, false}};
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE("SchemeVer " + std::to_string(c.scheme));
        MakeMainStore({{"Ver", 10851}, {"SchemeVer", c.scheme}}, {"taro"});
        fs::remove(scratch / "tx5/data/calendar.odbx");
        MakeMissingStores();
        WriteStaleCounts(5, 3);
        // The wrong counts must have reached the store and be read from it. If they were lost, a
        // converting round would find zeros without any step having run.
        ASSERT_EQ(Counts(), "5 3");
        const CgiResult run = Upgrade();
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
        EXPECT_EQ(Counts(), c.converts ? "0 0" : "5 3");
    }
}

TEST_F(UpgradeSharedCalendar, AnInstallationWithoutSharedEventsGetsNoMap)
{
    // Scheme 9 is the last one for which the counts are taken again, so the step does run here and
    // finds no map. It has to leave the store without one.
    MakeMainStore({{"Ver", 10851}, {"SchemeVer", 9}}, {"taro"});
    const CgiResult run = Upgrade();
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
    EXPECT_EQ(Counts(), "no map");
}


// --- Each user's mail out of his personal folders (schemes below 3), and the
// repair of the personal folders' indexes (schemes below 8).

// Every object of a user's personal folders and mail application, by label
// ("Cabinet", "Mail", "c:<folder>", "m:<folder>", "e:<subject>", "cf:"/"mf:"
// <filter>, "cspam"/"mspam"), each as "P:<property>", "R:<relation>" and
// "C:<child>" entries; lists and maps by "<owner>.<name>". Ids never show:
// an object is named by its label, a lost one "lost".
using MailState = std::map<std::string, std::map<std::string, std::string>>;

std::string RenderMailState(const MailState& state)
{
    // A state is turned into text for the comparison, with one line per object in label order, so
    // that a failure prints readable lines and shows which object differs.
    std::string text;
    for (const auto& [label, entries] : state) {
        text += label + " {";
        for (const auto& [name, value] : entries)
            text += " " + name + "=" + value + ";";
        text += " }\n";
    }
    return text;
}

// These tests save a user's whole personal tree in the old form, read it as a MailState, upgrade,
// and read it again. The expected state is worked out from the earlier one by ConvertedMail, or by
// small edits for the index repair. A change anywhere in the tree thus shows, not just in the
// objects a step is meant to touch.
class UpgradeMailFolders : public UpgradeStoredFormsRun {
protected:
    struct OlderTree {
        bool full = false;          // taro's tree with every kind of element
        // Becomes the user's "HideSystemStartMenus" property. A user who hides the system's menus
        // depends on his own, and ConvertedMail expects the mail entry to be added to the personal
        // menu in that case alone.
        bool hideSystemMenus = false;
    };
    static HTarget* OlderElement(const char* subject, const char* type, int32_t ctime, int read, HFolder* folder,
                                 bool withMTime = true)
    {
        // Creation time and folder decide where the element is listed, so it is put into its
        // folder last, when its properties are complete. Without withMTime the modification time
        // is removed, which gives the conversion an element that lacks it.
        HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), type, ctime, ctime + 5);
        element->SetProperty("Subject", subject);
        element->SetProperty("Read", read);
        if (!withMTime)
            element->RemoveProperty("MTime");
        PutElementIntoFolder(element, folder, false);
        return element;
    }
    static void OlderFilter(const char* name, int mail, int message, HFolder* folder)
    {
        // The filter is put into the list before it is linked. The folder's list relation is asked
        // for first, so that it is there when the filter's link, the other end of the pair, is
        // added. The two flags decide later whether the filter moves, stays or is split.
        HContainerList* filters = GetMyFolderFilterList();
        auto* filter = dynamic_cast<HTarget*>(CreateObjectByClassName("Object", filters));
        ASSERT_EQ(filters->AddTail(filter), 1);
        filter->SetProperty("Name", name);
        filter->SetProperty("Mail", mail);
        filter->SetProperty("Message", message);
        GetRelationObject(folder, "Filters", RELATION_LIST, "Folder", "Relation");
        ASSERT_EQ(filter->AddRelation("Folder", folder, "Filters", RELATION_LIST_LINK), 1);
    }
    // The user's data as a scheme before 3 kept it: mail folders and mail
    // in the personal folders, the mail application's object stored but
    // without elements.
    void WriteOlderMail(const char* account, const OlderTree& tree)
    {
        const uint32_t user = userIDs[account];
        ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.OpenForWriting("Personal");
                      system.LogIn(user);
                      HObject* personal = system.GetObject("Personal");
                      // The mail object already has a setting of its own when the upgrade comes,
                      // and the expected state is built on top of it: the conversion must add to
                      // this object and not replace it.
                      GetChildObject(personal, "Mail", IFACE_TARGET, "Object")->SetProperty("MaxRows", 70);
                      HObject* config = GetChildObject(personal, "Config", IFACE_TARGET, "Object");
                      config->SetProperty("HideSystemStartMenus", tree.hideSystemMenus ? 1 : 0);
                      HCollection* menus =
                          InterfaceOf<HCollection>(GetChildObject(config, "StartMenus", IFACE_COLLECTION, "List"));
                      for (const char* module : {"ScheduleIndex", "MyFolderIndex", "LinkIndex"}) {
                          HPersist* entry = system.GetStore("Personal")->CreateObject("Object");
                          entry->SetProperty("Module", module);
                          menus->AddTail(entry);
                      }
                      // The small tree has a single folder with one unread mail and no element
                      // that stays behind. It checks the conversion where there are no filters,
                      // spam filter or subscriptions to carry over.
                      if (!tree.full) {
                          HFolder* notes = GetMyFolder(AddMyFolder("Notes", "", 0));
                          OlderElement("hello", "Mail", 2000, 0, notes);
                          return;
                      }
                      HFolder* inbox = GetMyFolderInbox();
                      HFolder* trash = GetMyFolderTrash();
                      const uint32_t workID = AddMyFolder("Work", "work memo", 0);
                      HFolder* sub = GetMyFolder(AddMyFolder("Sub", "", workID));
                      HFolder* work = GetMyFolder(workID);
                      // The Inbox has two unread elements, this mail and the message below, but a
                      // count of 1. After the mail has moved the old folder's count must be 1 - 1
                      // = 0 and the new folder's 1.
                      OlderElement("unread", "Mail", 1000, 0, inbox);
                      inbox->SetProperty("UnreadCount", 1);
                      OlderElement("sent", "SentMail", 1100, 1, sub, false);
                      // A memo whose data is a mail moves and becomes a note with a size of 12,
                      // the length of "twelve bytes". The memo of type "Text" after it stays where
                      // it is, so the two tell apart the memos that move from those that do not.
                      HTarget* note = OlderElement("note", "Memo", 1200, 1, work);
                      note->SetProperty("DataType", "Mail");
                      note->SetProperty("Data", "twelve bytes");
                      GetMemoRelation()->AddTail(note);
                      OlderElement("memo", "Memo", 1300, 1, work)->SetProperty("DataType", "Text");
                      OlderElement("message", "Message", 1400, 0, inbox);
                      // The type is written in small letters to show that it is compared without
                      // regard to case. The element is also listed in the trash's index of
                      // deletions, under the same 1550 as its "DTime", so that this index has an
                      // entry to move.
                      HTarget* trashed = OlderElement("trashed", "mail", 1500, 1, trash);
                      trashed->SetProperty("DTime", HValue().SetTimeStamp(1550));
                      ASSERT_EQ(GetTrashDeletesRelation()->Add(HValue().SetTimeStamp(1550), trashed), 1);
                      // The three filters cover the three outcomes: the first is split into a mail
                      // filter and a message filter, the second moves as a whole, and the third
                      // stays. They sit on different folders, so the folder links have to follow
                      // as well.
                      OlderFilter("both", 1, 1, work);
                      OlderFilter("mail only", 1, 0, sub);
                      OlderFilter("messages", 0, 1, inbox);
                      HTarget* spam =
                          InterfaceOf<HTarget>(GetChildObject(GetMyFolderObject(), "SpamFilter", IFACE_TARGET, "Object"));
                      spam->SetProperty("Level", 3);
                      spam->SetProperty("Message", 1);
                      ASSERT_EQ(spam->AddRelation("Folder", sub, "Filters", RELATION_LIST_LINK), 1);
                      // Of the two values, the string must be carried over, while the number is
                      // the id of no object in the tree and must be dropped.
                      GetSubscribeSet()->Add(HValue().SetString("custom"));
                      GetSubscribeSet()->Add(HValue().SetInt(987654));
                      HTarget* cabinet = GetMyFolderObject();
                      cabinet->SetProperty("UseTrash", 1);
                      cabinet->SetProperty("Dusts", 7);
                      cabinet->SetProperty("CleanTrashTime", HValue().SetTimeStamp(1600));
                      cabinet->SetProperty("WN", 2);
                      cabinet->SetProperty("RV", 3);
                  }),
                  0);
    }

    // Taro's full tree (keeping his own start menu) and hanako's small one,
    // under the older scheme given.
    void WriteOlderInstallation(int scheme)
    {
        // The main store is made first because it gives the users their ids. Personal stores from
        // the round before are then deleted, before the new trees are written under those ids.
        MakeMainStore({{"Ver", 10851}, {"SchemeVer", scheme}}, {"taro", "hanako"});
        for (const auto& entry : fs::directory_iterator(scratch / "tx5/data/personal"))
            fs::remove_all(entry.path());
        WriteOlderMail("taro", {true, true});
        WriteOlderMail("hanako", {false, false});
    }

    // The child process notes one line per entry, with object label, entry name and value
    // separated by tabs, and the map is built from them here. A value may contain further tabs,
    // since everything after the second one is taken, but a line break in a value would start a
    // new entry.
    MailState ReadMail(const char* account)
    {
        const uint32_t user = userIDs[account];
        fs::remove(scratch / "notes");
        EXPECT_EQ(RunRequest(2, {}, [&](TestRootSystem& system) {
                      system.LogIn(user);
                      DumpMail(system.GetObject("Personal"));
                  }),
                  0);
        MailState state;
        std::istringstream lines(Notes());
        for (std::string line; std::getline(lines, line);) {
            const size_t tab = line.find('\t');
            const size_t second = line.find('\t', tab + 1);
            state[line.substr(0, tab)][line.substr(tab + 1, second - tab - 1)] = line.substr(second + 1);
        }
        return state;
    }

    // In the request's child.
    void DumpMail(HObject* personal)
    {
        auto* cabinet = InterfaceOf<HTarget>(personal ? personal->GetObject("Cabinet") : nullptr);
        auto* mail = InterfaceOf<HTarget>(personal ? personal->GetObject("Mail") : nullptr);
        // Two passes are needed: the first gives every object its label, the second writes the
        // objects down. Relations lead to objects that come later or belong to the other side, so
        // with a single pass they would print as bare ids.
        labels.clear();
        const std::pair<HTarget*, const char*> sides[] = {{cabinet, "c"}, {mail, "m"}};
        for (const auto& [side, prefix] : sides) {
            if (!side)
                continue;
            labels[side->GetID()] = side == cabinet ? "Cabinet" : "Mail";
            const char* mark = side == cabinet ? "Cabinet" : "MailTop";
            for (HObject* folder : MembersOf(side->GetObject("Folders"))) {
                // A folder with a name is labelled by it. One without a name, as a special folder
                // may be, is labelled by the key of its relation to the owning object, and by "?"
                // if it has no such relation either.
                HRelationItem* item = nullptr;
                const char* name = folder->GetProperty("Name")->GetString();
                InterfaceOf<HTarget>(folder)->GetRelation(mark, RELATION_PEER, &item);
                labels[folder->GetID()] =
                    std::string(prefix) + ":" + (name && *name ? name : item ? item->GetKey().GetText() : "?");
            }
            for (HObject* filter : MembersOf(side->GetObject("Filters")))
                labels[filter->GetID()] = std::string(prefix) + "f:" + filter->GetProperty("Name")->GetString();
            if (HObject* spam = side->GetObject("SpamFilter"))
                labels[spam->GetID()] = std::string(prefix) + "spam";
            if (auto* elements = dynamic_cast<HTimeStampMap*>(side->GetObject("Elements")))
                elements->VisitEntries([&](HTimeStampItem* item) {
                    // Elements that no longer load get no label here and are listed as "lost" by
                    // Entries. As the label is the subject, the subjects written for one user must
                    // all be different, or two elements would merge into one in the state.
                    HTarget* element = LoadMyFolderElement(elements, item->GetID());
                    if (element)
                        labels[item->GetID()] = std::string("e:") + element->GetProperty("Subject")->GetString();
                    return true;
                });
        }
        for (const auto& [side, prefix] : sides) {
            if (!side)
                continue;
            const std::string owner = labels[side->GetID()];
            DumpObject(side);
            std::vector<HObject*> members = MembersOf(side->GetObject("Folders"));
            for (HObject* filter : MembersOf(side->GetObject("Filters")))
                members.push_back(filter);
            if (HObject* spam = side->GetObject("SpamFilter"))
                members.push_back(spam);
            Note(owner + ".Folders\tlist\t" + Labels(side->GetObject("Folders")));
            Note(owner + ".Filters\tlist\t" + Labels(side->GetObject("Filters")));
            for (HObject* member : members)
                DumpObject(InterfaceOf<HTarget>(member));
            if (auto* elements = dynamic_cast<HTimeStampMap*>(side->GetObject("Elements"))) {
                Note(owner + ".Elements\tmap\t" + Entries(elements));
                elements->VisitEntries([&](HTimeStampItem* item) {
                    // A lost entry gives null, for which DumpObject writes nothing; it still shows
                    // in the element map's line above.
                    DumpObject(LoadMyFolderElement(elements, item->GetID()));
                    return true;
                });
            }
            if (auto* subscribe = dynamic_cast<HValues*>(side->GetObject("Subscribe"))) {
                std::string values;
                for (int32_t i = 0; i < subscribe->GetCount(); ++i) {
                    const HValue* value = subscribe->GetAt(i);
                    // Strings are noted as they are and numbers as the label of the object with
                    // that id. A number that belongs to nothing becomes "#" and the id, by which
                    // ConvertedMail recognises the values to be dropped.
                    values += value->GetTag() == HValue::kString ? value->GetString() : Label(value->GetDWord());
                    values += ",";
                }
                Note(owner + ".Subscribe\tvalues\t" + values);
            }
        }
        HObject* config = personal ? personal->GetObject("Config") : nullptr;
        Note(std::string("Config\tStartMenus\t") + DescribeStored(config ? config->GetObject("StartMenus") : nullptr));
    }
    std::string Label(uint32_t id)
    {
        // An id without a label is shown with a "#" in front, so a link to an unknown object is
        // visible in a failing comparison and cannot pass for a real label.
        const auto found = labels.find(id);
        return found == labels.end() ? "#" + std::to_string(id) : found->second;
    }
    static std::vector<HObject*> MembersOf(HObject* collection)
    {
        // The members are copied out before they are used, so callers can load and describe them
        // without an iterator still open on the collection. A null object or one that is no
        // collection gives an empty vector.
        std::vector<HObject*> members;
        HCollection* list = InterfaceOf<HCollection>(collection);
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            members.push_back(it->GetNext());
        return members;
    }
    std::string Labels(HObject* collection)
    {
        std::string text = "[";
        for (HObject* member : MembersOf(collection))
            text += Label(member->GetID()) + ",";
        return text + "]";
    }
    static std::string ValueText(const HValue& value)
    {
        // Time stamps are written as "t" and the number of seconds, so the state does not depend
        // on how a date is formatted and a stamp cannot be confused with a plain number. The
        // conversion test takes the "t" off again to get the upgrade's time.
        if (value.GetTag() == HValue::kTimeStamp)
            return "t" + std::to_string(value.GetTimeStamp());
        return value.GetString() ? value.GetString() : "";
    }
    std::string Entries(HTimeStampMap* map)
    {
        std::string text = "[";
        // Each entry gives "label@key,", such as "e:memo@t1300,". An element that cannot be loaded
        // keeps its key but is named "lost", which is how the repair test sees an index that still
        // lists a deleted element.
        map->VisitEntries([&](HTimeStampItem* item) {
            HValue key;
            item->GetKeyValue(key);
            text += (LoadMyFolderElement(map, item->GetID()) ? Label(item->GetID()) : "lost") + "@" + ValueText(key) + ",";
            return true;
        });
        return text + "]";
    }
    void DumpObject(HTarget* object)
    {
        if (!object)
            return;
        // Properties are written with their value, children by name alone, as their contents are
        // noted under labels of their own. Relations read "type:key:target", with "=value" behind
        // if they carry one; a filter's link is for example "1:Filters:c:Work".
        const std::string label = Label(object->GetID());
        for (auto at = object->GetProperties().GetStartPosition(); at; at = at->pNext)
            Note(label + "\tP:" + at->key.GetText() + "\t" + ValueText(HValue(at->value)));
        for (auto at = object->GetChildren().GetStartPosition(); at; at = at->pNext)
            Note(label + "\tC:" + HObjectItemMap::ItemAt(at)->GetName().GetText() + "\t");
        for (auto at = object->GetRelations().GetStartPosition(); at; at = at->pNext) {
            HRelationItem* item = HRelationItemMap::ItemAt(at);
            const char* name = item->GetName().GetText();
            std::string target;
            // What a relation leads to depends on its type: a list gives all its members, a map by
            // time all its entries with their keys, and any other relation the one object it
            // points to.
            if (item->GetType() == RELATION_LIST)
                target = Labels(object->GetRelation(name));
            else if (auto* map = item->GetType() == RELATION_MAP ? dynamic_cast<HTimeStampMap*>(object->GetRelation(name))
                                                                 : nullptr)
                target = Entries(map);
            else
                target = Label(item->GetID());
            std::string value = item->GetValue().IsEmpty() ? "" : "=" + ValueText(item->GetValue());
            Note(label + "\tR:" + name + "\t" + std::to_string(item->GetType()) + ":" + item->GetKey().GetText() + ":" +
                 target + value);
        }
    }

    // Filled in the request's child process, so the test's own copy stays empty. DumpMail clears
    // it at the start, and Label can be relied on only after its first pass.
    std::map<uint32_t, std::string> labels;
};

// A list or map text "[a,b@t1,...]" without the members named.
std::string Without(std::string list, std::initializer_list<const char*> members)
{
    for (const char* member : members) {
        const std::string name = member;
        for (size_t at = list.find(name); at != std::string::npos; at = list.find(name, at)) {
            // A name counts only as a whole entry: it must follow "[" or "," and be followed by
            // "," or "@". So "e:message" does not match inside "e:messages". The entry goes with
            // its comma: "[e:a@t1,e:b@t2,]" without "e:a" is "[e:b@t2,]". The search goes on at
            // the same place, so a repeated entry is removed as well.
            const bool starts = list[at - 1] == '[' || list[at - 1] == ',';
            const size_t end = list.find(',', at);
            const char next = list[at + name.size()];
            if (starts && (next == ',' || next == '@')) {
                list.erase(at, end - at + 1);
                continue;
            }
            at += name.size();
        }
    }
    return list;
}

// The value with every "c:" label of a folder as the "m:" one of its new
// folder.
std::string InMail(std::string text)
{
    // "2:Folder:[c:Sub,c:Work,]" becomes "2:Folder:[m:Sub,m:Work,]". The changed letter no longer
    // matches the search, so the loop moves on although it starts again from the same position.
    for (size_t at = text.find("c:"); at != std::string::npos; at = text.find("c:", at))
        text[at] = 'm';
    return text;
}

// What the conversion leaves of a user's state, from the state before:
// the folders copied without their unread counts and linked as the old
// ones were, the mails, sent mails and mail memos moved with their entries
// (a mail memo as a note counted into the note total), the mail filters
// and the spam filter moved, the settings copied, the start menu's mail
// entry when the user keeps his own menu.
MailState ConvertedMail(const MailState& before, int32_t convertedAt, bool hidesSystemMenus)
{
    // The expected state starts as a full copy of the old one and is then changed step by step,
    // reading from before and writing to after. Whatever no step mentions must therefore come
    // through the upgrade unchanged.
    MailState after = before;
    // Decides for one element whether it leaves the personal folders: mails, sent mails, and memos
    // whose data is a mail, all without regard to letter case. Later steps ask the same question,
    // so lists, unread counts and elements agree on what moves.
    auto moves = [](const std::map<std::string, std::string>& element) {
        const std::string type = element.count("P:ElementType") ? element.at("P:ElementType") : "";
        const std::string data = element.count("P:DataType") ? element.at("P:DataType") : "";
        return strcasecmp(type.c_str(), "Mail") == 0 || strcasecmp(type.c_str(), "SentMail") == 0 ||
               (strcasecmp(type.c_str(), "Memo") == 0 && strcasecmp(data.c_str(), "Mail") == 0);
    };
    std::vector<const char*> moved;
    std::vector<std::string> movedNames;
    for (const auto& [label, entries] : before)
        if (label.rfind("e:", 0) == 0 && moves(entries))
            movedNames.push_back(label);
    // The pointers are taken after the list of names is complete. Taken while it still grew, they
    // could point into strings that the vector has moved elsewhere.
    for (const std::string& name : movedNames)
        moved.push_back(name.c_str());
    // This and the next lambda split one list text in two: the first leaves what stays in the old
    // folder, the second what goes to the new one. The keys remain on the entries, as the elements
    // keep their times when they move.
    const auto without = [&](const std::string& list) {
        std::string left = list;
        for (const char* name : moved)
            left = Without(left, {name});
        return left;
    };
    const auto only = [&](const std::string& list) {
        std::string kept = list;
        for (const auto& [label, entries] : before)
            if (label.rfind("e:", 0) == 0 && !moves(entries))
                kept = Without(kept, {label.c_str()});
        return kept;
    };
    // These two references stay valid while entries are added to or removed from the map for other
    // objects, as a std::map does not move its elements.
    auto& cabinet = after["Cabinet"];
    auto& mail = after["Mail"];
    cabinet["P:FTime"] = "t" + std::to_string(convertedAt);
    cabinet.erase("C:SpamFilter");
    if (cabinet.count("R:Memos"))
        cabinet["R:Memos"] = without(cabinet["R:Memos"]);
    after["Cabinet.Elements"]["map"] = without(before.at("Cabinet.Elements").at("map"));
    after["Mail.Elements"]["map"] = only(before.at("Cabinet.Elements").at("map"));
    for (const char* child : {"C:Elements", "C:Folders"})
        mail[child] = "";
    if (before.count("Cabinet.Subscribe"))
        mail["C:Subscribe"] = "";
    // Settings are copied, not moved: the personal folders keep theirs and the mail object gets
    // the same values. One that the user did not have is not made up for the mail side.
    for (const char* setting : {"P:UseTrash", "P:Dusts", "P:CleanTrashTime", "P:WN", "P:RV"})
        if (cabinet.count(setting))
            mail[setting] = cabinet[setting];
    // The special folders' marks, now between the mail object and the new
    // folders.
    for (const auto& [name, value] : before.at("Cabinet"))
        if (name.rfind("R:", 0) == 0 && value.rfind("0:Cabinet:", 0) == 0)
            mail[name] = "0:MailTop:" + InMail(value.substr(10));
    after["Mail.Folders"]["list"] = InMail(before.at("Cabinet.Folders").at("list"));
    if (before.count("Cabinet.Subscribe"))
        after["Mail.Subscribe"]["values"] = "";
    for (std::string rest = before.count("Cabinet.Subscribe") ? before.at("Cabinet.Subscribe").at("values") : "";
         !rest.empty();) {
        // The values are taken off one at a time up to the comma. A folder's label becomes that of
        // its new folder, a plain string is kept, and a number without an object, marked "#", is
        // left out.
        const std::string value = rest.substr(0, rest.find(','));
        rest.erase(0, value.size() + 1);
        if (value.rfind("c:", 0) == 0)
            after["Mail.Subscribe"]["values"] += InMail(value) + ",";
        else if (value.rfind("#", 0) != 0)
            after["Mail.Subscribe"]["values"] += value + ",";
    }
    // Folders: each new one a copy of the old one's properties.
    for (const auto& [label, entries] : before) {
        if (label.rfind("c:", 0) != 0)
            continue;
        // New labels are added to after while the loop runs over before, so the walk does not meet
        // the folders it creates. The old folder stays in place and loses entries; the new one is
        // built up from nothing.
        auto& folder = after[label];
        auto& copy = after[InMail(label)];
        copy.clear();
        // A value copied empty is no property in the store.
        for (const auto& [name, value] : entries)
            if (name.rfind("P:", 0) == 0 && name != "P:UnreadCount" && !value.empty())
                copy[name] = value;
        for (const char* relation : {"R:Parent", "R:Folders"})
            if (entries.count(relation))
                copy[relation] = InMail(entries.at(relation));
        // Cuts the key out of the old mark and puts it into the new one: "0:Inbox:Cabinet" becomes
        // "0:Inbox:Mail" under the relation name "MailTop".
        if (entries.count("R:Cabinet"))
            copy["R:MailTop"] = "0:" + entries.at("R:Cabinet").substr(2, entries.at("R:Cabinet").find(':', 2) - 2) + ":Mail";
        for (const char* index : {"R:Elements", "R:WhatsNew", "R:Deletes"}) {
            if (!entries.count(index))
                continue;
            // The old folder keeps its index even if nothing is left in it, shown as "[]". The new
            // folder gets one only if something moves there: head is the part before the bracket,
            // so the comparison recognises a list that came out empty.
            const std::string list = entries.at(index);
            folder[index] = without(list);
            const std::string head = list.substr(0, list.find('['));
            const std::string movedHere = only(list);
            if (movedHere != head + "[]")
                copy[index] = movedHere;
        }
        // Unread mails take their count along, never below 0.
        int unread = 0;
        // Counts the unread mails whose folder link leads here; sent mails and memos do not count.
        // The colon before the label and the equals sign after it make sure that the whole folder
        // name matches and not just its beginning.
        for (const auto& [element, fields] : before)
            if (element.rfind("e:", 0) == 0 && moves(fields) && fields.count("R:Folder") &&
                fields.at("R:Folder").find(":" + label + "=") != std::string::npos &&
                strcasecmp(fields.at("P:ElementType").c_str(), "Mail") == 0 && fields.at("P:Read") == "0")
                ++unread;
        if (unread) {
            // A folder without a count is taken as 0. One unread mail then leaves the old folder
            // at 0, as -1 is cut off, and gives the new one 1. With no unread mail to move,
            // neither folder's count is touched.
            const int old = entries.count("P:UnreadCount") ? std::stoi(entries.at("P:UnreadCount")) : 0;
            folder["P:UnreadCount"] = std::to_string(std::max(0, old - unread));
            copy["P:UnreadCount"] = std::to_string(unread);
        }
        if (entries.count("R:Filters"))
            folder["R:Filters"] = "2:Folder:[";
    }
    // Adds a filter to a folder's list, opening the list if the folder has none yet. The closing
    // bracket is left off until all filters and the spam filter have been added, and a later loop
    // puts it on.
    const auto link = [&](const std::string& folder, const std::string& filter) {
        std::string& list = after[folder]["R:Filters"];
        if (list.empty())
            list = "2:Folder:[";
        list += filter + ",";
    };
    // Gives the folder a filter is linked to: from "1:Filters:c:Work" it returns what follows the
    // second colon, "c:Work". A filter without a folder gives an empty text, and the callers then
    // add no link.
    const auto linked = [](const std::map<std::string, std::string>& filter) {
        const auto found = filter.find("R:Folder");
        return found == filter.end() ? std::string() : found->second.substr(found->second.find(':', 2) + 1);
    };
    // Filters: the mail ones (and the spam filter) move with their folder
    // link; a filter that also filters messages stays without "Mail".
    std::string kept = "[";
    for (std::string rest = before.at("Cabinet.Filters").at("list").substr(1); rest.size() > 1;) {
        const std::string label = rest.substr(0, rest.find(','));
        rest.erase(0, label.size() + 1);
        const auto& filter = before.at(label);
        const std::string folder = linked(filter);
        // The copy goes under the same name on the mail side, "cf:both" becoming "mf:both". It
        // loses "Message", and its link is turned to the new folder. This block and the next are
        // not exclusive: a filter with both flags passes through both.
        if (filter.count("P:Mail") && filter.at("P:Mail") != "0") {
            auto& copy = after["m" + label.substr(1)];
            copy = filter;
            copy.erase("P:Message");
            if (!folder.empty()) {
                copy["R:Folder"] = "1:Filters:" + InMail(folder);
                link(InMail(folder), "m" + label.substr(1));
            }
            after["Mail.Filters"]["list"] += "m" + label.substr(1) + ",";
        }
        // A filter that works on messages stays in its list and folder without the "Mail" flag.
        // Any other one is removed from the personal folders, whether it has moved or had neither
        // flag.
        if (filter.count("P:Message") && filter.at("P:Message") != "0") {
            after[label].erase("P:Mail");
            kept += label + ",";
            if (!folder.empty())
                link(folder, label);
        } else {
            after.erase(label);
        }
    }
    after["Cabinet.Filters"]["list"] = kept + "]";
    // The mail application's filter list is made with its first filter.
    if (after["Mail.Filters"]["list"] != "[]") {
        // The list was read as "[]" and the names were added behind it, as in "[]mf:both,mf:mail
        // only,". Cutting off the first two characters and putting brackets around the rest gives
        // the form that Labels prints.
        after["Mail.Filters"]["list"] = "[" + after["Mail.Filters"]["list"].substr(2) + "]";
        mail["C:Filters"] = "";
    }
    // Comes after the ordinary filters because the spam filter must stand last in its folder's
    // list, as in "[mf:mail only,mspam,]". Unlike them it is not split: it moves even with
    // "Message" set, and loses that property.
    if (before.count("cspam")) {
        auto& spam = after["mspam"];
        spam = before.at("cspam");
        spam.erase("P:Message");
        const std::string folder = linked(spam);
        spam["R:Folder"] = "1:Filters:" + InMail(folder);
        link(InMail(folder), "mspam");
        mail["C:SpamFilter"] = "";
        after.erase("cspam");
    }
    // Closes the filter lists left open above. A folder whose filters have all gone ends up with
    // "[]", not without the relation.
    for (auto& [label, entries] : after)
        if (entries.count("R:Filters") && entries["R:Filters"].back() != ']')
            entries["R:Filters"] += "]";
    // The moved elements: their links lead to the new folders; a mail memo
    // is a note with its size counted.
    uint64_t notes = 0;
    for (const std::string& label : movedNames) {
        auto& element = after[label];
        for (const char* link : {"R:Folder", "R:WFolder", "R:DFolder"})
            if (element.count(link))
                element[link] = InMail(element[link]);
        // A memo turns into a note here: it gets a "Size" from its data, 12 for "twelve bytes",
        // and loses its data type and its place in the memo list. The sizes add up to the mail
        // object's total below.
        if (strcasecmp(element["P:ElementType"].c_str(), "Memo") == 0) {
            element["P:ElementType"] = "Note";
            element.erase("P:DataType");
            element.erase("R:Memos");
            const uint64_t size = element.count("P:Data") ? element["P:Data"].size() : 0;
            element["P:Size"] = std::to_string(size);
            notes += size;
        }
    }
    // The total is stored in one piece and again as a low and a high part. The test's data is
    // tiny, so the low part equals the total and the high part is 0. A user without mail memos
    // gets none of the three properties.
    if (notes) {
        mail["P:NoteSize"] = mail["P:_NoteSizeLowPart"] = std::to_string(notes);
        mail["P:_NoteSizeHighPart"] = "0";
    }
    if (hidesSystemMenus) {
        // The new entry goes directly behind the one for the personal folders, which must be in
        // the user's menu. It carries "Ver" 1200, unlike the system menu's entry in the test
        // further up.
        std::string& menu = after["Config"]["StartMenus"];
        const std::string anchor = "(Module=MyFolderIndex;)";
        menu.insert(menu.find(anchor) + anchor.size(), "(Module=MailIndex;Name=メール;Type=System;Ver=1200;)");
    }
    return after;
}

// Both users are converted in one run, taro with every kind of element and hanako with a single
// mail. Schemes 3 and 8 must leave the trees alone, and since scheme 3 still passes through the
// index repair, that repair must not change indexes that are in order.
TEST_F(UpgradeMailFolders, TheOldestSchemesMoveEachUsersMailOutOfHisPersonalFolders)
{
    const SchemeCase cases[] = {{1, true}, {2, true}, {3, false}, {8, false}};
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE("SchemeVer " + std::to_string(c.scheme));
        WriteOlderInstallation(c.scheme);
        const MailState taroBefore = ReadMail("taro");
        const MailState hanakoBefore = ReadMail("hanako");
        ASSERT_EQ(taroBefore.at("Cabinet.Elements").at("map").find("lost"), std::string::npos);
        // The mail side must have no elements yet, or the expected state, which fills that map
        // from the personal folders alone, would not fit.
        ASSERT_EQ(taroBefore.count("Mail.Elements"), 0u) << RenderMailState(taroBefore);

        // The conversion stamps the personal folders with a time the test cannot know beforehand.
        // The clock is read on both sides of the run, the stamp found must lie between the two,
        // and it is then used in both users' expected states.
        const int32_t start = static_cast<int32_t>(time(nullptr));
        const CgiResult run = Upgrade();
        const int32_t end = static_cast<int32_t>(time(nullptr));
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
        const MailState taroAfter = ReadMail("taro");
        const MailState hanakoAfter = ReadMail("hanako");
        if (!c.converts) {
            EXPECT_EQ(RenderMailState(taroAfter), RenderMailState(taroBefore));
            EXPECT_EQ(RenderMailState(hanakoAfter), RenderMailState(hanakoBefore));
            continue;
        }
        // The conversion's stamp is the run's request time.
        int32_t stamp = 0;
        // The "t" that ValueText puts in front is skipped. If the stamp is missing the value stays
        // 0, and the comparison with the start time reports it.
        if (taroAfter.count("Cabinet") && taroAfter.at("Cabinet").count("P:FTime"))
            stamp = std::stoi(taroAfter.at("Cabinet").at("P:FTime").substr(1));
        EXPECT_GE(stamp, start);
        EXPECT_LE(stamp, end);
        EXPECT_EQ(RenderMailState(taroAfter), RenderMailState(ConvertedMail(taroBefore, stamp, true)));
        EXPECT_EQ(RenderMailState(hanakoAfter), RenderMailState(ConvertedMail(hanakoBefore, stamp, false)));
    }
}

// The schemes begin at 3 because the older ones would also move the mail, and the two changes
// could not be told apart. The damage is written in a request of its own; hanako's tree is left
// whole and must come through without even a line in the log.
TEST_F(UpgradeMailFolders, TheSchemesBeforeEightRebuildTheDamagedFolderIndexes)
{
    const SchemeCase cases[] = {{3, true}, {7, true}, {8, false}};
    for (const SchemeCase& c : cases) {
        SCOPED_TRACE("SchemeVer " + std::to_string(c.scheme));
        WriteOlderInstallation(c.scheme);
        // Two damages of taro's indexes: "Work" lists the Inbox's message
        // behind its relation's back, and the memo is gone while "Work" and
        // the element map still list it.
        const uint32_t user = userIDs["taro"];
        ASSERT_EQ(RunRequest(1, {}, [&](TestRootSystem& system) {
                      system.OpenForWriting("Personal");
                      system.LogIn(user);
                      HObject* work = FindItemByProperty(GetMyFolderObject()->GetObject("Folders"), "Work", "Name", 0);
                      HTimeStampMap* elements = GetFolderElementRelation(work);
                      HTarget* message = nullptr;
                      HTarget* memo = nullptr;
                      // The walk only notes the two elements; the damage is done after it has
                      // ended, so the map is not changed while it is being visited.
                      GetMyFolderElementMap()->VisitEntries([&](HTimeStampItem* item) {
                          HTarget* element = GetMyFolderElement(item->GetID());
                          const std::string subject = element->GetProperty("Subject")->GetString();
                          if (subject == "message")
                              message = element;
                          else if (subject == "memo")
                              memo = element;
                          return true;
                      });
                      ASSERT_TRUE(message && memo);
                      {
                          // While the pause lasts, adding to the index does not set the other end
                          // of the link. "Work" then lists a message that itself still points to
                          // the Inbox. The block ends the pause before anything else is done.
                          HLinkingPause pause(InterfaceOf<HRelation>(elements));
                          ASSERT_EQ(elements->Add(*message->GetProperty("CTime"), message), 1);
                      }
                      // The base class's Delete is called by its full name, so an override in the
                      // element's own class does not run and nothing takes the memo out of the
                      // indexes. That leaves entries for an object that can no longer be loaded.
                      static_cast<HPersist*>(memo)->HPersist::Delete();
                  }),
                  0);
        const MailState taroBefore = ReadMail("taro");
        const MailState hanakoBefore = ReadMail("hanako");
        const std::string workElements = taroBefore.at("c:Work").at("R:Elements");
        ASSERT_NE(workElements.find("e:message@"), std::string::npos) << workElements;
        ASSERT_NE(workElements.find("lost@"), std::string::npos) << workElements;

        // The repair writes to the program's general log and not to the upgrade log, so this file
        // has to be cleared as well for the check to speak of this run alone.
        fs::remove(scratch / "quaden.log");
        const CgiResult run = Upgrade();
        ASSERT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
        // Only the user whose indexes were rebuilt is named in the log.
        const std::string repairLog = ReadFileText(scratch / "quaden.log");
        const std::string repaired = "HMyFolderConvert.RepairRelation: Repaired dataMap. UID=";
        EXPECT_EQ(repairLog.find(repaired + std::to_string(user)) != std::string::npos, c.converts) << repairLog;
        EXPECT_EQ(repairLog.find(repaired + std::to_string(userIDs["hanako"])), std::string::npos) << repairLog;
        // The rebuilt indexes hold exactly the elements that still load and
        // link back to them; nothing else changes.
        MailState expected = taroBefore;
        if (c.converts) {
            // "Work" loses both wrong entries: the message, which does not link back to it, and
            // the lost memo. The Inbox is not edited here, so the message must still be listed
            // there. The memo also has to leave the other two indexes that listed it.
            expected["c:Work"]["R:Elements"] = Without(workElements, {"e:message", "lost"});
            expected["c:Work"]["R:WhatsNew"] = Without(taroBefore.at("c:Work").at("R:WhatsNew"), {"lost"});
            expected["Cabinet.Elements"]["map"] = Without(taroBefore.at("Cabinet.Elements").at("map"), {"lost"});
        }
        EXPECT_EQ(RenderMailState(ReadMail("taro")), RenderMailState(expected));
        EXPECT_EQ(RenderMailState(ReadMail("hanako")), RenderMailState(hanakoBefore));
    }
}

// --- A new installation's first start lists the patches as applied.

TEST_F(UpgradePatchFailure, TheFirstStartListsEveryPatchAndTheUpgradeRunsNone)
{
    // "Uninitialized" makes this a store that has not been started yet, with version and scheme
    // already current. The alerts are put in beforehand to serve as a witness: a patch that really
    // ran would change their count.
    MakeMainStore({{"Uninitialized", 1}, {"Ver", 10851}, {"SchemeVer", 12}}, {"one"});
    AddAlerts("one", 101);
    ASSERT_EQ(RunRequest(1, {}, [](TestRootSystem& system) {
                  // The hooks are installed inside the request, as it runs in its own process, and
                  // before PrepareLogin, which is the call that has to bring the store through its
                  // first start.
                  InstallUpgradeHooks();
                  system.PrepareLogin();
              }),
              0);
    EXPECT_EQ(UpgradeConfig(), "10851 id S-1779 S-2969");
    // Checks the kind of each patch's "TimeStamp" and not its value, which depends on the clock:
    // "t" for a real time stamp, "-" for anything else. Two patches must give "tt".
    const std::string stamps = ReadStore("quaden.odbx", [](HSQLiteDatabase& store) {
        std::string text;
        HCollection* patches = InterfaceOf<HCollection>(store.GetObject("Config")->GetObject("Patches"));
        for (HIterator* it = patches->GetIterator(); it->HasNext();)
            text += it->GetNext()->GetProperty("TimeStamp")->GetTag() == HValue::kTimeStamp ? "t" : "-";
        return text;
    });
    EXPECT_EQ(stamps, "tt");
    const CgiResult run = Upgrade();
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errorOutput << Log();
    EXPECT_EQ(Log().find("Applying patch"), std::string::npos) << Log();
    // In the failure test above, a run of S-2969 turns 101 into -1. Here the count has to stay at
    // 101, which shows that being listed is enough to keep a patch from running.
    EXPECT_EQ(AlertCount("one"), 101) << "the listed patch did not run";
    EXPECT_EQ(UpgradeConfig(), "10851 id S-1779 S-2969");
}

} // namespace
