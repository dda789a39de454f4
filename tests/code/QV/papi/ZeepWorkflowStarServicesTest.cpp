// The Workflow and Star services as a real client uses them: Python's zeep
// reads the installation's WSDL from lighttpd and, as hanako and taro,
// lists a request waiting, approves it, syncs and downloads from it, then
// stars a report, reads and unstars it. Every answer passes the WSDL's
// schema (xmllint) and the stores are read back after each write.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "ChildProcesses.h"
#include "papi/WorkflowInstallation.h"
#include "papi/ZeepCalls.h"

using namespace browser_tests;
using workflow_installation::WorkflowInstallation;
using zeep_calls::Call;

namespace {

// Tests hand Client an account and the operation's fields and get back the raw answer object. They
// search its serialized JSON through Text instead of walking the structure, so the strings they
// look for must match the serializer's spacing exactly.
class ZeepWorkflowStar : public WorkflowInstallation {
protected:
    // One call of the account; its answer must be a result valid under
    // the schema.
    picojson::object Client(const std::string& account, const std::string& service, const std::string& operation,
                            const picojson::object& parameters)
    {
        Call call{service + "Service", service + "Port", operation};
        // The operation's fields sit one level down, under the key "parameters". A call built
        // without Client, like goro's download, has to repeat this nesting.
        call.parameters["parameters"] = picojson::value(parameters);
        call.credentials = {account, Password(account)};
        ForgetFailedLogins();
        const auto answers = zeep_calls::Run(s_server->BaseURL(), {call});
        // The empty object serializes as "{}", so a caller that looks for an id or a name in it
        // fails there.
        if (answers.size() != 1)
            return {};
        const std::string text = picojson::value(answers[0]).serialize();
        EXPECT_EQ(answers[0].count("result"), 1u) << operation << " " << text;
        // An answer without a "schema" entry gets no verdict here; a fault already fails the check
        // for "result" above.
        if (answers[0].count("schema")) {
            EXPECT_EQ(answers[0].at("schema").to_str(), "valid") << operation << " " << text;
        }
        return answers[0];
    }
    static std::string Text(const picojson::object& answer) { return picojson::value(answer).serialize(); }
    // Ids travel through the tests as strings, but these fields are sent as JSON numbers: "12"
    // becomes 12, written without a fraction. A string that is not a number makes std::stod throw.
    static picojson::value Number(const std::string& id) { return picojson::value(std::stod(id)); }
};

TEST_F(ZeepWorkflowStar, ARequestIsSeenWaitingApprovedSyncedAndDownloaded)
{
    const std::string id = Send("Osaka");
    const std::string file = Attach(id, "plan.txt", "foobar");

    std::string answer = Text(Client("hanako", "Workflow", "WorkflowGetUnprocessedApplicationVersions", {}));
    // The comma ends the number: with id 1, the search "id":1, does not match "id":12, of another
    // request.
    EXPECT_NE(answer.find("\"id\":" + id + ","), std::string::npos) << answer;
    EXPECT_NE(answer.find("\"operation\":\"add\""), std::string::npos) << answer;

    picojson::object operation, handle, approve;
    // The operation is chosen by which key is present, so "approve" needs only an empty object as
    // its value.
    operation["approve"] = picojson::value(picojson::object{});
    handle["application_id"] = Number(id);
    handle["comment"] = picojson::value("looks right");
    handle["operation"] = picojson::value(operation);
    approve["handle"] = picojson::value(picojson::array{picojson::value(handle)});
    answer = Text(Client("hanako", "Workflow", "WorkflowHandleApplications", approve));
    EXPECT_NE(answer.find("\"key\":" + id), std::string::npos) << answer;
    // Approval moves the request on to saburo. The whole text is compared, so an extra line or a
    // name after "Verify:" would fail as well.
    EXPECT_EQ(Stored(), "Osaka WorkSend Handle: saburo Verify:\n");

    // Waiting now for saburo, no longer for hanako.
    answer = Text(Client("hanako", "Workflow", "WorkflowGetUnprocessedApplicationVersions", {}));
    EXPECT_EQ(answer.find("\"id\":" + id + ","), std::string::npos) << answer;
    answer = Text(Client("saburo", "Workflow", "WorkflowGetUnprocessedApplicationVersions", {}));
    EXPECT_NE(answer.find("\"id\":" + id + ","), std::string::npos) << answer;

    picojson::object window;
    // Only the start is given, far enough back to take in the request sent above.
    window["start"] = picojson::value("2000-01-01T00:00:00Z");
    answer = Text(Client("taro", "Workflow", "WorkflowGetSentApplicationVersions", window));
    EXPECT_NE(answer.find("\"id\":" + id + ","), std::string::npos) << answer;

    picojson::object ids;
    ids["application_id"] = picojson::value(picojson::array{Number(id)});
    answer = Text(Client("taro", "Workflow", "WorkflowGetSentApplicationsById", ids));
    EXPECT_NE(answer.find("\"key\":" + id), std::string::npos) << answer;

    picojson::object download;
    // A file is addressed by request and file together: request 5 with file 2 gives "5-2".
    download["file_id"] = picojson::value(id + "-" + file);
    answer = Text(Client("taro", "Workflow", "WorkflowFileDownload", download));
    // This is how Python prints a bytes value, so the client has already decoded the content;
    // still encoded in base64 it would read Zm9vYmFy.
    EXPECT_NE(answer.find("b'foobar'"), std::string::npos) << answer;

    // goro, outside the request, gets the fault and no bytes.
    Call refused{"WorkflowService", "WorkflowPort", "WorkflowFileDownload"};
    refused.parameters["parameters"] = picojson::value(download);
    refused.credentials = {"goro", "goro-pw"};
    const auto faults = zeep_calls::Run(s_server->BaseURL(), {refused});
    ASSERT_EQ(faults.size(), 1u);
    // Without a fault the whole answer takes its place in the comparison, so the failure message
    // shows what goro received.
    EXPECT_EQ(faults[0].count("fault") ? faults[0].at("fault").to_str() : Text(faults[0]), "16313");
}

// Adds a report module and an empty report store to the installation, and reads stars back from
// hanako's personal store, independently of what the service answers.
class ZeepStar : public ZeepWorkflowStar {
protected:
    void SetUp() override
    {
        ZeepWorkflowStar::SetUp();
        std::ofstream(Home() + "/tx5/module/Report") << "";
        // The steps are joined by &&, so the first one that fails ends the chain and the child's
        // false result stops the setup.
        ASSERT_TRUE(RunInChildProcess([&] {
            const std::string path = Home() + "/tx5/data/report.odbx";
            std::filesystem::remove(path);
            HSQLiteDatabase store;
            return store.Create(path.c_str(), 3, nullptr) && store.SetObject("Report", store.CreateObject("Object")) == 1 &&
                   store.Commit(1) && store.Close(nullptr);
        }));
        // Without a personal store left from before, the marks read later can only come from this
        // test's own calls.
        std::filesystem::remove(PersonalPath());
    }
    void TearDown() override
    {
        std::filesystem::remove(Home() + "/tx5/module/Report");
        ZeepWorkflowStar::TearDown();
    }
    // The base SetUp must have filled m_ids first: operator[] would quietly insert an empty id for
    // an unknown name and the path would end in "/.odbx".
    std::string PersonalPath() { return Home() + "/tx5/data/personal/" + m_ids["hanako"] + ".odbx"; }
    // hanako's report marks as her personal store holds them: "star:report".
    std::vector<std::string> ReportMarks()
    {
        // The child shares no memory with the test, so the marks come back through a file, one per
        // line. The old file goes first, so a failed child cannot leave earlier marks to be read.
        const std::string out = Home() + "/marks.txt";
        std::filesystem::remove(out);
        EXPECT_TRUE(RunInChildProcess([&] {
            RegisterStoredClasses();
            std::ofstream lines(out);
            HSQLiteDatabase store;
            HDatabaseException error(0);
            if (!store.Open(PersonalPath().c_str(), 1, &error, 10, nullptr))
                return false;
            HObject* marks = store.GetObject("Personal")->GetObject("Marks");
            // A missing "Marks" or "Report" object leaves the list null and the loop unentered. A
            // store that never had a star and one whose last star was removed can therefore both
            // give an empty vector.
            auto* list = marks ? InterfaceOf<HCollection>(marks->GetObject("Report")) : nullptr;
            for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();) {
                HObject* mark = it->GetNext();
                // Star 7 on report 3 is written as "7:3".
                lines << mark->GetID() << ":" << mark->GetProperty("DataID")->GetDWord() << "\n";
            }
            return store.Close(nullptr);
        }));
        std::vector<std::string> lines;
        std::ifstream file(out);
        for (std::string line; std::getline(file, line);)
            lines.push_back(line);
        return lines;
    }
};

TEST_F(ZeepStar, AReportIsStarredReadAndUnstarred)
{
    // taro writes the report through the web pages with hanako as its member, and the page shows
    // the new id in the "made" span. The star calls below need that id.
    const auto written = Browse({Login("taro", "secret1", "&page=QVIndex"),
                                 Posted("page=ReportList&Do=Write&SSID=1-report&Member=" + m_ids["hanako"] +
                                            "&SetDate.Year=2031&SetDate.Month=5&SetDate.Day=20&Subject=Visit",
                                        "?page=ReportList")});
    ASSERT_EQ(written.size(), 2u);
    std::smatch made;
    ASSERT_TRUE(std::regex_search(written[1].body, made, std::regex("<span id=\"made\">(\\d+)</span>")))
        << written[1].body;
    const std::string report = made[1].str();

    picojson::object item, add;
    item["module_id"] = picojson::value("wst.report");
    item["item"] = picojson::value(report);
    add["star_item"] = picojson::value(picojson::array{picojson::value(item)});
    std::string answer = Text(Client("hanako", "Star", "StarAddStars", add));
    std::smatch id;
    // The first "id" in the answer is taken as the star's; the comparison with the store below
    // confirms it.
    ASSERT_TRUE(std::regex_search(answer, id, std::regex("\"id\":([0-9]+)"))) << answer;
    const std::string star = id[1].str();
    EXPECT_NE(answer.find("\"subject\":\"Visit\""), std::string::npos) << answer;
    EXPECT_EQ(ReportMarks(), std::vector<std::string>{star + ":" + report});

    picojson::object ids;
    ids["star_id"] = picojson::value(picojson::array{Number(star)});
    answer = Text(Client("hanako", "Star", "StarGetStarsById", ids));
    EXPECT_NE(answer.find("\"item\":\"" + report + "\""), std::string::npos) << answer;
    answer = Text(Client("hanako", "Star", "StarGetStarVersions", {}));
    EXPECT_NE(answer.find("\"id\":" + star + ","), std::string::npos) << answer;
    answer = Text(Client("hanako", "Star", "StarGetProfiles", {}));
    EXPECT_NE(answer.find("2147483647"), std::string::npos) << answer;

    // Removal names the star by module and item, just as adding did, so the same parameters serve
    // again. Client checks the answer, and the emptied store proves the effect.
    Client("hanako", "Star", "StarRemoveStars", add);
    EXPECT_EQ(ReportMarks(), std::vector<std::string>{});
}

}  // namespace
