// Links in notice mails: the settings' access URLs, the configured base as
// the last resort (never the request's Host), the script name in place of
// an older program name, and a user's smartphone access link continued.
#include "QVObject/mail/MailLinks.h"

#include <gtest/gtest.h>

#include <string>

#include "MailTestSupport.h"
#include "ScratchDirectory.h"
#include "objects/store/HSQLiteDatabase.h"
#include "objects/model/HTarget.h"

namespace {

using namespace mailtest;

class MailLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(store.Create((scratch / "main.odbx").c_str(), 3, nullptr)) << store.GetErrorText();
        settings = store.CreateObject("Object");
        static_cast<HTarget*>(system.GetObject("Config"))->SetObject("MailConfig", settings);
    }
    void TearDown() override
    {
        SetSmartAccessURLMaker(nullptr);
        store.Close(nullptr);
    }

    ScratchDirectory scratch;
    HSQLiteDatabase store;
    MailTestServer server;
    MailTestSystem system{store, scratch.Path()};
    HObject* settings = nullptr;
};

TEST_F(MailLinksTest, BaseFromTheSettingsOrTheConfiguredBaseURL)
{
    const struct {
        const char* url;
        const char* remoteURL;
        const char* baseURL;
        const char* query;
        bool remote;
        const char* link;
    } cases[] = {
        {"https://qv.example/groupware/old.exe", "", "", "?page=1", false, "https://qv.example/groupware/qv.cgi?page=1"},
        {"https://qv.example/groupware/", "", "", "?page=1", false, "https://qv.example/groupware/qv.cgi?page=1"},
        {"", "", "https://base.example/cgi-bin/", "?page=1", false, "https://base.example/cgi-bin/qv.cgi?page=1"},
        {"", "", "", "?page=1", false, ""},
        {"https://in.example/qv/", "https://out.example/qv/x.cgi", "", "?a=1", true, "https://out.example/qv/qv.cgi?a=1"},
        // Remote links have no fallback: an inside address must not go out.
        {"https://in.example/qv/", "", "https://base.example/", "?a=1", true, ""},
        // Only the part from the query's last "?" on is kept.
        {"https://qv.example/qv/", "", "", "page?x=1?y=2", false, "https://qv.example/qv/qv.cgi?y=2"},
        {"https://qv.example/qv/", "", "", "plain", false, "https://qv.example/qv/qv.cgiplain"},
        {"https://qv.example/qv/", "", "", "ends?", false, "https://qv.example/qv/qv.cgiends?"},
    };
    for (const auto& c : cases) {
        settings->SetProperty("URL", c.url);
        settings->SetProperty("RemoteURL", c.remoteURL);
        server.baseURL = c.baseURL;
        EXPECT_EQ(MakeMailLinkURL(c.query, c.remote, 0), c.link) << c.url << " " << c.query;
    }
}

TEST_F(MailLinksTest, UserLinksContinueTheSmartphoneAccessLink)
{
    settings->SetProperty("URL", "https://qv.example/qv/");
    EXPECT_EQ(MakeMailLinkURL("?page=1", false, kOwner), "");  // unbound: nobody has an access link
    SetSmartAccessURLMaker([](uint32_t userID, std::string& url) {
        url = "https://qv.example/qv/qv.cgi?sa=token" + std::to_string(userID);
        return userID == kOwner;
    });
    EXPECT_EQ(MakeMailLinkURL("?page=Memo&id=5", false, kOwner),
              "https://qv.example/qv/qv.cgi?sa=token7&page=Memo&id=5");
    EXPECT_EQ(MakeMailLinkURL("?page=1", false, kSecondUser), "");
}

}  // namespace
