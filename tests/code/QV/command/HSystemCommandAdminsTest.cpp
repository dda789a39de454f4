// The command object "System" as the administration pages call it for the
// administrators, the password rules, the administrator's password and the
// shared login cookie, one request per step in a scratch installation: the
// names of these rows in any letter case, every change refused to all but
// the administrator's posted form, the list of administrators that never
// locks its sender out, the shared secret sealed at rest (opened again only
// with the installation's key) with its salted digest, and the settings
// readers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "CommandFixture.h"
#include "QV/program/HGeneralServerLayer.h"
#include "QV/system/root/HQVSystem.h"
#include "QV/system/settings/CommonAuthSettings.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Posted as secret and retype, this pair asks to keep what is stored: sealed secret and digest
// stay as they are, and with no secret stored yet the answer is code 10206. The two texts differ
// from one another, yet the pair is not answered with 10203, the code for a retype that does not
// match.
constexpr const char* kKeep = "***************";
constexpr const char* kKeepRetype = "---------------";
constexpr const char* kKey = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
// As long as kKey and written in the same hex digits, so a secret that stays closed under it does
// so because the key differs, not because the key is malformed.
constexpr const char* kOtherKey = "ffeeddccbbaa99887766554433221100ffeeddccbbaa99887766554433221100";

// The steps of a test build on one another through the main store, the file tx5/data/admin and the
// operation log in the scratch folder. Each Ask is a request of its own and sets its key again, so
// a key given to one step does not reach the next. Moving a step changes what the later ones must
// expect.
class SystemAdminCommands : public CommandFixture {
protected:
    // Prepares the store directly first and through a request second: the AddGroup request needs
    // the "Groups" object made here and the ids in userIDs. A failed ASSERT in SetUp keeps
    // googletest from running the test body.
    void SetUp() override
    {
        CommandFixture::SetUp();
        HSQLiteDatabase store;
        HDatabaseException error(0);
        ASSERT_TRUE(store.Open((scratch / "tx5/data/quaden.odbx").c_str(), 3, &error, 0, nullptr));
        ASSERT_EQ(store.SetObject("Groups", store.CreateObject("Groups")), 1);
        // Gives each user a Name equal to the account, because the operation log is expected to
        // show names: the entry for taro must read as his id followed by ":taro".
        for (HIterator* it = InterfaceOf<HCollection>(store.GetObject("Users"))->GetIterator(); it->HasNext();) {
            HObject* user = it->GetNext();
            user->SetProperty("Name", user->GetProperty("Account")->GetString());
        }
        // Committed and closed before the first request, so that AddGroup works on the finished
        // store and not beside an open one.
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
        // "Office" holds the administrator's user.
        const std::string added = Answer(kAdmin, "User", "AddGroup",
                                         {{"Name", TextValue("Office")}, {"UID", IdValue(userIDs["admin"])}});
        // The answer is the new group's id as text. A refusal such as "code 10104" makes atoi
        // return 0, which the next line catches and reports with the answer itself.
        office = static_cast<uint32_t>(std::atoi(added.c_str()));
        ASSERT_GT(office, 0U) << added;
        // One line ended by CR LF, written in binary mode so that the bytes are the same on each
        // platform. The administrator list is stored below it, and the tests expect this first
        // line to survive each change of that list.
        std::ofstream(scratch / "tx5/data/admin", std::ios::binary) << "digest:5\r\n";
    }
    static HValue IdValue(uint32_t id) { return IntegerValue(static_cast<int32_t>(id)); }
    static std::string Id(uint32_t id) { return std::to_string(id); }

    // The installation's sealing key of qv.ini for this request.
    void UseKey(const char* key) const
    {
        auto* server = dynamic_cast<HGeneralServerLayer*>(GetGeneralServer());
        // ASSERT_NE returns from its own function, which is why this helper is void. It ends
        // UseKey alone, not the request around it. UseKey has to run inside a request, as Ask and
        // the lambdas below do it.
        ASSERT_NE(server, nullptr);
        server->GetSettings().mailSecretKey = key;
    }
    // System.<method> as the actor, with the installation's key.
    std::string Ask(Actor actor, const char* method, const Parameters& parameters = {},
                    const std::vector<HValue>& arguments = {}, const char* key = kKey)
    {
        // The key is set after the request has begun and before the method runs. Passing "" as key
        // gives a request of an installation without one.
        return InRequest(actor, [&] {
            UseKey(key);
            // A page the program shows instead (the administrator's login).
            try {
                return Call("System", method, parameters, arguments);
            } catch (const char* page) {
                // Turns a thrown page name into an ordinary answer: "LoginAdmin" becomes "page
                // LoginAdmin" and can be compared like a code. It is caught within the request, so
                // the exception does not travel through InRequest.
                return std::string("page ") + page;
            }
        });
    }
    std::string AdminFile()
    {
        // Binary mode keeps the CR LF pairs, which the expected texts spell out. A file that
        // cannot be opened reads as empty text.
        std::ifstream in(scratch / "tx5/data/admin", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // A property of "Config" "CommonAuth" as stored; "(none)" without it.
    std::string Setting(const char* name)
    {
        return ReadStore("quaden.odbx", [&](HSQLiteDatabase& store) {
            HObject* settings = store.GetObject("Config")->GetObject("CommonAuth");
            // "(none)" stands for a missing settings object and differs from "", the text of an
            // empty property; the tests use it to show that a refused first form did not create
            // the object.
            return settings ? std::string(settings->GetProperty(name)->GetString()) : std::string("(none)");
        });
    }
    // The shared-login form with a new secret and the values given.
    static Parameters CookieForm(const char* secret, const char* retype, int enable, int mode, const char* name,
                                 const char* expire, const char* domain)
    {
        Parameters form = {{"Enable", IntegerValue(enable)}, {"Mode", IntegerValue(mode)},
                           {"Password", TextValue(secret)},  {"Retype", TextValue(retype)},
                           {"CookieName", TextValue(name)},  {"Domain", TextValue(domain)}};
        // A null expire leaves the field out of the form, while "" posts it empty. Both are tried
        // below and both give code 10204.
        if (expire)
            form.push_back({"Expire", TextValue(expire)});
        return form;
    }
    uint32_t office = 0;
};

TEST_F(SystemAdminCommands, TheseNamesInAnyCaseUnknownNamesAndTooFewArguments)
{
    ExpectEveryRowFound("System");
    // The requests for known names end in a refusal or a default value, so running the table
    // changes nothing. An unknown name and a missing argument both give "(null)"; the known names
    // therefore use requests with another answer, except GETPASSWORDSTATUS, which has "(null)" as
    // its proper result here.
    const struct {
        const char* method;
        Actor actor;
        Parameters parameters;
        std::vector<HValue> arguments;
        const char* answer;
    } cases[] = {
        {"setadminuser", kAdmin, {{"All", IntegerValue(0)}}, {}, "code 14103"},
        {"SETCOMMONAUTH", kAdmin, {{"Password", TextValue("a")}, {"Retype", TextValue("b")}}, {}, "code 10203"},
        {"getcommonauthcookiename", kGuest, {}, {}, "TX_OPENAUTH"},
        {"GetCommonAuthDOMAIN", kGuest, {}, {}, ""},
        {"iscommonauthversionup", kAdmin, {}, {}, "0"},
        {"SetPasswordCONSTRAINT", kAdmin, {}, {IntegerValue(0), IntegerValue(9), IntegerValue(0), IntegerValue(0)},
         "code 14150"},
        {"getpasswordperiod", kGuest, {}, {}, "-1"},
        {"GETPASSWORDSTATUS", kGuest, {}, {}, "(null)"},
        {"isenableopenauthv2", kGuest, {}, {}, "0"},
        {"IsPosvelarOnPremiseAVAIL", kGuest, {}, {}, "0"},
        {"setposvelarurl", kAdmin, {{"URL", TextValue("ftp://x/pv.cgi")}}, {}, "code 18101"},
        {"changeadminpassword", kAdminWithoutForm, {{"Current", TextValue("wrong")}}, {}, "code 14011"},
        // Unknown names and names with something around them.
        {"SetAdminUsers", kAdmin, {{"All", IntegerValue(0)}}, {}, "(null)"},
        {" SetAdminUser", kAdmin, {{"All", IntegerValue(0)}}, {}, "(null)"},
        {"CommonAuth", kAdmin, {}, {}, "(null)"},
        // Too few arguments.
        {"SetPasswordConstraint", kAdmin, {}, {IntegerValue(0), IntegerValue(9), IntegerValue(0)}, "(null)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(c.actor, c.method, c.parameters, c.arguments), c.answer) << c.method;

    // None of the calls without what they need changed a store or the
    // admin data file.
    const auto before = StoreRows();
    const std::string admins = AdminFile();
    // Requests that would change something if they were taken for the real command: three of the
    // four numbers, a name with one letter too many, and a complete cookie form under a wrong
    // name. Unchanged rows and an unchanged admin file show that none of them was matched loosely.
    Ask(kAdmin, "SetPasswordConstraint", {}, {IntegerValue(1), IntegerValue(4), IntegerValue(30)});
    Ask(kAdmin, "SetAdminUsers", {{"All", IntegerValue(1)}});
    Ask(kAdmin, "SetCommonAuthx", CookieForm("secret", "secret", 1, 1, "", "30", "example.jp"));
    EXPECT_EQ(StoreRows(), before);
    EXPECT_EQ(AdminFile(), admins);
}

TEST_F(SystemAdminCommands, EveryChangeIsTheAdministratorsPostedForm)
{
    // The callables name no actor: the helper below receives the bare change and decides who sends
    // it. Their values have to be acceptable ones, since a bad value would be refused to the
    // administrator as well and prove nothing about rights.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"SetAdminUser", [] { Call("System", "SetAdminUser", {{"All", IntegerValue(1)}}); }},
        {"SetCommonAuth",
         [this] {
             // Needed because this change calls the command directly instead of through Ask.
             // Without a key SetCommonAuth answers code 501, even to the administrator's posted
             // form.
             UseKey(kKey);
             Call("System", "SetCommonAuth", CookieForm("secret", "secret", 1, 1, "", "30", "example.jp"));
         }},
        {"SetPasswordConstraint",
         [] {
             Call("System", "SetPasswordConstraint", {},
                  {IntegerValue(1), IntegerValue(4), IntegerValue(30), IntegerValue(5)});
         }},
        {"SetPosvelarURL", [] { Call("System", "SetPosvelarURL", {{"URL", TextValue("http://pv/pv.cgi")}}); }},
    };
    const std::string admins = AdminFile();
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        ExpectOnlyTheAdministratorsForm(change);
    }
    EXPECT_EQ(AdminFile(), admins) << "a refusal wrote the admin data file";

    // The administrator's own password: a guest and a user are led to the
    // administrator's login, and the file keeps its digest.
    const Parameters change = {{"Current", TextValue("x")},
                               {"Password", TextValue("new-pass1")},
                               {"Retype", TextValue("new-pass1")}};
    // Password and retype agree, so the login page is the answer to who is asking and not to a
    // mistake in the form.
    EXPECT_EQ(Ask(kGuest, "ChangeAdminPassword", change), "page LoginAdmin");
    EXPECT_EQ(Ask(kUser, "ChangeAdminPassword", change), "page LoginAdmin");
    // The administrator gets past the login page even without a posted form, and the request then
    // fails on the current password: "x" gives 14011, as "wrong" did in the table of the first
    // test.
    EXPECT_EQ(Ask(kAdminWithoutForm, "ChangeAdminPassword", change), "code 14011");
    EXPECT_EQ(AdminFile(), admins);
}

TEST_F(SystemAdminCommands, TheAdministratorsAreListedWithoutLockingTheSenderOut)
{
    const uint32_t taro = userIDs["taro"];
    const uint32_t admin = userIDs["admin"];
    const std::string before = AdminFile();
    // Neither the sender nor one of his groups: refused, nothing written.
    EXPECT_EQ(Ask(kAdmin, "SetAdminUser", {{"UID", IdValue(taro)}}), "code 14103");
    // A form without any "UID" or "All" counts as a list that leaves the sender out, and gets the
    // same code.
    EXPECT_EQ(Ask(kAdmin, "SetAdminUser", {}), "code 14103");
    EXPECT_EQ(AdminFile(), before);

    std::filesystem::create_directories(scratch / "tx5/data/log");
    // Switches on logging for this one command. It has to stand before the accepted change below,
    // whose entry is looked up in the log.
    std::ofstream(scratch / "tx5/data/log/logger.ini") << "[Global]\r\nStoreLimit=1m\r\n[System]\r\nAdminUser=1\r\n";
    std::filesystem::create_directories(scratch / "tx5/res/logger/system");
    // Replaces the words of the log entry by short marks of its own, so the expected text can be
    // written out exactly: a user is marked "(U)", a group "(G)" and an id without an owner "(N)".
    std::ofstream(scratch / "tx5/res/logger/system/adminuser.ini")
        << ";coding: utf-8\nAll=EVERYBODY\nUser=U\nGroup=G\nID=N\n";
    // Through his group, in request order, with an id that names nobody.
    EXPECT_EQ(Ask(kAdmin, "SetAdminUser",
                  {{"UID", IdValue(taro)}, {"UID", IdValue(office)}, {"UID", IdValue(4242)}, {"All", IntegerValue(0)}}),
              "(null)");
    // The digest line stays first and the ids follow one per line in the order posted. The sender
    // is covered by "Office", which holds him, though his own id is not listed. 4242 is stored
    // although nobody has it, and "All" with 0 writes no line.
    EXPECT_EQ(AdminFile(), "digest:5\r\n" + Id(taro) + "\r\n" + Id(office) + "\r\n4242\r\n");
    // User and group are logged as mark, id, colon and name; an unknown id has its mark and number
    // alone. With ids 2 for taro and 7 for the group, the entry would read
    // "(U)2:taro(G)7:Office(N)4242".
    const std::string logged = "(U)" + Id(taro) + ":taro(G)" + Id(office) + ":Office(N)4242";
    EXPECT_NE(OperationLog().find(logged), std::string::npos) << OperationLog();
    // Himself alone.
    EXPECT_EQ(Ask(kAdmin, "SetAdminUser", {{"UID", IdValue(admin)}}), "(null)");
    // The new list replaces the old one: the three earlier ids are gone and the digest line is
    // kept.
    EXPECT_EQ(AdminFile(), "digest:5\r\n" + Id(admin) + "\r\n");
    // Everybody never locks anybody out, whoever is listed.
    EXPECT_EQ(Ask(kAdmin, "SetAdminUser", {{"UID", IdValue(taro)}, {"All", IntegerValue(1)}}), "(null)");
    // "All" is written ahead of the ids although the form posted it last. The id of taro is kept
    // in the list, and the sender may be missing from it because "All" covers him.
    EXPECT_EQ(AdminFile(), "digest:5\r\nAll\r\n" + Id(taro) + "\r\n");
    EXPECT_NE(OperationLog().find("EVERYBODY"), std::string::npos);
}

TEST_F(SystemAdminCommands, TheSharedSecretIsSealedAndItsDigestSalted)
{
    // Mode 1 is the newer form. The empty cookie name and the blanks around the domain are
    // deliberate input: the stored values checked below are the default name and the trimmed text.
    EXPECT_EQ(Ask(kAdmin, "SetCommonAuth", CookieForm("our site secret", "our site secret", 1, 1, "", "30",
                                                     " path=/; domain=example.jp ")),
              "1");
    const std::string sealed = Setting("_Password");
    // rfind with position 0 can match at the very start alone, so this is a test for the prefix
    // "enc1:".
    EXPECT_EQ(sealed.rfind("enc1:", 0), 0U) << sealed;
    EXPECT_EQ(sealed.find("our site secret"), std::string::npos);
    const std::string digest = Setting("_md5");
    EXPECT_EQ(digest.rfind("pbkdf2-sha256$", 0), 0U) << digest;
    // The digest is salted, so its text cannot be predicted; it is checked by verifying the secret
    // against it.
    EXPECT_TRUE(VerifyPasswordDigest("our site secret", digest.c_str()));
    EXPECT_NE(Setting("_PasswordTimeStamp"), "");
    EXPECT_EQ(Setting("Mode"), "1");
    EXPECT_EQ(Setting("Enable"), "1");
    EXPECT_EQ(Setting("Expire"), "30");
    EXPECT_EQ(Setting("CookieName"), "TX_OPENAUTH");
    // The outer blanks are cut and the text is otherwise kept. A bare host is treated differently:
    // "example.jp" is stored as "domain=example.jp", as the steps of the next test show.
    EXPECT_EQ(Setting("Domain"), "path=/; domain=example.jp");

    // The login code opens it with the installation's key, and with no
    // other; a sealed value copied elsewhere opens nowhere.
    const auto secretWith = [this](const char* key) {
        return InRequest(kGuest, [&] {
            UseKey(key);
            HBasicString<> secret;
            // The text is returned together with the outcome, so an expected "closed:" also
            // demands that the secret was left empty after a failed attempt.
            const bool opened = ReadCommonAuthSecret(FindCommonAuthSettings(), secret);
            return std::string(opened ? "opened:" : "closed:") + secret.GetText();
        });
    };
    EXPECT_EQ(secretWith(kKey), "opened:our site secret");
    EXPECT_EQ(secretWith(kOtherKey), "closed:");
    EXPECT_EQ(secretWith(""), "closed:");
    // Uses the right key and the unchanged sealed text, and still must fail: only the object
    // holding it is another one. This shows that sealing ties the value to its place in the store
    // as well as to the key.
    EXPECT_EQ(InRequest(kGuest,
                        [&] {
                            UseKey(kKey);
                            HObject* config = GetQVSystem()->GetObject("Config");
                            HObject* copy = GetChildObject(config, "CopiedAuth", 2, "Object");
                            copy->SetProperty("_Password", sealed.c_str());
                            HBasicString<> secret;
                            return std::string(ReadCommonAuthSecret(copy, secret) ? "opened" : "closed");
                        }),
              "closed");

    // The placeholders keep secret and digest; the same secret again keeps
    // the digest (and so the login cookies made with it).
    EXPECT_EQ(Ask(kAdmin, "SetCommonAuth", CookieForm(kKeep, kKeepRetype, 1, 1, "OURS", "60", "example.jp")),
              "1");
    EXPECT_EQ(Setting("_Password"), sealed);
    EXPECT_EQ(Setting("_md5"), digest);
    EXPECT_EQ(Setting("CookieName"), "OURS");
    EXPECT_EQ(Ask(kAdmin, "SetCommonAuth",
                  CookieForm("our site secret", "our site secret", 1, 1, "OURS", "60", "example.jp")),
              "1");
    // An equal text despite the salt means that the stored digest was kept; a digest computed anew
    // would have another salt and so another text.
    EXPECT_EQ(Setting("_md5"), digest);
    EXPECT_NE(Setting("_Password"), sealed) << "sealed anew under a fresh nonce";
    EXPECT_EQ(secretWith(kKey), "opened:our site secret");
    // A new secret replaces both.
    EXPECT_EQ(Ask(kAdmin, "SetCommonAuth", CookieForm("another one", "another one", 1, 1, "OURS", "60", "example.jp")),
              "1");
    EXPECT_NE(Setting("_md5"), digest);
    EXPECT_EQ(secretWith(kKey), "opened:another one");

    // Without a key of the installation no secret is stored at all.
    MakeMainStore({}, {"admin"});
    EXPECT_EQ(Ask(kAdmin, "SetCommonAuth", CookieForm("secret", "secret", 1, 1, "", "30", "example.jp"), {}, ""),
              "code 501");
    // MakeMainStore has replaced the store before this step, so no earlier secret is left in it.
    // "(none)" then shows that the refused form did not even create the settings object.
    EXPECT_EQ(Setting("_Password"), "(none)");
}

TEST_F(SystemAdminCommands, TheSharedCookiesFormIsCheckedBeforeAnythingIsStored)
{
    // One character above the accepted length; the 64 characters of the next text are the longest
    // secret that is taken.
    const std::string tooLong(65, 'x');
    const std::string longest(64, 'x');
    // The steps share one store, so name and domain are what the last accepted form left behind.
    // The fifth form is the first to be accepted; until then both read "(none)". Names are trimmed
    // before they are compared, and with regard to case: " TX_CLOGIN " is refused, "qvsessid" is
    // taken. A blank name falls back to TX_OPENAUTH. In mode 0 the domain is stored as posted,
    // without "domain=" in front.
    const struct {
        Parameters form;
        const char* answer;
        const char* name;    // the stored "CookieName" after it
        const char* domain;  // the stored "Domain" after it
    } steps[] = {
        // Placeholders in the newer form with no secret stored yet.
        {CookieForm(kKeep, kKeepRetype, 1, 1, "", "30", "example.jp"), "code 10206", "(none)", "(none)"},
        {CookieForm("", "", 1, 0, "", "30", "example.jp"), "code 10206", "(none)", "(none)"},
        {CookieForm("a", "b", 1, 1, "", "30", "example.jp"), "code 10203", "(none)", "(none)"},
        {CookieForm(tooLong.c_str(), tooLong.c_str(), 1, 1, "", "30", "x"), "code 10201", "(none)", "(none)"},
        {CookieForm(longest.c_str(), longest.c_str(), 1, 1, "", "30", "example.jp"), "1", "TX_OPENAUTH",
         "domain=example.jp"},
        // The system's own cookies, exactly as written, also among blanks.
        {CookieForm(kKeep, kKeepRetype, 1, 1, " TX_CLOGIN ", "30", "a.jp"), "code 10201", "TX_OPENAUTH",
         "domain=example.jp"},
        {CookieForm(kKeep, kKeepRetype, 1, 1, "QVSESSID", "30", "a.jp"), "code 10201", "TX_OPENAUTH",
         "domain=example.jp"},
        {CookieForm(kKeep, kKeepRetype, 1, 1, "qvsessid", "30", "a.jp;;"), "1", "qvsessid", "domain=a.jp;;"},
        // The older form keeps the stored name whatever the form holds.
        {CookieForm(kKeep, kKeepRetype, 1, 0, "TX_CLOGIN", "30", ";; ;"), "1", "qvsessid", ";; ;"},
        {CookieForm(kKeep, kKeepRetype, 0, 1, "  ", "30", "a.jp"), "1", "TX_OPENAUTH", "domain=a.jp"},
        {CookieForm(kKeep, kKeepRetype, 1, 1, "", "", "b.jp"), "code 10204", "TX_OPENAUTH", "domain=a.jp"},
        {CookieForm(kKeep, kKeepRetype, 1, 1, "", nullptr, "b.jp"), "code 10204", "TX_OPENAUTH", "domain=a.jp"},
    };
    for (const auto& step : steps) {
        // Read anew before each step, because an accepted form may change both values and a
        // refusal has to be compared with the state just before it.
        const std::string digest = Setting("_md5");
        const std::string sealed = Setting("_Password");
        EXPECT_EQ(Ask(kAdmin, "SetCommonAuth", step.form), step.answer);
        EXPECT_EQ(Setting("CookieName"), step.name);
        EXPECT_EQ(Setting("Domain"), step.domain);
        if (std::string(step.answer) != "1") {
            EXPECT_EQ(Setting("_md5"), digest) << "a refused form changed the digest";
            EXPECT_EQ(Setting("_Password"), sealed);
        }
    }
}

TEST_F(SystemAdminCommands, TheSettingsReaders)
{
    // Joins five answers in a fixed order, each closed by a bar, so that an empty one stays
    // visible: "TX_OPENAUTH||0|0|0|" has the name, no domain and three switches that are off.
    const auto answers = [this](const Parameters& request = {}) {
        std::string text;
        for (const char* method : {"GetCommonAuthCookieName", "GetCommonAuthDomain", "IsCommonAuthVersionUp",
                                   "IsEnableOpenAuthV2", "IsPosvelarOnPremiseAvail"})
            text += Ask(kUser, method, request) + "|";
        return text;
    };
    EXPECT_EQ(answers(), "TX_OPENAUTH||0|0|0|");
    ASSERT_EQ(Ask(kAdmin, "SetCommonAuth", CookieForm("s3cret", "s3cret", 1, 0, "", "30", "path=/; domain=example.jp")),
              "1");
    // The older form: the script method still names the newer cookie, the
    // settings reader the older one.
    EXPECT_EQ(answers(), "TX_OPENAUTH|example.jp; path=/|0|0|0|");
    // Calls the readers directly, while mode 0 is stored. With false the cookie name is the older
    // TX_CLOGIN, with true it is empty. The domain comes back as stored, unlike the script
    // method's "example.jp; path=/". The expiry is 1800 for a stored "30", that is 30 times 60.
    EXPECT_EQ(InRequest(kUser,
                        [] {
                            HBasicString<> name, none, stored;
                            ::GetCommonAuthCookieName(name, false);
                            ::GetCommonAuthCookieName(none, true);
                            ::GetCommonAuthDomain(stored, false);
                            return std::string(name.GetText()) + "|" + none.GetText() + "|" + stored.GetText() + "|" +
                                   std::to_string(GetCommonAuthExpire());
                        }),
              "TX_CLOGIN||path=/; domain=example.jp|1800");
    ASSERT_EQ(Ask(kAdmin, "SetCommonAuth", CookieForm(kKeep, kKeepRetype, 1, 1, "", "30", "example.jp")), "1");
    ASSERT_EQ(Ask(kAdmin, "SetPosvelarURL", {{"URL", TextValue("https://pv.example.jp/pv.cgi?x=1")}}), "(null)");
    // Mode 1 turns the fourth answer to 1 and the stored address the fifth. The placeholders kept
    // the secret of the older form, so switching the mode needs no new one.
    EXPECT_EQ(answers(), "TX_OPENAUTH|example.jp|0|1|1|");
    // A user-sync request sees the shared login as off.
    EXPECT_EQ(answers({{"sync", IntegerValue(1)}}), "TX_OPENAUTH|example.jp|0|0|0|");
    // The value of "sync" counts, not its presence: 0 gives the same answers as a request without
    // it.
    EXPECT_EQ(answers({{"sync", IntegerValue(0)}}), "TX_OPENAUTH|example.jp|0|1|1|");

    // Settings of an older version: a digest and no secret.
    ASSERT_EQ(InRequest(kAdmin,
                        [] {
                            // Empties the sealed secret and leaves "_md5" alone, which is the
                            // state that IsCommonAuthVersionUp reports with 1.
                            FindCommonAuthSettings()->SetProperty("_Password", "");
                            return std::string();
                        }),
              "");
    EXPECT_EQ(Ask(kUser, "IsCommonAuthVersionUp"), "1");
}

TEST_F(SystemAdminCommands, PasswordRulesAgesAndThePosvelarAddress)
{
    // The order is fixed by the command: it matches DenyModify, MinLength, ExpirationDays and
    // AlertDays as they are read back below.
    const auto constraint = [](int deny, int length, int days, int alert) {
        return std::vector<HValue>{IntegerValue(deny), IntegerValue(length), IntegerValue(days), IntegerValue(alert)};
    };
    EXPECT_EQ(Ask(kAdmin, "SetPasswordConstraint", {}, constraint(0, 8, 1000, 0)), "code 14148");
    // The warning would start 31 days before the end of a 30 day period, which is refused; 5 of 30
    // is accepted in the next step.
    EXPECT_EQ(Ask(kAdmin, "SetPasswordConstraint", {}, constraint(0, 8, 30, 31)), "code 14149");
    EXPECT_EQ(Ask(kAdmin, "SetPasswordConstraint", {}, constraint(1, 6, 30, 5)), "1");
    EXPECT_EQ(ReadStore("quaden.odbx",
                        [](HSQLiteDatabase& store) {
                            HObject* c = store.GetObject("Config")->GetObject("PasswordConstraint");
                            std::string text;
                            for (const char* name : {"DenyModify", "MinLength", "ExpirationDays", "AlertDays"})
                                text += std::string(c->GetProperty(name)->GetString()) + " ";
                            return text;
                        }),
              "1 6 30 5 ");
    // The administrator's password age is the administrator's to know.
    EXPECT_EQ(Ask(kUser, "GetPasswordPeriod", {}, {TextValue("ADMIN")}), "(null)");
    // The account is recognised in any letter case: "ADMIN" and "admin" both give "(null)" to a
    // user, while "User" gives a guest the -1 that stands here without an expiry period.
    EXPECT_EQ(Ask(kUser, "GetPasswordStatus", {}, {TextValue("admin")}), "(null)");
    EXPECT_EQ(Ask(kGuest, "GetPasswordPeriod", {}, {TextValue("User")}), "-1");

    // The rows run in order on one store, so a refused address must leave the one before it. An
    // accepted address is cut at the first "?" or "&": "/pv.exe&x" is stored as "/pv.exe". The
    // ending is compared with regard to case, so "PV.CGI" is refused. An empty address is accepted
    // and clears the setting.
    const struct {
        const char* url;
        const char* answer;
        const char* stored;
    } addresses[] = {
        {"http://pv.example.jp/cgi-bin/pv.cgi?a=1&b=2", "(null)", "http://pv.example.jp/cgi-bin/pv.cgi"},
        {"https://pv.example.jp/pv.exe&x", "(null)", "https://pv.example.jp/pv.exe"},
        {"http://pv.example.jp/PV.CGI", "code 18101", "https://pv.example.jp/pv.exe"},
        {"ftp://pv.example.jp/pv.cgi", "code 18101", "https://pv.example.jp/pv.exe"},
        {"", "(null)", ""},
    };
    for (const auto& a : addresses) {
        EXPECT_EQ(Ask(kAdmin, "SetPosvelarURL", {{"URL", TextValue(a.url)}}), a.answer) << a.url;
        EXPECT_EQ(ReadStore("quaden.odbx",
                            [](HSQLiteDatabase& store) {
                                HObject* p = store.GetObject("Config")->GetObject("Posvelar");
                                return std::string(p ? p->GetProperty("URL")->GetString() : "");
                            }),
                  a.stored)
            << a.url;
    }
}

} // namespace
