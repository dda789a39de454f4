// The SOAP endpoint through a real lighttpd, with Python's urllib and cookie
// jar as the client: logins by the WS-Security header and by "UtilLogin",
// the session and its request token, and every refusal of a request that
// is not well formed, not fresh, replayed or not authenticated, each with
// its fault code and the stores unchanged.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <string>

#include "CgiProcess.h"
#include "papi/SoapRequests.h"

using namespace browser_tests;
using namespace soap_requests;

namespace {

class SoapEndpoint : public LoginThroughLighttpd {
protected:
    std::string StoreBytes() { return FileBytes(Home() + "/tx5/data/quaden.odbx"); }
    void SetStoredDigest(const std::string& account, const std::string& digest)
    {
        SetStored(account, [&](HObject* user) { user->SetProperty("_md5", digest.c_str()); });
    }
    void SetStored(const std::string& account, const std::function<void(HObject*)>& change)
    {
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 2, nullptr, 10, nullptr));
        HCollection* users = InterfaceOf<HCollection>(store.GetObject("Users"));
        HObject* user = users->GetByID(static_cast<uint32_t>(std::stoul(m_ids[account])));
        ASSERT_NE(user, nullptr);
        change(user);
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }
};

TEST_F(SoapEndpoint, HeaderCredentialsAnswerTheUserWithoutASession)
{
    const auto answers = Browse({Soap(AsUser("hanako", "hana-pw", "UtilGetLoginUserId").Text())});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].error, "") << answers[0].body;
    EXPECT_EQ(ElementText(answers[0].body, "user_id"), m_ids["hanako"]) << answers[0].body;
    EXPECT_EQ(answers[0].cookies.count("QVSESSID"), 0u);
    EXPECT_EQ(answers[0].headers.at("Content-Type").rfind("application/soap+xml", 0), 0u);
}

// The login always starts a new session: a session id the client brought
// along (planted by somebody else) is never the one logged in; the session
// then answers without credentials, and "UtilLogout" ends it.
TEST_F(SoapEndpoint, UtilLoginStartsAFreshSessionThatLaterRequestsUse)
{
    Step login = Soap(UtilLogin("hanako", "hana-pw").Text());
    login.set["QVSESSID"] = "0123456789abcdef0123456789abcdef";
    Envelope bare;
    bare.action = "UtilGetLoginUserId";
    Envelope logout;
    logout.action = "UtilLogout";
    const auto answers = Browse({login, Soap(bare.Text()), Soap(logout.Text()), Soap(bare.Text())});
    ASSERT_EQ(answers.size(), 4u);
    const std::string cookie = ElementText(answers[0].body, "cookie");
    ASSERT_EQ(cookie.rfind("QVSESSID=", 0), 0u) << answers[0].body;
    const std::string id = cookie.substr(9, cookie.find(';') - 9);
    EXPECT_NE(id, "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(answers[0].cookies.at("QVSESSID"), id);
    EXPECT_NE(cookie.find("; path=/"), std::string::npos) << cookie;
    EXPECT_EQ(ElementText(answers[1].body, "user_id"), m_ids["hanako"]) << answers[1].body;
    EXPECT_EQ(answers[2].error, "") << answers[2].body;
    // Without the session the request needs credentials again.
    EXPECT_EQ(answers[3].error, "19102") << answers[3].body;
}

// With a session, an action that changes data needs the session's form key
// as its request token, byte for byte, whatever its name's case; the
// correctly spelled address group method too. The unknown action then gets
// the page's own fault.
TEST_F(SoapEndpoint, SessionRequestsThatChangeDataNeedTheRequestToken)
{
    Envelope tokenRequest;
    tokenRequest.action = "UtilGetRequestToken";
    const auto first = Browse({Soap(UtilLogin("hanako", "hana-pw").Text()), Soap(tokenRequest.Text())});
    ASSERT_EQ(first.size(), 2u);
    const std::string token = ElementText(first[1].body, "request_token");
    ASSERT_EQ(token.size(), 32u) << first[0].body << first[1].body;
    std::string upper = token;
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        const char* action;
        std::string parameters;
        const char* error;
    } cases[] = {
        {"MailSendMails", "", "14011"},
        {"mailsendmails", "<request_token></request_token>", "14011"},
        {"AddressModifyMyAddressGroup", "", "14011"},
        {"ScheduleAddEvents", "<request_token>" + upper + "</request_token>", "14011"},
        {"ScheduleAddEvents", "<request_token>" + token + "x</request_token>", "14011"},
        // The token passes; PApiUtil knows no such action.
        {"ScheduleAddEvents", "<request_token>" + token + "</request_token>", "19102"},
        // Reads need none.
        {"ScheduleGetEvents", "", "19102"},
    };
    const std::string cookie = ElementText(first[0].body, "cookie");
    const std::string session = cookie.substr(9, cookie.find(';') - 9);
    for (const auto& c : cases) {
        Envelope envelope;
        envelope.action = c.action;
        envelope.parameters = c.parameters;
        Step step = Soap(envelope.Text());
        step.set["QVSESSID"] = session;
        const auto answers = Browse({step});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].error, c.error) << c.action << " " << c.parameters << "\n" << answers[0].body;
    }
}

TEST_F(SoapEndpoint, RefusalsCarryTheirCodeAndChangeNothing)
{
    const std::string before = StoreBytes();
    const time_t now = std::time(nullptr);
    Envelope noAction = AsUser("hanako", "hana-pw", "UtilGetLoginUserId");
    noAction.action = "";
    Envelope noExpires = AsUser("hanako", "hana-pw", "UtilGetLoginUserId");
    noExpires.expires = "";
    Envelope badExpires = AsUser("hanako", "hana-pw", "UtilGetLoginUserId");
    badExpires.expires = "tomorrow";
    Envelope expired = AsUser("hanako", "hana-pw", "UtilGetLoginUserId");
    expired.expires = IsoTime(now - 5);
    Envelope farFuture = AsUser("hanako", "hana-pw", "UtilGetLoginUserId");
    farFuture.expires = IsoTime(now + 3600);
    Envelope noPassword = AsUser("hanako", "", "UtilGetLoginUserId");
    noPassword.passwordElement = false;
    const std::string envelopeWithoutBody = std::string("<soap:Envelope xmlns:soap=\"") + kSoap +
                                            "\"><soap:Header/></soap:Envelope>";
    const struct {
        std::string body;
        const char* error;
    } cases[] = {
        {"this is not XML", "19101"},
        {"<a><b></a>", "19101"},
        {"<Envelope><Body/></Envelope>", "19101"},
        {envelopeWithoutBody, "19101"},
        {noAction.Text(), "19102"},
        {noExpires.Text(), "19102"},
        {badExpires.Text(), "19102"},
        {expired.Text(), "19104"},
        {farFuture.Text(), "19104"},
        {AsUser("hanako", "wrong", "UtilGetLoginUserId").Text(), "19108"},
        {AsUser("nobody", "hana-pw", "UtilGetLoginUserId").Text(), "19108"},
        {AsUser("hanako", "", "UtilGetLoginUserId").Text(), "19108"},
        {noPassword.Text(), "19108"},
        {AsUser("jiro", "jiro-pw", "UtilGetLoginUserId").Text(), "10107"},
        {UtilLogin("hanako", "wrong").Text(), "19108"},
        // Without a session these two read no credentials.
        {AsUser("hanako", "hana-pw", "UtilLogout").Text(), "19108"},
        {AsUser("hanako", "hana-pw", "UtilGetRequestToken").Text(), "19108"},
        // The page answers no action of another service.
        {AsUser("hanako", "hana-pw", "NoSuchAction").Text(), "19102"},
    };
    for (const auto& c : cases) {
        ForgetFailedLogins();
        const auto answers = Browse({Soap(c.body)});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].error, c.error) << c.body << "\n" << answers[0].body;
        EXPECT_EQ(answers[0].headers.at("Content-Type"), "application/soap+xml; charset=\"utf-8\"") << c.body;
        EXPECT_NE(answers[0].body.find("<code>" + std::string(c.error) + "</code>"), std::string::npos)
            << answers[0].body;
        EXPECT_EQ(answers[0].cookies.count("QVSESSID"), 0u) << c.body;
    }
    EXPECT_EQ(StoreBytes(), before);
}

// Expires may lie at most five minutes ahead (README): half a minute inside
// the window the request passes, half a minute past it, it is refused.
TEST_F(SoapEndpoint, ExpiresIsBoundToFiveMinutesAhead)
{
    const time_t now = std::time(nullptr);
    const struct {
        time_t ahead;
        const char* error;
    } cases[] = {{20, ""}, {270, ""}, {330, "19104"}, {86400, "19104"}};
    for (const auto& c : cases) {
        Envelope envelope = AsUser("hanako", "hana-pw", "UtilGetLoginUserId");
        envelope.expires = IsoTime(now + c.ahead);
        ForgetFailedLogins();
        const auto answers = Browse({Soap(envelope.Text())});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].error, c.error) << c.ahead << "\n" << answers[0].body;
    }
}

// A user whose stored digest is empty never logs in, not by an empty
// password nor by a missing one.
TEST_F(SoapEndpoint, AnEmptyStoredDigestLetsNobodyIn)
{
    SetStoredDigest("taro", "");
    Envelope missing = AsUser("taro", "", "UtilGetLoginUserId");
    missing.passwordElement = false;
    for (const std::string& body : {AsUser("taro", "", "UtilGetLoginUserId").Text(), missing.Text(),
                                    UtilLogin("taro", "").Text()}) {
        ForgetFailedLogins();
        const auto answers = Browse({Soap(body)});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].error, "19108") << body << answers[0].body;
    }
}

// A request with credentials is good once: the same bytes again are
// refused, even within the time window.
TEST_F(SoapEndpoint, ARepeatedCredentialRequestIsRefused)
{
    const std::string body = AsUser("hanako", "hana-pw", "UtilGetLoginUserId").Text();
    const auto answers = Browse({Soap(body), Soap(body), Soap(AsUser("hanako", "hana-pw", "UtilGetLoginUserId").Text())});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].error, "") << answers[0].body;
    EXPECT_EQ(answers[1].error, "19104") << answers[1].body;
    EXPECT_EQ(answers[2].error, "") << answers[2].body;
}

// An expired password refuses a login by credentials.
TEST_F(SoapEndpoint, AnExpiredPasswordRefusesTheCredentialLogin)
{
    WriteStore({}, true, static_cast<int32_t>(std::time(nullptr) - 40 * 86400));
    SetStored("hanako", [](HObject* user) { user->SetProperty("_PasswordTimeStamp", std::time(nullptr) - 86400); });
    const auto answers = Browse({Soap(AsUser("taro", "secret1", "UtilGetLoginUserId").Text()),
                                 Soap(UtilLogin("taro", "secret1").Text()),
                                 Soap(AsUser("hanako", "hana-pw", "UtilGetLoginUserId").Text())});
    ASSERT_EQ(answers.size(), 3u);
    EXPECT_EQ(answers[0].error, "14204") << answers[0].body;
    EXPECT_EQ(answers[1].error, "14204") << answers[1].body;
    EXPECT_EQ(answers[2].error, "") << answers[2].body;
}

// Hostile XML: a document type (and with it any entity) is refused before
// anything is read, in bounded time.
TEST_F(SoapEndpoint, DocumentTypesAndEntitiesAreRefused)
{
    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
    for (int i = 2; i <= 9; ++i)
        laughs += "<!ENTITY lol" + std::to_string(i) + " \"" + [&] {
            std::string refs;
            for (int j = 0; j < 10; ++j)
                refs += "&lol" + std::to_string(i - 1) + ";";
            return refs;
        }() + "\">";
    Envelope withEntity = AsUser("hanako", "hana-pw", "UtilGetLoginUserId");
    withEntity.user = "&lol9;";
    laughs += "]>" + withEntity.Text().substr(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>").size());
    Envelope external = AsUser("&ext;", "hana-pw", "UtilGetLoginUserId");
    const std::string externalBody = "<?xml version=\"1.0\"?><!DOCTYPE e [<!ENTITY ext SYSTEM \"file:///etc/passwd\">]>" +
                                     external.Text().substr(std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>").size());
    for (const std::string& body : {laughs, externalBody}) {
        const auto answers = Browse({Soap(body)});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].error, "19101") << answers[0].body;
        EXPECT_LT(answers[0].seconds, 5.0);
        EXPECT_EQ(answers[0].body.find("root:"), std::string::npos);
    }
}

// Nothing in a request makes the reader reach the network: an external
// entity, an external document type, an XInclude and a schema location, each
// naming a listener of the test's own on loopback, get no connection; the
// two with a document type are refused as such.
TEST_F(SoapEndpoint, NoRequestReachesTheNetwork)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ASSERT_EQ(fcntl(listener, F_SETFL, O_NONBLOCK), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/x";
    const std::string prolog = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
    auto withoutProlog = [&](const Envelope& envelope) { return envelope.Text().substr(prolog.size()); };
    const Envelope entity = AsUser("&ext;", "hana-pw", "UtilGetLoginUserId");
    Envelope xinclude = AsUser("hanako", "hana-pw", "UtilGetLoginUserId");
    xinclude.parameters = "<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" href=\"" + url + "\"/>";
    Envelope schema = AsUser("hanako", "hana-pw", "UtilGetLoginUserId");
    schema.parameters = "<p xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:x " + url +
                        "\" xsi:noNamespaceSchemaLocation=\"" + url + "\"/>";
    const struct {
        std::string body;
        const char* error;  // null: whatever the action answers
    } cases[] = {
        {prolog + "<!DOCTYPE e [<!ENTITY ext SYSTEM \"" + url + "\">]>" + withoutProlog(entity), "19101"},
        {prolog + "<!DOCTYPE soap:Envelope SYSTEM \"" + url + "\">" +
             withoutProlog(AsUser("hanako", "hana-pw", "UtilGetLoginUserId")),
         "19101"},
        {xinclude.Text(), nullptr},
        {schema.Text(), nullptr},
    };
    for (const auto& c : cases) {
        ForgetFailedLogins();
        const auto answers = Browse({Soap(c.body)});
        ASSERT_EQ(answers.size(), 1u);
        if (c.error) {
            EXPECT_EQ(answers[0].error, c.error) << c.body << "\n" << answers[0].body;
        }
        EXPECT_LT(answers[0].seconds, 5.0);
        const int connection = accept(listener, nullptr, nullptr);
        EXPECT_LT(connection, 0) << "the request reached " << url << ": " << c.body;
        if (connection >= 0)
            close(connection);
    }
    close(listener);
}

// Bodies that libxml2 either cannot read whole or would read only slowly:
// elements nested 100,000 deep and one tag of 100,000 attributes are
// refused as unreadable, quickly, and answer nobody.
TEST_F(SoapEndpoint, DeepAndCrowdedBodiesAreRefused)
{
    Envelope deep = AsUser("hanako", "hana-pw", "UtilGetLoginUserId");
    Envelope crowded = AsUser("hanako", "hana-pw", "UtilGetLoginUserId");
    std::string closing;
    for (int i = 0; i < 100000; ++i) {
        deep.parameters += "<d>";
        closing += "</d>";
    }
    deep.parameters += closing;
    crowded.parameters = "<item";
    for (int i = 0; i < 100000; ++i)
        crowded.parameters += " a" + std::to_string(i) + "=\"v\"";
    crowded.parameters += "/>";
    for (const Envelope* envelope : {&deep, &crowded}) {
        const auto answers = Browse({Soap(envelope->Text())});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].error, "19101") << answers[0].body.substr(0, 400);
        EXPECT_LT(answers[0].seconds, 5.0);
        EXPECT_EQ(ElementText(answers[0].body, "user_id"), "");
    }
}

// Request text is never part of an XPath expression: user names built to
// widen one find no user.
TEST_F(SoapEndpoint, UserNamesShapedAsXPathFindNobody)
{
    for (const char* name : {"' or '1'='1", "hanako' or 'a'='a", "*", "hanako]", "\" or 1=1 or \"",
                             "hanako' or 1=1 or '", ")|//*|(", "hanako'][1"}) {
        ForgetFailedLogins();
        std::string escaped;
        for (const char* p = name; *p; ++p)
            escaped += *p == '"' ? "&quot;" : *p == '\'' ? "&apos;" : std::string(1, *p);
        const auto answers = Browse({Soap(AsUser(escaped, "hana-pw", "UtilGetLoginUserId").Text())});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].error, "19108") << name << answers[0].body;
    }
}

// Credentials travel in the clear inside the request: from another machine
// they are taken only over HTTPS.
TEST_F(SoapEndpoint, CredentialsFromAnotherMachineOnlyOverHttps)
{
    const struct {
        const char* address;
        const char* https;
        const char* error;
    } cases[] = {
        {"192.0.2.7", nullptr, "19108"},
        {"192.0.2.7", "off", "19108"},
        {"192.0.2.7", "on", ""},
        {"::1", nullptr, ""},
        {"127.0.0.1", nullptr, ""},
    };
    for (const auto& c : cases) {
        ForgetFailedLogins();
        const std::string body = AsUser("hanako", "hana-pw", "UtilGetLoginUserId").Text();
        std::map<std::string, std::string> environment = {
            {"REQUEST_METHOD", "POST"},           {"QUERY_STRING", "page=PApiUtil"},
            {"CONTENT_TYPE", "application/soap+xml"}, {"CONTENT_LENGTH", std::to_string(body.size())},
            {"REMOTE_ADDR", c.address},           {"SCRIPT_NAME", "/qv.cgi"},
            {"X_TARVEX_QUADEN_USER_DIR", Home() + "/"},
        };
        if (c.https)
            environment["HTTPS"] = c.https;
        const CgiResult result = RunCgiProcess(Home() + "/qv.cgi", {}, environment, body, Home());
        const size_t header = result.output.find("X-Tarvex-Error: ");
        const std::string error = header == std::string::npos ? "" : result.output.substr(header + 16, 5);
        EXPECT_EQ(error, c.error) << c.address << " " << (c.https ? c.https : "-") << "\n" << result.output;
        if (!*c.error) {
            EXPECT_NE(result.output.find("<user_id>" + m_ids["hanako"] + "</user_id>"), std::string::npos)
                << result.output;
        }
    }
}

}  // namespace
