// The command object "Project" as the project pages call it, one request
// per step in a scratch installation with a project store: every name in
// any letter case, projects with their themes, tasks and lists, who may
// read, change and delete another user's project, the form key that
// deleting and handing over a project need, and the searches and object
// stack the pages use while rendering.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "QVObject/project/HProject.h"
#include "QVObject/project/ProjectStore.h"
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

} // namespace
