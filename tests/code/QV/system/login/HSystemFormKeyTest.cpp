// The session's form key and redirect key with real session stores: made
// once per session and kept with it, checked without making anything, and
// the ticket check of a logged-in POST. Each request runs in a child
// process, as a CGI request does; hashlib checks the redirect key.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>

#include "CapturedOutput.h"
#include "ChildProcesses.h"
#include "PythonReference.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/login/HSession.h"
#include "QV/system/login/HSessionManager.h"
#include "ScratchDirectory.h"
#include "TXTools/values/Clock.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/shell/HServerServices.h"

namespace {

// Checks how a request gets, keeps and compares the form key of its session. Request starts a
// child process with a cookie, a fixed time and fixed salts, runs the body on a new LoginSystem,
// commits and returns the body's text; Stored then opens the same session from the test's own
// process to see what was kept. The session id in the cookie is the only link between two
// requests, so a key that comes back in a second one was stored with the session.
constexpr int32_t kNow = 1700000000;
constexpr const char* kRedirectSalt = "Rs0123456789abcdefghijklmnopqrs";

class LoginSystem : public HQVSystem {
public:
    using HGeneralSystemLayer::SetLoginUser;
};

class FormKey : public testing::Test {
protected:
    void TearDown() override { signal(SIGTERM, SIG_DFL); }
    std::string Folder() const { return scratch / "tx5/session"; }

    // One request with the session cookie of id (none when empty): the
    // server with the salts, its root object, then body's answer or
    // "thrown <code>".
    std::string Request(const std::string& id, const std::function<std::string(LoginSystem&)>& body)
    {
        return TextFromChildProcess([&] {
            // The cookie, folder and time are in place before the server and system are made, and
            // they end with the child, so no request sees those of another. An empty id leaves
            // HTTP_COOKIE as it was.
            if (!id.empty())
                PutEnv(("HTTP_COOKIE=QVSESSID=" + id).c_str());
            SetUserDirectory((scratch.Path() + "/").c_str());
            SetNow(kNow);
            HGeneralServerLayer server;
            server.GetSettings().formKeySalt = "Fs0123456789abcdefghijklmnopqrs";
            server.GetSettings().redirectKeySalt = kRedirectSalt;
            LoginSystem system;
            try {
                std::string answer = body(system);
                // Commit and Close are inside the try as well, so an error in them is also
                // answered as text, such as "thrown 101" for code 101.
                system.Commit();
                system.Close();
                return answer;
            } catch (const HToolsException& error) {
                return std::string("thrown ") + std::to_string(error.GetCode());
            }
        });
    }
    std::string NewSession()
    {
        auto session = HSessionManager(Folder().c_str(), kNow, 0).CreateSession();
        return session ? session->GetID().GetText() : "";
    }
    std::string Stored(const std::string& id, const char* name)
    {
        auto session = HSessionManager(Folder().c_str(), kNow, 0).OpenSession(id.c_str());
        // A property never set reads as an empty text, which tells a session without a key from
        // "<no session>".
        return session ? session->GetRoot()->GetProperty(name)->GetString() : "<no session>";
    }
    static std::string Key(LoginSystem& system, bool create)
    {
        HBasicString<> key;
        return system.GetFormKey(key, create) ? key.GetText() : "<none>";
    }

    ScratchDirectory scratch;
};

bool IsKeyText(const std::string& key)
{
    return std::regex_match(key, std::regex("[0-9a-f]{32}"));
}

} // namespace

TEST_F(FormKey, MadeOnceAndKeptWithTheSession)
{
    const std::string id = NewSession();
    const std::string first = Request(id, [](LoginSystem& system) {
        // With a session at hand the key is made even though create is false; the second call has
        // to give the same one.
        const std::string key = Key(system, false);
        return Key(system, false) == key ? key : "changed within the request";
    });
    ASSERT_TRUE(IsKeyText(first)) << first;
    EXPECT_EQ(Stored(id, "_FormKey"), first);
    // The redirect key is the MD5, in hex, of the form key followed by the redirect salt.
    EXPECT_EQ(Stored(id, "RedirectKey"), RunPythonReference("md5_hex.py", first + kRedirectSalt));
    EXPECT_EQ(Request(id, [](LoginSystem& system) { return Key(system, true); }), first);
    EXPECT_EQ(Request(id, [](LoginSystem& system) { return std::string(system.GetProperty("FormKey")->GetString()); }),
              first);
}

TEST_F(FormKey, EverySessionHasItsOwnKey)
{
    const std::string a = Request(NewSession(), [](LoginSystem& system) { return Key(system, false); });
    const std::string b = Request(NewSession(), [](LoginSystem& system) { return Key(system, false); });
    ASSERT_TRUE(IsKeyText(a) && IsKeyText(b));
    EXPECT_NE(a, b);
}

TEST_F(FormKey, WithoutASessionNothingIsMadeUnlessAsked)
{
    const std::string none = Request("", [](LoginSystem& system) {
        CapturedOutput output;
        const std::string key = Key(system, false);
        return key + "|" + (system.GetProperty("FormKey")->GetTag() == HValue::kEmpty ? "null" : "key") + "|" +
               output.Text();
    });
    EXPECT_EQ(none, "<none>|null|");
    // No session file may be left either; the folder itself may or may not have been made.
    EXPECT_TRUE(!std::filesystem::exists(Folder()) || std::filesystem::is_empty(Folder()));

    const std::string made = Request("", [](LoginSystem& system) {
        CapturedOutput output;
        const std::string key = Key(system, true);
        return key + "|" + output.Text();
    });
    // The match points into made, which outlives it. Group 1 is the key and group 2 the session id
    // from the cookie; without a match parts is empty and the size check fails.
    const std::smatch parts = [&] {
        std::smatch m;
        std::regex_match(made, m, std::regex("([0-9a-f]{32})\\|Set-Cookie: QVSESSID=([^;]+); HttpOnly; SameSite=Lax\r\n"));
        return m;
    }();
    ASSERT_EQ(parts.size(), 3u) << made;
    EXPECT_EQ(Stored(parts[2], "_FormKey"), parts[1].str());
}

TEST_F(FormKey, CheckComparesWithoutMakingAKey)
{
    const std::string id = NewSession();
    EXPECT_EQ(Request(id, [](LoginSystem& system) { return std::string(system.CheckFormKey("x") ? "yes" : "no"); }),
              "no");
    EXPECT_EQ(Stored(id, "_FormKey"), "") << "a check makes no key";

    const std::string key = Request(id, [](LoginSystem& system) { return Key(system, false); });
    ASSERT_TRUE(IsKeyText(key));
    std::string upper = key;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // The ticket must equal the key exactly: other case, one digit less and one more are all
    // refused, and so is the right key without a cookie or under another session.
    const struct {
        std::string session;  // "" for no cookie
        std::string ticket;
        bool accepted;
    } cases[] = {
        {id, key, true},
        {id, upper, false},
        {id, key.substr(0, 31), false},
        {id, key + "0", false},
        {id, "", false},
        {"", key, false},
        {NewSession(), key, false},
    };
    for (const auto& c : cases) {
        const std::string answer = Request(c.session, [&](LoginSystem& system) {
            return std::string(system.CheckFormKey(c.ticket.c_str()) ? "yes" : "no");
        });
        EXPECT_EQ(answer, c.accepted ? "yes" : "no") << c.session << " " << c.ticket;
    }
}

TEST_F(FormKey, ALoggedInPostNeedsTheTicketOfItsOwnSession)
{
    const std::string old = Request(NewSession(), [](LoginSystem& system) { return Key(system, false); });
    const std::string id = NewSession();
    const std::string key = Request(id, [](LoginSystem& system) { return Key(system, false); });
    ASSERT_TRUE(IsKeyText(old) && IsKeyText(key));
    // A ticket that is null is not sent at all, while "" is sent empty; both end in 14011, as does
    // the key of another session or the right key without a cookie.
    const struct {
        const char* session;  // "own", "none"
        const char* ticket;   // null: not sent
        const std::string expected;
    } cases[] = {
        {"own", key.c_str(), "1"},
        {"own", old.c_str(), "thrown 14011"},
        {"own", nullptr, "thrown 14011"},
        {"own", "", "thrown 14011"},
        {"none", key.c_str(), "thrown 14011"},
    };
    for (const auto& c : cases) {
        const std::string answer = Request(std::strcmp(c.session, "own") == 0 ? id : "", [&](LoginSystem& system) {
            HObject user;
            system.SetLoginUser(&user);
            dynamic_cast<HGeneralServerLayer&>(*GetServer()).SetRequestMethod(HServer::kPost);
            GetRequestArgs().DeleteAll();
            if (c.ticket)
                GetRequestArgs().FindOrAdd("csrf_ticket")->GetValue().SetString(c.ticket);
            // Reading IsPost is what runs the ticket check: it answers "1" or throws 14011.
            const std::string isPost = system.GetProperty("IsPost")->GetString();
            // The user lives only in this body, so the system must let go of it before Commit and
            // Close run.
            system.SetLoginUser(nullptr);
            return isPost;
        });
        EXPECT_EQ(answer, c.expected) << c.session << " " << (c.ticket ? c.ticket : "(none)");
    }
}

TEST_F(FormKey, ASessionThatCannotBeMadeIsAnError)
{
    std::filesystem::create_directories(scratch / "tx5");
    // A plain file in place of the folder makes creating a session fail. With create true that is
    // error 101; with create false nothing is attempted, and the answer is just no key.
    std::ofstream(Folder()) << "a file where the session folder belongs";
    EXPECT_EQ(Request("", [](LoginSystem& system) { return Key(system, true); }), "thrown 101");
    EXPECT_EQ(Request("", [](LoginSystem& system) { return Key(system, false); }), "<none>");
}
