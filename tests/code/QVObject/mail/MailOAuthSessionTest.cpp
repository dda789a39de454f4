// The session half of an OAuth sign-in over a real store: the ids live in
// the session's map, the redirect address comes only from the configured
// base, and a state is taken back only by the session that asked for it,
// within its age, signed with this installation's key and id, and once.
#include "QVObject/mail/MailOAuthSession.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <functional>
#include <string>

#include "CurrentDirectory.h"
#include "MailTestSupport.h"
#include "PythonReference.h"
#include "ScratchDirectory.h"
#include "ThrownCode.h"
#include "TXTools/process/HException.h"
#include "objects/btree/BTreeApplicationClasses.h"
#include "objects/model/HMap.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

namespace {

using namespace mailtest;

constexpr char kOAuthJson[] =
    R"({"clients": {"google_quaden": [{"client_id": "qv-client", "client_secret": "s3cret"}]},)"
    R"( "redirector_shared_key": "redirector-key"})";

class OAuthTestSystem : public MailTestSystem {
public:
    using MailTestSystem::MailTestSystem;
    HObject* GetObject(const char* name) override
    {
        return std::string(name) == "Session" ? session : MailTestSystem::GetObject(name);
    }
    const char* GetInstallationID() override { return installation.c_str(); }

    HObject* session = nullptr;
    std::string installation = "install-7f3a";
};

class MailOAuthSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterBTreeApplicationClasses();
        ASSERT_TRUE(store.Create((scratch / "session.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        ASSERT_TRUE(inside.IsOk());
        scratch.Write("oauth.json", kOAuthJson);
        system.session = NewSession("First");
    }
    void TearDown() override { store.Close(nullptr); }

    HObject* NewSession(const char* name)
    {
        HObject* root = store.CreateObject("Object");
        EXPECT_EQ(static_cast<HTarget*>(store.GetRoot())->SetObject(name, root), 1);
        return root;
    }
    // The "state" value of a sign-in address, as Python's urllib reads it.
    std::string StateOf(const std::string& url)
    {
        picojson::value read;
        EXPECT_TRUE(picojson::parse(read, RunPythonReference("read_query_url.py", url)).empty()) << url;
        for (const picojson::value& pair : read.get("query").get<picojson::array>())
            if (pair.get(0).get<std::string>() == "state")
                return pair.get(1).get<std::string>();
        return "";
    }
    std::string SignIn(const std::string& sessionId)
    {
        return StateOf(CreateOAuthAuthorizationURL("google", sessionId.c_str(), "taro@example.jp"));
    }

    ScratchDirectory scratch;
    CurrentDirectory inside{scratch.Path()};  // where "oauth.json" is read from
    HSQLiteDatabase store;
    MailTestServer server;
    OAuthTestSystem system{store, scratch.Path()};
};

TEST_F(MailOAuthSessionTest, IdsAreKeptInTheSessionsMap)
{
    const std::string first = CreateOAuthSession();
    const std::string second = CreateOAuthSession();
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_NE(first, second);
    auto* ids = InterfaceOf<HMap>(system.session->GetObject("OAuth"));
    ASSERT_NE(ids, nullptr);
    for (const std::string& id : {first, second}) {
        HValue key;
        EXPECT_NE(ids->Lookup(key.SetString(id.c_str())), nullptr) << id;
    }
    system.session = nullptr;
    EXPECT_EQ(ThrownCode<HServerException>([] { CreateOAuthSession(); }), 101);
}

TEST_F(MailOAuthSessionTest, RedirectAddressComesOnlyFromTheConfiguredBase)
{
    EXPECT_EQ(GetOAuthRedirectURI(), "https://qv.example/cgi-bin/qv.cgi/oauth");
    server.cloud = true;
    EXPECT_EQ(ThrownCode<HServerException>([] { GetOAuthRedirectURI(); }), 101);
    server.cloud = false;
    server.baseURL.clear();
    EXPECT_EQ(ThrownCode<HServerException>([] { GetOAuthRedirectURI(); }), 101);
    EXPECT_EQ(ThrownCode<HServerException>([this] { SignIn(CreateOAuthSession()); }), 101);
}

TEST_F(MailOAuthSessionTest, TheAskingSessionTakesItsStateBackOnce)
{
    const std::string id = CreateOAuthSession();
    const std::string state = SignIn(id);
    EXPECT_EQ(GetOAuthSessionId(state.c_str()), id);
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetOAuthSessionId(state.c_str()); }), 10201);
}

// Each refusal leaves the id in its session, so the genuine state still
// serves afterwards.
TEST_F(MailOAuthSessionTest, StatesOfOtherSessionsTimesKeysAndInstallationsAreRefused)
{
    HObject* other = NewSession("Second");
    const struct {
        const char* why;
        std::function<std::string(const std::string&)> tamper;  // the state to try
        std::function<void()> undo;
    } cases[] = {
        {"another session",
         [this, other](const std::string& state) {
             system.session = other;
             CreateOAuthSession();
             return state;
         },
         [this] { system.session = store.GetObject("First"); }},
        {"too old",
         [this](const std::string& state) {
             system.now += 601;
             return state;
         },
         [this] { system.now -= 601; }},
        {"issued later than now",
         [this](const std::string& state) {
             system.now -= 1;
             return state;
         },
         [this] { system.now += 1; }},
        {"changed data",
         [](std::string state) {
             const size_t at = state.find('.') + 2;
             state[at] = state[at] == 'A' ? 'B' : 'A';
             return state;
         },
         [] {}},
        {"a fourth part", [](const std::string& state) { return state + ".x"; },
         [] {}},
        {"another installation's key",
         [this](const std::string& state) {
             scratch.Write("oauth.json", R"({"redirector_shared_key": "other-key"})");
             return state;
         },
         [this] { scratch.Write("oauth.json", kOAuthJson); }},
        {"another installation",
         [this](const std::string& state) {
             system.installation = "install-0000";
             return state;
         },
         [this] { system.installation = "install-7f3a"; }},
    };
    for (const auto& c : cases) {
        const std::string id = CreateOAuthSession();
        const std::string state = SignIn(id);
        const std::string tried = c.tamper(state);
        EXPECT_EQ(ThrownCode<HServerException>([&] { GetOAuthSessionId(tried.c_str()); }), 10201) << c.why;
        c.undo();
        EXPECT_EQ(GetOAuthSessionId(state.c_str()), id) << c.why;
    }
}

TEST_F(MailOAuthSessionTest, SignInInputsAreChecked)
{
    const std::string id = CreateOAuthSession();
    EXPECT_EQ(ThrownCode<HServerException>([&] { CreateOAuthAuthorizationURL("google", id.c_str(), "\xff\xfe"); }),
              10204);
    EXPECT_EQ(ThrownCode<HServerException>([&] { CreateOAuthAuthorizationURL("yahoo", id.c_str(), "a"); }), 101);
    system.installation.clear();  // no state is signed before the first run made the id
    EXPECT_EQ(ThrownCode<HServerException>([&] { CreateOAuthAuthorizationURL("google", id.c_str(), "a"); }), 101);
    EXPECT_EQ(ThrownCode<HServerException>([] { GetOAuthSessionId(nullptr); }), 10201);
}

}  // namespace
