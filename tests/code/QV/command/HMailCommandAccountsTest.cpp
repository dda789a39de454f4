// The command object "Mail" as a page calls it, for its servers, accounts,
// limits, sign-in, sending, receiving and composing methods, one request
// per step in a scratch installation: every name in any letter case, the
// refusals of the access table with no store changed, the placeholder that
// stands for a stored password, and the answers computed from the forms.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "CommandFixture.h"
#include "CommandTestSupport.h"
#include "QV/program/MailHooks.h"
#include "mailclient/SmtpReceiver.h"
#include "TestCertificates.h"
#include "QV/server/HServer.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailSecrets.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "objects/model/HArgs.h"
#include "objects/model/HCollection.h"
#include "objects/model/HIterator.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Runs the Mail command's methods against a scratch installation and compares each answer as text.
// The helper Mail opens a request for an actor, applies the settings through Configure and makes
// the call, so state passes from one step to the next only through what the installation keeps.
// Most tests therefore add a server first, then an account that names the server's id. Since
// "(null)" can mean success as well as a call that did nothing, tests also compare StoreRows
// before and after, or read values back through Accounts, StoredPassword and the mail logic.
constexpr char kSecretKey[] = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

using Texts = std::vector<std::pair<std::string, std::string>>;

// Fixture with the mail module switched on and helpers that add servers and accounts and read them
// back. AddServer and AddAccount return the command's answer unchecked, so a test asserts on it
// before it builds on the result.
class MailCommand : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        std::filesystem::create_directories(scratch / "tx5/module");
        // Opening the stream is enough to create an empty file. Its presence switches the module
        // on: CheckNewMail answers "(null)" once a test has removed it.
        std::ofstream(scratch / "tx5/module/Mail");
    }
    // The installation's qv.ini settings the mail logic reads.
    static void Configure(int capMB)
    {
        // The result of the cast is used at once, so this may be called only where
        // GetGeneralServer gives an HServer. The tests call it from inside a request.
        HServerSettings& settings = dynamic_cast<HServer*>(GetGeneralServer())->GetSettings();
        settings.mailSecretKey = kSecretKey;
        // The cap is in MB, and 0 means there is none.
        settings.mailSendAndReceiveMaxMB = capMB;
    }
    // As the request reader gives them: numbers as integers.
    static Parameters Of(const Texts& texts)
    {
        // A list of pairs keeps the order and repeated names, which AddMailUserLimit needs: its
        // form posts "CID" once for each user.
        Parameters parameters;
        for (const auto& [name, value] : texts)
            parameters.emplace_back(name, ParsedValue(value.c_str()));
        return parameters;
    }
    // Command.Mail.<method>(arguments) with text request parameters.
    std::string Mail(Actor actor, const char* method, const std::vector<HValue>& arguments = {},
                     const Texts& texts = {}, int capMB = 0)
    {
        // The settings are applied inside the request and before the call, which reads them. A
        // refusal comes back from InRequest as the text "code N" and is not thrown at the test.
        return InRequest(actor, [&] {
            Configure(capMB);
            return Call("Mail", method, Of(texts), arguments);
        });
    }
    std::string Id(const char* account) { return std::to_string(userIDs[account]); }

    // A server without hosts, so that nothing is tried on the network.
    std::string AddServer(const char* name = "Loopback")
    {
        // The answer is the new server's id as text, which callers post as "MailServerID" or "ID".
        return Mail(kAdmin, "AddMailServer", {}, {{"Name", name}, {"SMTP", ""}, {"POP3", ""}});
    }
    // An account of the user saved without its connection test.
    std::string AddAccount(Actor actor, const char* account, const std::string& server, const char* password,
                           const char* mail = "taro@example.com")
    {
        // The SMTP password is the given one with "-smtp" added, so a test can tell which of the
        // two secrets it reads back.
        return Mail(actor, "AddAccount", {IntegerValue(1)},
                    {{"UID", Id(account)},
                     {"MailServerID", server},
                     {"Mail", mail},
                     {"Name", "taro"},
                     {"Password", password},
                     {"SMTPName", "taro-smtp"},
                     {"SMTPPassword", std::string(password) + "-smtp"}});
    }
    // The ids of the user's accounts, joined by ",".
    std::string Accounts(const char* account)
    {
        // Runs as the administrator, so the accounts of either user can be listed. A user without
        // a list gives an empty string, and two accounts give for example "12,15".
        return InRequest(kAdmin, [&] {
            HCollection* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
            HCollection* list = InterfaceOf<HCollection>(GetMailAccountList(users->GetByID(userIDs[account])));
            std::string ids;
            for (HIterator* it = list ? list->GetIterator() : nullptr; it && it->HasNext();)
                ids += (ids.empty() ? "" : ",") + std::to_string(it->GetNext()->GetID());
            return ids;
        });
    }
    // The plain password of the user's first account, as the logic reads it.
    std::string StoredPassword(const char* account, const char* name)
    {
        return InRequest(kAdmin, [&] {
            Configure(0);
            HCollection* users = InterfaceOf<HCollection>(GetGeneralSystem()->GetObject("Users"));
            HObject* mailAccount = FindDefaultMailAccount(users->GetByID(userIDs[account]));
            // "(none)" sets a user without an account apart from an account whose password is
            // empty.
            return mailAccount ? ReadMailSecretText(mailAccount, name, userIDs[account]) : std::string("(none)");
        });
    }
};

// Each of the methods of these rows answers something other than null
// when it ran, so every case shows the name reached its handler.
TEST_F(MailCommand, EveryNameInAnyCaseReachesItsMethod)
{
    ExpectEveryRowFound("Mail");
    const std::string server = AddServer();
    // A refusal such as "code 10102" becomes 0 in atoi, so this check also stops the test when no
    // server was added, and prints the answer.
    ASSERT_GT(std::atoi(server.c_str()), 0) << server;
    ASSERT_EQ(AddAccount(kUser, "taro", server, "pw-1"), "(null)");
    struct Case {
        const char* method;
        Actor actor;
        std::vector<HValue> arguments;
        Texts parameters;
        std::string answer;
    };
    // Calls that could change something end in an error code or name the id 999999, so the answer
    // stays the same when the loop repeats a row in several spellings. The list is built only now
    // because one row needs the server's id.
    const std::vector<Case> cases = {
        {"AddMailServer", kGuest, {}, {}, "code 10102"},
        {"ModifyMailServer", kAdmin, {}, {{"ID", "999999"}}, "code 501"},
        {"DeleteMailServer", kGuest, {}, {}, "code 10102"},
        {"SetSuspendServer", kAdmin, {}, {{"ID", server}, {"Suspend", "1"}}, "code 10201"},
        {"AddAccount", kGuest, {IntegerValue(1)}, {}, "code 10102"},
        {"SetAccount", kGuest, {IntegerValue(1)}, {}, "code 10102"},
        {"DeleteAccount", kGuest, {IntegerValue(0), IntegerValue(1)}, {}, "code 10102"},
        {"GetPrimaryAccount", kUser, {}, {}, "(object)"},
        {"SetUserAccount", kGuest, {}, {}, "code 10102"},
        {"SetTitle", kUser, {IntegerValue(999999), TextValue("t")}, {}, "code 501"},
        {"GetCode", kUser, {IntegerValue(0), IntegerValue(999999)}, {}, ""},
        {"IsAvailable", kUser, {}, {}, "1"},
        {"GetReceiveLimit", kGuest, {}, {}, "1024"},
        {"GetSendLimit", kGuest, {}, {}, "512"},
        {"SetMailLimit", kGuest, {TextValue("send"), IntegerValue(1)}, {}, "code 10102"},
        {"GetMailConfig", kUser, {}, {}, "(object)"},
        {"GetMailUserLimit", kUser, {}, {}, "0"},
        {"SetMailUserLimit", kGuest, {IntegerValue(1), IntegerValue(1)}, {}, "code 10102"},
        {"AddMailUserLimit", kGuest, {}, {{"CID", Id("taro")}}, "code 10102"},
        {"ImportCSV", kGuest, {}, {}, "code 10102"},
        {"SendAndReceiveMaxSize", kGuest, {}, {}, "0"},
        {"SetMailGeneralProperties", kGuest, {}, {}, "code 10102"},
        {"SetSystemSpamFilter", kGuest, {}, {}, "code 10102"},
        {"CreateOAuthSession", kUser, {}, {}, "code 101"},
        // Without the OAuth settings file there is no key to check a state with.
        {"GetOAuthSessionId", kUser, {TextValue("a.b")}, {}, "code 10302"},
        {"CreateOAuthAuthorizationURL", kUser, {TextValue("google"), TextValue("s"), TextValue("\xff")}, {},
         "code 10204"},
        {"GetOAuthDisplayName", kGuest, {TextValue("microsoft")}, {}, "Exchange Online"},
        {"Send", kGuest, {}, {}, "code 10102"},
        {"SaveData", kGuest, {}, {}, "code 10102"},
        {"Save", kGuest, {IntegerValue(0)}, {}, "code 10102"},
        {"Preview", kGuest, {}, {}, "code 10102"},
        {"GetForwardFiles", kGuest, {IntegerValue(1)}, {}, "code 10102"},
        {"Receive", kGuest, {}, {}, "code 10102"},
        {"GetMailCheckInterval", kGuest, {}, {}, "0"},
        {"CheckNewMail", kGuest, {}, {}, "code 10102"},
        {"DELE", kGuest, {}, {}, "code 10102"},
        {"Read", kUser, {IntegerValue(999999)}, {}, "code 501"},
        {"DeleteAttachFiles", kUser, {}, {}, "code 501"},
        {"AutoNewLine", kUser, {TextValue("line")}, {}, "line"},
        {"GetDraft", kGuest, {}, {}, "code 10102"},
        {"GetPreviewDraft", kGuest, {}, {}, "code 10102"},
        {"GetSaveDataDraft", kGuest, {}, {}, "code 10102"},
        {"GetIncludedMail", kGuest, {IntegerValue(1), TextValue("2")}, {}, "code 10102"},
        {"ClearIncludedMail", kGuest, {}, {}, "code 10102"},
        {"SetFlag", kUser, {IntegerValue(999999), IntegerValue(1)}, {}, "0"},
        {"SetCommon", kGuest, std::vector<HValue>(9, IntegerValue(1)), {}, "code 10102"},
        {"ExtractMailAddress", kGuest, {TextValue("Taro <taro@example.com>")}, {}, "taro@example.com"},
        {"ExtractMailName", kGuest, {TextValue("Taro <taro@example.com>")}, {}, "Taro"},
        {"ParseNameData", kGuest, {TextValue("a@example.com")}, {}, "code 10102"},
        {"SplitAddress", kUser, {TextValue("a@example.com, b@example.com")}, {}, "(object)"},
    };
    for (const Case& c : cases) {
        for (const std::string& name : LetterCases(c.method)) {
            // Names the spelling in a failure message, since all spellings of a row share one
            // expected answer.
            SCOPED_TRACE(name);
            EXPECT_EQ(Mail(c.actor, name.c_str(), c.arguments, c.parameters), c.answer);
        }
    }
    // The one that needs an object argument made in its request.
    const std::string body = InRequest(kUser, [&] {
        // The helper Mail takes finished arguments from outside the request, while this object has
        // to be created as the request runs. So the call is made directly, and the text in "Data"
        // comes back unchanged.
        HObject* form = CreateObjectInStore("Object", "Quaden");
        form->SetProperty("Data", "body");
        HValue value;
        value.SetObject(form);
        return Call("Mail", "getdatawithsignature", {}, {value});
    });
    EXPECT_EQ(body, "body");
}

TEST_F(MailCommand, UnknownNamesAndTooFewArgumentsAnswerNullAndChangeNothing)
{
    const std::string server = AddServer();
    ASSERT_EQ(AddAccount(kUser, "taro", server, "pw-1"), "(null)");
    const std::string account = Accounts("taro");
    // Taken after the server and the account were added, so that only the calls below can make a
    // difference.
    const std::map<std::string, std::string> before = StoreRows();
    for (const char* name : kUnknownMethods)
        EXPECT_EQ(Mail(kAdmin, name, {IntegerValue(1)}), "(null)") << name;
    // Each row with a minimum, one argument short, as the administrator
    // from his posted form, who may do every one of them.
    const struct {
        const char* method;
        // The arguments and forms are otherwise usable, with real user, server and account ids, so
        // the missing last argument is what stops the call. SetCommon, for example, gets eight
        // values where it needs nine.
        std::vector<HValue> arguments;
        Texts parameters;
    } shortCalls[] = {
        {"AddAccount", {}, {{"UID", Id("taro")}, {"MailServerID", server}, {"Mail", "x@example.com"}}},
        {"SetAccount", {}, {{"ID", Id("taro")}, {"AID", account}, {"Mail", "x@example.com"}}},
        {"DeleteAccount", {IntegerValue(static_cast<int32_t>(userIDs["taro"]))}, {}},
        {"SetTitle", {IntegerValue(std::atoi(account.c_str()))}, {}},
        {"GetCode", {IntegerValue(0)}, {}},
        {"SetMailLimit", {TextValue("send")}, {}},
        {"SetMailUserLimit", {IntegerValue(static_cast<int32_t>(userIDs["taro"]))}, {}},
        {"GetOAuthSessionId", {}, {}},
        {"GetOAuthDisplayName", {}, {}},
        {"GetForwardFiles", {}, {}},
        {"Read", {}, {}},
        {"AutoNewLine", {}, {}},
        {"GetDataWithSignature", {}, {}},
        {"GetIncludedMail", {IntegerValue(1)}, {}},
        {"SetCommon", std::vector<HValue>(8, IntegerValue(1)), {}},
        {"ExtractMailAddress", {}, {}},
        {"ExtractMailName", {}, {}},
        {"SplitAddress", {}, {}},
    };
    // AddAccount and SetAccount answer "(null)" on success too. For them this check alone proves
    // little, and the comparison of the stores at the end decides.
    for (const auto& c : shortCalls)
        EXPECT_EQ(Mail(kAdmin, c.method, c.arguments, c.parameters), "(null)") << c.method;
    // An argument of an unusable kind: a text where an object is needed.
    EXPECT_EQ(Mail(kUser, "GetDataWithSignature", {TextValue("Data")}), "(null)");
    // Without arguments SetFlag answers "0" and not null, so it stands outside the table.
    EXPECT_EQ(Mail(kUser, "SetFlag", {}), "0");
    EXPECT_EQ(StoreRows(), before) << "a call that answered null changed a store";
}

// A page that only shows accounts and limits runs on stores opened for
// reading, where any change would fail the request: the reads make nothing.
TEST_F(MailCommand, ReadingAccountsAndLimitsMakesNothing)
{
    // Nothing has been added yet, so the user has no account. That is why GetPrimaryAccount and
    // IsAvailable answer "(null)" here, while with an account they answer "(object)" and "1".
    const std::map<std::string, std::string> before = StoreRows();
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        std::string answer;
    } reads[] = {
        {"GetPrimaryAccount", {}, "(null)"},
        {"IsAvailable", {}, "(null)"},
        {"GetCode", {IntegerValue(0), IntegerValue(1)}, ""},
        {"GetSendLimit", {}, "512"},
        {"GetReceiveLimit", {}, "1024"},
        {"GetMailUserLimit", {}, "0"},
        {"SendAndReceiveMaxSize", {}, "0"},
    };
    for (const auto& r : reads)
        EXPECT_EQ(Mail(kUser, r.method, r.arguments), r.answer) << r.method;
    const std::map<std::string, std::string> after = StoreRows();
    const std::string main = scratch / "tx5/data/quaden.odbx";
    // Stops with a plain failure if the main store is not listed, where at() below would throw.
    // Only this store is compared, not the others in the map.
    ASSERT_EQ(after.count(main), 1u);
    EXPECT_EQ(after.at(main), before.at(main)) << "a read changed the main store";
}

TEST_F(MailCommand, TheSystemsMailSettingsChangeOnlyFromTheAdministratorsForm)
{
    const std::string server = AddServer();
    const std::string taro = Id("taro");
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        Texts parameters;
    } changes[] = {
        {"AddMailServer", {}, {{"Name", "Second"}}},
        {"ModifyMailServer", {}, {{"ID", server}, {"Name", "Renamed"}}},
        {"DeleteMailServer", {}, {{"ID", server}}},
        {"SetSuspendServer", {}, {{"ID", server}, {"Suspend", "1"}}},
        {"SetMailLimit", {TextValue("send"), IntegerValue(100)}, {}},
        {"SetMailUserLimit", {IntegerValue(std::atoi(taro.c_str())), IntegerValue(10)}, {}},
        {"AddMailUserLimit", {}, {{"CID", taro}}},
        {"ImportCSV", {}, {{"fencoding", "UTF-8"}}},
        {"SetMailGeneralProperties", {}, {{"MailCheckAtLogin", "1"}}},
        {"SetSystemSpamFilter", {}, {{"ConditionCount", "1"}, {"Type0", "Subject"}, {"Text0", "x"}, {"Expr0", "CO"}}},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.method);
        // The callback uses Call and not the helper Mail, because Mail would open a request of its
        // own, while the actor and the form key have to come from the request the check sets up.
        ExpectOnlyTheAdministratorsForm([&] {
            Configure(0);
            Call("Mail", c.method, Of(c.parameters), c.arguments);
        });
    }
}

TEST_F(MailCommand, AnotherUsersAccountsAreTheOwnersAndTheAdministratorsOnly)
{
    const std::string server = AddServer();
    // The administrator adds this account because it belongs to another user than the one behind
    // kUser, who is refused with 10103 below.
    ASSERT_EQ(AddAccount(kAdmin, "hanako", server, "hana-1", "hanako@example.com"), "(null)");
    const std::string account = Accounts("hanako");
    // An empty list would turn into account id 0 in the next lines, and the refusals would then be
    // tested on an account that does not exist.
    ASSERT_FALSE(account.empty());
    const std::string hanako = Id("hanako");
    const int32_t hanakoID = std::atoi(hanako.c_str()), accountID = std::atoi(account.c_str());
    // One form serves both account methods: AddAccount is given the user as "UID", SetAccount as
    // "ID" together with the account in "AID". DeleteAccount and GetCode get the same ids as
    // arguments.
    const Texts form = {{"UID", hanako},        {"ID", hanako},          {"AID", account},
                        {"MailServerID", server}, {"Mail", "new@example.com"}, {"Password", "stolen"}};
    const struct {
        const char* method;
        std::vector<HValue> arguments;
        bool changes;        // refused too without the form key
        std::string owner;   // the administrator's answer
    } methods[] = {
        {"AddAccount", {IntegerValue(1)}, true, "(null)"},
        {"SetAccount", {IntegerValue(1)}, true, "(null)"},
        {"DeleteAccount", {IntegerValue(hanakoID), IntegerValue(accountID)}, true, "(null)"},
        {"GetCode", {IntegerValue(hanakoID), IntegerValue(accountID)}, false, kMailPasswordCode},
    };
    for (const auto& m : methods) {
        SCOPED_TRACE(m.method);
        // Taken anew for each method, so a changed store is reported under the method that changed
        // it.
        const std::map<std::string, std::string> before = StoreRows();
        // The refusals come in steps: a guest is not signed in (10102), the user is signed in but
        // not the owner (10103), and the administrator may do it but not without the form key
        // (14011).
        EXPECT_EQ(Mail(kGuest, m.method, m.arguments, form), "code 10102");
        EXPECT_EQ(Mail(kUser, m.method, m.arguments, form), "code 10103");
        if (m.changes) {
            EXPECT_EQ(Mail(kAdminWithoutForm, m.method, m.arguments, form), "code 14011");
            // From gives the code as a number, so it is compared with 14011 and not with "code
            // 14011". GetCode skips this block because it only reads.
            for (const Request forgery : kForgeries)
                EXPECT_EQ(From(forgery, [&] { Configure(0); Call("Mail", m.method, Of(form), m.arguments); }), 14011)
                    << kRequestNames[forgery];
        }
        EXPECT_EQ(StoreRows(), before) << "a refusal changed a store";
    }
    // The refused calls posted "stolen" as the password, so reading "hana-1" shows that none of
    // them got through.
    EXPECT_EQ(StoredPassword("hanako", "_Password"), "hana-1");
    // The administrator: the placeholder, a change, an added and a deleted account.
    EXPECT_EQ(Mail(kAdmin, "GetCode", {IntegerValue(hanakoID), IntegerValue(accountID)}), kMailPasswordCode);
    // The same form that was refused above is accepted in the administrator's own request, so the
    // refusals were not caused by its content.
    EXPECT_EQ(Mail(kAdmin, "SetAccount", {IntegerValue(1)}, form), "(null)");
    EXPECT_EQ(StoredPassword("hanako", "_Password"), "stolen");
    EXPECT_EQ(Mail(kAdmin, "AddAccount", {IntegerValue(1)}, form), "(null)");
    const std::string both = Accounts("hanako");
    // rfind with position 0 tests for a prefix. If the first account is 12 and the added one 13,
    // the list reads "12,13" and has to start with "12,".
    EXPECT_EQ(both.rfind(account + ",", 0), 0u) << both;
    EXPECT_EQ(Mail(kAdmin, "DeleteAccount", {IntegerValue(hanakoID), IntegerValue(accountID)}), "(null)");
    // Cutting off the first id and its comma leaves the added account: "12,13" becomes "13". The
    // deletion must take the named account and leave the other.
    EXPECT_EQ(Accounts("hanako"), both.substr(account.size() + 1));
    // The own account form refuses what another site can send.
    for (const Request forgery : kForgeries)
        EXPECT_EQ(From(forgery, [&] { Configure(0); Call("Mail", "SetUserAccount", Of({{"MailAccountID", "0"}})); }),
                  14011)
            << kRequestNames[forgery];
}

TEST_F(MailCommand, NoMethodHandsOutAStoredPasswordOrToken)
{
    const std::string server = AddServer();
    // Passwords whose last characters have odd and even code points: the
    // placeholder is the same for each, so it tells nothing of them.
    for (const char* password : {"ends-odd-a", "ends-even-b", "ends-in-*", "ends-in--", "\xe3\x81\x82"}) {
        SCOPED_TRACE(password);
        ASSERT_EQ(AddAccount(kUser, "taro", server, password), "(null)");
        const std::string accounts = Accounts("taro");
        // The id after the last comma, or the whole text when there is only one account: "12,15"
        // gives "15" and "12" gives "12".
        const std::string last = accounts.substr(accounts.rfind(',') == std::string::npos ? 0 : accounts.rfind(',') + 1);
        // The stored password is intact, so the placeholder answered next hides a real value and
        // does not come from a lost one.
        EXPECT_EQ(StoredPassword("taro", "_Password"), password);
        EXPECT_EQ(Mail(kUser, "GetCode", {IntegerValue(0), IntegerValue(std::atoi(last.c_str()))}), kMailPasswordCode);
        // StoredPassword reads the user's first account. Without this deletion the next round
        // would read the password of this one again.
        EXPECT_EQ(Mail(kUser, "DeleteAccount", {IntegerValue(0), IntegerValue(std::atoi(last.c_str()))}), "(null)");
    }
    // An id without an account gives an empty text and not the placeholder, so the placeholder
    // stands only for an account that exists.
    EXPECT_EQ(Mail(kUser, "GetCode", {IntegerValue(0), IntegerValue(999999)}), "");
    // What a page reads of the account object: its fields, none of the secrets.
    ASSERT_EQ(AddAccount(kUser, "taro", server, "kept-secret"), "(null)");
    const std::string read = InRequest(kUser, [&] {
        Configure(0);
        HArgs none;
        // Call would give only the text "(object)", so the object itself is fetched the way a page
        // reaches it, through Command and Mail.
        HObject* account = GetQVSystem()->GetObject("Command")->GetObject("Mail")->Call("GetPrimaryAccount", none)->GetObject();
        std::string seen = account->GetProperty("Mail")->GetString();
        // Each name adds a bar and then its value. A null string is replaced by "", because
        // appending a null pointer to a std::string is undefined. "_password" tries the same name
        // in another letter case.
        for (const char* name : {"_Password", "_SMTPPassword", "_OAuthRefreshToken", "_password"})
            seen += std::string("|") + (account->GetProperty(name)->GetString() ? account->GetProperty(name)->GetString() : "");
        return seen;
    });
    // The address and four bars with nothing after them: a secret that could be read would stand
    // behind its bar.
    EXPECT_EQ(read, "taro@example.com||||");
    // The SMTP password is stored, so the empty values above come from withholding it and not from
    // its absence.
    EXPECT_EQ(StoredPassword("taro", "_SMTPPassword"), "kept-secret-smtp");
    // The placeholder posted back keeps the stored password.
    const std::string account = Accounts("taro");
    EXPECT_EQ(Mail(kUser, "SetAccount", {IntegerValue(1)},
                   {{"ID", Id("taro")}, {"AID", account}, {"MailServerID", server}, {"Mail", "taro@example.com"},
                    {"Name", "taro"}, {"Password", kMailPasswordCode}, {"Code", kMailPasswordCode}}),
              "(null)");
    // Had the placeholder been taken for a new password, this would read kMailPasswordCode.
    EXPECT_EQ(StoredPassword("taro", "_Password"), "kept-secret");
}

TEST_F(MailCommand, SizeLimitsAnswerTheLowerOfTheSettingAndTheServersCap)
{
    // The rows run in order and build on each other, because a stored limit stays for the rows
    // after it. Moving a row changes the answers expected below it.
    const struct {
        // The cap is in MB but the send and receive limits are in KB. A cap of 1 therefore allows
        // up to 1024: 1000 is stored, while 1025 is refused with 14711.
        int capMB;
        const char* kind;
        // 0 means no limit, and a negative value ends up the same: after -5 the receive limit
        // reads "0".
        int32_t value;
        std::string answer;   // of SetMailLimit
        // These are the limits in effect, not the stored ones. With 0 stored for sending, a cap of
        // 2 gives 2 * 1024 = "2048", no cap gives "0", and a cap of 1 in the last two rows gives
        // "1024".
        std::string send, receive, userLimit;
    } cases[] = {
        // Nothing stored: the defaults, which lie below even the smallest cap.
        {0, nullptr, 0, "", "512", "1024", "0"},
        {1, nullptr, 0, "", "512", "1024", "0"},
        {1, "send", 2048, "code 14711", "512", "1024", "0"},
        {1, "recv", 1025, "code 14711", "512", "1024", "0"},
        {1, "send", 1000, "(null)", "1000", "1024", "0"},
        {2, "send", 0, "(null)", "2048", "1024", "0"},   // no limit becomes the cap
        {0, "send", 0, "(null)", "0", "1024", "0"},
        {0, "recv", -5, "(null)", "0", "0", "0"},
        {1, "all", 5000, "(null)", "1024", "1024", "5000"},  // the whole mail of a user, in MB
        {1, "other", 7, "(null)", "1024", "1024", "5000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.capMB) + (c.kind ? c.kind : "-") + std::to_string(c.value));
        // Rows without a kind store nothing and only read the limits under their cap. The unknown
        // kind "other" is accepted but leaves every limit as it was.
        if (c.kind) {
            EXPECT_EQ(Mail(kAdmin, "SetMailLimit", {TextValue(c.kind), IntegerValue(c.value)}, {}, c.capMB), c.answer);
        }
        EXPECT_EQ(Mail(kUser, "GetSendLimit", {}, {}, c.capMB), c.send);
        EXPECT_EQ(Mail(kUser, "GetReceiveLimit", {}, {}, c.capMB), c.receive);
        EXPECT_EQ(Mail(kUser, "GetMailUserLimit", {}, {}, c.capMB), c.userLimit);
        // This method answers the cap itself, in MB, whatever limits are stored.
        EXPECT_EQ(Mail(kUser, "SendAndReceiveMaxSize", {}, {}, c.capMB), std::to_string(c.capMB));
    }
    // A user's own limit replaces the system's; AddMailUserLimit gives each
    // listed user "no limit".
    EXPECT_EQ(Mail(kAdmin, "SetMailUserLimit", {IntegerValue(static_cast<int32_t>(userIDs["taro"])), IntegerValue(30)}),
              "(null)");
    EXPECT_EQ(Mail(kUser, "GetMailUserLimit"), "30");
    // The user read next is the second "CID", so the answer "0" also shows that the entries after
    // the first are used.
    EXPECT_EQ(Mail(kAdmin, "AddMailUserLimit", {}, {{"CID", Id("hanako")}, {"CID", Id("taro")}}), "(null)");
    EXPECT_EQ(Mail(kUser, "GetMailUserLimit"), "0");
    EXPECT_EQ(Mail(kAdmin, "SetMailUserLimit", {IntegerValue(static_cast<int32_t>(userIDs["taro"])), IntegerValue(-1)}),
              "(null)");
    // -1 takes the user's own limit away, unlike 0, which is a limit of its own meaning "no
    // limit". So the 5000 stored for all users by the table above applies again.
    EXPECT_EQ(Mail(kUser, "GetMailUserLimit"), "5000");
}

// The CSV import of per-user limits from the file System "Upload" stored:
// user id, a skipped column, the limit in MB; a row whose limit is no
// number changes nothing, and no row is rejected.
TEST_F(MailCommand, ImportCSVSetsTheUsersLimitsFromTheStoredFile)
{
    std::filesystem::create_directories(scratch / "tx5/file/Quaden");
    // Binary mode writes the "\r\n" line ends unchanged. The stream is a temporary that closes at
    // the end of the statement, so the file is complete before the import reads it.
    std::ofstream(scratch / "tx5/file/Quaden/MailLimit", std::ios::binary)
        << "id,name,limit\r\n" << userIDs["taro"] << ",taro,25\r\n" << userIDs["hanako"] << ",hanako,many\r\n"
        << "999999,nobody,7\r\n";
    // Gives this user a limit other than the default first, so that a row that changes nothing can
    // be told from one that resets the limit.
    EXPECT_EQ(Mail(kAdmin, "SetMailUserLimit", {IntegerValue(static_cast<int32_t>(userIDs["hanako"])), IntegerValue(40)}),
              "(null)");
    // The answer is "0" although one row has "many" as its limit and another names the id 999999.
    EXPECT_EQ(Mail(kAdmin, "ImportCSV", {}, {{"fencoding", "UTF-8"}, {"ItemName", "1"}}), "0");
    EXPECT_EQ(Mail(kUser, "GetMailUserLimit"), "25");
    // GetMailUserLimit without arguments answers for the signed-in user, so the other user's limit
    // is read from the mail logic. It is still 40, as "many" is no number.
    EXPECT_EQ(InRequest(kAdmin, [&] { return std::to_string(GetUserMailLimit(userIDs["hanako"])); }), "40");
    // The import queued its file's removal.
    EXPECT_FALSE(std::filesystem::exists(scratch / "tx5/file/Quaden/MailLimit"));
}

TEST_F(MailCommand, CheckNewMailAnswersNullWhileTheModuleIsOff)
{
    EXPECT_EQ(Mail(kUser, "CheckNewMail"), "0");  // no account, nothing waits
    // Removes the file that SetUp created. The very next request already sees the module as off,
    // and "(null)" then differs from the "0" of an empty mailbox.
    std::filesystem::remove(scratch / "tx5/module/Mail");
    EXPECT_EQ(Mail(kUser, "CheckNewMail"), "(null)");
    EXPECT_EQ(Mail(kUser, "CheckNewMail", {IntegerValue(1), IntegerValue(1)}), "(null)");
}

TEST_F(MailCommand, TheUsersMailSettingsFromSetCommon)
{
    // AutoNewLine, MaxRows, SaveFiles, UsePreview, MailCheck,
    // MailCheckInterval, SendCard, SignatureAboveQuotedMessage,
    // PreferDisplayPlainPart.
    const auto common = [](int32_t autoNewLine, int32_t maxRows, int32_t interval) {
        // The three values that vary are the ones whose effect is read back below. The other six
        // stay fixed, because SetCommon needs all nine.
        return std::vector<HValue>{IntegerValue(autoNewLine), IntegerValue(maxRows), IntegerValue(1), IntegerValue(1),
                                   IntegerValue(1),           IntegerValue(interval), IntegerValue(0), IntegerValue(1),
                                   IntegerValue(0)};
    };
    EXPECT_EQ(Mail(kUser, "SetCommon", common(1, 10, 15)), "(null)");
    // The interval is set in minutes and answered in seconds: 15 * 60 = 900.
    EXPECT_EQ(Mail(kUser, "GetMailCheckInterval"), "900");
    // MaxRows acts as the line width here: "aaaa bbbb " is exactly 10 characters long, so the
    // break comes after that space, which is kept.
    EXPECT_EQ(Mail(kUser, "AutoNewLine", {TextValue("aaaa bbbb cccc dddd")}), "aaaa bbbb \ncccc dddd");
    EXPECT_EQ(Mail(kUser, "SetCommon", common(0, 10, 5)), "(null)");
    EXPECT_EQ(Mail(kUser, "GetMailCheckInterval"), "600");  // raised to 10 minutes
    // MaxRows is still 10, but with AutoNewLine off the text comes back without a break.
    EXPECT_EQ(Mail(kUser, "AutoNewLine", {TextValue("aaaa bbbb cccc dddd")}), "aaaa bbbb cccc dddd");
    // Eight arguments store nothing.
    EXPECT_EQ(Mail(kUser, "SetCommon", std::vector<HValue>(8, IntegerValue(30))), "(null)");
    // Had the eight values been stored, the interval of 30 minutes would read 1800 here.
    EXPECT_EQ(Mail(kUser, "GetMailCheckInterval"), "600");
    // Another user's settings are his own.
    EXPECT_EQ(Mail(kAdmin, "GetMailCheckInterval"), "0");
}

TEST_F(MailCommand, AddressTextsForDisplay)
{
    const struct {
        // In ParseNameData the text is cut at commas, spaces and tabs around an entry are dropped,
        // angle brackets are escaped for the page, and the entries are joined with ",<br>". An
        // entry holding only a tab stays as an empty one, and bytes that are not UTF-8 pass
        // through unchanged. Without an argument the answer is empty and not null.
        const char* method;
        std::vector<HValue> arguments;
        std::string answer;
    } cases[] = {
        {"ParseNameData", {TextValue("  Taro <taro@example.com> ,  hanako@example.com ")},
         "Taro &lt;taro@example.com&gt;,<br>hanako@example.com"},
        {"ParseNameData", {}, ""},
        // Bytes that are not UTF-8 once made the cutting loop forever.
        {"ParseNameData", {TextValue("a@b+,\t,\xbcs\xf2rip\xff\xff\xff")}, "a@b+,<br>,<br>\xbcs\xf2rip\xff\xff\xff"},
        {"ExtractMailAddress", {TextValue("taro@example.com (Taro Yamada)")}, "taro@example.com"},
        {"ExtractMailName", {TextValue("taro@example.com (Taro Yamada)")}, "Taro Yamada"},
        {"ExtractMailName", {TextValue("\"Yamada, Taro\" <taro@example.com>")}, "Yamada, Taro"},
        {"ExtractMailAddress", {TextValue("plain@example.com")}, "plain@example.com"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mail(kUser, c.method, c.arguments), c.answer) << c.method;
    // SplitAddress: whole entries, or each address once.
    const auto split = [&](int32_t whole) {
        return InRequest(kUser, [&] {
            std::vector<HValue> arguments{TextValue("Taro <t@example.com>,\t b@example.com, T2 <t@example.com>")};
            // A negative value leaves the second argument out, which makes the method's default
            // visible.
            if (whole >= 0)
                arguments.push_back(IntegerValue(whole));
            HArgs args;
            for (const HValue& value : arguments)
                args.Add(value);
            // The list itself is needed to see its entries, since Call would give only "(object)".
            HObject* object = GetQVSystem()->GetObject("Command")->GetObject("Mail")->Call("SplitAddress", args)->GetObject();
            HVector* list = InterfaceOf<HVector>(object);
            std::string entries;
            // Each entry is closed with ";", so an empty or missing one would show. If the answer
            // is no list, the text stays empty and the comparison fails.
            for (int32_t i = 0; list && i < list->GetCount(); ++i)
                entries += std::string(list->GetAt(i)->GetString()) + ";";
            return entries;
        });
    };
    // Same result as with 1 below: without the second argument the entries stay whole, and the
    // address that occurs twice is listed twice.
    EXPECT_EQ(split(-1), "Taro <t@example.com>;b@example.com;T2 <t@example.com>;");
    EXPECT_EQ(split(1), "Taro <t@example.com>;b@example.com;T2 <t@example.com>;");
    // With 0 only the addresses remain, in the order of their first appearance. The third entry
    // repeats the first one's address and is dropped.
    EXPECT_EQ(split(0), "t@example.com;b@example.com;");
}

// A send gives up the main store for its SMTP session (the program's
// store hooks are bound here as in the program); the page's next call
// finds the store and its user again, after a refused send too.
TEST_F(MailCommand, SendingGivesTheStoresBackAndSwitchesThePreviewOffWhenAsked)
{
    TestCertificateAuthority authority(scratch.Path(), "smtp");
    SmtpReceiver receiver;  // aiosmtpd on loopback
    // The certificate is issued for "localhost", the same name the server is added with below. The
    // receiver has to be running before that, because its port goes into the form.
    ASSERT_TRUE(receiver.Start(scratch, authority.Issue("smtp", "localhost"))) << receiver.Failure();
    // AddServer leaves the hosts empty so that nothing is sent, so this test adds its server
    // itself.
    const std::string server = Mail(kAdmin, "AddMailServer", {},
                                    {{"Name", "S"}, {"SMTP", "localhost"}, {"SMTPPort", std::to_string(receiver.Port())}});
    ASSERT_GT(std::atoi(server.c_str()), 0) << server;
    ASSERT_EQ(AddAccount(kUser, "taro", server, "pw"), "(null)");
    const std::string account = Accounts("taro");
    // UsePreview on.
    ASSERT_EQ(Mail(kUser, "SetCommon", std::vector<HValue>(9, IntegerValue(1))), "(null)");
    const auto send = [&](const char* to) {
        return InRequest(kUser, [&] {
            Configure(0);
            // Binds the store hooks before the send, which gives the main store up and has to get
            // it back through them.
            InstallMailHooks();
            std::string answer;
            // The error is caught inside the request. If it left the callback, the request would
            // end and the second call, which needs the store again, would never run.
            try {
                answer = Call("Mail", "Send",
                              Of({{"MailAccountID", account}, {"To", to}, {"Subject", "s"}, {"Data", "d"}, {"NoUsePreview", "1"}}));
            } catch (const HServerException& error) {
                answer = "code " + std::to_string(error.GetCode());
            }
            // "(object)" after "then" shows that the store and the signed-in user are back,
            // whether the send failed or not.
            return answer + " then " + Call("Mail", "GetPrimaryAccount");
        });
    };
    EXPECT_EQ(send("refused@example.com"), "code 1115 then (object)");
    // The refused send carried "NoUsePreview" too, but the preview stays on: only a send that
    // succeeds switches it off.
    EXPECT_EQ(InRequest(kUser, [] { return IsMailPreviewUsed() ? "preview" : "no preview"; }), "preview");
    EXPECT_EQ(send("hanako@example.com"), "(null) then (object)");
    // One message from two sends: the refused one left nothing at the receiver.
    EXPECT_EQ(receiver.StoredMessages(), 1);
    EXPECT_EQ(InRequest(kUser, [] { return IsMailPreviewUsed() ? "preview" : "no preview"; }), "no preview");
}

} // namespace
