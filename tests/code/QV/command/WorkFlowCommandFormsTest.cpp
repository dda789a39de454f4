// The command object "WorkFlow" as the definition pages call it: every name
// of the definition, draft and helper methods in any letter case; folders,
// forms, items and a route defined by the administrator and read back from
// the workflow store; who may change the definitions and the managers; the
// drafts of a route step, the box searches, the managers' paging and the
// formatting helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandFixture.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/workflow/HWorkFlowCollection.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowRouteTemplates.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "ValueMakers.h"
// Defined ahead of common/PythonCsvFile.h, so that the path of the writing script is known where
// the header is read.
#define QV_PYTHON_CSV_WRITER QV_SOURCE_ROOT "/tests/code/QVObject/fixtures/write_schedule_csv.py"
#include "common/PythonCsvFile.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The fixture calls the command object directly, without a web server, and gets every answer as
// text: a value, "(null)", "(object)" or "code" with the number of the error thrown. Flow makes
// such a call for one actor; Stored then reads the workflow store in a request of its own, so a
// test sees what was really kept. NewForm and AddStep build the definitions most tests start from,
// and Route and Property turn stored objects into text that can be compared.
class WorkFlowCommand : public CommandFixture {
protected:
    // A workflow store in the restricted manager mode whose one listed
    // manager is hanako, with the step names "課長", "部長" and "社長";
    // each user is named as his account.
    void SetUp() override
    {
        CommandFixture::SetUp();
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/workflow.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("WorkFlow", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        // The store is committed and closed here before the next request works on the same file.
        ASSERT_TRUE(store.Close(nullptr));
        // InRequest hands back the callback's text, so comparing it with "set" shows that the
        // callback ran to its end and threw nothing.
        ASSERT_EQ(InRequest(kAdmin, [&] {
                      HTarget* root = GetRoot();
                      root->SetProperty("Authorize", IntegerValue(1));
                      InterfaceOf<HVector>(GetManagers())->Add(Id("hanako"));
                      auto* users = InterfaceOf<HCollection>(GetQVSystem()->GetObject("Users"));
                      // With the name equal to the account, answers that list users by name can be
                      // written down in the tests, such as "hanako、admin".
                      for (const auto& [account, id] : userIDs)
                          InterfaceOf<HTarget>(users->GetByID(id))->SetProperty("Name", account.c_str());
                      // The place in this list is what TitleIDSel and the integer argument of
                      // SetFormDraft refer to: 0 is "課長", 1 "部長", 2 "社長".
                      for (const char* name : {"課長", "部長", "社長"})
                          InterfaceOf<HVector>(GetTitleNames())->Add(TextValue(name));
                      return std::string("set");
                  }),
                  "set");
    }
    HValue Id(const char* account) { return IntegerValue(static_cast<int32_t>(userIDs[account])); }
    std::string Flow(Actor actor, const char* method, const Parameters& parameters = {},
                     const std::vector<HValue>& arguments = {})
    {
        // The parameters stand for the fields of the request and the arguments for those a page
        // passes in the call itself; the methods tell the two apart, so a value in the wrong one
        // counts as missing.
        return Answer(actor, "WorkFlow", method, parameters, arguments);
    }
    // What read answers about the workflow store, as the administrator.
    std::string Stored(const std::function<std::string()>& read) { return InRequest(kAdmin, read); }
    static std::string Property(HObject* object, const char* name)
    {
        // A missing object or unset text gives "", because a std::string cannot be made from a
        // null pointer.
        const char* text = object ? object->GetProperty(name)->GetString() : nullptr;
        return text ? text : "";
    }
    static HObject* FolderOf(HObject* form)
    {
        return InterfaceOf<HTarget>(form)->GetRelation("Folder", RELATION_LIST_LINK, nullptr);
    }
    static std::vector<HObject*> Members(HObject* owner, const char* name)
    {
        // A missing owner or list gives an empty vector. The pointers are collected inside a
        // request and must be used up in the same callback; tests pass only text out of it.
        std::vector<HObject*> members;
        auto* list = InterfaceOf<HCollection>(owner ? owner->GetObject(name) : nullptr);
        for (HIterator* each = list ? list->GetIterator() : nullptr; each && each->HasNext();)
            if (HObject* member = each->GetNext())
                members.push_back(member);
        return members;
    }
    // The form's route as "name:type:defaults" per step, "|" between steps.
    static std::string Route(HObject* form)
    {
        std::string text;
        for (HObject* step : Members(form, "Titles")) {
            if (!text.empty())
                text += "|";
            text += Property(step, "Name") + ":" + Property(step, "ParallelType") + ":";
            for (HObject* member : Members(step, "Members"))
                text += Property(member, "Default") + ",";
            // The mark comes after the defaults, so a decision step of user 7 reads "社長:0:7,D" and
            // an ordinary one "社長:0:7,".
            if (!step->GetProperty("Decision")->IsEmpty())
                text += "D";
        }
        return text;
    }
    // A folder and a form in it, made by the administrator; the form's id.
    std::string NewForm(const char* name = "経費精算")
    {
        // The answer is the folder's id as text. If the call was refused, it is "code ..." and
        // std::stoi throws, so the test stops here instead of going on with a wrong folder.
        const std::string folder = Flow(kAdmin, "FolderAdd", {{"Name", TextValue("総務")}});
        return Flow(kAdmin, "FormAdd", {{"Name", TextValue(name)}, {"Folder", IntegerValue(std::stoi(folder))}});
    }
    // A step of the route; its id.
    std::string AddStep(const std::string& form, const char* kind, int nameIndex, const char* type,
                        const Parameters& users)
    {
        Parameters parameters = {{"ID", IntegerValue(std::stoi(form))},
                                 {"TitleIDSel", IntegerValue(nameIndex)},
                                 {"Type", TextValue(type)}};
        // The handlers come in as ready parameters because their shape depends on the type:
        // DefUser for a Serial step, one parameter per user id for the others. Their order is
        // kept, and the stored defaults follow it.
        parameters.insert(parameters.end(), users.begin(), users.end());
        // The kind (Approve, Decision or Confirm) is an argument of the call, unlike the other
        // settings.
        return Flow(kAdmin, "TitleAdd", parameters, {TextValue(kind)});
    }
};

// Two empty subclasses divide the tests into two suites on the same fixture.
class WorkFlowCommandForms : public WorkFlowCommand {};
class WorkFlowCommandDrafts : public WorkFlowCommand {};

} // namespace

TEST_F(WorkFlowCommandForms, EveryNameInAnyCaseReachesItsMethodAndTooFewArgumentsAnswerNull)
{
    // The number is the count of arguments below which the method answers null. It is 0 also for
    // methods that need arguments but react in another way: IsFolderManager and GetTitleDefUsers
    // throw codes when called without them, and FormOrder answers 0.
    ExpectEveryNameInAnyCase("WorkFlow", {
        {"FolderAdd", 0},         {"FolderModify", 0},          {"FolderDelete", 0},
        {"FormAdd", 0},           {"FormCopy", 0},              {"FormInfo", 0},
        {"FormMemo", 0},          {"FormDelete", 0},            {"FormSubject", 0},
        {"FormOrder", 0},         {"ItemAdd", 0},               {"ItemModify", 0},
        {"ItemCopy", 0},          {"ItemMove", 0},              {"TitleDelete", 0},
        {"Authorize", 0},         {"IsManager", 0},             {"IsFolderManager", 0},
        {"SetManager", 0},        {"SetFolderManagerAll", 0},   {"ModifyManager", 0},
        {"FormExportVer", 0},     {"FormExportItemsLabel", 0},  {"FormExportParallelType", 0},
        {"ImportFormCSV", 0},     {"TitleAdd", 0},              {"TitleModify", 0},
        {"IsDecisionTitle", 0},   {"ChangeTitleOrder", 0},      {"ManageChangeRouteOrder", 0},
        {"GetTitleDefUsers", 0},
    });
}

TEST_F(WorkFlowCommandDrafts, EveryNameInAnyCaseReachesItsMethodAndTooFewArgumentsAnswerNull)
{
    // Only ValueToString, CompareAsString and GetSearch answer null for too few arguments here.
    // GetListIndex needs two but throws 501, so its number is 0.
    ExpectEveryNameInAnyCase("WorkFlow", {
        {"ValueToString", 1},     {"DateCheck", 0},             {"GetDraftTop", 0},
        {"GetWorkDraft", 0},      {"GetTitleDraft", 0},         {"CheckWorkDraft", 0},
        {"ClearTitleDraft", 0},   {"FormDraftSetDefUser", 0},   {"SetFormDraft", 0},
        {"CreateListSearchTemporary", 0}, {"CompareAsString", 2}, {"GetListIndex", 0},
        {"CheckSpace", 0},        {"GetSearch", 1},             {"SetUserNotifyForward", 0},
    });
}

TEST_F(WorkFlowCommandForms, TheAdministratorDefinesAFolderAFormItsItemsAndARouteOfThreeSteps)
{
    const std::string folder = Flow(kAdmin, "FolderAdd", {{"Name", TextValue("総務")},
                                                          {"Managers", Id("hanako")}});
    // atoi gives 0 for a text such as "code 10204", so one comparison rejects refusals and shows
    // them in the message.
    ASSERT_GT(std::atoi(folder.c_str()), 0) << folder;
    const std::string form = Flow(kAdmin, "FormAdd", {{"Name", TextValue("経費精算")},
                                                      {"Explain", TextValue("月末締め")},
                                                      {"Folder", IntegerValue(std::stoi(folder))}});
    ASSERT_GT(std::atoi(form.c_str()), 0) << form;
    const Parameters formID = {{"ID", IntegerValue(std::stoi(form))}};
    // Puts the form's id in front of the given parameters; the argument is a copy, so the caller's
    // list stays as it was.
    const auto with = [&](Parameters more) {
        more.insert(more.begin(), formID.begin(), formID.end());
        return more;
    };
    const std::string amount =
        Flow(kAdmin, "ItemAdd", with({{"Type", TextValue("Number")}, {"Name", TextValue("金額")}}));
    const std::string reason =
        Flow(kAdmin, "ItemAdd", with({{"Type", TextValue("String")}, {"Name", TextValue("理由")}}));
    ASSERT_GT(std::atoi(amount.c_str()), 0) << amount;
    ASSERT_GT(std::atoi(reason.c_str()), 0) << reason;
    // An unknown type is 10201, while a missing name is 10204. Both are refused before anything is
    // stored, as the two items read back below show.
    EXPECT_EQ(Flow(kAdmin, "ItemAdd", with({{"Type", TextValue("Picture")}, {"Name", TextValue("x")}})),
              "code 10201");
    EXPECT_EQ(Flow(kAdmin, "ItemAdd", with({{"Type", TextValue("String")}})), "code 10204");

    // Three steps: taro, then hanako or admin in parallel, then the
    // decision of admin; the step names come from the root's list.
    const std::string first = AddStep(form, "Approve", 0, "Serial", {{"DefUser", Id("taro")}});
    // Parallel handlers are parameters named by the user id with the value 1; hanako is given
    // before admin, and the route and the name list keep that order.
    const std::string second = AddStep(form, "Approve", 1, "Parallel",
                                       {{std::to_string(userIDs["hanako"]), IntegerValue(1)},
                                        {std::to_string(userIDs["admin"]), IntegerValue(1)}});
    const std::string decision = AddStep(form, "Decision", 2, "Serial", {{"DefUser", Id("admin")}});
    for (const std::string* step : {&first, &second, &decision})
        ASSERT_GT(std::atoi(step->c_str()), 0) << *step;
    // The four refusals differ in their cause: a second decision step is 16322, an unknown type
    // and a missing step name are both 10204, and a missing form id is 501.
    EXPECT_EQ(AddStep(form, "Decision", 2, "Serial", {{"DefUser", Id("admin")}}), "code 16322");
    EXPECT_EQ(AddStep(form, "Approve", 0, "Sideways", {}), "code 10204");
    EXPECT_EQ(Flow(kAdmin, "TitleAdd", with({{"Type", TextValue("Serial")}}), {TextValue("Approve")}),
              "code 10204");
    EXPECT_EQ(Flow(kAdmin, "TitleAdd", {{"TitleIDSel", IntegerValue(0)}, {"Type", TextValue("Serial")}},
                   {TextValue("Approve")}),
              "code 501");

    const std::string taro = std::to_string(userIDs["taro"]);
    const std::string hanako = std::to_string(userIDs["hanako"]);
    const std::string admin = std::to_string(userIDs["admin"]);
    EXPECT_EQ(Stored([&] {
                  HObject* stored = GetForm(static_cast<uint32_t>(std::stoi(form)));
                  std::string text = Property(stored, "Name") + "/" + Property(stored, "Explain") + "/" +
                                     Property(FolderOf(stored), "Name") + "/";
                  for (HObject* item : Members(stored, "Items"))
                      text += Property(item, "Type") + ":" + Property(item, "Name") + ",";
                  return text + "/" + Route(stored);
              }),
              "経費精算/月末締め/総務/Number:金額,String:理由,/課長:0:" + taro + ",|部長:1:" + hanako + "," + admin +
                  ",|社長:0:" + admin + ",D");

    const auto number = [](const std::string& text) { return IntegerValue(std::stoi(text)); };
    EXPECT_EQ(Flow(kAdmin, "IsDecisionTitle", {}, {number(form), number(decision)}), "1");
    EXPECT_EQ(Flow(kAdmin, "IsDecisionTitle", {}, {number(form), number(first)}), "0");
    // The id is right, but it comes as text, and only an integer is accepted; the answer is 0 and
    // not an error.
    EXPECT_EQ(Flow(kAdmin, "IsDecisionTitle", {}, {number(form), TextValue(decision.c_str())}), "0");
    // The last two arguments ask for shortening and for no brackets. Two names are below the limit
    // of three, so nothing is cut.
    EXPECT_EQ(Flow(kAdmin, "GetTitleDefUsers", {}, {number(form), number(second), IntegerValue(1), IntegerValue(0)}),
              "hanako、admin");
    // Direction 2 moves down, not up; a text argument moves nothing.
    EXPECT_EQ(Flow(kAdmin, "ChangeTitleOrder", {}, {IntegerValue(2), number(form), TextValue(first.c_str())}), "0");
    // The first step changes places with the one after it, giving "部長", "課長", "社長"; the decision
    // step stays last.
    EXPECT_EQ(Flow(kAdmin, "ChangeTitleOrder", {}, {IntegerValue(2), number(form), number(first)}), "1");
    EXPECT_EQ(Stored([&] { return Route(GetForm(static_cast<uint32_t>(std::stoi(form)))); }),
              "部長:1:" + hanako + "," + admin + ",|課長:0:" + taro + ",|社長:0:" + admin + ",D");
    // The step set again: one handler, whom the name list renames.
    EXPECT_EQ(Flow(kAdmin, "TitleModify", with({{"TID", number(second)}, {"TitleName", TextValue("x")},
                                                {"TitleIDSel", IntegerValue(2)}, {"Type", TextValue("Serial")},
                                                {"DefUser", Id("hanako")}})),
              "(null)");
    // With neither TitleName nor TitleIDSel the step would have no name, hence 10204. In the call
    // before, both were given and the list won: the step is called "社長" and not "x".
    EXPECT_EQ(Flow(kAdmin, "TitleModify", with({{"TID", number(second)}, {"Type", TextValue("Serial")}})),
              "code 10204");
    // The answer is the id of the deleted step. What remains is the changed step, now "社長" with
    // hanako alone, and the decision step of admin.
    EXPECT_EQ(Flow(kAdmin, "TitleDelete", with({{"TID", number(first)}})), first);
    EXPECT_EQ(Stored([&] { return Route(GetForm(static_cast<uint32_t>(std::stoi(form)))); }),
              "社長:0:" + hanako + ",|社長:0:" + admin + ",D");

    // The form's other settings and its deletion.
    EXPECT_EQ(Flow(kAdmin, "FormInfo", with({{"Name", TextValue("")}})), "code 10204");
    EXPECT_EQ(Flow(kAdmin, "FormMemo", with({{"Detail", TextValue("月末に確認")}})), "(null)");
    EXPECT_EQ(Flow(kAdmin, "FormSubject", with({{"Default", TextValue("精算")}, {"Comment", TextValue("c")},
                                               {"Necessary", IntegerValue(1)}})),
              "(null)");
    EXPECT_EQ(Stored([&] {
                  HObject* stored = GetForm(static_cast<uint32_t>(std::stoi(form)));
                  return Property(stored, "Detail") + "/" + Property(stored, "SubjectDefault");
              }),
              "月末に確認/精算");
    // A missing argument and an id given as text both delete nothing and answer 0; only the
    // integer id removes the form.
    EXPECT_EQ(Flow(kAdmin, "FormDelete"), "0");
    EXPECT_EQ(Flow(kAdmin, "FormDelete", {}, {TextValue(form.c_str())}), "0");
    EXPECT_EQ(Flow(kAdmin, "FormDelete", {}, {number(form)}), "1");
    EXPECT_EQ(Stored([&] { return std::string(FindForm(static_cast<uint32_t>(std::stoi(form))) ? "kept" : "gone"); }),
              "gone");
}

TEST_F(WorkFlowCommandForms, ItemsAreCopiedWithTheirSuffixOnceAndMovedUpWhenBothDirectionsAreAsked)
{
    const std::string form = NewForm();
    const HValue formID = IntegerValue(std::stoi(form));
    const std::string a = Flow(kAdmin, "ItemAdd", {{"ID", formID}, {"Type", TextValue("String")},
                                                   {"Name", TextValue("品名")}});
    const std::string b = Flow(kAdmin, "ItemAdd", {{"ID", formID}, {"Type", TextValue("String")},
                                                   {"Name", TextValue("数量(写)")}});
    // The parameter IID is repeated, once for each item to copy. The second item already ends in
    // the suffix, so its copy keeps the name "数量(写)" and does not become "数量(写)(写)".
    const std::string copy = Flow(kAdmin, "ItemCopy", {{"ID", formID}, {"Suffix", TextValue("(写)")},
                                                       {"IID", IntegerValue(std::stoi(a))},
                                                       {"IID", IntegerValue(std::stoi(b))}});
    // The answer is an id greater than that of the last item made by hand, so it belongs to a new
    // item.
    ASSERT_GT(std::atoi(copy.c_str()), std::atoi(b.c_str())) << copy;
    EXPECT_EQ(Flow(kAdmin, "ItemCopy", {{"ID", formID}, {"Suffix", TextValue("x")}}), "(null)");
    // The copies' ids are not all answered, so the last item is looked up in the store.
    const std::string last = Stored([&] {
        return std::to_string(Members(GetForm(static_cast<uint32_t>(std::stoi(form))), "Items").back()->GetID());
    });
    // The last item up: both "Up" and "Down" are present.
    EXPECT_EQ(Flow(kAdmin, "ItemMove", {{"ID", formID}, {"Down", TextValue("1")}, {"Up", TextValue("1")},
                                        {"IID", IntegerValue(std::stoi(last))}}),
              "(null)");
    // After the copying the order was 品名, 数量(写), 品名(写), 数量(写). "Up" wins over "Down", and the last
    // item changes places with the one before it.
    EXPECT_EQ(Stored([&] {
                  std::string names;
                  for (HObject* item : Members(GetForm(static_cast<uint32_t>(std::stoi(form))), "Items"))
                      names += Property(item, "Name") + ",";
                  return names;
              }),
              "品名,数量(写),数量(写),品名(写),");
}

TEST_F(WorkFlowCommandForms, FoldersAreRenamedRefilledAndRemovedAndFormsCopiedWithTheirItemsAndRoute)
{
    const std::string form = NewForm("経費精算");
    const HValue formID = IntegerValue(std::stoi(form));
    ASSERT_GT(std::atoi(Flow(kAdmin, "ItemAdd", {{"ID", formID}, {"Type", TextValue("String")},
                                                 {"Name", TextValue("品名")}}).c_str()),
              0);
    ASSERT_GT(std::atoi(AddStep(form, "Decision", 2, "Serial", {{"DefUser", Id("taro")}}).c_str()), 0);
    // This form is made without a folder, so that the next change can bring it into one.
    const std::string other = Flow(kAdmin, "FormAdd", {{"Name", TextValue("休暇届")}});
    // Folders come first as "name[managers]", then after "/" each form as "name@folder;". A form
    // in no folder has nothing after the "@".
    const auto folders = [&] {
        return Stored([&] {
            std::string text;
            for (HObject* folder : Members(GetRoot(), "Folders")) {
                text += Property(folder, "Name") + "[";
                auto* managers = InterfaceOf<HVector>(folder->GetObject("Managers"));
                for (int32_t i = 0; managers && i < managers->GetCount(); ++i)
                    text += std::string(managers->GetAt(i)->GetString()) + ",";
                text += "]";
            }
            text += "/";
            for (HObject* each : Members(GetRoot(), "Forms"))
                text += Property(each, "Name") + "@" + Property(FolderOf(each), "Name") + ";";
            return text;
        });
    };
    // NewForm returns only the form's id, so the folder's id is read through the form's relation.
    const std::string folder = Stored([&] { return std::to_string(FolderOf(GetForm(std::stoul(form)))->GetID()); });
    const HValue folderID = IntegerValue(std::stoi(folder));
    EXPECT_EQ(Flow(kAdmin, "FolderModify", {{"ID", folderID}, {"Name", TextValue("")}}), "code 10204");
    // FID lists all forms the folder is to hold. The form that was in it is not named and drops
    // out, while the named one comes in, so the folder is refilled and not just added to.
    EXPECT_EQ(Flow(kAdmin, "FolderModify", {{"ID", folderID}, {"Name", TextValue("経理")},
                                            {"FID", IntegerValue(std::stoi(other))}, {"Managers", Id("hanako")}}),
              "(null)");
    const std::string hanako = std::to_string(userIDs["hanako"]);
    EXPECT_EQ(folders(), "経理[" + hanako + ",]/経費精算@;休暇届@経理;");
    // The copy keeps the items and the route; an empty name is refused.
    EXPECT_EQ(Flow(kAdmin, "FormCopy", {{"ID", formID}, {"Name", TextValue("")}}), "code 10204");
    const std::string copy = Flow(kAdmin, "FormCopy", {{"ID", formID}, {"Name", TextValue("経費精算の写し")},
                                                       {"Folder", folderID}});
    ASSERT_GT(std::atoi(copy.c_str()), 0) << copy;
    EXPECT_EQ(Stored([&] {
                  HObject* stored = GetForm(std::stoul(copy));
                  return Property(stored, "Name") + ":" + Property(Members(stored, "Items").at(0), "Name") + ":" +
                         Route(stored);
              }),
              "経費精算の写し:品名:社長:0:" + std::to_string(userIDs["taro"]) + ",D");
    // Removing a folder keeps its forms: all three are still there, none of them in a folder.
    EXPECT_EQ(Flow(kAdmin, "FolderDelete", {{"ID", folderID}}), "(null)");
    EXPECT_EQ(folders(), "/経費精算@;休暇届@;経費精算の写し@;");
}

TEST_F(WorkFlowCommandForms, TheRouteIsReorderedAroundItsDecisionStep)
{
    const std::string form = NewForm();
    const std::string a = AddStep(form, "Approve", 0, "Serial", {{"DefUser", Id("taro")}});
    const std::string b = AddStep(form, "Approve", 1, "Serial", {{"DefUser", Id("hanako")}});
    const std::string d = AddStep(form, "Decision", 2, "Serial", {{"DefUser", Id("admin")}});
    // The Confirm step lands behind the decision step, on the other side from the approval steps.
    const std::string c = AddStep(form, "Confirm", 0, "Confirm", {{std::to_string(userIDs["taro"]), IntegerValue(1)}});
    // An approval step added after them still lands before the decision.
    const std::string e = AddStep(form, "Approve", 1, "Serial", {{"DefUser", Id("taro")}});
    const auto names = [&] {
        return Stored([&] {
            std::string text;
            for (HObject* step : Members(GetForm(std::stoul(form)), "Titles"))
                text += Property(step, "Name") + ",";
            return text;
        });
    };
    // In order these are a, b, e, d and c: e was added last but stands before the decision step d.
    ASSERT_EQ(names(), "課長,部長,部長,社長,課長,");
    const auto id = [](const std::string& text) { return IntegerValue(std::stoi(text)); };
    // TID1 lists the steps before the decision in their new order b, e, a, and TID2 those after
    // it. This gives 部長, 部長, 課長, then the decision 社長, then 課長.
    EXPECT_EQ(Flow(kAdmin, "ManageChangeRouteOrder", {{"ID", id(form)}, {"DecisionID", id(d)}, {"TID1", id(b)},
                                                      {"TID1", id(e)}, {"TID1", id(a)}, {"TID2", id(c)}}),
              "(null)");
    EXPECT_EQ(names(), "部長,部長,課長,社長,課長,");
    EXPECT_EQ(Flow(kGuest, "ManageChangeRouteOrder", {{"ID", id(form)}}), "code 10102");
}

TEST_F(WorkFlowCommandForms, FormsMoveByIntegerArgumentsOnlyAndDownForAnyDirectionButOne)
{
    const std::string first = NewForm("申請A");
    const std::string second = Flow(kAdmin, "FormAdd", {{"Name", TextValue("申請B")}});
    const auto order = [&] {
        return Stored([&] {
            std::string names;
            for (HObject* form : Members(GetRoot(), "Forms"))
                names += Property(form, "Name") + ",";
            return names;
        });
    };
    ASSERT_EQ(order(), "申請A,申請B,");
    const HValue a = IntegerValue(std::stoi(first));
    // Too few arguments, a real number and a text as direction all answer 0, and the order checked
    // after them has not changed.
    EXPECT_EQ(Flow(kAdmin, "FormOrder", {}, {IntegerValue(2), IntegerValue(0)}), "0");
    EXPECT_EQ(Flow(kAdmin, "FormOrder", {}, {RealValue(2), IntegerValue(0), a}), "0");
    EXPECT_EQ(Flow(kAdmin, "FormOrder", {}, {TextValue("2"), IntegerValue(0), a}), "0");
    EXPECT_EQ(order(), "申請A,申請B,");
    // Direction 2 takes the first form down; direction 1 afterwards takes it back up, which
    // restores the starting order.
    EXPECT_EQ(Flow(kAdmin, "FormOrder", {}, {IntegerValue(2), IntegerValue(0), a}), "1");
    EXPECT_EQ(order(), "申請B,申請A,");
    EXPECT_EQ(Flow(kAdmin, "FormOrder", {}, {IntegerValue(1), IntegerValue(0), a}), "1");
    EXPECT_EQ(order(), "申請A,申請B,");
}

// Who may change the definitions and the managers: a guest, taro (no
// manager), the administrator without the form's key and every request
// another site can forge are refused with their codes and change no store;
// the administrator's form then succeeds.
TEST_F(WorkFlowCommandForms, OnlyAManagersPostedFormChangesTheDefinitionsAndOnlyTheAdministratorTheManagers)
{
    const std::string form = NewForm();
    const std::string folder = Stored([&] {
        return std::to_string(FolderOf(GetForm(static_cast<uint32_t>(std::stoi(form))))->GetID());
    });
    const std::string step = AddStep(form, "Approve", 0, "Serial", {{"DefUser", Id("taro")}});
    const HValue formID = IntegerValue(std::stoi(form));
    const HValue stepID = IntegerValue(std::stoi(step));
    const HValue folderID = IntegerValue(std::stoi(folder));
    // One row holds a complete, well-formed call, so that a refusal can come only from who asks
    // and how, not from a missing value.
    struct Change {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
        int userCode;  // taro's refusal
    };
    // The definitions are guarded by the managers' test, 16308 for a user who is none; the last
    // three rows change the managers themselves and need the administrator, 10104.
    const std::vector<Change> changes = {
        {"FolderAdd", {{"Name", TextValue("経理")}}, {}, 16308},
        {"FolderModify", {{"ID", folderID}, {"Name", TextValue("経理")}}, {}, 16308},
        {"FolderDelete", {{"ID", folderID}}, {}, 16308},
        {"FormAdd", {{"Name", TextValue("新")}}, {}, 16308},
        {"FormCopy", {{"ID", formID}, {"Name", TextValue("写")}}, {}, 16308},
        {"FormInfo", {{"ID", formID}, {"Name", TextValue("改")}}, {}, 16308},
        {"FormMemo", {{"ID", formID}, {"Detail", TextValue("m")}}, {}, 16308},
        {"FormDelete", {}, {formID}, 16308},
        {"FormSubject", {{"ID", formID}, {"Default", TextValue("d")}}, {}, 16308},
        {"FormOrder", {}, {IntegerValue(1), IntegerValue(0), formID}, 16308},
        {"ItemAdd", {{"ID", formID}, {"Type", TextValue("String")}, {"Name", TextValue("n")}}, {}, 16308},
        {"ItemModify", {{"ID", formID}, {"IID", IntegerValue(1)}, {"Type", TextValue("String")}}, {}, 16308},
        {"ItemCopy", {{"ID", formID}, {"IID", IntegerValue(1)}}, {}, 16308},
        {"ItemMove", {{"ID", formID}, {"Up", TextValue("1")}}, {}, 16308},
        {"TitleDelete", {{"ID", formID}, {"TID", stepID}}, {}, 16308},
        {"ImportFormCSV", {{"fencoding", TextValue("UTF-8")}}, {}, 16308},
        {"TitleAdd",
         {{"ID", formID}, {"TitleIDSel", IntegerValue(1)}, {"Type", TextValue("Serial")}},
         {TextValue("Approve")},
         16308},
        {"TitleModify",
         {{"ID", formID}, {"TID", stepID}, {"TitleName", TextValue("t")}, {"Type", TextValue("Serial")}},
         {},
         16308},
        {"ChangeTitleOrder", {}, {IntegerValue(1), formID, stepID}, 16308},
        {"ManageChangeRouteOrder", {{"ID", formID}, {"TID1", stepID}}, {}, 16308},
        {"SetManager", {{"Authorize", IntegerValue(1)}, {"Managers", Id("taro")}}, {}, 10104},
        {"SetFolderManagerAll", {}, {}, 10104},
        {"ModifyManager", {{"UID", Id("taro")}, {"Manager", IntegerValue(1)}, {"FID", folderID}}, {}, 10104},
    };
    for (const Change& change : changes) {
        // Taken anew for each change, so that the message names the method that altered a store.
        const auto before = StoreRows();
        // The same call is made by every actor. Since each one is refused, the ids of the folder,
        // form and step stay valid for the later rows, even after FolderDelete and FormDelete.
        const auto call = [&] { Call("WorkFlow", change.method, change.parameters, change.arguments); };
        // The guest is refused with 10102 for every method, before his rights as a manager are
        // looked at; the administrator without the form's key gets 14011.
        EXPECT_EQ(As(kGuest, call), 10102) << change.method;
        EXPECT_EQ(As(kUser, call), change.userCode) << change.method;
        EXPECT_EQ(As(kAdminWithoutForm, call), 14011) << change.method;
        for (const Request forgery : kForgeries)
            EXPECT_EQ(From(forgery, call), 14011) << change.method << ": " << kRequestNames[forgery];
        EXPECT_EQ(StoreRows(), before) << change.method << ": a refusal changed a store";
    }
    // The administrator's form makes taro a manager of the folder, who
    // then may add a form there.
    EXPECT_EQ(Flow(kAdmin, "ModifyManager", {{"UID", Id("taro")}, {"Manager", IntegerValue(1)}, {"FID", folderID}}),
              "(null)");
    // Being manager of this one folder is enough for IsManager, and FormAdd succeeds when it names
    // that folder.
    EXPECT_EQ(Flow(kUser, "IsManager"), "1");
    EXPECT_EQ(Flow(kUser, "IsFolderManager", {}, {folderID}), "1");
    EXPECT_GT(std::atoi(Flow(kUser, "FormAdd", {{"Name", TextValue("taroの申請")}, {"Folder", folderID}}).c_str()), 0);
    // And the open mode makes everybody a manager.
    EXPECT_EQ(Flow(kAdmin, "SetManager", {{"Authorize", IntegerValue(0)}}), "(null)");
    // Even the guest gets 1 here: with Authorize at 0 the test does not depend on the list of
    // managers.
    EXPECT_EQ(Flow(kGuest, "IsManager"), "1");
}

// The file an export of another installation wrote (by Python's csv
// module, in Shift_JIS), stored by an earlier request's upload.
TEST_F(WorkFlowCommandForms, AFormFileIsImportedWholeOrNotAtAll)
{
    // The import takes no file name; it reads the stored upload at this place, so the folder has
    // to exist before the file is written.
    const std::filesystem::path file = scratch / "tx5/file/WorkFlow/WorkFlow";
    std::filesystem::create_directories(file.parent_path());
    const std::string taro = std::to_string(userIDs["taro"]);
    // The first row is the text FormExportVer answers and "[Items]" the one from
    // FormExportItemsLabel. Between them stand the form and its route, after them the items. Only
    // the type of the item varies between the two runs.
    const auto write = [&](const char* itemType) {
        ASSERT_TRUE(WritePythonCsvRows({{"Tarvex Quaden WorkFlow 9", "", ""},
                                        {"出張申請", "", "出張の申請", "メモ"},
                                        {"", "", ""},
                                        {"課長", "0", "1", taro},
                                        {"[Items]", "", ""},
                                        {"11", "行き先", itemType, "30", "東京", "どこへ", "1", "", "、"}},
                                       file.string(), "cp932"));
    };
    const auto forms = [&] {
        return Stored([&] {
            std::string text;
            for (HObject* form : Members(GetRoot(), "Forms")) {
                text += Property(form, "Name") + ":" + Route(form) + ":";
                for (HObject* item : Members(form, "Items"))
                    text += Property(item, "Type") + " " + Property(item, "Name") + ",";
            }
            return text;
        });
    };
    const Parameters encoding = {{"fencoding", TextValue("Shift_JIS")}};
    // The item with the unknown type is in the last row, after the form and its step, so the
    // comparison of the rows shows whether anything read earlier was left in the store.
    write("Picture");
    const auto before = StoreRows();
    // A user who is no manager is refused by his rights, 16308; the administrator gets as far as
    // the contents, 16323.
    EXPECT_EQ(Flow(kUser, "ImportFormCSV", encoding), "code 16308");
    EXPECT_EQ(Flow(kAdmin, "ImportFormCSV", encoding), "code 16323");
    EXPECT_EQ(StoreRows(), before) << "a rejected file left a form behind";
    EXPECT_EQ(forms(), "");
    // The file is written again with a valid type and the same rows; now the form, its decision
    // step and its item all appear.
    write("String");
    const std::string id = Flow(kAdmin, "ImportFormCSV", encoding);
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    EXPECT_EQ(forms(), "出張申請:課長:0:" + taro + ",D:String 行き先,");
}

TEST_F(WorkFlowCommandForms, ManagerTestsAnswerNullRatherThanFalseAndTheGuardsThrowTheirCodes)
{
    const std::string form = NewForm();
    const std::string folder = Stored([&] {
        return std::to_string(FolderOf(GetForm(static_cast<uint32_t>(std::stoi(form))))->GetID());
    });
    const HValue folderID = IntegerValue(std::stoi(folder));
    struct Case {
        Actor actor;
        const char* method;
        std::vector<HValue> arguments;
        const char* expected;
    };
    // The tests answer null for "no", whereas Authorize throws a code. For IsFolderManager an
    // empty text or 0 means no folder and gives 1 even to taro, who manages nothing, while a
    // missing argument is 501.
    const Case cases[] = {
        {kUser, "IsManager", {}, "(null)"},
        {kAdmin, "IsManager", {}, "(null)"},  // not listed: the administrator passes the guards, not the test
        {kUser, "IsFolderManager", {TextValue("")}, "1"},
        {kUser, "IsFolderManager", {IntegerValue(0)}, "1"},
        {kUser, "IsFolderManager", {folderID}, "(null)"},
        {kUser, "IsFolderManager", {}, "code 501"},
        {kUser, "Authorize", {}, "code 16308"},
        {kGuest, "Authorize", {}, "code 16308"},
        {kUser, "FormExportVer", {}, "Tarvex Quaden WorkFlow 9"},
        {kUser, "FormExportItemsLabel", {}, "[Items]"},
        {kUser, "FormExportParallelType", {IntegerValue(0), IntegerValue(3)}, "0"},
        {kUser, "FormExportParallelType", {IntegerValue(1), IntegerValue(4)}, "2"},
        {kUser, "FormExportParallelType", {IntegerValue(0), IntegerValue(1)}, "1"},
        {kUser, "FormExportParallelType", {IntegerValue(0), IntegerValue(2)}, "4"},
        {kUser, "FormExportParallelType", {IntegerValue(0), IntegerValue(4)}, "3"},
        {kUser, "FormExportParallelType", {IntegerValue(0)}, "code 501"},
        {kGuest, "IsDecisionTitle", {IntegerValue(1), IntegerValue(1)}, "code 10102"},
        {kGuest, "GetTitleDefUsers", {}, "code 10102"},
        {kUser, "GetTitleDefUsers", {IntegerValue(1), IntegerValue(1), IntegerValue(1)}, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Flow(c.actor, c.method, {}, c.arguments), c.expected) << c.method << " " << c.arguments.size();
    // hanako, the listed manager, is no manager of the folder yet.
    EXPECT_EQ(Flow(kAdmin, "SetManager", {{"Authorize", IntegerValue(1)}, {"Managers", Id("admin")}}), "(null)");
    // The list now holds admin, so the same call that answered null in the table answers 1.
    EXPECT_EQ(Flow(kAdmin, "IsManager"), "1");
    // Being listed in general does not make admin a manager of this folder, so Authorize throws
    // 16330 for its id. With 0 no folder is asked about and the call passes, answering null.
    EXPECT_EQ(Flow(kAdmin, "Authorize", {}, {folderID}), "code 16330");
    EXPECT_EQ(Flow(kAdmin, "Authorize", {}, {IntegerValue(0)}), "(null)");
}

TEST_F(WorkFlowCommandForms, TheDefaultHandlersOfAStepAreShortenedAfterThreeAndAnOmittedOneNamesTheStep)
{
    const std::string form = NewForm();
    // Four handlers of a Parallel step: admin, taro, hanako and a fourth
    // user made for it.
    const std::string fourth = InRequest(kAdmin, [&] {
        // The fixture has three accounts, but a list is shortened only beyond three names, so a
        // fourth user is made in the Users collection and his id handed out as text.
        auto* users = InterfaceOf<HCollection>(GetQVSystem()->GetObject("Users"));
        auto* user = InterfaceOf<HTarget>(CreateObjectByClassName("User", GetQVSystem()->GetObject("Users")));
        user->SetProperty("Name", "jiro");
        users->AddTail(user);
        return std::to_string(user->GetID());
    });
    ASSERT_GT(std::atoi(fourth.c_str()), 0) << fourth;
    Parameters everyone;
    // The names come back in the order of these parameters: admin, taro, hanako, jiro.
    for (const std::string& id : {std::to_string(userIDs["admin"]), std::to_string(userIDs["taro"]),
                                  std::to_string(userIDs["hanako"]), fourth})
        everyone.emplace_back(id, IntegerValue(1));
    const std::string four = AddStep(form, "Approve", 0, "Group", everyone);
    // The parameter "0" stands for an omitted handler; the step then shows "省略" in place of names.
    const std::string omitted = AddStep(form, "Approve", 1, "Parallel", {{"0", IntegerValue(1)}});
    const HValue f = IntegerValue(std::stoi(form));
    const auto names = [&](const std::string& step, int shorten, int bracket) {
        return Flow(kUser, "GetTitleDefUsers", {},
                    {f, IntegerValue(std::stoi(step)), IntegerValue(shorten), IntegerValue(bracket)});
    };
    // Four names are cut to three followed by "..."; with shortening off, all four appear.
    EXPECT_EQ(names(four, 1, 0), "admin、taro、hanako...");
    EXPECT_EQ(names(four, 0, 0), "admin、taro、hanako、jiro");
    EXPECT_EQ(names(omitted, 0, 0), "省略");
    EXPECT_EQ(names(omitted, 0, 1), "（省略）");
    // A step that is not in the form gives an empty text and no error.
    EXPECT_EQ(names("99999", 0, 0), "");
}

TEST_F(WorkFlowCommandDrafts, HelpersFormatNumbersCompareTextsAndCheckBlanksAndDates)
{
    struct Case {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
        const char* expected;
    };
    // ValueToString takes the value, the number of decimals and a switch for the commas. Decimals
    // stop at nine, so 2.5 with 12 gives "2.500000000"; a whole value such as 2.0 shows none even
    // when 3 are asked for; and 1234.6 with 0 is rounded to "1,235". DateCheck has one code for a
    // bad start, 10402, one for a bad end, 10403, and 10411 for a start after the end.
    const Case cases[] = {
        {"ValueToString", {}, {IntegerValue(1234567)}, "1,234,567"},
        {"ValueToString", {}, {IntegerValue(1234567), IntegerValue(0), IntegerValue(0)}, "1234567"},
        {"ValueToString", {}, {RealValue(-1.50)}, "-1.5"},
        {"ValueToString", {}, {RealValue(2.5), IntegerValue(12)}, "2.500000000"},
        {"ValueToString", {}, {RealValue(2.0), IntegerValue(3)}, "2"},
        {"ValueToString", {}, {RealValue(2.5), IntegerValue(3)}, "2.500"},
        {"ValueToString", {}, {RealValue(1234.6), IntegerValue(0)}, "1,235"},
        {"ValueToString", {}, {TextValue("abc")}, "abc"},
        {"ValueToString", {}, {}, "(null)"},
        {"CompareAsString", {}, {TextValue("abc"), TextValue("ABC")}, "0"},
        {"CompareAsString", {}, {TextValue("abc")}, "(null)"},
        {"CheckSpace", {}, {TextValue("")}, "0"},
        {"CheckSpace", {}, {TextValue("\u3000")}, "1"},
        {"CheckSpace", {}, {TextValue(" \u3000 ")}, "1"},
        {"CheckSpace", {}, {TextValue(" \t")}, "0"},
        {"CheckSpace", {}, {}, "0"},
        {"DateCheck", {{"StartDate", TextValue("2026/12/01")}, {"EndDate", TextValue("2026/12/31")}}, {}, "(null)"},
        {"DateCheck", {{"StartDate", TextValue("2026/13/01")}}, {}, "code 10402"},
        {"DateCheck", {{"EndDate", TextValue("2026/02/30")}}, {}, "code 10403"},
        {"DateCheck", {{"StartDate", TextValue("2026/12/31")}, {"EndDate", TextValue("2026/12/01")}}, {}, "code 10411"},
        {"DateCheck", {{"From", TextValue("2026/12/31")}, {"To", TextValue("2026/12/01")}},
         {TextValue("From"), TextValue("To")}, "code 10411"},
        // One argument names nothing: "StartDate" and "EndDate" are read.
        {"DateCheck", {{"From", TextValue("2026/12/31")}, {"StartDate", TextValue("2026/12/01")}},
         {TextValue("From")}, "(null)"},
    };
    // The message prints the first argument only when there is one, since some cases have none.
    for (const Case& c : cases)
        EXPECT_EQ(Flow(kUser, c.method, c.parameters, c.arguments), c.expected)
            << c.method << " " << (c.arguments.empty() ? "" : c.arguments[0].GetString());
    EXPECT_EQ(Flow(kGuest, "CheckSpace", {}, {TextValue(" ")}), "code 10102");
}

TEST_F(WorkFlowCommandDrafts, TheStepDraftIsSetFromTheStepPageAndItsDefaultHandlerReplaced)
{
    // Runs the given steps and reads the step draft back within the same request, as name, type,
    // default handlers and force flag. The session and the SSID are set before the steps, because
    // the draft methods need them; without them GetWorkDraft throws 501.
    const auto draft = [&](const std::function<void()>& steps) {
        return InRequest(kAdmin, [&] {
            GetQVSystem()->GetOrCreateSession(false);
            GetRequestArgs().FindOrAdd("SSID")->GetValue().SetString("1-workflow");
            steps();
            HObject* title = GetTitleDraft();
            std::string text = Property(title, "Name") + "/" + Property(title, "ParallelType") + "/";
            auto* defaults = InterfaceOf<HVector>(title->GetObject("Defaults"));
            for (int32_t i = 0; defaults && i < defaults->GetCount(); ++i)
                text += std::string(defaults->GetAt(i)->GetString()) + ",";
            return text + "/" + Property(title, "ForceUseDefault");
        });
    };
    const std::string taro = std::to_string(userIDs["taro"]);
    const std::string hanako = std::to_string(userIDs["hanako"]);
    EXPECT_EQ(draft([&] {
                  Call("WorkFlow", "SetFormDraft",
                       {{"Type", TextValue("Serial")}, {"TitleName", TextValue("係長")}, {"DefUser", Id("taro")},
                        {"ForceUseDefault", IntegerValue(1)}});
              }),
              "係長/Serial/" + taro + ",/1");
    // A Serial step keeps no user that does not exist.
    EXPECT_EQ(draft([&] { Call("WorkFlow", "SetFormDraft", {{"Type", TextValue("Serial")},
                                                            {"DefUser", IntegerValue(99999)}}); }),
              "/Serial//0");
    // Another kind takes every user whose id is set, the name from the
    // root's list when the argument gives its place.
    EXPECT_EQ(draft([&] {
                  // The argument 1 picks "部長" from the list of step names, although no TitleName
                  // was sent.
                  Call("WorkFlow", "SetFormDraft",
                       {{"Type", TextValue("Parallel")}, {taro, IntegerValue(1)}, {hanako, IntegerValue(1)},
                        {"ForceUseDefault", IntegerValue(1)}},
                       {IntegerValue(1)});
              }),
              "部長/Parallel/" + taro + "," + hanako + ",/1");
    // The omitted handler alone: no force flag.
    EXPECT_EQ(draft([&] {
                  // The parameter "0" pushes out everything else: taro is dropped though his id is
                  // set, and ForceUseDefault is stored as 0 though 1 was sent.
                  Call("WorkFlow", "SetFormDraft", {{"Type", TextValue("Group")}, {"0", IntegerValue(1)},
                                                    {taro, IntegerValue(1)}, {"ForceUseDefault", IntegerValue(1)}});
              }),
              "/Group/0,/0");
    EXPECT_EQ(draft([&] {
                  // The value -1 empties the default handler that SetFormDraft has just stored.
                  Call("WorkFlow", "SetFormDraft", {{"Type", TextValue("Serial")}, {"DefUser", Id("taro")}});
                  Call("WorkFlow", "FormDraftSetDefUser", {}, {TextValue("Approval"), IntegerValue(-1)});
              }),
              "/Serial//0");
    EXPECT_EQ(draft([&] {
                  // No SetFormDraft goes before this, so the name is empty and the type is Serial;
                  // only the handler is changed.
                  GetTitleDraft();
                  Call("WorkFlow", "FormDraftSetDefUser", {}, {TextValue("Approval"), Id("hanako")});
              }),
              "/Serial/" + hanako + ",/0");
    EXPECT_EQ(draft([&] {
                  // Name, type and handler are all filled first, so that the cleared draft can be
                  // told from them: the type goes back from Group to Serial.
                  Call("WorkFlow", "SetFormDraft", {{"Type", TextValue("Group")}, {"TitleName", TextValue("n")},
                                                    {taro, IntegerValue(1)}});
                  Call("WorkFlow", "ClearTitleDraft");
              }),
              "/Serial//0");
    // The request's draft: none is there until a page asks for it, and a
    // request without a draft object has none to give.
    const auto inDraft = [&](const char* method) {
        // Calls CheckWorkDraft before and after the method in one request. GetDraftTop leaves the
        // answer at 0, so it makes no draft; GetWorkDraft turns it to 1.
        return InRequest(kUser, [&] {
            GetQVSystem()->GetOrCreateSession(false);
            GetRequestArgs().FindOrAdd("SSID")->GetValue().SetString("2-workflow");
            const std::string before = Call("WorkFlow", "CheckWorkDraft");
            const std::string answer = Call("WorkFlow", method);
            return before + " " + answer + " " + Call("WorkFlow", "CheckWorkDraft");
        });
    };
    EXPECT_EQ(inDraft("GetDraftTop"), "0 (object) 0");
    EXPECT_EQ(inDraft("GetWorkDraft"), "0 (object) 1");
    EXPECT_EQ(Flow(kUser, "GetWorkDraft"), "code 501");
    // With only one argument the handler is missing, 501. With the handler 0 for the kind
    // Decision, the call below is refused with 16306.
    EXPECT_EQ(Flow(kAdmin, "FormDraftSetDefUser", {}, {TextValue("Decision")}), "code 501");
    EXPECT_EQ(draft([&] { Call("WorkFlow", "FormDraftSetDefUser", {}, {TextValue("Decision"), IntegerValue(0)}); }),
              "code 16306");
}

TEST_F(WorkFlowCommandDrafts, TheBoxSearchesTheListSettingsAndTheForwardSettingOfTheUser)
{
    // A user without boxes has nothing to search.
    EXPECT_EQ(Flow(kUser, "GetSearch", {}, {TextValue("Handle")}), "(null)");
    // The request is added to the collection before its properties are set and before it goes into
    // the boxes. Only "Sent" and "Handle" are filled, so "Trash" stays a box without a search.
    ASSERT_EQ(InRequest(kUser, [&] {
                  HObject* collection = GetCollection();
                  auto* work = InterfaceOf<HTarget>(CreateObjectByClassName(HWorkFlowWork::kClassName, collection));
                  EXPECT_EQ(InterfaceOf<HCollection>(collection)->Add(work), 1);
                  work->SetProperty("UID", Id("taro"));
                  work->SetProperty("Status", "WorkSend");
                  for (const char* box : {"Sent", "Handle"})
                      AddToBox(GetWorkBoxes(userIDs["taro"]), box, work);
                  return std::string("made");
              }),
              "made");
    // The box name is matched in any letter case; an unknown box and an argument that is not text
    // give null and no error.
    EXPECT_EQ(Flow(kUser, "GetSearch", {}, {TextValue("handle")}), "(object)");
    EXPECT_EQ(Flow(kUser, "GetSearch", {}, {TextValue("SENT")}), "(object)");
    EXPECT_EQ(Flow(kUser, "GetSearch", {}, {TextValue("Trash")}), "(null)");
    EXPECT_EQ(Flow(kUser, "GetSearch", {}, {IntegerValue(1)}), "(null)");
    EXPECT_EQ(Flow(kUser, "CreateListSearchTemporary"), "(null)");
    // The call above answers null although it worked, so its effect is checked by the object it
    // leaves in the user's personal data.
    EXPECT_EQ(InRequest(kUser, [&] { return std::string(GetPersonalWorkFlow()->GetObject("ListSearch") ? "1" : "0"); }),
              "1");

    const Parameters forward = {{"WFNotifyForward", IntegerValue(1)},
                                {"WFNotifyForwardType", TextValue("PC")},
                                {"WFNotifyForwardAddress", TextValue("taro@example.jp")}};
    EXPECT_EQ(Flow(kGuest, "SetUserNotifyForward", forward), "code 10102");
    const auto before = StoreRows();
    // A post without the key is refused even for the user's own setting, and the rows are the same
    // as before.
    EXPECT_EQ(From(kPostWithoutKey, [&] { Call("WorkFlow", "SetUserNotifyForward", forward); }), 14011);
    EXPECT_EQ(StoreRows(), before);
    EXPECT_EQ(Flow(kUser, "SetUserNotifyForward", forward), "(null)");
    EXPECT_EQ(Stored([&] {
                  HObject* user = GetWorkFlowUser(userIDs["taro"]);
                  return Property(user, "NotifyForward") + "/" + Property(user, "NotifyForwardType") + "/" +
                         Property(user, "NotifyForwardAddress");
              }),
              "1/PC/taro@example.jp");
    // An address of 101 characters is refused as too long with 10201.
    EXPECT_EQ(Flow(kUser, "SetUserNotifyForward",
                   {{"WFNotifyForward", IntegerValue(1)}, {"WFNotifyForwardAddress", TextValue(std::string(101, 'a').c_str())}}),
              "code 10201");
}

TEST_F(WorkFlowCommandDrafts, TheManagersPageThroughEveryRequestAndTheirPagesAreWrittenToTheRequest)
{
    // GetListIndex answers only whether there is anything to page through; the start of the
    // previous and of the next page go into the request's arguments, which must be read in the
    // same request. "-" means the argument was not written, -1 that there is no such page.
    const auto page = [&](Actor actor, std::vector<HValue> arguments) {
        return InRequest(actor, [&] {
            const std::string answer = Call("WorkFlow", "GetListIndex", {}, arguments);
            const HProperty* prev = GetRequestArgs().Find("Prev");
            const HProperty* next = GetRequestArgs().Find("Next");
            return answer + " " + (prev ? std::to_string(prev->GetValue().GetInt()) : "-") + " " +
                   (next ? std::to_string(next->GetValue().GetInt()) : "-");
        });
    };
    EXPECT_EQ(page(kAdmin, {IntegerValue(0), IntegerValue(20)}), "0 -1 -1");  // no requests at all
    // 45 requests make two full pages of 20 and a last one of 5.
    ASSERT_EQ(InRequest(kAdmin, [&] {
                  HObject* collection = GetCollection();
                  for (int i = 0; i < 45; ++i) {
                      auto* work = InterfaceOf<HTarget>(CreateObjectByClassName(HWorkFlowWork::kClassName, collection));
                      EXPECT_EQ(InterfaceOf<HCollection>(collection)->Add(work), 1);
                      work->SetProperty("UID", Id("hanako"));
                      work->SetProperty("Status", "WorkSend");
                  }
                  return std::string("made");
              }),
              "made");
    struct Case {
        int start, count;
        const char* expected;
    };
    // From 40 the next start would be 60, beyond 45, so it is -1. From 10 the previous start is 0
    // and not -10. A start of 100 lies past the end, and the previous page is the last 20: 45 - 20
    // = 25. A count of 0, or one that covers all 45, leaves no other page.
    const Case cases[] = {
        {0, 20, "1 -1 20"}, {40, 20, "1 20 -1"}, {20, 20, "1 0 40"}, {10, 20, "1 0 30"},
        {100, 20, "1 25 -1"}, {0, 0, "1 -1 -1"}, {0, 50, "1 -1 -1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(page(kAdmin, {IntegerValue(c.start), IntegerValue(c.count)}), c.expected) << c.start << "+" << c.count;
    // The missing count is 501; the two calls after it are complete and fail by rights, 16308 for
    // a user who is no manager and 10102 for the guest.
    EXPECT_EQ(page(kAdmin, {IntegerValue(0)}), "code 501");
    EXPECT_EQ(page(kUser, {IntegerValue(0), IntegerValue(20)}), "code 16308");
    EXPECT_EQ(page(kGuest, {IntegerValue(0), IntegerValue(20)}), "code 10102");
}
