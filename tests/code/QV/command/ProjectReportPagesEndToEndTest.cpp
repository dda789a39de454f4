// The project and report pages behind a real lighttpd with stored users:
// taro makes a project on ProjectList, a theme, a task for hanako, a
// document and a comment on ProjectView, and imports a plan from a CSV file
// (written by Python's csv module) on ProjectImport, once whole and once
// with a bad row that changes nothing; on ReportList he adds a form item,
// writes two reports, finds one by a query, and hanako comments on it.
// Each run is checked by the stores afterwards: the texts by Python's
// sqlite3 module, the trees and lists by the stores read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "QV/program/ProgramEntry.h"
#include "QVObject/common/IdVectors.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HMap.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/store/HSQLiteDatabase.h"
#include "program/LoginBrowser.h"
// The define stands ahead of the include so that the header sees it. QV_SOURCE_ROOT has to be a
// string literal, because the path is built by joining adjacent literals.
#define QV_PYTHON_CSV_WRITER QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/write_schedule_csv.py"
#include "common/PythonCsvFile.h"

namespace browser_tests {
namespace {

// Drives the pages through Browse and reads the store files afterwards without going through the
// pages, so a value has to be in the files to be seen. In this class the stores are opened only
// inside child processes or by Python, never in the test process itself.
class ProjectReportPages : public LoginThroughLighttpd {
protected:
    // The base set-up runs first because the steps below use the home directory and the account
    // ids in m_ids.
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        // Any false returned in the child fails the set-up here, so no test runs on half-prepared
        // stores.
        ASSERT_TRUE(RunInChildProcess([&] {
            HSQLiteDatabase main;
            HDatabaseException error(0);
            if (!main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 3, &error, 10, nullptr))
                return false;
            HCollection* users = InterfaceOf<HCollection>(main.GetObject("Users"));
            // Gives the accounts display names such as "taro san"; the plan files name people in
            // this form next to their ids. Each id in m_ids must belong to a stored user, as the
            // result of GetByID is used at once.
            for (const auto& [account, id] : m_ids)
                users->GetByID(static_cast<uint32_t>(std::stoul(id)))
                    ->SetProperty("Name", HValue().SetString((account + " san").c_str()));
            if (!main.Commit(1) || !main.Close(nullptr))
                return false;
            // The stores of the two applications, each with its root, as a
            // new installation has them.
            for (const auto& [file, root] : {std::pair{"project", "Project"}, std::pair{"report", "Report"}}) {
                const std::string path = Home() + "/tx5/data/" + file + ".odbx";
                // Clears the way for Create below. A file that is not there is no error for
                // remove, which then just returns false.
                std::filesystem::remove(path);
                HSQLiteDatabase store;
                // The chain stops at the first step that fails. The root is stored under the name
                // "Project" or "Report", and Read later asks for it by the same name, so the two
                // have to agree.
                if (!store.Create(path.c_str(), 3, nullptr) || store.SetObject(root, store.CreateObject("Object")) != 1 ||
                    !store.Commit(1) || !store.Close(nullptr))
                    return false;
            }
            return true;
        }));
    }

    // How many stored objects of the file hold each text, as Python's
    // sqlite3 module reads it (after its integrity check).
    static std::vector<int> Holding(const std::string& file, const std::vector<std::string>& texts)
    {
        // The script gets the store's path on the first line and then one text per line, so a text
        // must not contain a line break.
        std::string input = Home() + "/tx5/data/" + file + "\n";
        for (const std::string& text : texts)
            input += text + "\n";
        std::istringstream output(RunPythonReference("store_texts.py", input));
        // The first word of the output is the result of the integrity check and has to be taken
        // off before the numbers. A result other than "ok" is recorded as a failure, but the
        // counts are still read.
        std::string check;
        output >> check;
        EXPECT_EQ(check, "ok") << file;
        std::vector<int> counts;
        // Reads until no further number can be extracted. With too few counts the vector is
        // shorter than the expected one, and the caller's comparison fails.
        for (int count; output >> count;)
            counts.push_back(count);
        return counts;
    }
    // What read answers about the store's root, read in a child.
    static std::string Read(const char* file, const char* rootName, const std::function<std::string(HObject*)>& read)
    {
        // The answer comes back through a file, because what the child changes in its own memory
        // is lost when it ends. For the same reason read should only return text and not assign to
        // captured variables. Removing the file first keeps the answer of an earlier Read from
        // being taken for this one.
        const std::string out = Home() + "/read.txt";
        std::filesystem::remove(out);
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterStoredClasses();
            HSQLiteDatabase store;
            HDatabaseException error(0);
            if (!store.Open((Home() + "/tx5/data/" + file).c_str(), 1, &error, 10, nullptr))
                return false;
            HObject* root = store.GetObject(rootName);
            // A missing root gives its own text, so it can't be confused with an empty answer. The
            // temporary stream is closed at the end of the statement, which puts the whole text in
            // the file before the child ends.
            std::ofstream(out) << (root ? read(root) : "(no root)");
            return store.Close(nullptr);
        }));
        return FileBytes(out);
    }
    static std::string Text(HObject* object, const char* name)
    {
        // A null object, a property without text and an empty text all give "". Callers that must
        // tell a missing object apart test for it before they call this.
        const char* text = object ? object->GetProperty(name)->GetString() : nullptr;
        return text ? text : "";
    }
    // The "Name" of each member of the collection, joined by ",".
    static std::string Names(HObject* collection, const char* property = "Name")
    {
        std::string names;
        auto* list = InterfaceOf<HCollection>(collection);
        // A null list or a null iterator ends the loop at once and gives "". Two members "Design"
        // and "Build" would give "Design,Build", in the order of the iterator.
        for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
            names += (names.empty() ? "" : ",") + Text(it->GetNext(), property);
        return names;
    }
    // The project of the id as the project store holds it (its map of
    // projects by id), or null.
    static HObject* ProjectIn(HObject* root, const std::string& pid)
    {
        // The map's keys are numeric ids, so pid has to be decimal text; std::stoul throws on an
        // empty string. That is why the tests assert that the id is not empty before they get
        // here.
        auto* projects = InterfaceOf<HMap>(root->GetObject("Projects"));
        return projects ? projects->Lookup(IdValue(static_cast<uint32_t>(std::stoul(pid)))) : nullptr;
    }
    // The project's themes, then its tasks. (Its name is in the main
    // store's list of projects.)
    static std::string Tree(const std::string& pid)
    {
        // One theme "Design" and one task "Screens" give "Design|Screens", and a project with
        // neither gives "|". The answer holds names only and does not tell which theme a task
        // belongs to.
        return Read("project.odbx", "Project", [&](HObject* root) {
            HObject* project = ProjectIn(root, pid);
            if (!project)
                return std::string("(no project)");
            return Names(project->GetObject("ThemeSet")) + "|" + Names(project->GetObject("TaskSet"));
        });
    }
    static std::string Match(const std::string& text, const std::string& pattern)
    {
        // Returns the first group, so the pattern needs one pair of parentheses. No match gives
        // "", which the tests use as the sign that a page did not show the expected part.
        std::smatch found;
        return std::regex_search(text, found, std::regex(pattern)) ? found[1].str() : "";
    }
    static std::string Made(const BrowserAnswer& answer) { return Match(answer.body, "<span id=\"made\">(\\d+)</span>"); }
    // Step is taken by value, so the result of Posted can be passed in directly and comes back
    // with the file added under the form field "File".
    static Step WithFile(Step step, const std::string& fileName, const std::string& bytes)
    {
        step.files["File"] = {fileName, bytes};
        return step;
    }
    // The rows as Python's csv module writes them in UTF-8.
    static std::string CsvBytes(const std::vector<std::vector<std::string>>& rows)
    {
        // Each call writes to the same path, which does no harm because the bytes are returned as
        // a string. The name that the server sees is chosen separately in WithFile.
        const std::string path = Home() + "/plan.csv";
        EXPECT_TRUE(WritePythonCsvRows(rows, path, "utf-8"));
        return FileBytes(path);
    }
    // The result starts with "&" and so must follow another field. Dates("SetDate", 2031, 2, 1)
    // gives "&SetDate.Year=2031&SetDate.Month=2&SetDate.Day=1", without leading zeros.
    static std::string Dates(const std::string& name, int year, int month, int day)
    {
        return "&" + name + ".Year=" + std::to_string(year) + "&" + name + ".Month=" + std::to_string(month) + "&" +
               name + ".Day=" + std::to_string(day);
    }
};

// The work is split into several runs because each needs an id shown by the one before: the
// project and its root, then the theme, then the document.
TEST_F(ProjectReportPages, AProjectGrowsThemesTasksDocumentsAndComments)
{
    const std::string taro = m_ids["taro"];
    const std::string hanako = m_ids["hanako"];
    // The login is step 0 of each run, so the answer to the first real request has the index 1.
    // The size is asserted before the answers are indexed.
    const auto made = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted("rw=1&page=ProjectList&Do=Entry&Name=Launch&UID=" + taro + "&Members=" + taro + "&Members=" + hanako +
                   Dates("SetDate", 2031, 1, 1) + Dates("EndDate", 2031, 12, 31),
               "?page=ProjectList"),
        Get("ProjectList"),
    });
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[1].error, "") << made[1].body;
    const std::string pid = Match(made[1].body, "<span id=\"pid\">(\\d+)</span>");
    ASSERT_FALSE(pid.empty()) << made[1].body;
    // The root's id is taken from the project's link in the list. The pattern has "&amp;" because
    // it is matched against the HTML source, and the ending ">Launch<" ties it to the link of this
    // project.
    const std::string root = Match(made[2].body, "page=ProjectView&amp;PID=" + pid + "&amp;Root=(\\d+)\">Launch<");
    ASSERT_FALSE(root.empty()) << made[2].body;

    const std::string view = "page=ProjectView&PID=" + pid + "&Root=" + root;
    // Pos names the place in the tree: here the root, so the theme lies directly under the
    // project. The task and the document below give the theme's id instead.
    const auto theme = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted(view + "&Do=Theme&Name=Design&LID=" + taro + "&Pos=" + root + Dates("SetDate", 2031, 2, 1) +
                   Dates("EndDate", 2031, 6, 30),
               "?" + view),
    });
    ASSERT_EQ(theme.size(), 2u);
    const std::string themeID = Made(theme[1]);
    ASSERT_FALSE(themeID.empty()) << theme[1].body;
    // In form data "+" stands for a space, so "Screen+spec" is expected in the store as "Screen
    // spec".
    const auto task = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted(view + "&Do=Task&Name=Screens&Members=" + hanako + "&Pos=" + themeID + Dates("SetDate", 2031, 2, 1) +
                   Dates("EndDate", 2031, 3, 31),
               "?" + view),
        Posted(view + "&Do=Document&Name=Screen+spec&Contents=Three+screens+first&Pos=" + themeID, "?" + view),
    });
    ASSERT_EQ(task.size(), 3u);
    EXPECT_FALSE(Made(task[1]).empty()) << task[1].body;
    const std::string docID = Made(task[2]);
    ASSERT_FALSE(docID.empty()) << task[2].body;
    // hanako, a member, comments on the document and sees the tree.
    const auto commented = Browse({
        Login("hanako", "hana-pw", "&page=QVIndex"),
        Posted(view + "&Do=Comment&DID=" + docID + "&Comment=Looks+right+to+me", "?" + view),
        Get("ProjectView&PID=" + pid + "&Root=" + root),
    });
    ASSERT_EQ(commented.size(), 3u);
    EXPECT_FALSE(Made(commented[1]).empty()) << commented[1].body;
    // The expected text is HTML-escaped; a reader of the page sees "Design > Screens", the task
    // below its theme.
    EXPECT_TRUE(Shows(commented[2], "Design &gt; Screens")) << commented[2].body;

    EXPECT_EQ(Tree(pid), "Design|Screens");
    EXPECT_EQ(Holding("quaden.odbx", {"Launch"}), (std::vector<int>{1})) << "the list entry of the project";
    // Joins name, contents, comments and parent into one string, so a single comparison covers
    // them and a failure shows them together. Inside the lambda root is the store's root object
    // and hides the string root from the page link.
    EXPECT_EQ(Read("project.odbx", "Project",
                   [&](HObject* root) {
                       HObject* project = ProjectIn(root, pid);
                       auto* docs = InterfaceOf<HCollection>(project ? project->GetObject("DocSet") : nullptr);
                       HObject* doc = docs ? docs->GetByID(static_cast<uint32_t>(std::stoul(docID))) : nullptr;
                       if (!doc)
                           return std::string("(no document)");
                       // The relation "Parent" has to lead to the theme whose id was posted as
                       // Pos.
                       return Text(doc, "Name") + "|" + Text(doc, "Contents") + "|" +
                              Names(doc->GetObject("Comments"), "Contents") + "|" +
                              Text(InterfaceOf<HTarget>(doc)->GetRelation("Parent"), "Name");
                   }),
              "Screen spec|Three screens first|Looks right to me|Design");
    EXPECT_EQ(Holding("project.odbx", {"Three screens first", "Looks right to me"}), (std::vector<int>{1, 1}));
    // The task is hanako's: the task and its notification mark name her.
    EXPECT_EQ(Read("project.odbx", "Project",
                   [&](HObject* root) {
                       HObject* project = ProjectIn(root, pid);
                       auto* tasks = InterfaceOf<HCollection>(project ? project->GetObject("TaskSet") : nullptr);
                       HIterator* it = tasks ? tasks->GetIterator() : nullptr;
                       // The first task is enough, because this test makes only one in a new
                       // project.
                       HObject* screens = it && it->HasNext() ? it->GetNext() : nullptr;
                       auto* target = InterfaceOf<HTarget>(screens);
                       // Several members would be joined by commas, so equality with hanako's id
                       // also shows that taro, who made the task, was not added as a member.
                       return target ? Names(target->GetRelation("Members"), "UID") : std::string("(no task)");
                   }),
              hanako);
}

TEST_F(ProjectReportPages, APlanIsImportedWholeOrNotAtAll)
{
    const std::string taro = m_ids["taro"];
    const std::string hanako = m_ids["hanako"];
    // The number in the project and task rows is followed by that many pairs of name and id: "2"
    // by taro and hanako, "1" by hanako. A parent is given as a path from the project's name, with
    // one backslash in the file. The milestone row has its date before its name.
    const std::string plan = CsvBytes({{"Project", "Imported plan", "2031/1/1", "2031/12/31", "", "", "From a file",
                                        "taro san", taro, "2", "taro san", taro, "hanako san", hanako},
                                       {"Theme", "Design", "Imported plan", "2031/2/1", "2031/6/30", "taro san", taro},
                                       {"Task", "Screens", "Imported plan\\Design", "2031/2/1", "2031/3/31", "", "",
                                        "first screens", "1", "hanako san", hanako},
                                       {"Milestone", "2031/6/30", "Review", "halfway"}});
    // Upload and import are two requests within one login. The second names the encoding but no
    // file, so it relies on the upload just before it.
    const auto imported = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        WithFile(Posted("page=ProjectImport&Do=Upload", "?page=ProjectImport"), "plan.csv", plan),
        Posted("rw=1&page=ProjectImport&Do=ImportCSV&fencoding=UTF-8", "?page=ProjectImport"),
    });
    ASSERT_EQ(imported.size(), 3u);
    EXPECT_TRUE(Shows(imported[1], "id=\"uploaded\"")) << imported[1].body;
    EXPECT_EQ(imported[2].error, "") << imported[2].body;
    const std::string pid = Match(imported[2].body, "<span id=\"pid\">(\\d+)</span>");
    ASSERT_FALSE(pid.empty()) << imported[2].body;
    EXPECT_EQ(Tree(pid), "Design|Screens");
    EXPECT_EQ(Holding("project.odbx", {"From a file", "first screens", "halfway"}), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Holding("quaden.odbx", {"Imported plan"}), (std::vector<int>{1})) << "the list entry of the project";

    // Into the same project: a good theme and task, then a task under a
    // theme it does not have. Nothing of it stays.
    const std::string bad = CsvBytes({{"Theme", "Build", "Imported plan", "2031/7/1", "2031/9/30", "taro san", taro},
                                      {"Task", "Code", "Imported plan\\Build", "2031/7/1", "2031/7/31"},
                                      {"Task", "Lost", "Imported plan\\Nowhere", "2031/7/1", "2031/7/31"}});
    // The PID field sends the rows into the project made above; the first import had none and made
    // a new project.
    const auto failed = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        WithFile(Posted("page=ProjectImport&Do=Upload", "?page=ProjectImport"), "bad.csv", bad),
        Posted("rw=1&page=ProjectImport&Do=ImportCSV&fencoding=UTF-8&PID=" + pid, "?page=ProjectImport"),
    });
    ASSERT_EQ(failed.size(), 3u);
    EXPECT_NE(failed[2].error, "") << failed[2].body;
    EXPECT_EQ(Tree(pid), "Design|Screens");
    // Tree sees only what hangs in the project's sets. Counting the texts in the file also finds
    // an object that was stored but never linked.
    EXPECT_EQ(Holding("project.odbx", {"Build", "Code"}), (std::vector<int>{0, 0}));
}

// The form item has to come first, because its id is part of the names of the fields with which
// the reports are written.
TEST_F(ProjectReportPages, AReportWithItsFormItemIsFoundByAQueryAndCommented)
{
    const std::string taro = m_ids["taro"];
    const std::string hanako = m_ids["hanako"];
    const auto item = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted("page=ReportList&Do=Item&Name=Outcome&Type=Text&Cols=40&Rows=2", "?page=ReportList"),
    });
    ASSERT_EQ(item.size(), 2u);
    const std::string itemID = Made(item[1]);
    ASSERT_FALSE(itemID.empty()) << item[1].body;
    // The shared part of both reports. The item's id appears twice in a full request: for an id of
    // 12 as "Item=12" and as the field "12=Order+signed", which carries the value.
    const std::string write = "page=ReportList&Do=Write&SSID=1-report&Member=" + taro + "&Member=" + hanako +
                              Dates("SetDate", 2031, 5, 20) + "&Item=" + itemID;
    // Two reports are written before the search, so the query has one to find and one to leave
    // out. The fields of its single condition end in 0.
    const auto written = Browse({
        Login("taro", "secret1", "&page=QVIndex"),
        Posted(write + "&Subject=Visit+to+Tanaka&Partner=Tanaka+Ltd&" + itemID + "=Order+signed",
               "?page=ReportList&Item=" + itemID),
        Posted(write + "&Subject=Call+with+Suzuki&Partner=Suzuki+Co&" + itemID + "=Call+again", "?page=ReportList"),
        Posted("page=ReportList&Do=Search&CC=1&IID0=Subject&Expr0=1&Text0=Tanaka", "?page=ReportList"),
    });
    ASSERT_EQ(written.size(), 4u);
    const std::string rid = Made(written[1]);
    const std::string other = Made(written[2]);
    ASSERT_FALSE(rid.empty()) << written[1].body;
    ASSERT_FALSE(other.empty()) << written[2].body;
    EXPECT_EQ(written[3].error, "") << written[3].body;
    // In this regex syntax "[^]" matches any character including line breaks, which "." does not.
    // The lazy "*?" stops at the first closing tag, so nothing after the list is taken in.
    const std::string found = Match(written[3].body, "<ul id=\"found\">([^]*?)</ul>");
    EXPECT_NE(found.find("<span class=\"rid\">" + rid + "</span> Visit to Tanaka"), std::string::npos)
        << written[3].body;
    // Looks only inside the found list, since the name may stand elsewhere on the page. An empty
    // list would pass here but has already failed the check above.
    EXPECT_EQ(found.find("Suzuki"), std::string::npos) << found;

    // hanako, a member, comments on it.
    const auto commented = Browse({
        Login("hanako", "hana-pw", "&page=QVIndex"),
        Posted("page=ReportList&Do=Comment&RID=" + rid + "&Comment=Well+done", "?page=ReportList"),
    });
    ASSERT_EQ(commented.size(), 2u);
    EXPECT_EQ(commented[1].error, "") << commented[1].body;

    EXPECT_EQ(Read("report.odbx", "Report",
                   [&](HObject* root) {
                       auto* reports = InterfaceOf<HCollection>(root->GetObject("Reports"));
                       HObject* report = reports ? reports->GetByID(static_cast<uint32_t>(std::stoul(rid))) : nullptr;
                       if (!report)
                           return std::string("(no report)");
                       auto* values = InterfaceOf<HRecord>(report);
                       const uint32_t id = static_cast<uint32_t>(std::stoul(itemID));
                       // The value is stored under the item's id, not under its name "Outcome". It
                       // is asked for only if the report has it, and a null text becomes "" on the
                       // next line.
                       const char* value = values && values->HasValue(id) ? values->GetValue(id)->GetString() : "";
                       return Text(report, "Subject") + "|" + (value ? value : "") + "|" +
                              Names(report->GetObject("Comments"), "Contents");
                   }),
              "Visit to Tanaka|Order signed|Well done");
    // Also covers what the read above leaves out: the second report's value and the item's own
    // name, each held by one object.
    EXPECT_EQ(Holding("report.odbx", {"Order signed", "Call again", "Well done", "Outcome"}),
              (std::vector<int>{1, 1, 1, 1}));
}

} // namespace
} // namespace browser_tests
