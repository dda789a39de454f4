// The workflow's default pages behind a real lighttpd: taro sends a request
// on a form through WorkFlowNew, its three approvers act on WorkFlowView
// (the second sends it back, taro corrects and sends it again), the last
// decides it and taro finishes it. After every step the workflow store is
// read back: the request's status and marks and whose boxes hold it. The
// same in a real browser: Debian's Chromium, headless, driven by
// chromedriver (started here on a free loopback port, stopped by its pid)
// through Python's selenium.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "../../QVObject/common/StoreTestSystem.h"
#include "../program/LoginBrowser.h"
#include "QV/program/ProgramEntry.h"
#include "ServerProcess.h"
#include "QVObject/workflow/HWorkFlowWork.h"
#include "QVObject/workflow/WorkFlowBoxes.h"
#include "QVObject/workflow/WorkFlowDefinitions.h"
#include "QVObject/workflow/WorkFlowFormItems.h"
#include "QVObject/workflow/WorkFlowRouteTemplates.h"
#include "QVObject/workflow/WorkFlowStore.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"

namespace browser_tests {
namespace {

// The logic's system over the installation's stores: "WorkFlow" is the
// workflow store's root as the program names it.
class InstalledStores : public StoreTestSystem {
public:
    InstalledStores(HDatabase& main, HDatabase& workflow)
        : StoreTestSystem(main, workflow, "WorkFlow"), m_workflow(workflow)
    {
    }
    HObject* GetObject(const char* name) override
    {
        return std::strcmp(name, "WorkFlow") == 0 ? m_workflow.GetObject("WorkFlow") : StoreTestSystem::GetObject(name);
    }

private:
    HDatabase& m_workflow;
};

class WorkFlowPages : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        RegisterStoredClasses();
        HSQLiteDatabase main;
        HDatabaseException error(0);
        ASSERT_TRUE(main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 3, &error, 10, nullptr));
        auto* users = InterfaceOf<HCollection>(main.GetObject("Users"));
        for (const char* account : {"saburo", "shiro", "goro"}) {
            HPersist* user = main.CreateObject("User");
            user->SetProperty("Account", account);
            user->SetProperty("_md5", Md5Hex(std::string(account) + "-pw").c_str());
            users->Add(user);
            m_ids[account] = std::to_string(user->GetID());
        }
        for (const auto& [account, id] : m_ids)
            users->GetByID(ID(account))->SetProperty("Name", account.c_str());
        ASSERT_TRUE(main.Commit(1));

        std::filesystem::remove(WorkFlowPath());
        HSQLiteDatabase workflow;
        ASSERT_TRUE(workflow.Create(WorkFlowPath().c_str(), 3, nullptr));
        ASSERT_EQ(workflow.SetObject("WorkFlow", workflow.CreateObject("Object")), 1);
        // The form and its route, made by the administrator through the
        // workflow logic as the form pages would.
        {
            InstalledStores system(main, workflow);
            system.loginUser = users->GetByID(ID("taro"));
            system.admin = true;
            auto* names = InterfaceOf<HVector>(GetTitleNames());
            for (const char* name : {"課長", "部長", "社長"})
                names->Add(HValue().SetString(name));
            form = AddForm("出張申請", 0, "");
            HProperties item;
            item.Add("Name")->GetValue().SetString("金額");
            itemID = AddItem(form, "String", item);
            AddTitle(form, "", 0, 0, {static_cast<int32_t>(ID("hanako"))}, 0);
            AddTitle(form, "", 1, 0, {static_cast<int32_t>(ID("saburo"))}, 0);
            AddTitle(form, "Decision", 2, 0, {static_cast<int32_t>(ID("shiro"))}, 0);
        }
        ASSERT_TRUE(workflow.Commit(1));
        ASSERT_TRUE(workflow.Close(nullptr));
        ASSERT_TRUE(main.Close(nullptr));
    }
    void TearDown() override { std::filesystem::remove(WorkFlowPath()); }

    static std::string WorkFlowPath() { return Home() + "/tx5/data/workflow.odbx"; }
    uint32_t ID(const std::string& account) { return static_cast<uint32_t>(std::stoul(m_ids[account])); }

    // The requests as the store holds them, one line each: the subject, the
    // status and marks, who holds it in "Handle" and "Verify", and the value
    // of its item.
    std::string Stored()
    {
        HSQLiteDatabase main, workflow;
        HDatabaseException error(0);
        if (!main.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 1, &error, 10, nullptr) ||
            !workflow.Open(WorkFlowPath().c_str(), 1, &error, 10, nullptr))
            return "(no store)";
        std::string text;
        {
            InstalledStores system(main, workflow);
            HObject* collection = FindCollection();
            for (HIterator* it = collection ? InterfaceOf<HCollection>(collection)->GetIterator() : nullptr;
                 it && it->HasNext();) {
                HObject* work = it->GetNext();
                text += std::string(work->GetProperty("Subject")->GetString()) + " " +
                        work->GetProperty("Status")->GetString();
                for (const char* flag : {"SentBack", "ReSent"})
                    if (work->GetProperty(flag)->GetInt() != 0)
                        text += std::string(" ") + flag;
                for (const char* box : {"Handle", "Verify"}) {
                    text += std::string(" ") + box + ":";
                    for (const char* user : {"taro", "hanako", "saburo", "shiro"})
                        if (BoxHolds(ID(user), box, work->GetID()))
                            text += std::string(" ") + user;
                }
                HIterator* items = InterfaceOf<HCollection>(work->GetObject("Items"))->GetIterator();
                text += std::string(" = ") + items->GetNext()->GetProperty("Value")->GetString() + "\n";
                wid = std::to_string(work->GetID());
            }
        }
        workflow.Close(nullptr);
        main.Close(nullptr);
        return text;
    }

    std::vector<BrowserAnswer> Act(const std::string& account, const std::string& body)
    {
        const std::string page = "?page=WorkFlowView&WID=" + wid;
        return Browse({Login(account, account == "taro" ? "secret1" : account == "hanako" ? "hana-pw" : account + "-pw"),
                       Get("WorkFlowList"), Posted("page=WorkFlowView&WID=" + wid + "&" + body, page)});
    }

    uint32_t form = 0;
    uint32_t itemID = 0;
    std::string wid;
};

TEST_F(WorkFlowPages, ARequestIsSentSentBackSentAgainApprovedAndFinished)
{
    const std::string compose = "?page=WorkFlowNew&ID=" + std::to_string(form);
    auto answers = Browse({Login("taro", "secret1"), Get("WorkFlowNew"), Get(compose.substr(6)),
                           Posted("page=WorkFlowNew&Do=Send&SSID=1-workflow&ID=" + std::to_string(form) +
                                      "&Subject=Osaka&" + std::to_string(itemID) + "=120000",
                                  compose)});
    ASSERT_EQ(answers.size(), 4u);
    EXPECT_TRUE(Shows(answers[1], "出張申請")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[2], "name=\"" + std::to_string(itemID) + "\"")) << answers[2].body;
    EXPECT_TRUE(Shows(answers[3], "<p id=\"done\">Sent</p>")) << answers[3].body;
    EXPECT_EQ(Stored(), "Osaka WorkSend Handle: hanako Verify: = 120000\n");

    // A link that would approve it is refused: it carries no form key.
    answers = Browse({Login("hanako", "hana-pw"), Get("WorkFlowView&Do=Handle&Approve=1&WID=" + wid)});
    EXPECT_EQ(Stored(), "Osaka WorkSend Handle: hanako Verify: = 120000\n");

    answers = Act("hanako", "Do=Handle&Approve=Approve&Comment=ok");
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_TRUE(Shows(answers[1], "Osaka")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[2], "Done: Handle")) << answers[2].body;
    EXPECT_EQ(Stored(), "Osaka WorkSend Handle: saburo Verify: = 120000\n");

    answers = Act("saburo", "Do=Handle&SentBack=Send+back&Comment=too+much");
    EXPECT_EQ(Stored(), "Osaka WorkSend SentBack Handle: taro Verify: = 120000\n");

    // taro sees the request back with its values and sends it again.
    answers = Browse({Login("taro", "secret1"), Get("WorkFlowView&WID=" + wid)});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[1], "id=\"resend\"")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[1], "value=\"120000\"")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[1], "<td>120000</td>")) << answers[1].body;
    answers = Act("taro", "Do=ReSend&ReSend=1&SSID=1-workflow&ID=" + std::to_string(form) + "&Subject=Osaka&" +
                              std::to_string(itemID) + "=98000");
    EXPECT_EQ(Stored(), "Osaka WorkSend ReSent Handle: hanako Verify: = 98000\n");

    Act("hanako", "Do=Handle&Approve=Approve");
    EXPECT_EQ(Stored(), "Osaka WorkSend ReSent Handle: saburo Verify: = 98000\n");
    Act("saburo", "Do=Handle&Approve=Approve");
    EXPECT_EQ(Stored(), "Osaka WorkSend ReSent Handle: shiro Verify: = 98000\n");
    answers = Act("shiro", "Do=Handle&Approve=Approve&Comment=granted");
    EXPECT_EQ(Stored(), "Osaka WorkApprove ReSent Handle: Verify: taro = 98000\n");

    answers = Browse({Login("taro", "secret1"), Get("WorkFlowView&WID=" + wid)});
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_TRUE(Shows(answers[1], "<span id=\"status\">WorkApprove</span>")) << answers[1].body;
    EXPECT_TRUE(Shows(answers[1], "<span id=\"current\">shiro</span>")) << answers[1].body;
    Act("taro", "Do=Finish");
    EXPECT_EQ(Stored(), "Osaka WorkApprove ReSent Handle: Verify: = 98000\n");

    // A participant lists it; goro, outside the request, neither lists nor
    // reads it.
    answers = Browse({Login("hanako", "hana-pw"), Get("WorkFlowList")});
    EXPECT_TRUE(Shows(answers[1], "Osaka")) << answers[1].body;
    answers = Browse({Login("goro", "goro-pw"), Get("WorkFlowList"), Get("WorkFlowView&WID=" + wid)});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_FALSE(Shows(answers[1], "Osaka")) << answers[1].body;
    EXPECT_FALSE(Shows(answers[2], "Osaka")) << answers[2].body;
    EXPECT_FALSE(Shows(answers[2], "98000")) << answers[2].body;
}

class WorkFlowInChromium : public WorkFlowPages {
protected:
    void SetUp() override
    {
        if (FindProgram("chromium").empty() || FindProgram("chromedriver").empty())
            GTEST_SKIP() << "chromium and chromedriver are not installed";
        WorkFlowPages::SetUp();
        m_port = FindFreePort();
        ASSERT_TRUE(m_driver.Start({FindProgram("chromedriver"), "--port=" + std::to_string(m_port)}, m_port,
                                   Home() + "/tx5/log/chromedriver.log"))
            << m_driver.Failure();
    }
    void TearDown() override
    {
        m_driver.Stop();
        WorkFlowPages::TearDown();
    }

    ServerProcess m_driver;
    uint16_t m_port = 0;
};

TEST_F(WorkFlowInChromium, ARequestSentInTheBrowserIsApprovedAlongTheRouteAndSeenFinished)
{
    const std::string input = "http://127.0.0.1:" + std::to_string(m_port) + "\n" + s_server->BaseURL() +
                              "\ntaro secret1\nhanako hana-pw\nsaburo saburo-pw\nshiro shiro-pw\n\n" +
                              std::to_string(itemID) + "\nNagoya\n45000\n";
    const std::string output = RunPythonReference("chromium_workflow.py", input);
    EXPECT_EQ(output,
              "sent Sent\nhanako Done: Handle\nsaburo Done: Handle\nshiro Done: Handle\nstatus WorkApprove\n"
              "finished Done: Finish\n");
    EXPECT_EQ(Stored(), "Nagoya WorkApprove Handle: Verify: = 45000\n");
}

} // namespace
} // namespace browser_tests
