// The mobile client's settings: who may change them (stores unchanged after
// a refusal), the client address check, the phone address, who may not use
// the client and its operation log text, the settings file as Python's
// xml.etree reads it, and the auto-login token: unguessable, stored only as
// a digest, good for the configured days and replaced by the next one.
#include "QV/system/settings/HSmartLogic.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "system/AdministrationFixture.h"
#include "QV/server/HServer.h"
#include "QVObject/admin/AutoLoginToken.h"
#include "objects/shell/HServerServices.h"

namespace {

class SmartSettings : public AdministrationFixture {
protected:
    // Properties of the system's "Smart" (or of a user's, by account).
    std::string Stored(std::initializer_list<const char*> names, const char* account = nullptr)
    {
        // The result is "Name=value;" for each asked name in the given order, or "(none)" when the
        // Smart object itself is missing. Tests can thus tell settings that were never made from a
        // property that is merely empty, which reads as "URL=;".
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* smart = store.GetObject("Smart");
            // With an account, the user's own Smart takes the place of the system's. The account
            // must be an existing user, because the result of GetByID is used directly.
            if (account)
                smart = InterfaceOf<HCollection>(store.GetObject("Users"))->GetByID(userIDs[account])->GetObject("Smart");
            if (!smart)
                return std::string("(none)");
            std::string text;
            for (const char* name : names)
                text += std::string(name) + "=" + smart->GetProperty(name)->GetString() + ";";
            return text;
        });
    }
    // Gives the user the login name that his auto-login token will carry. Passing true makes his
    // Smart object if he has none yet. The ASSERT ends only this helper, so the calling test goes
    // on after a failure here.
    void NameUser(const char* account, const char* appName)
    {
        ASSERT_EQ(As(kAdmin, [&](TestRootSystem&) {
                      HSmartLogic::GetUserSmartById(userIDs[account], true)->SetProperty("Name", appName);
                  }),
                  0);
    }
};

} // namespace

// The order matters: all the refusals run first on a store without settings, so a change that
// slipped through would leave a Smart object behind. Only then does the administrator make the
// same changes.
TEST_F(SmartSettings, OnlyTheAdministratorFromAPostedFormChangesThem)
{
    const std::function<void()> changes[] = {
        [] { HSmartLogic::SetMobileModules({1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1}); },
        [] { HSmartLogic::SetAvailApps({1, 0, 1, 1, 1, 1, 1}); },
        [] { HSmartLogic::SetAutoLogin(7); },
        [] { HSmartLogic::SetConnect("gate"); },
        [] { HSmartLogic::SetClientURL("https://m.example/z.exe"); },
        [] { HSmartLogic::SetForbid({}); },
    };
    for (const auto& change : changes)
        ExpectOnlyTheAdministratorsForm(change);
    // Even the object is missing, so a refusal comes before the settings are made and not just
    // before a value is written.
    EXPECT_EQ(Stored({"Mail"}), "(none)");
    // Each change is a request of its own on the same Smart object. Reading everything back
    // afterwards shows that a later setter leaves earlier values alone: the 7 days are still there
    // after the connection, the address and the forbidden users were set.
    for (const auto& change : changes)
        EXPECT_EQ(As(kAdmin, change), 0);
    EXPECT_EQ(Stored({"Basic", "Mail", "Schedule", "AutoLoginExpirationDays", "BasicAuthID", "URL"}),
              "Basic=1;Mail=0;Schedule=1;AutoLoginExpirationDays=7;BasicAuthID=gate;URL=https://m.example/z.exe;");
}

TEST_F(SmartSettings, ClientAddress)
{
    const struct {
        const char* url;
        int code;
        const char* stored;  // after the call
    } cases[] = {
        {"http://m.example/z.exe?user=1", 0, "http://m.example/z.exe"},
        {"https://m.example/gw/z.exe&x", 0, "https://m.example/gw/z.exe"},
        {"https://m.example/Z.EXE", 16504, "https://m.example/gw/z.exe"},
        {"ftp://m.example/z.exe", 16504, "https://m.example/gw/z.exe"},
        {"Http://m.example/z.exe", 16504, "https://m.example/gw/z.exe"},
        {"?only=query", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) { HSmartLogic::SetClientURL(c.url); }), c.code) << c.url;
        EXPECT_EQ(Stored({"URL"}), "URL=" + std::string(c.stored) + ";") << c.url;
    }
    // The last row above left the address empty, which is the state this request needs.
    EXPECT_EQ(As(kGuest, [&](TestRootSystem&) {
                  HBasicString<> url;
                  // With false a missing address is just a false result, with true it is error
                  // 16506. The quiet call has to come first, because the error ends the request.
                  Note(HSmartLogic::GetClientURL(url, false) ? "url" : "none");
                  HSmartLogic::GetClientURL(url, true);
              }),
              16506);
    EXPECT_EQ(Notes(), "none\n");
}

TEST_F(SmartSettings, PhoneAddressAndWhoMayNotUseTheClient)
{
    const uint32_t taro = userIDs["taro"], hanako = userIDs["hanako"];
    // A plain user may set only his own phone address, so hanako's gives 10103 to taro.
    EXPECT_EQ(As(kUser, [&](TestRootSystem&) { HSmartLogic::SetAccount(hanako, "h@phone", "h@phone"); }), 10103);
    // The address is given twice and both must agree exactly: "t@phone" and "T@phone" differ in
    // case alone and give 16503.
    EXPECT_EQ(As(kUser, [&](TestRootSystem&) { HSmartLogic::SetAccount(taro, "t@phone", "T@phone"); }), 16503);
    // 999 is no user's ID, so even the administrator gets 501.
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) { HSmartLogic::SetAccount(999, "x@phone", "x@phone"); }), 501);
    // The refused calls must not have made an empty Smart object for either user.
    EXPECT_EQ(Stored({"Mail"}, "taro"), "(none)");
    EXPECT_EQ(Stored({"Mail"}, "hanako"), "(none)");
    EXPECT_EQ(As(kUser, [&](TestRootSystem&) { HSmartLogic::SetAccount(taro, "t@phone", "t@phone"); }), 0);
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) { HSmartLogic::SetAccount(hanako, "h@phone", "h@phone"); }), 0);
    EXPECT_EQ(Stored({"Mail"}, "taro"), "Mail=t@phone;");
    EXPECT_EQ(Stored({"Mail"}, "hanako"), "Mail=h@phone;");

    std::filesystem::create_directories(scratch / "tx5/data/log");
    // The first file turns on the log entry for SetForbid, the second supplies its words. With
    // these, a listed user is logged as "(SYS)(ID)" and his ID, and an empty list as
    // "(SYS)NOBODY". Both files have to be on disk before the request that calls SetForbid.
    std::ofstream(scratch / "tx5/data/log/logger.ini") << "[Global]\r\nStoreLimit=1m\r\n[Mobile]\r\nSetForbid=1\r\n";
    std::filesystem::create_directories(scratch / "tx5/res/logger/mobile");
    std::ofstream(scratch / "tx5/res/logger/mobile/setforbid.ini")
        << ";coding: utf-8\nSystem=SYS\nUID=ID\nNoForbidUsers=NOBODY\n";
    // Puts each ID into a different state: admin has settings without a ban, taro has the flag in
    // his own settings, hanako is named in the list, and 999 is no user. Taro is not in the list,
    // yet he stays forbidden below, so SetForbid leaves a user's own flag alone.
    ASSERT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  HSmartLogic::GetUserSmartById(userIDs["admin"], true);
                  HSmartLogic::GetUserSmartById(taro, true)->SetProperty("Forbid", 1);
                  HSmartLogic::SetForbid({hanako, 999});
              }),
              0);
    EXPECT_EQ(As(kGuest, [&](TestRootSystem&) {
                  std::string text;
                  for (const char* account : {"admin", "taro", "hanako"})
                      text += HSmartLogic::IsMobileForbidden(userIDs[account]) ? "1" : "0";
                  // One digit for each ID, in the order admin, taro, hanako, 999.
                  Note(text + (HSmartLogic::IsMobileForbidden(999) ? "1" : "0"));
                  // Application names are compared with case: "Notification" is available and
                  // "notification" is not, which gives "101" together with "Mail".
                  Note(std::to_string(HSmartLogic::IsAvailApp("Notification")) +
                       std::to_string(HSmartLogic::IsAvailApp("notification")) +
                       std::to_string(HSmartLogic::IsAvailApp("Mail")));
              }),
              0);
    EXPECT_EQ(Notes(), "0111\n101\n") << "admin may, taro has Forbid, hanako is listed, 999 has no settings";
    // An empty list is logged too, with the NoForbidUsers text looked for below.
    ASSERT_EQ(As(kAdmin, [&](TestRootSystem&) { HSmartLogic::SetForbid({}); }), 0);

    std::string log;
    // Reads every file in the folder, so the test need not know the log's file name. The files
    // come in no fixed order, hence the searches for single pieces of text.
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "tx5/log/system")) {
        std::ifstream file(entry.path(), std::ios::binary);
        log.append(std::istreambuf_iterator<char>(file), {});
    }
    EXPECT_NE(log.find("(SYS)(ID)" + std::to_string(hanako) + ":"), std::string::npos) << log;
    EXPECT_EQ(log.find("999"), std::string::npos) << "an id that is no user is neither listed nor logged";
    EXPECT_NE(log.find("(SYS)NOBODY"), std::string::npos) << log;
}

// A fresh installation answers for the client's applications without making
// settings in a read-only request, whose commit would refuse the change.
TEST_F(SmartSettings, TheClientsApplicationsBeforeAnySettings)
{
    // A GET request with nobody logged in, the case in which making settings on the way would fail
    // at the commit.
    EXPECT_EQ(RunRequest(HServer::kGet, {}, [&](TestRootSystem&) {
                  std::string text;
                  // Without settings the three known applications count as available, while an
                  // unknown name is still refused, hence "1110".
                  for (const char* app : {"Schedule", "Address", "Notification", "Other"})
                      text += std::to_string(HSmartLogic::IsAvailApp(app));
                  Note(text);
              }),
              0);
    EXPECT_EQ(Notes(), "1110\n");
    // Asking must not have left a Smart object in the store.
    EXPECT_EQ(Stored({"URL"}), "(none)");
}

namespace {

// The settings file for the account as Python's xml.etree reads it: the
// connection element's attributes, "name=value" a line.
std::string ReadWithPython(const std::string& path)
{
    // The script stands in single quotes for the shell, so its own double quotes reach Python
    // unchanged. The path is added bare, so it must hold no spaces or other characters special to
    // the shell.
    const std::string command = "python3 -c 'import sys,xml.etree.ElementTree as E\n"
                                "c=E.parse(sys.argv[1]).getroot().find(\"connection\")\n"
                                "[print(k+\"=\"+v) for k,v in sorted(c.attrib.items())]' " + path;
    std::string text;
    FILE* pipe = popen(command.c_str(), "r");
    char buffer[1024];
    // A line longer than the buffer arrives in pieces, which appending joins again. If the pipe
    // does not open or Python cannot parse the file, the text stays empty and the caller's
    // searches fail.
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    if (pipe)
        pclose(pipe);
    return text;
}

} // namespace

TEST_F(SmartSettings, SettingsFile)
{
    // Builds the file with the given authentication ID, checks its name and returns its text. It
    // also leaves the text in setting.xml, so ReadWithPython sees the result of the latest call.
    const auto build = [&](const char* basicAuth) {
        // Notes pile up over requests, so those of an earlier build have to go first.
        std::filesystem::remove(scratch / "notes");
        EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                      dynamic_cast<HServer*>(GetServer())->GetSettings().baseURL.Assign("https://gw.example/qv/", -1);
                      HSmartLogic::SetConnect(basicAuth);
                      HBasicString<> name, file;
                      ASSERT_TRUE(HSmartLogic::BuildSettingsFile("t&ro", name, file));
                      Note(name.GetText());
                      Note(file.GetText());
                  }),
                  0);
        std::string text = Notes();
        // Each note ends with a line break. Dropping the last one leaves the file's name on the
        // first line and the exact file text after it.
        text.pop_back();
        // The file name is escaped like XML text, so the login name "t&ro" appears as "t&amp;ro".
        EXPECT_EQ(text.substr(0, text.find('\n')), "t&amp;ro.zeriksetting");
        text.erase(0, text.find('\n') + 1);
        std::ofstream(scratch / "setting.xml", std::ios::binary) << text;
        return text;
    };
    const std::string plain = build("");
    // An empty ID leaves its attribute out altogether: 9 line breaks here, 10 with an ID below.
    EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 9) << plain;
    EXPECT_EQ(plain.find("basic_authentication_id"), std::string::npos);
    EXPECT_EQ(plain.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<zerik_setting>\n  <connection\n", 0), 0u);

    // "%s" would be altered if the value were ever used as a format, and the quote, "&" and "<"
    // would break the XML if they were not escaped.
    const std::string withId = build("gate%s \"&<");
    EXPECT_EQ(std::count(withId.begin(), withId.end(), '\n'), 10);
    const std::string attributes = ReadWithPython((scratch / "setting.xml"));
    EXPECT_NE(attributes.find("basic_authentication_id=gate%s \"&<\n"), std::string::npos) << attributes;
    EXPECT_NE(attributes.find("type=Direct\n"), std::string::npos) << attributes;
    // Unlike its neighbours this has no closing line break, so it checks only how the address
    // begins.
    EXPECT_NE(attributes.find("url=https://gw.example/qv/"), std::string::npos) << attributes;
    EXPECT_NE(attributes.find("verify_server_certificate=true\n"), std::string::npos) << attributes;
    EXPECT_NE(attributes.find("login_id=t&ro\n"), std::string::npos) << attributes;
}

TEST_F(SmartSettings, AutoLoginTokens)
{
    // The colon shows that the whole name comes back when the token is read, even with punctuation
    // in it.
    NameUser("taro", "taro:phone");
    const char* issuedAt = "dt.2026.6.1.9.0.0";
    ASSERT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  HSmartLogic::SetClientURL("https://m.example/z.exe");
                  HSmartLogic::SetAutoLogin(2);
              }),
              0);
    std::string url;
    ASSERT_EQ(As(kAdmin,
                 [&](TestRootSystem&) {
                     HCollection* users = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Users"));
                     HBasicString<> text;
                     // Hanako was given no login name, so the quiet form returns false instead of
                     // ending the request.
                     Note(HSmartLogic::BuildAutoLoginURL(users->GetByID(userIDs["hanako"]), text, false) ? "url" : "none");
                     ASSERT_TRUE(HSmartLogic::BuildAutoLoginURL(users->GetByID(userIDs["taro"]), text, true));
                     Note(text.GetText());
                 },
                 issuedAt),
              0);
    const std::string notes = Notes();
    ASSERT_EQ(notes.substr(0, 5), "none\n");
    // Skips the five characters of "none\n" and drops the line break after the address, six
    // characters in all.
    url = notes.substr(5, notes.size() - 6);
    const std::string prefix = "https://m.example/z.exe?sa=";
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    const std::string token = url.substr(prefix.size());

    HBasicString<> name, secret;
    int64_t issued = 0;
    ASSERT_TRUE(ReadAutoLoginToken(token.c_str(), name, issued, secret));
    EXPECT_STREQ(name.GetText(), "taro:phone");
    const std::string stored = Stored({"AutoLoginDigest"}, "taro");
    EXPECT_EQ(stored.find(secret.GetText()), std::string::npos) << "the secret itself is not stored";
    // "AutoLoginDigest=" and ";" make 17 characters, so with a digest of 64 the text must be 81
    // long.
    EXPECT_EQ(stored.size(), std::string("AutoLoginDigest=;").size() + 64);

    // Who the token names, when.
    const auto who = [&](const std::string& presented, const char* now) {
        std::filesystem::remove(scratch / "notes");
        EXPECT_EQ(As(kGuest,
                     [&](TestRootSystem&) {
                         HObject* user = HSmartLogic::FindUserByAutoLoginToken(presented.c_str());
                         Note(user ? user->GetProperty("Account")->GetString() : "(nobody)");
                     },
                     now),
                  0);
        std::string text = Notes();
        return text.substr(0, text.size() - 1);
    };
    // The right name and time with another secret, and then the right secret with the time moved
    // by one. The second shows that the digest covers the issue time too, so a token cannot be
    // given a longer life by editing it.
    HBasicString<> forged;
    WriteAutoLoginToken("taro:phone", issued, "0000000000000000000000000000000000000000", forged);
    HBasicString<> otherTime;
    WriteAutoLoginToken("taro:phone", issued + 1, secret.GetText(), otherTime);
    // Issued on 1 June at 9:00:00 for two days, the token is good up to 3 June 8:59:59 and refused
    // from 9:00:00 on. A time before the issue is refused as well. The altered tokens are tried an
    // hour after the issue, well within the two days, so their age cannot be the reason.
    const struct {
        std::string token;
        const char* now;
        const char* expected;
    } cases[] = {
        {token, "dt.2026.6.1.9.0.0", "taro"},
        {token, "dt.2026.6.3.8.59.59", "taro"},
        {token, "dt.2026.6.3.9.0.0", "(nobody)"},
        {token, "dt.2026.5.31.9.0.0", "(nobody)"},
        {forged.GetText(), "dt.2026.6.1.10.0.0", "(nobody)"},
        {otherTime.GetText(), "dt.2026.6.1.10.0.0", "(nobody)"},
        {"garbage", "dt.2026.6.1.10.0.0", "(nobody)"},
        {"", "dt.2026.6.1.10.0.0", "(nobody)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(who(c.token, c.now), c.expected) << c.token << " at " << c.now;

    ASSERT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  HSmartLogic::GetUserSmartById(userIDs["taro"], false)->SetProperty("Forbid", 1);
              }),
              0);
    EXPECT_EQ(who(token, "dt.2026.6.1.10.0.0"), "(nobody)") << "a user who may not use the client";
    // The ban is lifted again first, so the refusal that follows can only come from the new token.
    ASSERT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  HObject* smart = HSmartLogic::GetUserSmartById(userIDs["taro"], false);
                  smart->SetProperty("Forbid", 0);
                  HBasicString<> next;
                  HCollection* users = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Users"));
                  ASSERT_TRUE(HSmartLogic::MakeAutoLoginToken(users->GetByID(userIDs["taro"]), next));
              }),
              0);
    EXPECT_EQ(who(token, "dt.2026.6.1.10.0.0"), "(nobody)") << "a new token replaces the old one";
    ASSERT_EQ(As(kAdmin, [&](TestRootSystem&) { HSmartLogic::SetAutoLogin(0); }), 0);
}

// Each step supplies what the one before lacked, so the errors show the order of the checks:
// settings (501), client address (16506), the user's login name (16502).
TEST_F(SmartSettings, AutoLoginURLNeedsAnAddressAndALoginName)
{
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  HCollection* users = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Users"));
                  HBasicString<> url;
                  HSmartLogic::BuildAutoLoginURL(users->GetByID(userIDs["taro"]), url, true);
              }),
              501) << "no settings at all";
    // This makes the settings object but leaves the address empty.
    ASSERT_EQ(As(kAdmin, [&](TestRootSystem&) { HSmartLogic::SetAutoLogin(1); }), 0);
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  HCollection* users = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Users"));
                  HBasicString<> url;
                  HSmartLogic::BuildAutoLoginURL(users->GetByID(userIDs["taro"]), url, true);
              }),
              16506);
    ASSERT_EQ(As(kAdmin, [&](TestRootSystem&) { HSmartLogic::SetClientURL("http://m/z.exe"); }), 0);
    EXPECT_EQ(As(kAdmin, [&](TestRootSystem&) {
                  HCollection* users = InterfaceOf<HCollection>(HSystem::GetInstance().GetObject("Users"));
                  HBasicString<> url;
                  // The quiet form also covers a missing login name. It runs before the call whose
                  // error ends the request.
                  Note(HSmartLogic::BuildAutoLoginURL(users->GetByID(userIDs["taro"]), url, false) ? "url" : "none");
                  HSmartLogic::BuildAutoLoginURL(users->GetByID(userIDs["taro"]), url, true);
              }),
              16502);
    EXPECT_EQ(Notes(), "none\n");
}
