// The Notification service's id actions through lighttpd: the client's item
// texts read back into stored ids for each module, as the module table
// says; texts that name nothing, unknown modules and the lookups in an empty
// notification list add nothing, and both actions answer alike.
#include <string>

#include "papi/SoapRequests.h"

using namespace browser_tests;
using namespace soap_requests;

namespace {

class NotificationService : public LoginThroughLighttpd {
protected:
    BrowserAnswer Ask(const std::string& action, const std::string& parameters)
    {
        ForgetFailedLogins();
        Envelope envelope = AsUser("hanako", "hana-pw", action);
        envelope.service = "notification";
        envelope.parameters = parameters;
        const auto answers = Browse({Soap(envelope.Text(), "PApiNotification")});
        return answers.empty() ? BrowserAnswer{} : answers[0];
    }
};

TEST_F(NotificationService, ItemTextsAreReadBackModuleByModule)
{
    // Expected: "" for nothing, else the module as the table spells it with
    // AlertID and SubID.
    const struct {
        const char* module;
        const char* item;
        const char* expected;
    } cases[] = {
        {"wst.mail", "15", "wst.mail 15 0"},
        {"WST.MAIL", "15", "wst.mail 15 0"},
        {"wst.mail", "0", ""},
        {"wst.mail", "mail", ""},
        {"wst.cabinet", "7", "wst.cabinet 7 0"},
        {"wst.bulletin", "8", "wst.bulletin 8 0"},
        {"wst.phonemessage", "9", "wst.phonemessage 9 0"},
        {"wst.workflow", "10", "wst.workflow 10 0"},
        {"wst.report", "11", "wst.report 11 0"},
        {"wst.external", "12", "wst.external 12 0"},
        {"qd.project.task", "12-34", "qd.project.task 34 12"},
        {"qd.project.task", "12-0", ""},
        {"qd.project.task", "0-34", ""},
        {"qd.project.bulletin", "5-6", "qd.project.bulletin 6 5"},
        {"qd.customapp", "3-0", "qd.customapp 0 3"},
        {"qd.customapp", "0-4", ""},
        {"qd.customapp", "3", ""},
        // No follow notification and no alert is stored for the user.
        {"wst.schedule", "21", ""},
        {"wst.message", "1-2", ""},
        {"wst.unknown", "5", ""},
        {"", "5", ""},
    };
    for (const char* action : {"NotificationGetNotificationsById", "NotificationConfirmNotification"}) {
        for (const auto& c : cases) {
            const BrowserAnswer answer = Ask(action, std::string("<notification_id module_id=\"") + c.module +
                                                         "\" item=\"" + c.item + "\"/>");
            ASSERT_EQ(answer.error, "") << action << " " << c.module << " " << c.item << "\n" << answer.body;
            std::string found;
            const size_t at = answer.body.find("<notification_id module_id=\"");
            if (at != std::string::npos) {
                const std::string element = answer.body.substr(at, answer.body.find("/>", at) - at);
                auto value = [&](const std::string& name) {
                    const size_t from = element.find(name + "=\"") + name.size() + 2;
                    return element.substr(from, element.find('"', from) - from);
                };
                found = value("module_id") + " " + value("alert_id") + " " + value("sub_id");
            }
            EXPECT_EQ(found, c.expected) << action << " " << c.module << " " << c.item;
        }
    }
    // Several items at once, in order.
    const BrowserAnswer several =
        Ask("NotificationGetNotificationsById", "<notification_id module_id=\"wst.mail\" item=\"1\"/>"
                                                "<notification_id module_id=\"wst.report\" item=\"2\"/>");
    EXPECT_LT(several.body.find("alert_id=\"1\""), several.body.find("alert_id=\"2\"")) << several.body;
    EXPECT_NE(several.body.find("alert_id=\"2\""), std::string::npos) << several.body;
}

}  // namespace
