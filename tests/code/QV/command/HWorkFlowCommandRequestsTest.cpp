// The request methods of the command object "WorkFlow" called as the
// workflow pages call them, one request per step: a form with a route of
// three approvers made through the workflow logic, a request composed,
// sent, sent back, sent again, approved and finished, the store read back
// after every step; the argument rules of each method; and the access
// table of every method that reads or changes another user's request.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HMultiPart.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowRouteTemplates.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "ValueMakers.h"
#include "objects/model/HCollection.h"
#include "objects/model/HVector.h"

namespace {

class WorkFlowCommandRequests : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        MakeMainStore({}, {"admin", "taro", "hanako", "jiro", "saburo"});
        {
            // The route shows its handlers by name.
            HSQLiteDatabase main;
            HDatabaseException error(0);
            ASSERT_TRUE(main.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
            auto* users = InterfaceOf<HCollection>(main.GetObject("Users"));
            for (const auto& [account, id] : userIDs)
                users->GetByID(id)->SetProperty("Name", account.c_str());
            ASSERT_TRUE(main.Commit(1));
            ASSERT_TRUE(main.Close(nullptr));
        }
        for (const auto& [account, id] : userIDs) {
            const std::filesystem::path path = scratch / ("tx5/data/personal/" + std::to_string(id) + ".odbx");
            std::filesystem::remove(path);
            HSQLiteDatabase store;
            ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
            ASSERT_EQ(store.SetObject("Personal", store.CreateObject("Object")), 1);
            ASSERT_TRUE(store.Commit(1));
            ASSERT_TRUE(store.Close(nullptr));
        }
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create((scratch / "tx5/data/workflow.odbx").c_str(), 3, nullptr));
        ASSERT_EQ(store.SetObject("WorkFlow", store.CreateObject("Object")), 1);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
        MakeForm();
    }

    // One request as the user (null: a guest), posted with the form key
    // unless formPost is off: what read answers, or "code <n>".
    std::string By(const char* user, const std::function<std::string()>& read, bool formPost = true)
    {
        std::filesystem::remove(scratch / "notes");
        const int code = RunRequest(HServer::kPost, {}, [&](TestRootSystem& system) {
            system.ReopenMainStoreForWriting();
            if (user)
                system.LogIn(userIDs[user]);
            system.admin = user && std::string(user) == "admin";
            system.formPost = formPost;
            SetResourceFolders((scratch / "tx5/res").c_str(), nullptr);
            // The composing pages keep their draft under this key.
            GetRequestArgs().FindOrAdd("SSID")->GetValue().SetString("1-workflow");
            HQVScriptHost host;
            SetScriptHost(&host);
            Note(read());
            SetScriptHost(nullptr);
        });
        if (code != 0)
            return "code " + std::to_string(code);
        const std::string notes = Notes();
        return notes.empty() ? notes : notes.substr(0, notes.size() - 1);
    }
    std::string WF(const char* user, const char* method, const Parameters& parameters = {},
                   const std::vector<HValue>& arguments = {}, bool formPost = true)
    {
        return By(user, [&] { return Call("WorkFlow", method, parameters, arguments); }, formPost);
    }

    // The form "稟議" with the item "金額" and the route hanako, jiro, then
    // the administrator deciding, made as the administrator.
    void MakeForm()
    {
        const std::string made = By("admin", [&] {
            auto* names = InterfaceOf<HVector>(GetTitleNames());
            for (const char* name : {"課長", "部長", "社長"})
                names->Add(HValue().SetString(name));
            const uint32_t form = AddForm("稟議", 0, "");
            GetRequestArgs().FindOrAdd("Name")->GetValue().SetString("金額");
            const uint32_t item = AddItem(form, "String", GetRequestArgs());
            AddTitle(form, "", 0, 0, {static_cast<int32_t>(userIDs["hanako"])}, 0);
            AddTitle(form, "", 1, 0, {static_cast<int32_t>(userIDs["jiro"])}, 0);
            AddTitle(form, "Decision", 2, 0, {static_cast<int32_t>(userIDs["admin"])}, 0);
            return std::to_string(form) + " " + std::to_string(item);
        });
        ASSERT_EQ(std::sscanf(made.c_str(), "%u %u", &formID, &itemID), 2) << made;
    }

    // taro composes a request on the form and sends it; its id.
    uint32_t Send(const char* amount = "120000", uint32_t form = 0)
    {
        const std::string sent = By("taro", [&] {
            Call("WorkFlow", "WorkCreate",
                 {{"ID", IntegerValue(static_cast<int32_t>(form ? form : formID))}, {"Subject", TextValue("出張費")},
                  {std::to_string(itemID), TextValue(amount)}});
            Call("WorkFlow", "WorkCheck");
            Call("WorkFlow", "WorkSend");
            HCollection* sent = FindBox(FindWorkBoxes(userIDs["taro"]), "Sent");
            uint32_t last = 0;
            for (HIterator* it = sent ? sent->GetIterator() : nullptr; it && it->HasNext();)
                last = std::max(last, it->GetNext()->GetID());
            return std::to_string(last);
        });
        return static_cast<uint32_t>(std::strtoul(sent.c_str(), nullptr, 10));
    }

    // The request as the store holds it: its "Status", "SentBack" and
    // "ReSent", then who holds it in "Handle" and "Verify".
    std::string State(uint32_t wid)
    {
        return By("admin", [&] {
            HWorkFlowWork* work = FindWork(wid);
            if (!work)
                return std::string("(none)");
            std::string text = work->GetProperty("Status")->GetString();
            for (const char* flag : {"SentBack", "ReSent"})
                if (work->GetProperty(flag)->GetInt() != 0)
                    text += std::string(" ") + flag;
            for (const char* box : {"Handle", "Verify"}) {
                text += std::string(" ") + box + ":";
                for (const char* user : {"taro", "hanako", "jiro", "admin", "saburo"})
                    if (BoxHolds(userIDs[user], box, wid))
                        text += std::string(" ") + user;
            }
            return text;
        });
    }

    Parameters Handle(uint32_t wid, const char* action, const char* comment = "")
    {
        return {{action, TextValue("")}, {"WID", Int(wid)}, {"Comment", TextValue(comment)}};
    }
    static HValue Int(uint32_t id) { return IntegerValue(static_cast<int32_t>(id)); }

    uint32_t formID = 0;
    uint32_t itemID = 0;
};

} // namespace

// The whole life: sent, approved by the first, sent back by the second,
// composed again and re-sent by the applicant, approved along the route,
// decided, and taken out of the applicant's confirmation box.
TEST_F(WorkFlowCommandRequests, ARequestGoesAlongTheRouteIsSentBackAndFinished)
{
    const uint32_t wid = Send();
    ASSERT_GT(wid, 0u);
    EXPECT_EQ(State(wid), "WorkSend Handle: hanako Verify:");
    EXPECT_EQ(WF("hanako", "CheckWorkHandle", {}, {Int(wid)}), "1");
    EXPECT_EQ(WF("jiro", "CheckWorkHandle", {}, {Int(wid)}), "0");
    EXPECT_EQ(WF("taro", "GetCurrentUserName", {}, {Int(wid)}), "hanako");
    EXPECT_EQ(WF("hanako", "IsCurrentUserMyself", {}, {Int(wid)}), "1");
    EXPECT_NE(WF("hanako", "GetCurrentTitle", {}, {Int(wid)}), "0");
    EXPECT_EQ(WF("jiro", "GetCurrentTitle", {}, {Int(wid)}), "0");
    EXPECT_EQ(WF("taro", "WorkItemValue", {}, {Int(itemID), Int(wid)}), "120000");

    EXPECT_EQ(WF("hanako", "WorkHandle", Handle(wid, "Approve", "了解")), "(null)");
    EXPECT_EQ(State(wid), "WorkSend Handle: jiro Verify:");
    // hanako acted already: nothing waits for her any more.
    EXPECT_EQ(WF("hanako", "WorkHandle", Handle(wid, "Approve")), "code 16319");

    EXPECT_EQ(WF("jiro", "WorkHandle", Handle(wid, "SentBack", "金額を確認")), "(null)");
    EXPECT_EQ(State(wid), "WorkSend SentBack Handle: taro Verify:");

    // The applicant opens the sent-back request, corrects it and sends it
    // again.
    EXPECT_EQ(By("taro",
                 [&] {
                     Call("WorkFlow", "WorkCreate",
                          {{"ID", Int(formID)}, {"WID", Int(wid)}, {"ReSend", TextValue("1")},
                           {"Subject", TextValue("出張費")}});
                     GetRequestArgs().DeleteAll();
                     GetRequestArgs().FindOrAdd("SSID")->GetValue().SetString("1-workflow");
                     // The items of a request are named by their own ids.
                     HObject* work = GetEditingWork();
                     HIterator* items = InterfaceOf<HCollection>(work->GetObject("Items"))->GetIterator();
                     const std::string field = std::to_string(items->GetNext()->GetID());
                     Call("WorkFlow", "WorkModify", {{field, TextValue("98000")}, {"Subject", TextValue("出張費")}});
                     return Call("WorkFlow", "WorkReSend");
                 }),
              "(null)");
    EXPECT_EQ(State(wid), "WorkSend ReSent Handle: hanako Verify:");
    EXPECT_EQ(WF("jiro", "WorkItemValue", {}, {Int(itemID), Int(wid)}), "98000");

    EXPECT_EQ(WF("hanako", "WorkHandle", Handle(wid, "Approve")), "(null)");
    EXPECT_EQ(WF("jiro", "WorkHandle", Handle(wid, "Approve")), "(null)");
    EXPECT_EQ(State(wid), "WorkSend ReSent Handle: admin Verify:");
    EXPECT_EQ(WF("taro", "GetCurrentUserName", {}, {Int(wid)}), "admin");
    EXPECT_EQ(WF("admin", "WorkHandle", Handle(wid, "Approve", "承認")), "(null)");
    // The last step decided it: approved, and the applicant is to see so.
    EXPECT_EQ(State(wid), "WorkApprove ReSent Handle: Verify: taro");
    EXPECT_EQ(WF("taro", "GetCurrentUserName", {}, {Int(wid)}), "admin");

    EXPECT_EQ(WF("taro", "WorkFinish", {{"WID", Int(wid)}}), "(null)");
    EXPECT_EQ(State(wid), "WorkApprove ReSent Handle: Verify:");
}

// WorkHandle counts each of the four words by its presence alone, and
// asks for the handler an agent confirms for.
TEST_F(WorkFlowCommandRequests, HandleReadsItsWordsByPresence)
{
    const uint32_t wid = Send();
    EXPECT_EQ(WF("hanako", "WorkHandle", {{"WID", Int(wid)}, {"Comment", TextValue("x")}}), "code 10201");
    EXPECT_EQ(WF("hanako", "WorkHandle", {{"Confirm", TextValue("")}, {"Agent", IntegerValue(1)}, {"WID", Int(wid)}}),
              "code 10204");
    EXPECT_EQ(State(wid), "WorkSend Handle: hanako Verify:") << "a refusal changed the request";
    // Approve present but empty is an approval; with Reject beside it the
    // logic's order of precedence decides.
    EXPECT_EQ(WF("hanako", "WorkHandle",
                 {{"Approve", TextValue("")}, {"Reject", TextValue("")}, {"WID", Int(wid)}}),
              "(null)");
    EXPECT_EQ(State(wid), "WorkSend Handle: jiro Verify:");
    EXPECT_EQ(WF("jiro", "WorkHandle", Handle(wid, "Reject", "不可")), "(null)");
    EXPECT_EQ(State(wid).rfind("WorkReject", 0), 0u);
}

// The applicant stops his running request; afterwards nobody acts on it.
TEST_F(WorkFlowCommandRequests, TheApplicantStopsHisRequest)
{
    const uint32_t wid = Send();
    EXPECT_EQ(WF("hanako", "WorkStop", {{"WID", Int(wid)}}), "code 16308");
    EXPECT_EQ(WF("taro", "WorkStop", {{"WID", Int(wid)}, {"CancelComment", TextValue("取り下げ")}}), "(null)");
    EXPECT_EQ(By("admin", [&] {
                  HWorkFlowWork* work = FindWork(wid);
                  return std::string(work->GetProperty("Status")->GetString()) + " " +
                         work->GetProperty("CancelComment")->GetString();
              }),
              "WorkCancel 取り下げ");
    EXPECT_EQ(WF("taro", "WorkStop", {{"WID", Int(wid)}}), "code 16319");
    EXPECT_EQ(WF("hanako", "WorkHandle", Handle(wid, "Approve")), "code 16319");
}

// A saved draft is written, read back through DraftWorkItemValue and
// removed; the working draft is dropped by WorkCancel.
TEST_F(WorkFlowCommandRequests, SavedDraftsAreWrittenReadAndRemoved)
{
    const std::string draft = By("taro", [&] {
        Call("WorkFlow", "WorkCreate",
             {{"ID", Int(formID)}, {"Subject", TextValue("下書き")}, {std::to_string(itemID), TextValue("500")}});
        Call("WorkFlow", "WorkDraft");
        HIterator* it = InterfaceOf<HCollection>(GetDraftWorks())->GetIterator();
        return std::to_string(it->HasNext() ? it->GetNext()->GetID() : 0);
    });
    ASSERT_NE(draft, "0");
    const HValue id = IntegerValue(std::atoi(draft.c_str()));
    EXPECT_EQ(WF("taro", "DraftWorkItemValue", {}, {Int(itemID), id}), "500");
    EXPECT_EQ(WF("hanako", "DraftWorkItemValue", {}, {Int(itemID), id}), "code 501") << "another user's draft";
    EXPECT_EQ(WF("taro", "DraftWorkItemValue", {}, {Int(itemID), TextValue("")}), "(null)");
    EXPECT_EQ(WF("taro", "DraftWorkRemove", {}, {TextValue("x")}), "code 501");
    EXPECT_EQ(WF("taro", "DraftWorkRemove", {}, {TextValue("")}), "(null)");
    EXPECT_EQ(WF("taro", "DraftWorkItemValue", {}, {Int(itemID), id}), "500") << "an empty id removed the draft";
    EXPECT_EQ(WF("taro", "DraftWorkRemove", {}, {id}), "(null)");
    EXPECT_EQ(WF("taro", "DraftWorkItemValue", {}, {Int(itemID), id}), "code 501");

    EXPECT_EQ(By("taro",
                 [&] {
                     Call("WorkFlow", "WorkCreate", {{"ID", Int(formID)}, {"Subject", TextValue("x")}});
                     Call("WorkFlow", "WorkCancel");
                     return std::string(HasWorkDraft() ? "draft" : "none");
                 }),
              "none");
}

// The argument rules of the box and query methods.
TEST_F(WorkFlowCommandRequests, ArgumentsOfTheBoxAndQueryMethods)
{
    const uint32_t wid = Send();
    const struct {
        const char* user;
        const char* method;
        std::vector<HValue> arguments;
        const char* answer;
    } cases[] = {
        {"taro", "WorkRemove", {TextValue("Handle"), Int(wid)}, "code 501"},
        {"taro", "WorkRemove", {TextValue("sent"), TextValue("12")}, "code 501"},
        {"taro", "WorkRemove", {TextValue("sent")}, "(null)"},
        {"taro", "GetCurrentTitle", {}, "0"},
        {"taro", "GetCurrentTitle", {TextValue("1")}, "0"},
        {"hanako", "GetCurrentTitle", {TextValue(std::to_string(wid).c_str())}, "0"},
        {"taro", "GetCurrentUserName", {Int(wid), IntegerValue(0)}, "(null)"},
        {"taro", "GetCurrentUserName", {TextValue("1")}, "(null)"},
        {"taro", "GetCurrentUserName", {Int(wid), TextValue("9")}, "hanako"},
        {"taro", "IsCurrentUserMyself", {}, "0"},
        {"taro", "IsCurrentUserMyself", {Int(wid)}, "0"},
        {"taro", "CheckWorkHandle", {}, "0"},
        {"taro", "TitlesContainsUser", {}, "0"},
        {"taro", "WorkItemValue", {Int(itemID), TextValue("")}, "(null)"},
        {"taro", "WorkItemValue", {IntegerValue(999999), Int(wid)}, "(null)"},
        {"taro", "GetCurrentMember", {Int(wid)}, "0"},
        {"hanako", "GetCurrentMember", {Int(wid), IntegerValue(1)}, "code 501"},
        {nullptr, "GetCurrentTitle", {}, "code 10102"},
        {nullptr, "WorkCreate", {}, "code 10102"},
        {nullptr, "WorkCancel", {}, "code 10102"},
        {nullptr, "WorkRemove", {TextValue("Sent"), Int(wid)}, "code 10102"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WF(c.user, c.method, {}, c.arguments), c.answer) << c.method << " as " << (c.user ? c.user : "guest");

    // The sent box, named in any case, loses the request.
    EXPECT_EQ(WF("taro", "WorkRemove", {}, {TextValue("sENT"), Int(wid)}), "(null)");
    EXPECT_EQ(By("taro", [&] { return std::string(BoxHolds(userIDs["taro"], "Sent", wid) ? "in" : "out"); }), "out");
}

// GetCurrentMember names the member the user acts through and always
// leaves "ChangedMember" for the page.
TEST_F(WorkFlowCommandRequests, CurrentMemberLeavesChangedMember)
{
    const uint32_t wid = Send();
    const std::string step = WF("hanako", "GetCurrentTitle", {}, {Int(wid)});
    ASSERT_NE(step, "0");
    const HValue stepID = IntegerValue(std::atoi(step.c_str()));
    const std::string answer = By("hanako", [&] {
        const std::string member = Call("WorkFlow", "GetCurrentMember", {}, {Int(wid), stepID});
        return member + " " + GetRequestArgs().GetValue("ChangedMember").GetString();
    });
    EXPECT_NE(answer.rfind("0 ", 0), 0u) << answer;
    EXPECT_EQ(answer.substr(answer.size() - 2), " 0") << answer;
    EXPECT_EQ(By("jiro",
                 [&] {
                     const std::string member = Call("WorkFlow", "GetCurrentMember", {}, {Int(wid), stepID});
                     return member + " " + GetRequestArgs().GetValue("ChangedMember").GetString();
                 }),
              "0 0");
    EXPECT_EQ(WF("taro", "TitlesContainsUser", {{"WID", Int(wid)}}, {Int(userIDs["jiro"])}), "1");
    EXPECT_EQ(WF("taro", "TitlesContainsUser", {{"WID", Int(wid)}}, {Int(userIDs["jiro"]), IntegerValue(1)}), "0");
    EXPECT_EQ(WF("taro", "TitlesContainsUser", {{"WID", Int(wid)}}, {Int(userIDs["saburo"])}), "0");
}

// Route changes of a running request: allowed only when the root allows
// them, with the request, step and new handler named.
TEST_F(WorkFlowCommandRequests, RouteChangesOfARunningRequest)
{
    const uint32_t wid = Send();
    const std::string step = WF("hanako", "GetCurrentTitle", {}, {Int(wid)});
    const HValue stepID = IntegerValue(std::atoi(step.c_str()));
    const Parameters add = {{"WID", Int(wid)}, {"TID", stepID}, {"NewUser", Int(userIDs["saburo"])}};
    EXPECT_EQ(WF("taro", "AddWorkMember", add), "code 16321");
    By("admin", [] {
        GetRoot()->SetProperty("AllowChangeRoute", HValue().SetInt(1));
        return std::string();
    });
    EXPECT_EQ(WF("taro", "AddWorkMember", {{"WID", Int(wid)}, {"NewUser", Int(userIDs["saburo"])}}), "code 501");
    EXPECT_EQ(WF("taro", "AddWorkMember", {{"WID", Int(wid)}, {"TID", stepID}, {"NewUser", TextValue("")}}),
              "code 10204");
    EXPECT_EQ(WF("taro", "ChangeWorkMember", add), "code 501") << "no MID";
    EXPECT_EQ(WF("taro", "AddWorkMember", add), "(null)");
    EXPECT_EQ(WF("saburo", "CheckWorkHandle", {}, {Int(wid)}), "1");
    EXPECT_EQ(WF("taro", "AddWorkMember", add), "code 16303");
}

// Every method that reads or changes another user's request, as a guest,
// as saburo (no part in the request) and as one who may: refusals with
// their codes and no store changed; and the changes refuse a request
// without the session's form key.
TEST_F(WorkFlowCommandRequests, AccessTable)
{
    const uint32_t wid = Send();
    By("admin", [] {
        GetRoot()->SetProperty("AllowChangeRoute", HValue().SetInt(1));
        return std::string();
    });
    const std::string step = WF("hanako", "GetCurrentTitle", {}, {Int(wid)});
    const HValue stepID = IntegerValue(std::atoi(step.c_str()));
    const HValue id = Int(wid);
    const HValue today = [] {
        HDate date{};
        date.Set(2099, 1, 1);
        return HValue().SetDate(date);
    }();
    const struct {
        const char* method;
        Parameters parameters;
        std::vector<HValue> arguments;
        const char* outsider;  // saburo's refusal
        const char* allowed;   // who may
        bool changes;          // refuses without the form key
    } rows[] = {
        {"WorkItemValue", {}, {Int(itemID), id}, "code 501", "hanako", false},
        {"GetCurrentUserName", {}, {id}, "code 501", "taro", false},
        {"IsCurrentUserMyself", {}, {id}, "code 501", "hanako", false},
        {"TitlesContainsUser", {{"WID", id}}, {Int(userIDs["hanako"])}, "code 501", "taro", false},
        {"GetCurrentMember", {}, {id, stepID}, "code 501", "hanako", false},
        {"WorkHandle", {{"Approve", TextValue("")}, {"WID", id}}, {}, "code 501", "hanako", true},
        {"WorkStop", {{"WID", id}}, {}, "code 501", "taro", true},
        {"AddWorkMember", {{"WID", id}, {"TID", stepID}, {"NewUser", Int(userIDs["saburo"])}}, {}, "code 501",
         "taro", true},
        {"ChangeWorkMember",
         {{"WID", id}, {"TID", stepID}, {"MID", IntegerValue(1)}, {"NewUser", Int(userIDs["saburo"])}},
         {},
         "code 501",
         "taro",
         true},
        {"WorkDelete", {{"WID", id}}, {}, "code 16308", "admin", true},
        {"DeleteAllWork", {{"FID", IntegerValue(-1)}, {"DeleteDate", today}}, {TextValue("More")}, "code 10104",
         "admin", true},
    };
    const auto before = StoreRows();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.method);
        const std::string guest = WF(nullptr, row.method, row.parameters, row.arguments);
        EXPECT_EQ(guest, std::string(row.method) == "DeleteAllWork" ? "code 10104" : "code 10102");
        EXPECT_EQ(WF("saburo", row.method, row.parameters, row.arguments), row.outsider);
        if (row.changes) {
            EXPECT_EQ(WF(row.allowed, row.method, row.parameters, row.arguments, false), "code 14011");
        }
    }
    EXPECT_EQ(StoreRows(), before) << "a refusal changed a store";

    // Sending from one's own draft makes a request that others handle: it
    // needs the form key too.
    EXPECT_EQ(By("taro",
                 [&] {
                     Call("WorkFlow", "WorkCreate", {{"ID", Int(formID)}, {"Subject", TextValue("forged")}});
                     return std::string();
                 }),
              "");
    const auto drafted = StoreRows();
    EXPECT_EQ(WF("taro", "WorkSend", {}, {}, false), "code 14011");
    EXPECT_EQ(WF("taro", "WorkReSend", {}, {}, false), "code 14011");
    EXPECT_EQ(StoreRows(), drafted) << "a send without the form key changed a store";
    EXPECT_EQ(WF("taro", "WorkCancel"), "(null)");

    // The readers answer their participants.
    for (const auto& row : rows)
        if (!row.changes) {
            EXPECT_EQ(WF(row.allowed, row.method, row.parameters, row.arguments).rfind("code", 0), std::string::npos)
                << row.method;
        }
    EXPECT_EQ(WF("hanako", "WorkHandle", {{"Approve", TextValue("")}, {"WID", id}}), "(null)");
    EXPECT_EQ(WF("jiro", "WorkDelete", {{"WID", id}}), "code 16308") << "a handler is no manager";
    EXPECT_EQ(WF("admin", "WorkDelete", {{"WID", id}}), "(null)");
    EXPECT_EQ(State(wid), "(none)");
}

// Old requests are cleared by the administrator, and the page learns
// whether more remain.
TEST_F(WorkFlowCommandRequests, DeleteAllWorkClearsOldRequests)
{
    const uint32_t first = Send();
    const uint32_t second = Send("1");
    HDate later{};
    later.Set(2099, 1, 1);
    const std::string answer = By("admin", [&] {
        const std::string result = Call("WorkFlow", "DeleteAllWork",
                                        {{"FID", IntegerValue(-1)}, {"DeleteDate", HValue().SetDate(later)}},
                                        {TextValue("More")});
        return result + " " + GetRequestArgs().GetValue("More").GetString();
    });
    EXPECT_EQ(answer, "1 0");
    EXPECT_EQ(State(first), "(none)");
    EXPECT_EQ(State(second), "(none)");
    EXPECT_EQ(WF("admin", "DeleteAllWork", {{"FID", IntegerValue(0)}, {"DeleteDate", HValue().SetDate(later)}}),
              "code 16329");
    EXPECT_EQ(WF("admin", "DeleteAllWork", {{"FID", IntegerValue(-1)}}), "code 10204");
}

// Each name of the request methods reaches its method in any case; an
// argument too few answers null; nothing changes a store.
TEST_F(WorkFlowCommandRequests, EveryNameInAnyCaseReachesItsMethod)
{
    ExpectEveryNameInAnyCase("WorkFlow", {
        {"WorkCreate", 0},        {"WorkDelete", 0},         {"WorkRemove", 2},
        {"DraftWorkRemove", 0},   {"WorkCancel", 0},         {"WorkModify", 0},
        {"WorkRouteAll", 0},      {"WorkCheck", 0},          {"WorkSend", 0},
        {"WorkReSend", 0},        {"WorkDraft", 0},          {"WorkHandle", 0},
        {"WorkFinish", 0},        {"WorkItemValue", 2},      {"DraftWorkItemValue", 2},
        {"FilesClear", 0},        {"FileClear", 0},          {"AddWorkMember", 0},
        {"ChangeWorkMember", 0},  {"WorkStop", 0},           {"GetCurrentTitle", 0},
        {"GetCurrentMember", 0},  {"GetCurrentUserName", 1}, {"IsCurrentUserMyself", 0},
        {"CheckWorkHandle", 0},   {"DeleteAllWork", 0},      {"TitlesContainsUser", 0},
    });
}

// Composing refuses a form that cannot make a request, and the draft's
// checks run as the arguments and "Submit2" ask.
TEST_F(WorkFlowCommandRequests, ComposingChecksTheFormAndTheDraft)
{
    const std::string made = By("admin", [&] {
        const uint32_t bare = AddForm("no route", 0, "");
        const uint32_t undecided = AddForm("no decision", 0, "");
        AddTitle(undecided, "", 0, 0, {static_cast<int32_t>(userIDs["hanako"])}, 0);
        SetFormSubject(formID, "", "", HValue().SetInt(1));
        GetRequestArgs().FindOrAdd("Name")->GetValue().SetString("目的");
        GetRequestArgs().FindOrAdd("Necessary")->GetValue().SetInt(1);
        const uint32_t needed = AddItem(formID, "String", GetRequestArgs());
        return std::to_string(bare) + " " + std::to_string(undecided) + " " + std::to_string(needed);
    });
    uint32_t bare = 0, undecided = 0, needed = 0;
    ASSERT_EQ(std::sscanf(made.c_str(), "%u %u %u", &bare, &undecided, &needed), 3) << made;
    const auto create = [&](uint32_t form, Parameters more) {
        more.emplace_back("ID", Int(form));
        return WF("taro", "WorkCreate", more);
    };
    EXPECT_EQ(create(bare, {{"Subject", TextValue("x")}}), "code 16301");
    EXPECT_EQ(create(undecided, {{"Subject", TextValue("x")}}), "code 16316");
    EXPECT_EQ(create(formID, {}), "code 10204") << "the form asks for a subject";
    EXPECT_EQ(create(999999, {{"Subject", TextValue("x")}}), "code 501");
    // "Submit2" (keeping a draft) lets the subject and the required item
    // wait.
    ASSERT_EQ(create(formID, {{"Submit2", TextValue("1")}}), "(null)");

    const std::string field = By("taro", [&] {
        HIterator* items = InterfaceOf<HCollection>(GetEditingWork()->GetObject("Items"))->GetIterator();
        items->GetNext();
        return std::to_string(items->GetNext()->GetID());
    });
    const struct {
        Parameters parameters;
        std::vector<HValue> arguments;
        const char* answer;
    } modifications[] = {
        {{{"Subject", TextValue("")}}, {}, "code 10204"},
        {{{"Subject", TextValue("")}}, {IntegerValue(0)}, "code 10204"},
        {{{"Subject", TextValue("")}}, {IntegerValue(1)}, "(null)"},
        {{{"Subject", TextValue("出張")}}, {}, "code 10204"},
        {{{"Subject", TextValue("出張")}, {"Submit2", TextValue("1")}}, {}, "(null)"},
        {{{"Subject", TextValue("出張")}, {field, TextValue("商談")}}, {}, "(null)"},
    };
    for (const auto& m : modifications)
        EXPECT_EQ(WF("taro", "WorkModify", m.parameters, m.arguments), m.answer)
            << m.parameters.front().second.GetString() << " with " << m.parameters.size() << " parameters";

    // The decision step cannot be left out, unless the checks are skipped;
    // then the route check refuses the draft.
    const std::string decision = By("taro", [&] {
        for (HIterator* it = InterfaceOf<HCollection>(GetEditingWork()->GetObject("Titles"))->GetIterator();
             it->HasNext();) {
            HObject* step = it->GetNext();
            if (step->GetProperty("Decision")->GetInt() != 0)
                return std::to_string(step->GetID());
        }
        return std::string("0");
    });
    ASSERT_NE(decision, "0");
    const Parameters omitted = {{"In" + decision, IntegerValue(0)}};
    EXPECT_EQ(WF("taro", "WorkCheck"), "(null)");
    EXPECT_EQ(WF("taro", "WorkRouteAll", omitted), "code 16306");
    EXPECT_EQ(WF("taro", "WorkCheck"), "(null)") << "the refused route changed the draft";
    EXPECT_EQ(WF("taro", "WorkRouteAll", omitted, {IntegerValue(1)}), "(null)");
    EXPECT_EQ(WF("taro", "WorkCheck"), "code 16306");
    EXPECT_EQ(WF("taro", "WorkRouteAll", {{"In" + decision, Int(userIDs["hanako"])}}), "(null)");
    EXPECT_EQ(WF("taro", "WorkCheck"), "(null)");
    EXPECT_EQ(WF("taro", "WorkSend"), "(null)");
}

// A handler replaced while the request waits for him: the new one gets it,
// and the replaced one is told through "ChangedMember".
TEST_F(WorkFlowCommandRequests, AReplacedHandlerSeesTheChange)
{
    const uint32_t wid = Send();
    By("admin", [] {
        GetRoot()->SetProperty("AllowChangeRoute", HValue().SetInt(1));
        return std::string();
    });
    const HValue step = IntegerValue(std::atoi(WF("hanako", "GetCurrentTitle", {}, {Int(wid)}).c_str()));
    const std::string member = WF("hanako", "GetCurrentMember", {}, {Int(wid), step});
    ASSERT_NE(member, "0");
    const Parameters change = {{"WID", Int(wid)},
                               {"TID", step},
                               {"MID", IntegerValue(std::atoi(member.c_str()))},
                               {"NewUser", Int(userIDs["jiro"])},
                               {"Comment", TextValue("不在のため")}};
    EXPECT_EQ(WF("hanako", "ChangeWorkMember", change), "code 16308") << "a handler does not re-route";
    EXPECT_EQ(WF("taro", "ChangeWorkMember", change), "(null)");
    EXPECT_EQ(WF("jiro", "CheckWorkHandle", {}, {Int(wid)}), "1");
    EXPECT_EQ(By("hanako",
                 [&] {
                     const std::string got = Call("WorkFlow", "GetCurrentMember", {}, {Int(wid), step});
                     return got + " " + GetRequestArgs().GetValue("ChangedMember").GetString();
                 }),
              member + " 1");
    EXPECT_EQ(WF("jiro", "WorkHandle", Handle(wid, "Approve")), "(null)");
    EXPECT_EQ(State(wid), "WorkSend Handle: hanako jiro Verify:");
}

// The names of those a request waits for: three unless the page asks for
// another count, then "...".
TEST_F(WorkFlowCommandRequests, CurrentUserNamesAreCountedAsAsked)
{
    const std::string parallel = By("admin", [&] {
        const uint32_t form = AddForm("回覧", 0, "");
        AddTitle(form, "", 0, 1,
                 {static_cast<int32_t>(userIDs["hanako"]), static_cast<int32_t>(userIDs["jiro"]),
                  static_cast<int32_t>(userIDs["saburo"]), static_cast<int32_t>(userIDs["admin"])},
                 0);
        AddTitle(form, "Decision", 1, 0, {static_cast<int32_t>(userIDs["admin"])}, 0);
        return std::to_string(form);
    });
    const uint32_t wid = Send("1", static_cast<uint32_t>(std::stoul(parallel)));
    ASSERT_GT(wid, 0u);
    const struct {
        std::vector<HValue> arguments;
        const char* answer;
    } cases[] = {
        {{Int(wid)}, "hanako, jiro, saburo..."},
        {{Int(wid), TextValue("4")}, "hanako, jiro, saburo..."},
        {{Int(wid), IntegerValue(4)}, "hanako, jiro, saburo, admin"},
        {{Int(wid), IntegerValue(1)}, "hanako..."},
        {{Int(wid), IntegerValue(0)}, "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WF("taro", "GetCurrentUserName", {}, c.arguments), c.answer);
    EXPECT_EQ(WF("hanako", "IsCurrentUserMyself", {}, {Int(wid)}), "0") << "three others wait too";
}

// The draft's attachments: a form with free attachments keeps the uploads
// in the draft's "Files", which FilesClear empties; on a form without, a
// file item's upload is its value, which FileClear takes away when its
// "FC" field is sent.
TEST_F(WorkFlowCommandRequests, FilesOfTheDraftAreCleared)
{
    const std::string made = By("admin", [&] {
        const uint32_t attaching = AddForm("添付つき", 0, "");
        GetForm(attaching)->SetProperty("Files", HValue().SetInt(1));
        AddTitle(attaching, "Decision", 0, 0, {static_cast<int32_t>(userIDs["hanako"])}, 0);
        GetRequestArgs().FindOrAdd("Name")->GetValue().SetString("見積書");
        return std::to_string(attaching) + " " + std::to_string(AddItem(formID, "File", GetRequestArgs()));
    });
    uint32_t attaching = 0, fileItem = 0;
    ASSERT_EQ(std::sscanf(made.c_str(), "%u %u", &attaching, &fileItem), 2) << made;
    const auto upload = [&](const std::string& field, const char* name) {
        const std::string path = scratch.Path() + "/tx5/tmp/upload-" + field + "-" + name;
        std::ofstream(path, std::ios::binary) << "bytes of " << name;
        HFileItem* item = GetMultiPart().Add(field.c_str());
        item->GetValue().SetString(name);
        item->SetFile("application/pdf", path.c_str());
    };
    // "<file objects> <file item's request id> <its value set or empty>".
    const auto draft = [&] {
        HObject* work = GetEditingWork();
        HObject* files = work->GetObject("Files");
        int count = 0;
        for (HIterator* it = files ? InterfaceOf<HCollection>(files)->GetIterator() : nullptr; it && it->HasNext();
             it->GetNext())
            ++count;
        std::string item = "-";
        HObject* items = work->GetObject("Items");
        for (HIterator* it = items ? InterfaceOf<HCollection>(items)->GetIterator() : nullptr; it && it->HasNext();) {
            HObject* each = it->GetNext();
            if (each->GetProperty("IID")->GetDWord() == fileItem)
                item = std::to_string(each->GetID()) + (each->GetProperty("Value")->IsEmpty() ? " empty" : " set");
        }
        return std::to_string(count) + " " + item;
    };

    EXPECT_EQ(By("taro",
                 [&] {
                     upload("File", "memo.pdf");
                     upload("File2", "plan.pdf");
                     Call("WorkFlow", "WorkCreate", {{"ID", Int(attaching)}, {"Subject", TextValue("添付")}});
                     return draft();
                 }),
              "2 -");
    EXPECT_EQ(By("taro",
                 [&] {
                     Call("WorkFlow", "FilesClear", {{"Subject", TextValue("添付2")}});
                     return draft() + " " + GetEditingWork()->GetProperty("Subject")->GetString();
                 }),
              "0 - 添付2");

    const std::string item = By("taro", [&] {
        upload(std::to_string(fileItem), "quote.pdf");
        // A file field comes as a parameter with the file's name as well.
        Call("WorkFlow", "WorkCreate",
             {{"ID", Int(formID)}, {"Subject", TextValue("見積")}, {std::to_string(fileItem), TextValue("quote.pdf")}});
        return draft();
    });
    // The item's file object sits in the draft's "Files".
    ASSERT_EQ(item.substr(0, 2), "1 ") << item;
    ASSERT_EQ(item.substr(item.size() - 4), " set") << item;
    const std::string itemID = item.substr(2, item.size() - 6);
    EXPECT_EQ(By("taro",
                 [&] {
                     Call("WorkFlow", "FileClear", {{"Subject", TextValue("見積")}});
                     return draft();
                 }),
              item)
        << "no FC field: nothing cleared";
    EXPECT_EQ(By("taro",
                 [&] {
                     Call("WorkFlow", "FileClear", {{"Subject", TextValue("見積")}, {"FC" + itemID, TextValue("1")}});
                     return draft();
                 }),
              "0 " + itemID + " empty");
    EXPECT_EQ(WF(nullptr, "FilesClear"), "code 10102");
    EXPECT_EQ(WF(nullptr, "FileClear"), "code 10102");
}
