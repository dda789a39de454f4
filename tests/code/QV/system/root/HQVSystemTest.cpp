// The product's root object, in-process: the page-kind properties read the
// request parameters, and the ticket check of "IsPost" for a logged-in
// user without a session.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "QV/program/HGeneralServerLayer.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "ScratchDirectory.h"
#include "TXTools/files/UserDirectory.h"
#include "ThrownCode.h"

namespace {

// Drives the root object's properties, settings, named objects and mail links within one process.
// The fixture fills the process-wide request arguments and the root object reads them when a
// property is asked for, so the arguments are emptied before and after each test. The subclass
// opens the protected login setter and answers two hooks, module availability and session values,
// from plain fields. A test sets those fields and the login user before the call that depends on
// them, because an answer such as the mail-link decision is kept for the object's life.
class TicketSystem : public HQVSystem {
public:
    using HGeneralSystemLayer::SetLoginUser;
    // Unset stands for a request without a session, which is not the same as an empty command:
    // LoginStatus throws 101 for the first and answers "Login" for the second.
    std::optional<HBasicString<>> loginCommand;
    bool mailModule = false;

protected:
    bool IsModuleAvailable(const char* module) override { return mailModule && std::string(module) == "Mail"; }
    bool GetSessionValue(const char* name, HBasicString<>& value) override
    {
        // Other session names are refused even when a command is set, and value is then left
        // untouched.
        if (!loginCommand || std::string(name) != "_LoginCommand")
            return false;
        value = *loginCommand;
        return true;
    }
};

class RootObject : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(scratch / "tx5/data");
        SetUserDirectory((scratch.Path() + "/").c_str());
        // The arguments belong to the process, so values left by another test would otherwise be
        // read as this request's.
        GetRequestArgs().DeleteAll();
    }
    void TearDown() override
    {
        GetRequestArgs().DeleteAll();
        SetUserDirectory(nullptr);
    }

    static void SetParameter(const char* name, const char* value)
    {
        GetRequestArgs().FindOrAdd(name)->GetValue().Parse(value, static_cast<int>(std::strlen(value)));
    }
    // The text form of the property; "(null)" for the shared null value.
    std::string Property(const char* name)
    {
        // The tag is checked before the text, so a null value cannot be confused with an empty
        // string.
        const HValue* value = system.GetProperty(name);
        return value->GetTag() == HValue::kEmpty ? "(null)" : value->GetString();
    }

    // Members are built in this order and destroyed in reverse, so the server exists before the
    // system object and outlives it.
    ScratchDirectory scratch;
    HGeneralServerLayer server;
    TicketSystem system;
    HObject user;
};

TEST_F(RootObject, PageKinds)
{
    const struct {
        // Slots a row leaves out are null pointers, which the loop skips; the last row is thus a
        // request without parameters. The rows also fix how a "no" looks: IsPersonalAdminPage
        // gives the null value, while IsBizPage gives "0".
        const char* query[3][2];
        const char* property;
        const char* expected;
    } cases[] = {
        {{{"Page", "systemUserList"}}, "HasAdminPagePrefix", "1"},
        {{{"Page", "MySystem"}}, "HasAdminPagePrefix", "0"},
        {{{"Page", "systemUserList"}}, "IsAdminPage", "(null)"},
        {{{"Page", "PersonalBulletinSubscribe"}}, "IsPersonalAdminPage", "1"},
        {{{"Page", "PersonalBulletinSubscribe"}, {"CP", "3"}}, "IsPersonalAdminPage", "(null)"},
        {{{"Page", "PersonalMyFolderSubscribe"}, {"CP", "x"}}, "IsPersonalAdminPage", "(null)"},
        {{{"Page", "PersonalBulletinViewSubscribe"}}, "IsPersonalAdminPage", "(null)"},
        {{{"Page", "PersonalFileFolderSubscribe"}}, "IsPersonalAdminPage", "(null)"},
        {{{"Page", "PersonalTimeCardExport"}, {"UID", "0"}}, "IsPersonalAdminPage", "1"},
        {{{"Page", "PersonalTimeCardExport"}, {"UID", "7"}}, "IsPersonalAdminPage", "(null)"},
        {{{"Page", "personalconfig"}}, "IsPersonalAdminPage", "1"},
        {{{"Page", "Person"}}, "IsPersonalAdminPage", "(null)"},
        {{{"Page", "mailserverlist"}}, "IsPersonalAdminPage", "1"},
        {{{"Page", "MailServerListAll"}}, "IsPersonalAdminPage", "(null)"},
        {{{"Page", "Top"}, {"LibAdmin", "2"}}, "IsManagePage", "0"},
        {{{"Page", "Top"}, {"LibAdmin", "1"}}, "IsManagePage", "1"},
        {{{"Page", "Top"}, {"ProjectAdmin", "1"}}, "IsManagePage", "1"},
        {{{"Page", "reportmanageList"}}, "IsManagePage", "1"},
        {{{"Page", "WorkFlowManage"}}, "IsManagePage", "1"},
        {{{"Page", "AddressManag"}}, "IsManagePage", "0"},
        {{{"Page", "bizTop"}}, "IsBizPage", "1"},
        {{{"Page", "Bi"}}, "IsBizPage", "0"},
        {{{"Page", "DBView"}}, "IsDBPage", "1"},
        {{{"Page", "MyDB"}}, "IsDBPage", "0"},
        {{}, "IsDBPage", "0"},
    };
    for (const auto& c : cases) {
        // Without this a parameter would carry over to later rows: LibAdmin=1 would turn the
        // "AddressManag" row from "0" into "1".
        GetRequestArgs().DeleteAll();
        for (const auto& pair : c.query) {
            if (pair[0])
                SetParameter(pair[0], pair[1]);
        }
        EXPECT_EQ(Property(c.property), c.expected) << c.query[0][1] << " " << c.property;
    }
}

TEST_F(RootObject, AnAdministrationPageIsNoPersonalMailServerList)
{
    SetParameter("Page", "MailServerList");
    // The page name alone would make IsPersonalAdminPage "1", as the lower-case row of PageKinds
    // shows; the administration flag takes precedence.
    system.SetAdminPage();
    EXPECT_EQ(Property("IsAdminPage"), "1");
    EXPECT_EQ(Property("IsPersonalAdminPage"), "(null)");
}

TEST_F(RootObject, InstallationProperties)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"QVServer", "qv.exe"},      {"workflowserver", "qv.exe"}, {"PApiVersion", "1.3.0"},
        {"IsASP", "0"},              {"IsCloud", "0"},             {"UseNestedGroups", "0"},
        {"ASPVersion", "(null)"},    {"ExternalFilePath", "/tx1080"}, {"FormKey", "(null)"},
        {"LoginStatus", "(null)"},   {"ODBVersion", "(null)"},     {"SmartURL", "(null)"},
        {"IsRemoteAccess", "0"},
    };
    unsetenv("HTTP_X_TARVEX_REMOTE_ID");
    for (const auto& c : cases)
        EXPECT_EQ(Property(c.name), c.expected) << c.name;
    // The variable's presence decides, not its content, so even an empty value counts as remote
    // access.
    setenv("HTTP_X_TARVEX_REMOTE_ID", "", 1);
    EXPECT_EQ(Property("IsRemoteAccess"), "1");
    unsetenv("HTTP_X_TARVEX_REMOTE_ID");
}

// The tickets of a session's own key are tested with real sessions in
// HSystemFormKeyTest; here the request has no session at all.
TEST_F(RootObject, TheTicketOfALoggedInPost)
{
    server.SetRequestMethod(HServer::kPost);
    EXPECT_EQ(Property("IsPost"), "1") << "a guest's POST needs no ticket";
    system.SetLoginUser(&user);
    // An empty ticket is tried as well, since it must not pass by comparing equal to a key that
    // does not exist.
    for (const char* ticket : {"k3y", ""}) {
        GetRequestArgs().DeleteAll();
        GetRequestArgs().FindOrAdd("csrf_ticket")->GetValue().SetString(ticket);
        EXPECT_EQ(ThrownCode<HToolsException>([&] { system.GetProperty("IsPost"); }), 14011) << ticket;
        EXPECT_EQ(Property("IsPostNoCSRF"), "1");
    }
    // The user and the last empty ticket stay in place, so the method is the one thing that
    // differs from the refused request.
    server.SetRequestMethod(HServer::kGet);
    EXPECT_EQ(Property("IsPost"), "(null)") << "no ticket is asked of a GET";
}

TEST_F(RootObject, TheCsrfSettingTurnsTheTicketCheckOff)
{
    server.SetRequestMethod(HServer::kPost);
    system.SetLoginUser(&user);
    HValue off;
    // The value 1 under "csrf" switches the check off. SetSetting answers 1 for a setting it took
    // and 0 for an unknown name.
    off.SetInt(1);
    EXPECT_EQ(system.SetSetting("csrf", off), 1);
    EXPECT_EQ(Property("IsPost"), "1");
    EXPECT_EQ(system.SetSetting("Unknown", off), 0);
}

TEST_F(RootObject, LoginStatusFollowsTheSession)
{
    system.SetLoginUser(&user);
    EXPECT_EQ(ThrownCode<HToolsException>([&] { system.GetProperty("LoginStatus"); }), 101) << "logged in without a session";
    system.loginCommand = HBasicString<>("");
    EXPECT_EQ(Property("LoginStatus"), "Login");
    system.loginCommand = HBasicString<>("Mail");
    EXPECT_EQ(Property("LoginStatus"), "Before");
}

TEST_F(RootObject, NamedRootObjects)
{
    for (const char* name : {"x", "X", "Command", "command", "MIME", "Errors", "ERRORS"})
        EXPECT_NE(system.GetObject(name), nullptr) << name;
    // Equal pointers show that both spellings reach one object, not a new one for each lookup.
    EXPECT_EQ(system.GetObject("command"), system.GetObject("COMMAND"));
    EXPECT_EQ(system.GetObject("Nothing"), nullptr);
}

TEST_F(RootObject, NoMessageCatalogueWithoutItsStore)
{
    // The data folder is gone: the catalogue store cannot be made.
    std::filesystem::remove_all(scratch / "tx5");
    // An unknown name merely gives null, but a known object that cannot be built throws.
    EXPECT_EQ(ThrownCode<HToolsException>([&] { system.GetObject("MessageMgr"); }), 402);
}

TEST_F(RootObject, MailLinksForAUserOfTheMailModule)
{
    system.SetLoginUser(&user);
    system.mailModule = true;
    HBasicString<> link;
    // The address is escaped twice in different ways: percent-encoded in the query, where the
    // quote becomes %22, and as HTML in the link text, where it becomes &quot;.
    ASSERT_TRUE(system.MakeMailLink("a\"b<c>@example.jp", link));
    EXPECT_EQ(std::string(link.GetText()),
              "<a href=\"?page=MailSend&text=a%22b%3Cc%3E%40example%2Ejp\">a&quot;b&lt;c&gt;@example.jp</a>");
}

TEST_F(RootObject, MailLinksAreDecidedOnce)
{
    HBasicString<> link;
    EXPECT_FALSE(system.MakeMailLink("a@example.jp", link)) << "a guest gets none";
    system.SetLoginUser(&user);
    system.mailModule = true;
    // User and module are now the same as in the test that gets a link, yet the answer given to
    // the guest still holds.
    EXPECT_FALSE(system.MakeMailLink("a@example.jp", link));
}

TEST_F(RootObject, NoMailLinksWithoutTheMailModule)
{
    system.SetLoginUser(&user);
    HBasicString<> link;
    EXPECT_FALSE(system.MakeMailLink("a@example.jp", link));
}

} // namespace
