// Through lighttpd, with the installation's post size limit at 1 MiB: a
// write of the Mail, Address, ToDo, Schedule, Message and Memo services whose
// text makes the body larger than the limit is refused with the server's
// fault for an oversized request, as a SOAP fault, and nothing is stored.
// One byte under the limit, the same write of the ToDo service is stored.
// A long text well under the limit is stored whole by every service that
// writes one.
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "papi/InstallationSnapshot.h"
#include "papi/ScheduleStore.h"
#include "papi/ServiceAnswers.h"
#include "papi/SoapRequests.h"
#include "papi/StoreSetUp.h"

using namespace browser_tests;
using namespace soap_requests;
using installation_snapshot::Changed;
using installation_snapshot::Snapshot;
using service_answers::LongText;
using service_answers::XmlEscaped;

namespace {

constexpr size_t kLimit = 1024 * 1024;

class PApiBodyLimits : public LoginThroughLighttpd {
protected:
    void SetUp() override
    {
        LoginThroughLighttpd::SetUp();
        for (const char* module : {"Address", "Mail", "MyFolder", "ToDo"})
            std::ofstream(Home() + "/tx5/module/" + module) << "";
        schedule_store::SwitchScheduleOn(Home());
        std::stringstream text;
        text << std::ifstream(Settings()).rdbuf();
        m_settings = text.str();
        std::ofstream(Settings()) << std::regex_replace(m_settings, std::regex("PostMaxSize=10M\n"), "PostMaxSize=1M\n");
    }
    void TearDown() override
    {
        std::ofstream(Settings()) << m_settings;
        for (const char* module : {"Address", "Mail", "MyFolder", "ToDo"})
            std::filesystem::remove(Home() + "/tx5/module/" + module);
        schedule_store::SwitchScheduleOff(Home());
        LoginThroughLighttpd::TearDown();
    }
    static std::string Settings() { return Home() + "/qv.ini"; }

    // The body of the action with "@" in the parameters replaced by a text
    // that makes the whole body exactly size bytes.
    static std::string Body(const std::string& service, const std::string& action, const std::string& parameters,
                            size_t size)
    {
        Envelope envelope = AsUser("hanako", "hana-pw", action);
        envelope.service = service;
        envelope.parameters = parameters;
        std::string body = envelope.Text();
        const size_t at = body.find('@');
        body.replace(at, 1, std::string(size - (body.size() - 1), 'x'));
        return body;
    }

    std::string m_settings;
};

TEST_F(PApiBodyLimits, AnOverLongTextOfEveryServiceIsRefusedAndWritesNothing)
{
    const std::string hanako = m_ids["hanako"];
    const struct {
        const char* page;
        const char* service;
        const char* action;
        std::string parameters;
    } cases[] = {
        {"PApiMail", "mail", "MailSaveDraftMails",
         "<save_mail to_string=\"jiro@example.com\"><mail key=\"0\" version=\"0\" subject=\"Long\" body=\"@\"/>"
         "</save_mail>"},
        {"PApiAddress", "address", "AddressAddCards",
         "<add_card><card book_id=\"-1\"><personal_name><part>@</part><part>H</part></personal_name></card></add_card>"},
        {"PApiToDo", "todo", "ToDoAddToDos", "<add_todo name=\"@\" priority=\"1\"/>"},
        {"PApiSchedule", "schedule", "ScheduleAddEvents",
         "<schedule_event event_type=\"normal\" detail=\"@\"><members><member><user id=\"" + hanako +
             "\"/></member></members><when><datetime start=\"2024-03-06T10:00:00+09:00\" "
             "end=\"2024-03-06T11:00:00+09:00\"/></when></schedule_event>"},
        {"PApiMessage", "message", "MessageCreateThreads",
         "<create_thread><thread subject=\"Long\" confirm=\"false\"><addressee user_id=\"" + hanako +
             "\"/><content body=\"@\"/></thread></create_thread>"},
        {"PApiMemo", "memo", "MemoAddMemos", "<add_memo><memo subject=\"Long\" body=\"@\"/></add_memo>"},
    };
    for (const auto& c : cases) {
        const auto before = Snapshot(Home());
        ForgetFailedLogins();
        const auto answers = Browse({Soap(Body(c.service, c.action, c.parameters, kLimit + 1), c.page)});
        ASSERT_EQ(answers.size(), 1u) << c.action;
        EXPECT_EQ(answers[0].error, "10601") << c.action << "\n" << answers[0].body.substr(0, 400);
        EXPECT_NE(answers[0].body.find("<soap:Fault>"), std::string::npos) << c.action << "\n"
                                                                         << answers[0].body.substr(0, 400);
        EXPECT_EQ(ElementText(answers[0].body, "code"), "10601") << c.action;
        EXPECT_EQ(answers[0].headers.count("Content-Type") ? answers[0].headers.at("Content-Type").rfind(
                                                                 "application/soap+xml", 0)
                                                           : std::string::npos,
                  0u)
            << c.action;
        EXPECT_EQ(Changed(before, Snapshot(Home())), "") << c.action;
    }
    // At the limit the same kind of write is taken and stored.
    ForgetFailedLogins();
    const auto fits = Browse({Soap(Body("todo", "ToDoAddToDos", "<add_todo name=\"@\" priority=\"1\"/>", kLimit),
                                   "PApiToDo")});
    ASSERT_EQ(fits.size(), 1u);
    EXPECT_EQ(fits[0].error, "") << fits[0].body.substr(0, 400);
    EXPECT_NE(fits[0].body.find("ToDoAddToDosResponse"), std::string::npos) << fits[0].body.substr(0, 400);
}

// A long text well under the limit, with characters of one to four UTF-8
// bytes, the XML's special characters and line ends, is stored whole by
// each service that writes one, and by a follow on the event; the mail
// body's is shown with the mail service's own fixture.
TEST_F(PApiBodyLimits, ALongTextUnderTheLimitIsStoredWhole)
{
    // The address book's store as the installation's set-up makes it.
    store_setup::MakeEmptyStore(Home() + "/tx5/data/address.odbx", "Address");
    const std::string hanako = m_ids["hanako"];
    const std::string todoName = LongText("todo name", 3000), todoMemo = LongText("todo memo", 3000);
    const std::string eventTitle = LongText("event title", 3000), eventMemo = LongText("event memo", 3000);
    const std::string messageBody = LongText("message body", 6000), cardMemo = LongText("card memo", 6000);
    const std::string memoSubject = LongText("memo subject", 3000), memoBody = LongText("memo body", 3000);
    const struct {
        const char* page;
        const char* service;
        const char* action;
        std::string parameters;
        std::vector<std::string> texts;
    } cases[] = {
        {"PApiToDo", "todo", "ToDoAddToDos",
         "<add_todo name=\"" + XmlEscaped(todoName) + "\" description=\"" + XmlEscaped(todoMemo) +
             "\" priority=\"1\"/>",
         {todoName, todoMemo}},
        {"PApiSchedule", "schedule", "ScheduleAddEvents",
         "<schedule_event event_type=\"normal\" detail=\"" + XmlEscaped(eventTitle) + "\" description=\"" +
             XmlEscaped(eventMemo) + "\"><members><member><user id=\"" + hanako +
             "\"/></member></members><when><datetime start=\"2024-03-06T10:00:00+09:00\" "
             "end=\"2024-03-06T11:00:00+09:00\"/></when></schedule_event>",
         {eventTitle, eventMemo}},
        {"PApiMessage", "message", "MessageCreateThreads",
         "<create_thread><thread subject=\"Long\" confirm=\"false\"><addressee user_id=\"" + hanako +
             "\"/><content body=\"" + XmlEscaped(messageBody) + "\"/></thread></create_thread>",
         {messageBody}},
        {"PApiAddress", "address", "AddressAddCards",
         "<add_card><card book_id=\"-1\"><personal_name><part>Long</part><part>H</part></personal_name>"
         "<personal_reading><part>ながい</part><part>はなこ</part></personal_reading><description>" + XmlEscaped(cardMemo) + "</description></card></add_card>",
         {cardMemo}},
        {"PApiMemo", "memo", "MemoAddMemos",
         "<add_memo><memo subject=\"" + XmlEscaped(memoSubject) + "\" body=\"" + XmlEscaped(memoBody) +
             "\"/></add_memo>",
         {memoSubject, memoBody}},
    };
    std::string event;
    for (const auto& c : cases) {
        Envelope envelope = AsUser("hanako", "hana-pw", c.action);
        envelope.service = c.service;
        envelope.parameters = c.parameters;
        const std::string body = envelope.Text();
        ASSERT_LT(body.size(), kLimit) << c.action;
        ForgetFailedLogins();
        const auto answers = Browse({Soap(body, c.page)});
        ASSERT_EQ(answers.size(), 1u) << c.action;
        EXPECT_EQ(answers[0].error, "") << c.action << "\n" << answers[0].body.substr(0, 400);
        for (const std::string& text : c.texts)
            service_answers::ExpectStoredWhole(Home(), text, std::string(c.action) + " " + text.substr(0, 12));
        std::smatch key;
        if (std::regex_search(answers[0].body, key, std::regex("<event key=\"(\\d+)\"")))
            event = key[1];
    }
    // A follow on the event, which lives in the message store.
    ASSERT_NE(event, "");
    const std::string followText = LongText("follow content", 6000);
    Envelope follow = AsUser("hanako", "hana-pw", "ScheduleAddFollows");
    follow.service = "schedule";
    follow.parameters = "<follow event_id=\"" + event + "\" content=\"" + XmlEscaped(followText) + "\"/>";
    ForgetFailedLogins();
    const auto followed = Browse({Soap(follow.Text(), "PApiSchedule")});
    ASSERT_EQ(followed.size(), 1u);
    EXPECT_EQ(followed[0].error, "") << followed[0].body.substr(0, 400);
    service_answers::ExpectStoredWhole(Home(), followText, "ScheduleAddFollows");
}

}  // namespace
