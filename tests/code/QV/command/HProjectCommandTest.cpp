// The command object "Project" as the project pages call it, one request
// per step in a scratch installation with a project store: every name in
// any letter case, projects with their themes, tasks and lists, who may
// read, change and delete another user's project, the form key that
// deleting and handing over a project need, and the searches and object
// stack the pages use while rendering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "common/PythonCsvFile.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectAccess.h"
#include "QVObject/project/ProjectStore.h"
#include "objects/model/HCollection.h"
#include "objects/model/HMap.h"

namespace {

HValue Date(int year, int month, int day)
{
    HValue value;
    value.SetDate(HDate{static_cast<int16_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day)});
    return value;
}

class ProjectCommand : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/project.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("Project", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
        NameUsers();
    }

    // The answer of one call as another ordinary user than taro, from
    // that user's posted form.
    std::string AnswerAs(const char* account, const char* method, const Parameters& parameters,
                         const std::vector<HValue>& arguments)
    {
        std::filesystem::remove(scratch / "notes");
        const int code = RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            system.LogIn(userIDs[account]);
            system.formPost = true;
            SetResourceFolders((scratch / "tx5/res").c_str(), nullptr);
            HQVScriptHost host;
            SetScriptHost(&host);
            Note(Call("Project", method, parameters, arguments));
            SetScriptHost(nullptr);
        });
        if (code != 0)
            return "code " + std::to_string(code);
        const std::string notes = Notes();
        return notes.empty() ? notes : notes.substr(0, notes.size() - 1);
    }

    // The users' display names: their accounts with a capital.
    void NameUsers()
    {
        HSQLiteDatabase store;
        HDatabaseException error(0);
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
        auto* users = InterfaceOf<HCollection>(store.GetObject("Users"));
        for (const auto& [account, id] : userIDs) {
            std::string name = account;
            name[0] = static_cast<char>(name[0] - 'a' + 'A');
            users->GetByID(id)->SetProperty("Name", name.c_str());
        }
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }

    HValue UserID(const char* account) { return IntegerValue(static_cast<int32_t>(userIDs[account])); }

    // A project of taro's making and leading, taro its only member; its
    // id as a value.
    HValue NewProject(const char* name, bool isPrivate = false)
    {
        Parameters form = {{"Name", TextValue(name)},         {"UID", UserID("taro")},
                           {"Members", UserID("taro")},       {"SetDate", Date(2024, 1, 1)},
                           {"EndDate", Date(2024, 12, 31)}};
        if (isPrivate)
            form.push_back({"Private", TextValue("1")});
        const std::string pid = Answer(kUser, "Project", "Entry", form);
        EXPECT_GT(std::atoi(pid.c_str()), 0) << pid;
        return IntegerValue(std::atoi(pid.c_str()));
    }
    // The project root's "Access": private projects are for their
    // creators and members only.
    void SetAccessSetting()
    {
        HSQLiteDatabase store;
        HDatabaseException error(0);
        ASSERT_TRUE(store.Open((scratch / "tx5/data/project.odbx").c_str(), 3, &error, 0, nullptr));
        store.GetObject("Project")->SetProperty("Access", "1");
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
    // A property of the project, as the store holds it after the request.
    std::string ProjectProperty(const HValue& pid, const char* name)
    {
        return InRequest(kAdmin, [&] {
            HObject* project = HProjectLogic::FindProject(pid.GetDWord());
            if (!project)
                return std::string("(no project)");
            const char* text = project->GetProperty(name)->GetString();
            return std::string(text ? text : "");
        });
    }
};

// Every name of the table, in another letter case, reaches its own handler:
// called by taro without the parameters of a form, each answers what its
// handler answers then (the project 0 names nothing: 501); unknown names,
// too few arguments and arguments of another kind answer null, and none of
// those calls changes a store.
TEST_F(ProjectCommand, EveryNameInAnyCaseReachesItsMethod)
{
    ExpectEveryRowFound("Project");
    const HValue pid = NewProject("Plan");
    const HValue none = IntegerValue(0);
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        const char* answer;
    } reached[] = {
        {"canmodifytaskstate", {pid, none}, "0"},
        {"CANMODIFYTASKSTATE", {pid}, "0"},
        {"isaccessread", {}, "1"},
        {"ISACCESSMODIFY", {}, "code 501"},
        {"isAccessManage", {}, "code 501"},
        {"adjustdate", {TextValue("A")}, "0"},
        {"DELETE", {}, "code 10103"},
        {"finish", {}, "code 501"},
        {"Resume", {}, "code 501"},
        {"MODIFYMANAGER", {pid}, "(null)"},
        {"modifymanager", {pid, none}, "code 16221"},
        {"entrytheme", {}, "code 501"},
        {"modifytheme", {}, "code 501"},
        {"DELETETHEME", {}, "code 501"},
        {"entrytask", {}, "code 501"},
        {"MODIFYTASK", {}, "code 501"},
        {"deletetask", {}, "code 501"},
        {"starttask", {}, "code 501"},
        {"FINISHTASK", {}, "code 501"},
        {"settaskstatus", {}, "code 501"},
        {"additem", {}, "code 501"},
        {"modifyitem", {}, "code 501"},
        {"DELETEITEM", {}, "code 501"},
        {"addlink", {}, "code 501"},
        {"MODIFYLINK", {}, "code 501"},
        {"deletelink", {}, "code 501"},
        {"ADDMILESTONE", {}, "code 501"},
        {"modifymilestone", {}, "code 501"},
        {"deletemilestone", {}, "code 501"},
        {"setmessage", {}, "code 501"},
        {"SETUSERMEMO", {}, "code 501"},
        {"update", {}, "code 501"},
        {"adddocument", {}, "code 501"},
        {"MODIFYDOCUMENT", {}, "code 501"},
        {"deletedocument", {}, "code 501"},
        {"setdocumentnotify", {}, "code 501"},
        {"LOCKDOCUMENT", {}, "code 501"},
        {"releasedocument", {}, "code 501"},
        {"copydraft", {}, "code 501"},
        {"DELETECOMMENT", {}, "code 501"},
        {"limitpath", {}, "code 501"},
        {"getpathselect", {IntegerValue(1), none, none}, "code 501"},
        {"GETPATHSELECT", {IntegerValue(1), none}, "(null)"},
        {"setpersonalview", {}, "code 501"},
        {"READ", {}, "(null)"},
        {"read", {none}, "code 501"},
        {"ismodifiedcontents", {pid}, "(null)"},
        {"IsModifiedContents", {pid, none}, "code 501"},
        {"createsearch", {TextValue("x")}, "(null)"},
        {"createsearch", {}, "(object)"},
        {"DESTROYSEARCH", {}, "(null)"},
        {"destroysearch", {TextValue("x")}, "(null)"},
        {"getpathstring", {TextValue("x")}, "(null)"},
        {"GETPARENTPROJECT", {TextValue("x")}, "(null)"},
        {"getdocnotifystring", {TextValue("x")}, "(null)"},
        {"gettaskmembersstring", {TextValue("x")}, "(null)"},
        {"GETPROJECTSEARCH", {}, "(object)"},
        {"pushobject", {TextValue("x")}, "(null)"},
        {"POPOBJECT", {}, "(null)"},
        {"sortitems", {TextValue("x")}, "(null)"},
        {"enumitems", {none, none, none, none}, "(null)"},
        {"EnumItems", {none, none, none, none, IntegerValue(7)}, "7"},
        {"changememberorder", {TextValue("x")}, "(null)"},
        {"changememberorder", {TextValue("x"), TextValue("UID")}, "(null)"},
        {"simplereply", {}, "code 501"},
        {"ProjectEntry", {}, "(null)"},
        {"", {}, "(null)"},
    };
    const auto before = StoreRows();
    // Every answer first: a failed check in this process would fail every
    // later request's child as well.
    std::vector<std::string> answers;
    std::vector<std::string> changing;
    for (const auto& c : reached) {
        const auto rows = StoreRows();
        answers.push_back(Answer(kUser, "Project", c.method, {}, c.arguments));
        if (StoreRows() != rows)
            changing.push_back(c.method);
    }
    for (size_t i = 0; i < answers.size(); ++i)
        EXPECT_EQ(answers[i], reached[i].answer) << reached[i].method << " (row " << i << ")";
    EXPECT_EQ(changing, std::vector<std::string>{}) << "a refused or empty call changed a store";
    // The form methods that make something, without their values.
    EXPECT_EQ(Answer(kUser, "Project", "ENTRY", {{"Name", TextValue("no leader")}}), "code 10204");
    EXPECT_EQ(Answer(kUser, "Project", "modify", {{"PID", pid}}), "code 10204");
    EXPECT_EQ(Answer(kUser, "Project", "Importcsv", {{"PID", pid}}), "code 501");
    EXPECT_EQ(Answer(kUser, "Project", "addcomment", {{"Comment", TextValue("x")}}), "code 501");
    EXPECT_EQ(StoreRows(), before);
}

// Taro's private project, called by a guest, by hanako (neither creator
// nor member) and by taro: the guest and hanako are refused with their
// codes (the access questions answer null) and change no store; taro's
// calls take effect.
TEST_F(ProjectCommand, AnotherUsersProjectIsRefusedAndUnchanged)
{
    SetAccessSetting();
    const HValue pid = NewProject("Secret", true);
    const HValue other = NewProject("Other");
    const HValue leader = UserID("taro");
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
        const char* guest;
        const char* stranger;
        const char* owner;  // "#": an id above 0
    } rows[] = {
        {"IsAccessRead", {{"PID", pid}}, {}, "(null)", "(null)", "1"},
        {"IsAccessModify", {{"PID", pid}}, {}, "(null)", "(null)", "1"},
        {"IsAccessManage", {{"PID", pid}}, {}, "(null)", "(null)", "1"},
        {"GetPathSelect", {{"PID", pid}}, {IntegerValue(1), IntegerValue(0), IntegerValue(0)}, "code 10102",
         "code 10103", ""},
        {"LimitPath", {{"PID", pid}}, {}, "code 10102", "code 10103", "(null)"},
        {"SetPersonalView", {{"PID", pid}, {"View", IntegerValue(2)}}, {}, "code 10102", "code 10103", "(null)"},
        {"Read", {{"PID", pid}}, {IntegerValue(5)}, "code 10102", "code 10103", "(null)"},
        {"Update", {{"PID", pid}}, {}, "code 10102", "code 10103", "(null)"},
        {"SetMessage", {{"PID", pid}, {"Memo", TextValue("note")}}, {}, "code 10102", "code 10103", "(null)"},
        {"Modify",
         {{"PID", pid}, {"Name", TextValue("Renamed")}, {"UID", leader}, {"Members", leader},
          {"SetDate", Date(2024, 1, 1)}, {"EndDate", Date(2024, 12, 31)}},
         {}, "code 10102", "code 10103", "(null)"},
        {"AddItem", {{"PID", pid}, {"Name", TextValue("Cost")}, {"Type", TextValue("Text")}}, {}, "code 10102",
         "code 10103", "#"},
        {"AddLink", {{"PID", pid}, {"Name", TextValue("Site")}, {"URL", TextValue("https://a.example/")}}, {},
         "code 10102", "code 10103", "#"},
        {"AddMilestone", {{"PID", pid}, {"Name", TextValue("Review")}, {"SetDate", Date(2024, 6, 1)}}, {},
         "code 10102", "code 10103", "#"},
        {"SetUserMemo", {{"PID", pid}, {"ID", leader}, {"Memo", TextValue("lead")}}, {}, "code 10102",
         "code 10103", "(null)"},
        {"ModifyManager", {}, {pid, leader}, "code 10102", "code 10103", "(null)"},
        {"Finish", {{"PID", pid}}, {}, "code 10102", "code 10103", "(null)"},
        {"Resume", {{"PID", pid}}, {}, "code 10102", "code 10103", "(null)"},
        {"Delete", {{"PID", other}}, {}, "code 10102", "code 10103", "(null)"},
    };
    std::vector<std::string> answers;
    std::vector<std::string> changedByRefusal;
    for (const auto& row : rows) {
        for (const Actor actor : {kGuest, kUser}) {
            // hanako is the stranger: the fixture's ordinary user is taro.
            const auto before = StoreRows();
            answers.push_back(actor == kGuest ? Answer(kGuest, "Project", row.method, row.parameters, row.arguments)
                                              : AnswerAs("hanako", row.method, row.parameters, row.arguments));
            if (StoreRows() != before && answers.back() != "(null)")
                changedByRefusal.push_back(row.method);
        }
        answers.push_back(Answer(kUser, "Project", row.method, row.parameters, row.arguments));
    }
    const std::string after = ProjectProperty(pid, "Name") + "|" + ProjectProperty(pid, "Memo") + "|" +
                              ProjectProperty(pid, "Finish") + "|" + ProjectProperty(other, "Name");
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(answers[3 * i], rows[i].guest) << rows[i].method << " as a guest";
        EXPECT_EQ(answers[3 * i + 1], rows[i].stranger) << rows[i].method << " as hanako";
        if (std::string(rows[i].owner) == "#")
            EXPECT_GT(std::atoi(answers[3 * i + 2].c_str()), 0) << rows[i].method << ": " << answers[3 * i + 2];
        else
            EXPECT_EQ(answers[3 * i + 2], rows[i].owner) << rows[i].method << " as taro";
    }
    EXPECT_EQ(changedByRefusal, std::vector<std::string>{});
    // Renamed by a form without memo (which clears the message set
    // before), finished and resumed; the other one deleted.
    EXPECT_EQ(after, "Renamed|||(no project)");
}

// Deleting a project or all of them, finishing it (which takes it off its
// members' lists), changing its members and handing it to another leader
// need the session's own form: the administrator, whose right
// would pass, is refused without it and from every request another site
// can forge, and nothing changes.
TEST_F(ProjectCommand, DeletingAndHandingOverNeedTheSessionsForm)
{
    const HValue pid = NewProject("Plan");
    const HValue hanako = UserID("hanako");
    const std::vector<std::function<void()>> changes = {
        [&] { Call("Project", "Delete", {{"PID", pid}}); },
        [&] { Call("Project", "DeleteAll"); },
        [&] { Call("Project", "ModifyManager", {}, {pid, hanako}); },
        [&] { Call("Project", "Finish", {{"PID", pid}}); },
        [&] {
            // The page's names (the dates) are read through the script host.
            HQVScriptHost host;
            SetScriptHost(&host);
            Call("Project", "Modify",
                 {{"PID", pid}, {"Name", TextValue("Renamed")}, {"UID", hanako}, {"Members", hanako},
                  {"SetDate", Date(2024, 1, 1)}, {"EndDate", Date(2024, 12, 31)}});
            SetScriptHost(nullptr);
        },
        [&] { Call("Project", "DeleteTheme", {{"PID", pid}, {"AID", IntegerValue(1)}}); },
        [&] { Call("Project", "DeleteItem", {{"PID", pid}, {"IID", IntegerValue(1)}}); },
    };
    const auto before = StoreRows();
    std::vector<int> codes;
    for (const auto& change : changes) {
        codes.push_back(As(kAdminWithoutForm, change));
        for (const Request forgery : kForgeries)
            codes.push_back(From(forgery, change));
    }
    // Without the right, the form does not help: taro's projects are not
    // hanako's to delete, nor a guest's.
    const std::string withoutRight =
        AnswerAs("hanako", "DeleteAll", {}, {}) + "|" + Answer(kGuest, "Project", "DeleteAll");
    const bool unchanged = StoreRows() == before;
    const int withKey = From(kPostWithKey, changes[1]);
    const std::string name = ProjectProperty(pid, "Name");
    EXPECT_EQ(codes, std::vector<int>(codes.size(), 14011));
    EXPECT_EQ(withoutRight, "code 10103|code 10102");
    EXPECT_TRUE(unchanged) << "a refusal changed a store";
    EXPECT_EQ(withKey, 0);
    EXPECT_EQ(name, "(no project)") << "the administrator's own form deletes";
}

// The answer of a call in the running request, as a value copy.
HValue CallProject(const char* method, const std::vector<HValue>& arguments = {})
{
    HArgs args;
    for (const HValue& value : arguments)
        args.Add(value);
    return *GetQVSystem()->GetObject("Command")->GetObject("Project")->Call(method, args);
}

HValue ObjectValue(HObject* object)
{
    return HValue().SetObject(object);
}

// A tree of themes and tasks made through the command, then the page
// helpers over it: the option lines with their selection, exclusion and
// escaping, the path texts, and the clamping of dates.
TEST_F(ProjectCommand, TreeOfThemesAndTasksAndItsPaths)
{
    const HValue pid = NewProject("Plan");
    const HValue projectObject = IntegerValue(std::atoi(
        InRequest(kUser, [&] { return std::to_string(HProjectLogic::FindProject(pid.GetDWord())->GetID()); })
            .c_str()));
    const auto theme = [&](const char* name, const HValue& pos) {
        return IntegerValue(std::atoi(Answer(kUser, "Project", "EntryTheme",
                                             {{"PID", pid}, {"Name", TextValue(name)}, {"LID", UserID("taro")},
                                              {"Pos", pos}, {"SetDate", Date(2024, 2, 1)}, {"EndDate", Date(2024, 3, 1)}})
                                          .c_str()));
    };
    const HValue rd = theme("R&D", projectObject);
    const HValue other = theme("Other", projectObject);
    const HValue inner = theme("Inner", other);
    const HValue task = IntegerValue(std::atoi(Answer(kUser, "Project", "EntryTask",
                                                      {{"PID", pid}, {"Name", TextValue("T1")}, {"Pos", rd},
                                                       {"SetDate", Date(2024, 2, 1)}, {"EndDate", Date(2024, 2, 2)}})
                                                   .c_str()));
    const std::string outside = Answer(kUser, "Project", "EntryTheme",
                                       {{"PID", pid}, {"Name", TextValue("Late")}, {"LID", UserID("taro")}, {"Pos", rd},
                                        {"SetDate", Date(2024, 1, 1)}, {"EndDate", Date(2024, 3, 1)}});
    const std::string lines = InRequest(kUser, [&] {
        GetRequestArgs().Add("PID")->GetValue() = pid;
        const std::string text =
            CallProject("GetPathSelect", {IntegerValue(1), task, other, TextValue("Longest")}).GetString();
        return text + "#" + RequestParameter("Longest").GetString();
    });
    const std::string themesOnly = InRequest(kUser, [&] {
        GetRequestArgs().Add("PID")->GetValue() = pid;
        return std::string(CallProject("GetPathSelect", {IntegerValue(0), rd, IntegerValue(0)}).GetString());
    });
    const std::string paths = InRequest(kUser, [&] {
        HObject* project = HProjectLogic::FindProject(pid.GetDWord());
        HObject* t1 = HProjectLogic::GetChildMember(project, "TaskSet", task.GetDWord());
        std::string text;
        for (const auto& [object, flag] : std::vector<std::pair<HObject*, int>>{{t1, 0}, {t1, 1}, {t1, 2}, {project, 0}, {project, 1}})
            text += std::string(CallProject("GetPathString", {ObjectValue(object), IntegerValue(flag)}).GetString()) + "|";
        return text;
    });
    ASSERT_GT(rd.GetInt(), 0);
    ASSERT_GT(inner.GetInt(), 0);
    ASSERT_GT(task.GetInt(), 0);
    EXPECT_EQ(outside, "code 16203") << "a theme that begins before its parent";
    EXPECT_EQ(lines, "<option value=\"" + std::to_string(rd.GetInt()) + "\">R&amp;D\n<option value=\"" +
                         std::to_string(task.GetInt()) + "\" selected>R&amp;D &gt; T1\n#15")
        << "the excluded theme goes with what is below it";
    EXPECT_EQ(themesOnly, "<option value=\"" + std::to_string(rd.GetInt()) + "\" selected>R&amp;D\n<option value=\"" +
                              std::to_string(other.GetInt()) + "\">Other\n<option value=\"" +
                              std::to_string(inner.GetInt()) + "\">Other &gt; Inner\n");
    EXPECT_EQ(paths, "R&D > T1|Plan > R&D > T1|R&D > T1||Plan > |");
}

TEST_F(ProjectCommand, AdjustDateClampsIntoTheRange)
{
    const struct {
        HValue date;
        const char* answer;
    } cases[] = {
        {Date(2024, 1, 31), "da.2024.2.1"}, {Date(2024, 2, 1), "da.2024.2.1"}, {Date(2024, 2, 15), "da.2024.2.15"},
        {Date(2024, 2, 29), "da.2024.2.29"}, {Date(2024, 3, 1), "da.2024.2.29"},
    };
    for (const auto& c : cases) {
        const std::string answer = InRequest(kUser, [&] {
            for (const auto& [name, value] : Parameters{{"D", c.date}, {"Lo", Date(2024, 2, 1)}, {"Hi", Date(2024, 2, 29)}})
                GetRequestArgs().Add(name.c_str())->GetValue() = value;
            return std::string(CallProject("AdjustDate", {TextValue("D"), TextValue("Lo"), TextValue("Hi")}).GetString());
        });
        EXPECT_EQ(answer, c.answer) << c.date.GetString();
    }
}

// The page's object stack is last in, first out; DestroySearch frees only
// a search this command made, and only once, and the stack lets go of it.
TEST_F(ProjectCommand, ObjectStackAndSearchesTheCommandMade)
{
    const std::string answer = InRequest(kUser, [&] {
        HObject first;
        HObject second;
        std::string text;
        const auto push = [&](HObject* object) { return std::string(CallProject("PushObject", {ObjectValue(object)}).GetString()); };
        const auto popped = [&] { return CallProject("PopObject").GetObject(); };
        text += push(&first);
        text += push(&second);
        text += popped() == &second ? "b" : "?";
        text += popped() == &first ? "a" : "?";
        text += CallProject("PopObject").IsEmpty() ? "-" : "?";
        HObject* search = CallProject("CreateSearch").GetObject();
        text += search ? "s" : "?";
        push(search);
        text += CallProject("DestroySearch", {ObjectValue(&first)}).IsEmpty() ? "-" : "?";
        text += CallProject("DestroySearch", {ObjectValue(search)}).GetString();
        text += CallProject("DestroySearch", {ObjectValue(search)}).IsEmpty() ? "-" : "?";
        text += CallProject("PopObject").IsEmpty() ? "-" : "?";
        return text;
    });
    EXPECT_EQ(answer, "11ba-s-1--");
}

// A document written from taro's draft in his private project, with a
// comment and its notify list; hanako (no member) and a guest are refused
// every call on it with their codes and change nothing.
TEST_F(ProjectCommand, DocumentsAndCommentsOfAnotherUsersProject)
{
    SetAccessSetting();
    const HValue pid = NewProject("Plan", true);
    const HValue projectObject = IntegerValue(std::atoi(
        InRequest(kUser, [&] { return std::to_string(HProjectLogic::FindProject(pid.GetDWord())->GetID()); })
            .c_str()));
    const std::string init = Answer(kUser, "Project", "InitDraft", {{"PID", pid}});
    const std::string draft = Answer(kUser, "Project", "SetDraft",
                                     {{"Name", TextValue("Minutes")}, {"Contents", TextValue("text")},
                                      {"Members", UserID("taro")}});
    const HValue doc = IntegerValue(std::atoi(
        Answer(kUser, "Project", "AddDocument", {{"PID", pid}, {"Pos", projectObject}, {"Group", TextValue("")}})
            .c_str()));
    const std::string empty = Answer(kUser, "Project", "AddDocument", {{"PID", pid}, {"Pos", projectObject}});
    // Names come from the project's member objects; a memo makes taro's.
    const std::string withoutMember = InRequest(kUser, [&] {
        HObject* document = HProjectLogic::GetProjectDoc(pid.GetDWord(), doc.GetDWord());
        return std::string(CallProject("GetDocNotifyString", {ObjectValue(document)}).GetString());
    });
    const std::string memo =
        Answer(kUser, "Project", "SetUserMemo", {{"PID", pid}, {"ID", UserID("taro")}, {"Memo", TextValue("m")}});
    const std::string notify = InRequest(kUser, [&] {
        HObject* document = HProjectLogic::GetProjectDoc(pid.GetDWord(), doc.GetDWord());
        HObject* project = HProjectLogic::FindProject(pid.GetDWord());
        return std::string(CallProject("GetDocNotifyString", {ObjectValue(document)}).GetString()) + "|" +
               (CallProject("GetTaskMembersString", {ObjectValue(document)}).IsEmpty() ? "-" : "?") + "|" +
               (CallProject("GetParentProject", {ObjectValue(document)}).GetObject() == project ? "p" : "?");
    });
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
        const char* stranger;
        const char* owner;  // "#": an id above 0
    } rows[] = {
        {"CopyDraft", {{"PID", pid}, {"DID", doc}}, {}, "code 10103", "(null)"},
        {"LockDocument", {{"PID", pid}, {"DID", doc}}, {}, "code 10103", "(null)"},
        {"ReleaseDocument", {{"PID", pid}, {"DID", doc}}, {}, "code 10103", "(null)"},
        {"AddComment", {{"PID", pid}, {"DID", doc}, {"Comment", TextValue("seen")}}, {}, "code 10103", "#"},
        {"SetDocumentNotify", {{"PID", pid}, {"DID", doc}, {"Members", UserID("taro")}}, {}, "code 10103", "(null)"},
        {"DeleteDocument", {{"PID", pid}, {"DID", doc}}, {}, "code 10103", "(null)"},
    };
    std::vector<std::string> answers;
    std::vector<std::string> changedByRefusal;
    for (const auto& row : rows) {
        const auto before = StoreRows();
        answers.push_back(Answer(kGuest, "Project", row.method, row.parameters, row.arguments));
        answers.push_back(AnswerAs("hanako", row.method, row.parameters, row.arguments));
        if (StoreRows() != before)
            changedByRefusal.push_back(row.method);
        answers.push_back(Answer(kUser, "Project", row.method, row.parameters, row.arguments));
    }
    const std::string gone = InRequest(kUser, [&] {
        HObject* set = HProjectLogic::FindProject(pid.GetDWord())->GetObject("DocSet");
        return std::to_string(set ? InterfaceOf<HCollection>(set)->GetCount() : -1);
    });
    EXPECT_EQ(init + draft, "(null)(null)");
    ASSERT_GT(doc.GetInt(), 0);
    EXPECT_EQ(empty, "code 501") << "saving takes the draft, which the first save used up";
    EXPECT_EQ(withoutMember + "|" + memo, "|(null)");
    EXPECT_EQ(notify, "Taro|-|p");
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(answers[3 * i], "code 10102") << rows[i].method << " as a guest";
        EXPECT_EQ(answers[3 * i + 1], rows[i].stranger) << rows[i].method << " as hanako";
        if (std::string(rows[i].owner) == "#")
            EXPECT_GT(std::atoi(answers[3 * i + 2].c_str()), 0) << rows[i].method << ": " << answers[3 * i + 2];
        else
            EXPECT_EQ(answers[3 * i + 2], rows[i].owner) << rows[i].method << " as taro";
    }
    EXPECT_EQ(changedByRefusal, std::vector<std::string>{});
    EXPECT_EQ(gone, "0");
}

// A task's state is changed by its members only, and not once the project
// is finished; the creator who is no member of the task is refused.
TEST_F(ProjectCommand, OnlyTheTasksMembersChangeItsState)
{
    const std::string made = Answer(kUser, "Project", "Entry",
                                    {{"Name", TextValue("Plan")}, {"UID", UserID("taro")}, {"Members", UserID("taro")},
                                     {"Members", UserID("hanako")}, {"SetDate", Date(2024, 1, 1)},
                                     {"EndDate", Date(2030, 12, 31)}});
    const HValue pid = IntegerValue(std::atoi(made.c_str()));
    const HValue projectObject = IntegerValue(std::atoi(
        InRequest(kUser, [&] { return std::to_string(HProjectLogic::FindProject(pid.GetDWord())->GetID()); })
            .c_str()));
    const HValue task = IntegerValue(std::atoi(Answer(kUser, "Project", "EntryTask",
                                                      {{"PID", pid}, {"Name", TextValue("T")}, {"Pos", projectObject},
                                                       {"Members", UserID("hanako")}, {"SetDate", Date(2024, 1, 1)},
                                                       {"EndDate", Date(2030, 1, 1)}})
                                                   .c_str()));
    const Parameters named = {{"PID", pid}, {"TID", task}};
    const auto state = [&] {
        return InRequest(kAdmin, [&] {
            HObject* t =
                HProjectLogic::GetChildMember(HProjectLogic::FindProject(pid.GetDWord()), "TaskSet", task.GetDWord());
            const auto text = [t](const char* name) {
                const char* value = t->GetProperty(name)->GetString();
                return std::string(value && *value ? "set" : "none");
            };
            const char* status = t->GetProperty("Status")->GetString();
            return text("Start") + "," + text("Finish") + "," + (status ? status : "");
        });
    };
    std::vector<std::string> answers = {
        Answer(kUser, "Project", "CanModifyTaskState", {}, {pid, task}),
        AnswerAs("hanako", "CanModifyTaskState", {}, {pid, task}),
        Answer(kUser, "Project", "StartTask", named),
        AnswerAs("hanako", "StartTask", named, {}),
        AnswerAs("hanako", "SetTaskStatus", {{"PID", pid}, {"TID", task}, {"Late", TextValue("1")}}, {}),
    };
    const std::string late = state();
    for (std::string answer : {AnswerAs("hanako", "FinishTask", named, {}), Answer(kUser, "Project", "Finish", {{"PID", pid}}),
                               AnswerAs("hanako", "CanModifyTaskState", {}, {pid, task}),
                               AnswerAs("hanako", "SetTaskStatus", named, {})})
        answers.push_back(answer);
    const std::string finished = state();
    ASSERT_GT(task.GetInt(), 0);
    EXPECT_EQ(answers, (std::vector<std::string>{"0", "1", "code 16206", "(null)", "(null)", "(null)", "(null)", "0",
                                                 "code 16206"}));
    EXPECT_EQ(late, "set,none,Late");
    EXPECT_EQ(finished, "set,set,Finish");
}

// The CSV import as the import page runs it: the file an earlier request
// stored for taro, read in a request of its own with every store on the
// request's shared transaction. A whole file makes the project with its
// tree; a file with a bad row adds nothing to the project it names, and
// every store is as it was.
TEST_F(ProjectCommand, ACsvFileImportsWholeOrNotAtAll)
{
    const std::string folder = scratch / ("tx5/file/Project/" + std::to_string(userIDs["taro"]));
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/Project";
    const std::string taro = std::to_string(userIDs["taro"]);
    const std::string hanako = std::to_string(userIDs["hanako"]);
    // Written by Python's csv module, as a spreadsheet would save it.
    ASSERT_TRUE(WritePythonCsvRows({{"Project", "Imported plan", "2024/1/1", "2024/12/31", "", "", "From a file",
                                     "Taro", taro, "2", "Taro", taro, "Hanako", hanako},
                                    {"Theme", "Design", "Imported plan", "2024/2/1", "2024/6/30", "Taro", taro},
                                    {"Task", "Screens", "Imported plan\\Design", "2024/2/1", "2024/3/31", "", "",
                                     "first screens", "1", "Hanako", hanako},
                                    {"Milestone", "2024/6/30", "Review", "halfway"}},
                                   file, "utf-8"));
    const std::string made = Answer(kUser, "Project", "ImportCSV", {{"fencoding", TextValue("UTF-8")}});
    const HValue pid = IntegerValue(std::atoi(made.c_str()));
    ASSERT_GT(pid.GetInt(), 0) << made;
    const auto tree = [&] {
        return InRequest(kAdmin, [&] {
            HObject* project = HProjectLogic::FindProject(pid.GetDWord());
            if (!project)
                return std::string("(no project)");
            std::string text = project->GetProperty("Name")->GetString();
            for (const char* set : {"ThemeSet", "TaskSet"}) {
                auto* list = InterfaceOf<HCollection>(project->GetObject(set));
                for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
                    text += std::string("|") + it->GetNext()->GetProperty("Name")->GetString();
            }
            return text;
        });
    };
    EXPECT_EQ(tree(), "Imported plan|Design|Screens");
    EXPECT_FALSE(std::filesystem::exists(file)) << "the import removes the file it read";
    EXPECT_EQ(InRequest(kUser, [&] {
                  return std::to_string(static_cast<int>(HProjectLogic::IsProjectMember(pid.GetDWord(), userIDs["hanako"])));
              }),
              "1");

    // Into the same project: a good theme, then a task under a theme the
    // project does not have.
    ASSERT_TRUE(WritePythonCsvRows({{"Theme", "Build", "Imported plan", "2024/7/1", "2024/9/30", "Taro", taro},
                                    {"Task", "Code", "Imported plan\\Build", "2024/7/1", "2024/7/31", "", "", "",
                                     "1", "Taro", taro},
                                    {"Task", "Lost", "Imported plan\\Nowhere", "2024/7/1", "2024/7/31"}},
                                   file, "utf-8"));
    const auto before = StoreRows();
    EXPECT_EQ(Answer(kUser, "Project", "ImportCSV", {{"PID", pid}, {"fencoding", TextValue("UTF-8")}}), "code 16208");
    EXPECT_EQ(StoreRows(), before) << "a failed import changed a store";
    EXPECT_EQ(tree(), "Imported plan|Design|Screens");
}

} // namespace
