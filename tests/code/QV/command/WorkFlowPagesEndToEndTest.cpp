// The workflow's default pages behind a real lighttpd: taro sends a request
// on a form through WorkFlowNew, its three approvers act on WorkFlowView
// (the second sends it back, taro corrects and sends it again), the last
// decides it and taro finishes it. After every step the workflow store is
// read back: the request's status and marks and whose boxes hold it. The
// same in a real browser: Debian's Chromium, headless, driven by
// chromedriver (started here on a free loopback port, stopped by its pid)
// through Python's selenium.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../papi/WorkflowInstallation.h"
#include "ServerProcess.h"
#include "objects/model/HIterator.h"

namespace browser_tests {
namespace {

// The workflow service tests' installation: the form, its route and its
// users; the pages act on it here.
class WorkFlowPages : public workflow_installation::WorkflowInstallation {
protected:
    // The requests as the store holds them, one line each: the subject, the
    // status and marks, who holds it in "Handle" and "Verify", and the value
    // of its item.
    std::string Stored()
    {
        std::string text;
        WithStores(false, [&](HObject* collection) {
            for (HIterator* it = InterfaceOf<HCollection>(collection)->GetIterator(); it->HasNext();) {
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
        });
        return text;
    }

    std::vector<BrowserAnswer> Act(const std::string& account, const std::string& body)
    {
        const std::string page = "?page=WorkFlowView&WID=" + wid;
        return Browse({Login(account, Password(account)), Get("WorkFlowList"),
                       Posted("page=WorkFlowView&WID=" + wid + "&" + body, page)});
    }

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
