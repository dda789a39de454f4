// Through lighttpd, for the services whose own suites sign in only as
// users: a caller without a login (no user name, then a wrong password) is
// refused by every service before any action runs, and the Mail and
// Message pages refuse everything while their module is switched off. Every file of
// the installation's data and file folders is compared byte for byte
// around each refusal.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "papi/InstallationSnapshot.h"
#include "papi/SoapRequests.h"

using namespace browser_tests;
using namespace soap_requests;
using installation_snapshot::Changed;

namespace {

// One row of the tables below: the page to post to, then what goes into the envelope. The
// parameters are raw XML placed in the envelope as they stand, so a literal has to be escaped
// already. An empty string sends the action without any parameters.
struct GuestCall {
    const char* page;
    const char* service;
    const char* action;
    const char* parameters;
};

// Both tests go through Call, which sends one request in a browser run of its own, and compare
// snapshots taken right before and right after it. A changed file is therefore pinned to a single
// action.
class PApiGuests : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        // A module is on while a file of its name exists in this folder, so empty files are
        // enough. The folder has to exist first, because an ofstream creates the file but not its
        // parent; create_directories accepts a folder that is already there.
        std::filesystem::create_directories(Home() + "/tx5/module");
        for (const char* module : kModules)
            std::ofstream(Home() + "/tx5/module/" + module) << "";
    }
    void TearDown() override
    {
        // Removing a file that is not there is no error, so this also works after a test that
        // stopped with a module still switched off.
        for (const char* module : kModules)
            std::filesystem::remove(Home() + "/tx5/module/" + module);
        LoginThroughLighttpd::TearDown();
    }
    // Set-up and tear-down share this list, so a name added here is both switched on and cleaned
    // away.
    static constexpr const char* kModules[] = {"Address", "Mail", "MyFolder", "ToDo", "WorkFlow", "Schedule"};

    // The member hides the namespace's function of the same name inside the class, which is why
    // the call has to be qualified.
    static installation_snapshot::Files Snapshot() { return installation_snapshot::Snapshot(Home()); }

    BrowserAnswer Call(const GuestCall& call, const std::string& user, const std::string& password)
    {
        // The guest test fails a login in every second request. Without this reset those failures
        // would carry over into the calls that follow.
        ForgetFailedLogins();
        Envelope envelope = user.empty() ? Envelope() : AsUser(user, password, call.action);
        // Set for both branches: an empty user gets a bare Envelope, which has not been given the
        // action yet.
        envelope.action = call.action;
        envelope.service = call.service;
        envelope.parameters = call.parameters;
        const auto answers = Browse({Soap(envelope.Text(), call.page)});
        // A run without any answer yields a default answer, so the caller's comparison decides
        // instead of an index into an empty vector.
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
};

TEST_F(PApiGuests, EveryServiceRefusesACallerWithoutALogin)
{
    const GuestCall calls[] = {
        {"PApiAddress", "address", "AddressGetPersonalCardVersions", ""},
        {"PApiAddress", "address", "AddressAddCards",
         "<add_card><card book_id=\"-1\"><personal_name><part>Guest</part><part>G</part></personal_name></card>"
         "</add_card>"},
        {"PApiMail", "mail", "MailGetMailVersions", ""},
        {"PApiMail", "mail", "MailRemoveMails", "<mail_id>1</mail_id>"},
        {"PApiMemo", "memo", "MemoGetMemoVersions", ""},
        {"PApiMemo", "memo", "MemoAddFolders", "<add_folder><folder name=\"Guest\"/></add_folder>"},
        {"PApiToDo", "todo", "ToDoGetToDoVersions", ""},
        {"PApiToDo", "todo", "ToDoAddToDos", "<todo title=\"By a guest\"/>"},
        {"PApiWorkflow", "workflow", "WorkflowGetSentApplicationVersions", ""},
        {"PApiWorkflow", "workflow", "WorkflowHandleApplications", "<manage_request_parameter request_id=\"1\"/>"},
        {"PApiStar", "star", "StarGetStarVersions", ""},
        {"PApiStar", "star", "StarAddStars", "<star_data module_id=\"grn.message\" item=\"1\"/>"},
        {"PApiBase", "base", "BaseGetUserVersions", ""},
        {"PApiBase", "base", "BaseFileDownload", ""},
    };
    for (const auto& call : calls) {
        // The password selects the whole case. An empty one sends no user either and expects
        // 19102; "wrong" goes with hanako and expects 19108. The 14 rows thus make 28 requests.
        for (const char* password : {"", "wrong"}) {
            const auto before = Snapshot();
            const BrowserAnswer answer = Call(call, *password ? "hanako" : "", password);
            EXPECT_EQ(answer.error, *password ? "19108" : "19102") << call.action << " " << password << "\n"
                                                                   << answer.body;
            EXPECT_EQ(Changed(before, Snapshot()), "") << call.action << " " << password;
        }
    }
}

// With its module off, the page answers nothing, reads or writes; with it
// on, the same call passes the switch.
TEST_F(PApiGuests, ASwitchedOffModuleRefusesEveryActionOfItsPage)
{
    // The first call of each module has to be one that only reads, since it is sent once more with
    // the module on. The last one spells the page in lower case, so the switch must hold however
    // the page name is written.
    const struct {
        const char* module;
        std::vector<GuestCall> calls;
    } modules[] = {
        {"Mail",
         {{"PApiMail", "mail", "MailGetMailVersions", ""},
          {"PApiMail", "mail", "MailGetAccountVersions", ""},
          {"PApiMail", "mail", "MailAddFolders", "<add_folder><folder name=\"Off\"/></add_folder>"},
          {"PApiMail", "mail", "MailSendMails", "<send_mail_parameter/>"},
          {"PApiMail", "mail", "MailRemoveMails", "<mail_id>1</mail_id>"},
          {"papimail", "mail", "MailGetProfiles", ""}}},
        // Messages live in the personal folders and go with their switch.
        {"MyFolder",
         {{"PApiMessage", "message", "MessageGetFolderVersions", ""},
          {"PApiMessage", "message", "MessageGetThreadVersions", "<start>2024-01-01T00:00:00Z</start>"},
          {"PApiMessage", "message", "MessageCreateThreads",
           "<create_thread><thread subject=\"Off\" confirm=\"false\"><content body=\"Off\"/></thread>"
           "</create_thread>"},
          {"PApiMessage", "message", "MessageRemoveThreads", "<thread_id>0-1</thread_id>"},
          {"papimessage", "message", "MessageGetProfiles", ""}}},
    };
    for (const auto& each : modules) {
        std::filesystem::remove(Home() + "/tx5/module/" + each.module);
        for (const auto& call : each.calls) {
            const auto before = Snapshot();
            const BrowserAnswer answer = Call(call, "hanako", "hana-pw");
            // The login here is valid, so 19109 can only come from the switch and not from the
            // credentials.
            EXPECT_EQ(answer.error, "19109") << call.action << "\n" << answer.body;
            EXPECT_EQ(Changed(before, Snapshot()), "") << call.action;
        }
        // Switched on again before the next module's turn, so that one module at a time is off.
        std::ofstream(Home() + "/tx5/module/" + each.module) << "";
        // Only the switch's own code is ruled out; whether the action then succeeds is not this
        // test's subject.
        EXPECT_NE(Call(each.calls[0], "hanako", "hana-pw").error, "19109") << each.module;
    }
}

}  // namespace
