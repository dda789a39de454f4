// The Workflow service through lighttpd: requests sent by taro on the
// installation's own page are approved, sent back and cancelled through
// the API along their route, synced by version and downloaded from; the
// workflow store is read back after every call. Users outside the request
// or not at its step are refused with the workflow's codes and change
// nothing; malformed items are refused before any item is handled.
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "papi/ServiceAnswers.h"
#include "papi/WorkflowInstallation.h"

using namespace browser_tests;
using soap_requests::ElementText;
using workflow_installation::WorkflowInstallation;

namespace {

class WorkflowService : public WorkflowInstallation {
protected:
    static std::string Handle(const std::string& id, const std::string& operation, const std::string& comment = "c")
    {
        return "<handle application_id=\"" + id + "\" comment=\"" + comment + "\"><operation>" + operation +
               "</operation></handle>";
    }
    // "code cause" of a fault, "ok" for an answer.
    static std::string Outcome(const BrowserAnswer& answer)
    {
        const std::string code = ElementText(answer.body, "code");
        return code.empty() ? "ok" : code + " " + ElementText(answer.body, "cause");
    }
    // The "<application_item>" lines of a version answer, in order.
    static std::vector<std::string> VersionItems(const std::string& body)
    {
        std::vector<std::string> items;
        const std::regex item("<application_item id=\"([0-9]+)\" version=\"([0-9]+)\" operation=\"([a-z]+)\"/>");
        for (auto it = std::sregex_iterator(body.begin(), body.end(), item); it != std::sregex_iterator(); ++it)
            items.push_back((*it)[1].str() + " " + (*it)[2].str() + " " + (*it)[3].str());
        return items;
    }
};

TEST_F(WorkflowService, ApprovalsSendBackAndCancelMoveTheRequestAlongItsRoute)
{
    const std::string id = Send("Osaka");
    ASSERT_EQ(Stored(), "Osaka WorkSend Handle: hanako Verify:\n");

    BrowserAnswer answer = Ask("hanako", "WorkflowHandleApplications", Handle(id, "<approve/>", "fine"));
    ASSERT_EQ(Outcome(answer), "ok") << answer.body;
    EXPECT_EQ(service_answers::Keys(answer.body, "application"), std::vector<std::string>{id});
    EXPECT_EQ(Stored(), "Osaka WorkSend Handle: saburo Verify:\n");

    answer = Ask("saburo", "WorkflowHandleApplications", Handle(id, "<sent_back/>", "too much"));
    ASSERT_EQ(Outcome(answer), "ok") << answer.body;
    EXPECT_EQ(Stored(), "Osaka WorkSend SentBack Handle: taro Verify:\n");

    answer = Ask("taro", "WorkflowHandleApplications", Handle(id, "<cancel/>", "withdrawn"));
    ASSERT_EQ(Outcome(answer), "ok") << answer.body;
    EXPECT_EQ(Stored().rfind("Osaka WorkCancel Canceled", 0), 0u) << Stored();
}

// With a session, a decision needs the session's form key as its request
// token: without it nothing is decided; with it the decision is made.
TEST_F(WorkflowService, ASessionDecidesOnlyWithItsRequestToken)
{
    const std::string id = Send("Himeji");
    soap_requests::Envelope tokenRequest;
    tokenRequest.action = "UtilGetRequestToken";
    const auto first = Browse({soap_requests::Soap(soap_requests::UtilLogin("hanako", "hana-pw").Text()),
                               soap_requests::Soap(tokenRequest.Text())});
    ASSERT_EQ(first.size(), 2u);
    const std::string token = ElementText(first[1].body, "request_token");
    const std::string cookie = ElementText(first[0].body, "cookie");
    const std::string session = cookie.substr(9, cookie.find(';') - 9);
    const struct {
        std::string token;
        const char* outcome;
        const char* stored;
    } cases[] = {
        {"", "14011 ", "Himeji WorkSend Handle: hanako Verify:\n"},
        {"<request_token>" + token + "x</request_token>", "14011 ", "Himeji WorkSend Handle: hanako Verify:\n"},
        {"<request_token>" + token + "</request_token>", "ok", "Himeji WorkSend Handle: saburo Verify:\n"},
    };
    for (const auto& c : cases) {
        soap_requests::Envelope envelope;
        envelope.action = "WorkflowHandleApplications";
        envelope.service = "workflow";
        envelope.parameters = c.token + Handle(id, "<approve/>");
        Step step = soap_requests::Soap(envelope.Text(), "PApiWorkflow");
        step.set["QVSESSID"] = session;
        const auto answers = Browse({step});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(Outcome(answers[0]), c.outcome) << c.token << answers[0].body;
        EXPECT_EQ(Stored(), c.stored) << c.token;
    }
}

// A rejection decides the request at once; the applicant, who has no step
// to confirm on, is refused a confirmation and the request stays decided.
TEST_F(WorkflowService, ARejectionDecidesTheRequest)
{
    const std::string id = Send("Kobe");
    ASSERT_EQ(Outcome(Ask("hanako", "WorkflowHandleApplications", Handle(id, "<reject/>"))), "ok");
    EXPECT_EQ(Stored(), "Kobe WorkReject Handle: Verify: taro\n");
    EXPECT_EQ(Outcome(Ask("taro", "WorkflowHandleApplications", Handle(id, "<confirm/>"))), "16319 ");
    EXPECT_EQ(Outcome(Ask("saburo", "WorkflowHandleApplications", Handle(id, "<approve/>"))), "16319 ");
    EXPECT_EQ(Stored(), "Kobe WorkReject Handle: Verify: taro\n");
}

// The first decision named by exactly one element is the one taken.
TEST_F(WorkflowService, TheFirstSingleDecisionOfAnOperationCounts)
{
    const struct {
        const char* operation;
        const char* stored;
    } cases[] = {
        {"<approve/><reject/>", "Nara WorkSend Handle: saburo Verify:\n"},
        {"<approve/><approve/><reject/>", "Nara WorkReject Handle: Verify: taro\n"},
    };
    for (const auto& c : cases) {
        const std::string id = Send("Nara");
        ASSERT_EQ(Outcome(Ask("hanako", "WorkflowHandleApplications", Handle(id, c.operation))), "ok");
        EXPECT_EQ(Stored(), c.stored) << c.operation;
        WithStores(true, [&](HObject* collection) { InterfaceOf<HCollection>(collection)->RemoveByID(std::stoul(id)); });
    }
}

// Who may decide on a request waiting for hanako: only hanako. Each refusal
// leaves the store as it was.
TEST_F(WorkflowService, OnlyTheUserAtTheStepDecidesAndOnlyTheApplicantCancels)
{
    const std::string id = Send("Kyoto");
    const std::string before = "Kyoto WorkSend Handle: hanako Verify:\n";
    const struct {
        const char* account;
        const char* operation;
        const char* outcome;
    } cases[] = {
        {"goro", "<approve/>", "501 "},     // no part in the request: as if there were none
        {"goro", "<cancel/>", "501 "},
        {"saburo", "<approve/>", "16319 "},  // on the route, not yet at his step
        {"rokuro", "<approve/>", "16319 "},  // the workflow's manager reads it, has no step
        {"taro", "<approve/>", "16319 "},    // the applicant has no step either
        {"hanako", "<cancel/>", "16308 "},   // only the applicant cancels
        {"hanako", "<approve/>", "ok"},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.account, "WorkflowHandleApplications", Handle(id, c.operation));
        EXPECT_EQ(Outcome(answer), c.outcome) << c.account << " " << c.operation << answer.body;
        if (std::string(c.outcome) != "ok") {
            EXPECT_EQ(Stored(), before) << c.account << " " << c.operation;
        }
    }
    EXPECT_EQ(Stored(), "Kyoto WorkSend Handle: saburo Verify:\n");
}

// A malformed item anywhere in the call is refused with its parameter's
// name, and no item of the call is handled.
TEST_F(WorkflowService, MalformedHandleItemsAreRefusedBeforeAnyIsHandled)
{
    const std::string id = Send("Nagoya");
    const std::string before = Stored();
    const std::string good = Handle(id, "<approve/>");
    const struct {
        std::string parameters;
        const char* outcome;
    } cases[] = {
        {"", "19105 handle"},
        {"<request_token>x</request_token>", "19105 handle"},
        {good + "<handle comment=\"c\"><operation><approve/></operation></handle>", "19105 application_id"},
        {good + "<handle application_id=\"abc\" comment=\"c\"><operation><approve/></operation></handle>",
         "19105 application_id"},
        {good + "<handle application_id=\"" + id + "\"><operation><approve/></operation></handle>", "19105 comment"},
        {good + "<handle application_id=\"" + id + "\" comment=\"c\"><operation/></handle>", "19105 operation"},
        {good + "<handle application_id=\"" + id + "\" comment=\"c\"><operation><maybe/></operation></handle>",
         "19105 operation"},
        {Handle("999999", "<approve/>"), "501 "},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask("hanako", "WorkflowHandleApplications", c.parameters);
        EXPECT_EQ(Outcome(answer), c.outcome) << c.parameters << answer.body;
        EXPECT_EQ(Stored(), before) << c.parameters;
    }
}

// A request counts in the window by its last change: its "Version", or
// its "TimeStamp" before any; bounds are inclusive and "end" is optional.
// The lists hold only what the user's own boxes hold.
TEST_F(WorkflowService, VersionListsFollowTheUsersBoxesAndTheWindow)
{
    const std::string early = Send("Early");
    const std::string changed = Send("Changed");
    const std::string fresh = Send("Fresh");
    SetChangeTime(early, 0, 1000);
    SetChangeTime(changed, 3000, 1000);  // made before the window, changed inside it
    SetChangeTime(fresh, 5000, 5000);
    auto at = [](time_t t) { return "\"" + soap_requests::IsoTime(t) + "\""; };
    const std::string sent = "WorkflowGetSentApplicationVersions";
    const std::string waiting = "WorkflowGetUnprocessedApplicationVersions";
    const struct {
        std::string account;
        std::string action;
        std::string attributes;
        std::string items;
        std::vector<std::string> answer;
    } cases[] = {
        {"taro", sent, "start=" + at(0), "", {early + " 0 add", changed + " 3000 add", fresh + " 5000 add"}},
        {"taro", sent, "start=" + at(2000), "", {changed + " 3000 add", fresh + " 5000 add"}},
        {"taro", sent, "start=" + at(2000) + " end=" + at(3000), "", {changed + " 3000 add"}},
        {"taro", sent, "start=" + at(1000) + " end=" + at(1000), "", {early + " 0 add"}},
        // The client's items: one current, one stale, one the server lacks.
        {"taro", sent, "start=" + at(2000),
         "<application_item id=\"" + changed + "\" version=\"1\"/><application_item id=\"" + fresh +
             "\" version=\"5000\"/><application_item id=\"77\" version=\"9\"/>",
         {changed + " 3000 modify", "77 9 remove"}},
        {"taro", "WorkflowGetReceivedApplicationVersions", "start=" + at(0), "", {}},
        {"hanako", "WorkflowGetReceivedApplicationVersions", "start=" + at(2000), "",
         {changed + " 3000 add", fresh + " 5000 add"}},
        // Waiting requests take no window, whatever the client sends.
        {"hanako", waiting, "start=" + at(4000) + " end=" + at(4000), "",
         {early + " 0 add", changed + " 3000 add", fresh + " 5000 add"}},
        {"hanako", waiting, "start=\"soon\"", "", {early + " 0 add", changed + " 3000 add", fresh + " 5000 add"}},
        {"saburo", waiting, "", "", {}},
        {"saburo", "WorkflowGetReceivedApplicationVersions", "start=" + at(0), "", {}},
        {"goro", sent, "start=" + at(0), "", {}},
        {"goro", waiting, "", "<application_item id=\"" + early + "\" version=\"0\"/>", {early + " 0 remove"}},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.account, c.action, c.items, c.attributes);
        EXPECT_EQ(Outcome(answer), "ok") << c.account << " " << c.action << " " << c.attributes << answer.body;
        EXPECT_EQ(VersionItems(answer.body), c.answer) << c.account << " " << c.action << " " << c.attributes;
    }
}

TEST_F(WorkflowService, VersionListsRefuseAMissingWindowOrUnreadableItems)
{
    Send("Sendai");
    const struct {
        const char* action;
        std::string attributes;
        std::string items;
        const char* outcome;
    } cases[] = {
        {"WorkflowGetSentApplicationVersions", "", "", "19105 start"},
        {"WorkflowGetReceivedApplicationVersions", "end=\"2024-01-01T00:00:00Z\"", "", "19105 start"},
        {"WorkflowGetSentApplicationVersions", "start=\"tomorrow\"", "", "19106 start"},
        {"WorkflowGetSentApplicationVersions", "start=\"2024-01-01T00:00:00Z\" end=\"later\"", "", "19106 end"},
        {"WorkflowGetSentApplicationVersions", "start=\"2024-01-01T00:00:00Z\"", "<application_item version=\"1\"/>",
         "19105 id"},
        {"WorkflowGetUnprocessedApplicationVersions", "", "<application_item id=\"1\"/>", "19105 version"},
        {"WorkflowGetUnprocessedApplicationVersions", "", "<application_item id=\"x\" version=\"1\"/>", "19105 id"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Outcome(Ask("taro", c.action, c.items, c.attributes)), c.outcome) << c.action << " " << c.attributes;
}

// The ById lists confirm the ids as read, also of requests that do not
// exist or that the user cannot see: an id tells nothing about a request.
TEST_F(WorkflowService, ByIdListsAnswerTheIdsAsRead)
{
    const std::string id = Send("Hakata");
    for (const char* action : {"WorkflowGetReceivedApplicationsById", "WorkflowGetSentApplicationsById",
                               "WorkflowGetUnprocessedApplicationsById"}) {
        BrowserAnswer answer =
            Ask("goro", action, "<application_id>" + id + "</application_id><application_id>424242</application_id>");
        EXPECT_EQ(service_answers::Keys(answer.body, "application"), (std::vector<std::string>{id, "424242"}))
            << action << answer.body;
        EXPECT_EQ(answer.body.find("Hakata"), std::string::npos) << answer.body;
        EXPECT_EQ(Outcome(Ask("taro", action, "")), "19105 application_id") << action;
        EXPECT_EQ(Outcome(Ask("taro", action, "<application_id>x</application_id>")), "19105 application_id")
            << action;
    }
}

// The file's bytes as base64 (the RFC 4648 vector of "foobar"), for every
// user who may read the request and only for that request's own files.
TEST_F(WorkflowService, FilesAreDownloadedOnlyFromARequestTheUserMayRead)
{
    const std::string id = Send("Sapporo");
    const std::string other = Send("Naha");
    const std::string file = Attach(id, "plan.txt", "foobar");
    const std::string otherFile = Attach(other, "other.txt", "other");
    const struct {
        const char* account;
        std::string fileID;
        const char* outcome;
    } cases[] = {
        {"taro", id + "-" + file, "ok"},
        {"hanako", id + "-" + file, "ok"},     // the step's handler
        {"shiro", id + "-" + file, "ok"},      // later on the route
        {"rokuro", id + "-" + file, "ok"},     // the workflow's manager
        {"goro", id + "-" + file, "16313 "},   // no part in the request
        {"taro", id + "-" + otherFile, "16313 "},  // another request's file
        {"taro", id + "-0", "16313 "},
        {"taro", "424242-" + file, "501 "},
        {"taro", file, "19105 file_id"},
        {"taro", "", "19105 file_id"},
        {"taro", "a-b", "19105 file_id"},
    };
    for (const auto& c : cases) {
        const BrowserAnswer answer = Ask(c.account, "WorkflowFileDownload", "",
                                         c.fileID.empty() ? "" : "file_id=\"" + c.fileID + "\"");
        EXPECT_EQ(Outcome(answer), c.outcome) << c.account << " " << c.fileID << answer.body;
        if (std::string(c.outcome) == "ok")
            EXPECT_EQ(ElementText(answer.body, "content"), "Zm9vYmFy") << c.account;
        else
            EXPECT_EQ(answer.body.find("Zm9vYmFy"), std::string::npos);
    }
    std::filesystem::remove(Home() + "/tx5/file/WorkFlow/" + file);
    EXPECT_EQ(Outcome(Ask("taro", "WorkflowFileDownload", "", "file_id=\"" + id + "-" + file + "\"")), "10103 ");
}

TEST_F(WorkflowService, ProxiesAnswerNothing)
{
    for (const char* action : {"WorkflowGetProxies", "WorkflowSetProxies"}) {
        const BrowserAnswer answer = Ask("taro", action, "");
        EXPECT_EQ(Outcome(answer), "ok") << answer.body;
        EXPECT_NE(answer.body.find("<returns/>"), std::string::npos) << answer.body;
    }
}

// The service's page needs the workflow switched on.
TEST_F(WorkflowService, TheModuleSwitchedOffRefusesEveryAction)
{
    const std::string id = Send("Kagoshima");
    std::filesystem::remove(Home() + "/tx5/module/WorkFlow");
    EXPECT_EQ(Outcome(Ask("hanako", "WorkflowHandleApplications", Handle(id, "<approve/>"))), "19109 ");
    EXPECT_EQ(Stored(), "Kagoshima WorkSend Handle: hanako Verify:\n");
}

}  // namespace
