// The command object "Notify" as a page calls it, one request per step in a
// scratch installation: every method name in any letter case, the allowed
// sender domains only from the administrator's posted form, protocol and
// domain kept apart in the duplicate test, and each user's own switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "QV/server/HCGIArgs.h"
#include "QVObject/notify/ExternalNotify.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"

namespace {

class NotifyCommand : public CommandFixture {
protected:
    // Command.Notify.<method>(arguments) with text request parameters.
    std::string Answer(Actor actor, const char* method, const std::vector<HValue>& arguments = {},
                       const std::map<std::string, std::string>& texts = {})
    {
        Parameters parameters;
        for (const auto& [name, value] : texts)
            parameters.emplace_back(name, TextValue(value.c_str()));
        return CommandFixture::Answer(actor, "Notify", method, parameters, arguments);
    }
    // The allowed domains, each protocol and domain joined, one a line.
    std::string Domains()
    {
        return InRequest(kAdmin, [] {
            std::string text;
            for (const std::string& entry : HNotifyLogic::GetAllowDomainTexts())
                text += entry + ";";
            return text;
        });
    }
    std::string UsedByUser(Actor actor)
    {
        return InRequest(actor, [] { return HNotifyLogic::IsUsedByUser() ? "used" : "not used"; });
    }
};

TEST_F(NotifyCommand, EveryNameInAnyCaseReachesItsMethod)
{
    ExpectEveryRowFound("Notify");
    struct Case {
        const char* method;
        std::vector<HValue> arguments;
        std::map<std::string, std::string> parameters;
        const char* answer;  // "#" for a number above 0
    };
    const std::vector<Case> cases = {
        {"GetNotifyConfig", {}, {}, "(object)"},
        {"getnotifyconfig", {}, {}, "(object)"},
        {"CANUSENOTIFY", {}, {}, "1"},
        {"AddAllowDomain", {}, {{"Protocol", "https"}, {"Domain", "example.com"}}, "#"},
        {"addallowdomain", {}, {{"Protocol", "https"}, {"Domain", "second.example"}}, "#"},
        {"ModifyAllowDomain", {}, {{"Protocol", "https"}, {"Domain", "EXAMPLE.com"}, {"ID", "first"}}, "1"},
        {"DELETEALLOWDOMAIN", {}, {{"ID", "first"}}, "1"},
        {"SetUseNotify", {IntegerValue(0)}, {}, "(null)"},
        {"setusenotify", {}, {}, "(null)"},
        {"SetUse Notify", {IntegerValue(1)}, {}, "(null)"},
        {"Nowhere", {}, {}, "(null)"},
        {"", {}, {}, "(null)"},
    };
    std::string first;
    for (const Case& c : cases) {
        std::map<std::string, std::string> parameters = c.parameters;
        if (parameters.count("ID"))
            parameters["ID"] = first;
        const std::string answer = Answer(kAdmin, c.method, c.arguments, parameters);
        if (std::string(c.answer) == "#") {
            EXPECT_GT(std::stoi(answer), 0) << c.method;
            if (first.empty())
                first = answer;
        } else {
            EXPECT_EQ(answer, c.answer) << c.method;
        }
    }
    EXPECT_EQ(Domains(), "httpssecond.example;");
    // "SetUseNotify" without its argument and under a misspelt name changed
    // nothing: the user's switch is still off from the call with 0.
    EXPECT_EQ(UsedByUser(kAdmin), "not used");
}

TEST_F(NotifyCommand, TheAllowedDomainsChangeOnlyFromTheAdministratorsForm)
{
    const std::string id = Answer(kAdmin, "AddAllowDomain", {}, {{"Protocol", "https"}, {"Domain", "example.com"}});
    ASSERT_GT(std::atoi(id.c_str()), 0) << id;
    for (const char* method : {"AddAllowDomain", "ModifyAllowDomain", "DeleteAllowDomain"}) {
        SCOPED_TRACE(method);
        ExpectOnlyTheAdministratorsForm([&] {
            GetRequestArgs().FindOrAdd("Protocol")->GetValue().SetString("https");
            GetRequestArgs().FindOrAdd("Domain")->GetValue().SetString("new.example");
            GetRequestArgs().FindOrAdd("ID")->GetValue().SetString(id.c_str());
            Call("Notify", method);
        });
    }
    EXPECT_EQ(Domains(), "httpsexample.com;");
}

TEST_F(NotifyCommand, ProtocolAndDomainAreTwoFieldsInTheDuplicateTest)
{
    const struct {
        const char* protocol;
        const char* domain;
        bool added;
        const char* refusal;
    } cases[] = {
        {"https", "example.com", true, ""},
        {"http", "sexample.com", true, ""},
        {"HTTPS", "Example.COM", false, "code 15201"},
        {"https", "", false, "code 10204"},
        {"ftp", "example.com", true, ""},
    };
    for (const auto& c : cases) {
        const std::string answer = Answer(kAdmin, "AddAllowDomain", {}, {{"Protocol", c.protocol}, {"Domain", c.domain}});
        if (c.added)
            EXPECT_GT(std::atoi(answer.c_str()), 0) << c.protocol << c.domain << ": " << answer;
        else
            EXPECT_EQ(answer, c.refusal) << c.protocol << c.domain;
    }
    EXPECT_EQ(Domains(), "httpsexample.com;httpsexample.com;ftpexample.com;");
}

TEST_F(NotifyCommand, EachUserKeepsTheirOwnSwitch)
{
    EXPECT_EQ(Answer(kGuest, "SetUseNotify", {IntegerValue(1)}), "code 10102");
    EXPECT_EQ(Answer(kUser, "SetUseNotify", {IntegerValue(0)}), "(null)");
    EXPECT_EQ(UsedByUser(kUser), "not used");
    EXPECT_EQ(UsedByUser(kAdmin), "used");
    EXPECT_EQ(Answer(kUser, "SetUseNotify", {IntegerValue(7)}), "(null)");
    EXPECT_EQ(UsedByUser(kUser), "used");
}

} // namespace
