/*
 * Tests the OAuth 2 sign-in of the mail clients from start to end. The first tests need no server:
 * provider endpoints, the authorization URL, the settings in oauth.json, the signed state that
 * ties an answer to a session, and the parsing of token replies. Python scripts act as an
 * independent reference for the URL and the signature. Later fixtures start a fake provider over
 * TLS, then POP3 and SMTP servers that share its file of issued tokens, so a code is exchanged for
 * tokens, refreshed, and finally used to log in.
 */
#include "QVObject/mailclient/OAuthClient.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <picojson.h>

#include "CurrentDirectory.h"
#include "PythonReference.h"
#include "QVObject/mailclient/Pop3Client.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "ScratchDirectory.h"
#include "ServerProcess.h"
#include "TXTools/process/HException.h"
#include "TestCertificates.h"
#include "ThrownCode.h"
#include "script/HHttpService.h"

namespace {

const std::string kKey = "shared-redirector-key";
const std::string kInstallation = "install-7f3a";
const std::string kRedirect = "https://qv.example/cgi-bin/qv.cgi/oauth";
// Has the form that MakeOAuthRandomID produces, 32 lowercase hex digits. VerifyOAuthState refuses
// a state whose session id has another form.
const std::string kSession = "0123456789abcdef0123456789abcdef";
// A fixed issue time. Every check passes its own "now" relative to it, so the results do not
// depend on the clock.
const std::time_t kIssued = 1766000000;

std::function<bool(const std::string&)> Accepts(const std::string& id)
{
    // The id is captured by copy, so the returned function stays valid when the caller's string
    // was a temporary.
    return [id](const std::string& candidate) { return candidate == id; };
}

TEST(OAuthEndpoints, ProvidersPublishedValues)
{
    // The endpoint lookup ignores case. The lookup of the client entry in oauth.json does not, as
    // ParsesTheProvidersEntry shows.
    for (const char* name : {"google", "Google", "GOOGLE"}) {
        const HOAuthEndpoints google = GetOAuthEndpoints(name);
        EXPECT_EQ(google.authorizationEndpoint, "https://accounts.google.com/o/oauth2/v2/auth");
        EXPECT_EQ(google.tokenEndpoint, "https://oauth2.googleapis.com/token");
        EXPECT_EQ(google.scope, "https://mail.google.com/");
        // The user name marker comes back unfilled. It is replaced later, when the authorization
        // URL is built from the extra query.
        EXPECT_EQ(google.extraQuery, "access_type=offline&prompt=consent&login_hint=%%__USERNAME__%%");
    }
    const HOAuthEndpoints microsoft = GetOAuthEndpoints("Microsoft");
    EXPECT_EQ(microsoft.authorizationEndpoint, "https://login.microsoftonline.com/common/oauth2/v2.0/authorize");
    EXPECT_EQ(microsoft.tokenEndpoint, "https://login.microsoftonline.com/common/oauth2/v2.0/token");
    EXPECT_EQ(microsoft.scope,
              "https://outlook.office.com/IMAP.AccessAsUser.All https://outlook.office.com/POP.AccessAsUser.All "
              "https://outlook.office.com/SMTP.Send offline_access");
    EXPECT_EQ(microsoft.extraQuery, "prompt=consent&login_hint=%%__USERNAME__%%");
    // An unknown name, an empty one, a truncated one and one with a trailing space all fail, so
    // names are neither matched by prefix nor trimmed.
    for (const char* name : {"yahoo", "", "googl", "google "})
        EXPECT_EQ(ThrownCode<HServerException>([name] { GetOAuthEndpoints(name); }), 101) << name;
    EXPECT_EQ(ThrownCode<HServerException>([] { GetOAuthEndpoints(nullptr); }), 101);
}

// Python's urllib reads back every value as it went in, the login hint also
// inside the provider's extra query.
TEST(OAuthAuthorizationURL, PythonReadsBackEveryValue)
{
    HOAuthClientConfig config;
    // The cast assigns just the endpoint part of the configuration and leaves the client fields to
    // be filled separately.
    static_cast<HOAuthEndpoints&>(config) = GetOAuthEndpoints("microsoft");
    // Contains the characters that would split or change a query string if they were not
    // percent-encoded.
    config.clientId = "client id/+&=";
    // Mixes multi-byte UTF-8 with "+", "&" and "=". Unencoded, the "&a=b" would be read as an
    // additional parameter.
    const std::string hint = "山田 taro+x@example.jp&a=b";
    const std::string state = MakeOAuthState(kSession, kRedirect, kKey, kInstallation, kIssued);
    const std::string url = MakeOAuthAuthorizationURL(config, kRedirect, state, hint);
    picojson::value read;
    // picojson returns an error text, so an empty result means the script's output was parsed.
    ASSERT_TRUE(picojson::parse(read, RunPythonReference("read_query_url.py", url)).empty()) << url;
    EXPECT_EQ(read.get("base").get<std::string>(), config.authorizationEndpoint);
    // A list of pairs instead of a map, so order and repeated names are compared too. The last two
    // pairs come from the provider's extra query "prompt=consent&login_hint=...".
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"client_id", config.clientId}, {"redirect_uri", kRedirect}, {"scope", config.scope},
        {"response_type", "code"},      {"state", state},            {"prompt", "consent"},
        {"login_hint", hint}};
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const picojson::value& pair : read.get("query").get<picojson::array>())
        pairs.emplace_back(pair.get(0).get<std::string>(), pair.get(1).get<std::string>());
    EXPECT_EQ(pairs, expected) << url;
}

TEST(OAuthJson, ParsesTheProvidersEntry)
{
    // The two entries differ only in the case of their first letter, which makes it visible which
    // one was picked.
    const std::string good = R"({"clients": {"google_quaden": [{"client_id": "id-1", "client_secret": "sec-1"},
                                                              {"client_id": "id-2", "client_secret": "sec-2"}],
                                            "Google_quaden": [{"client_id": "cap", "client_secret": "cap-sec"}]},
                                 "redirector_shared_key": "k"})";
    HOAuthClientConfig config;
    ParseOAuthJson(good, "google", config);
    EXPECT_EQ(config.clientId, "id-1");  // only the first element counts
    EXPECT_EQ(config.clientSecret, "sec-1");
    EXPECT_EQ(config.redirectorSharedKey, "k");
    // The same config object is used again, so the expectation below also shows that earlier
    // values are replaced.
    ParseOAuthJson(good, "Google", config);  // the entry is looked up under the name as given
    EXPECT_EQ(config.clientId, "cap");

    // Each text departs from a valid one in one respect, named in the second field. Syntax errors,
    // wrong types and absent values all end in the same code 101.
    const struct {
        const char* text;
        const char* why;
    } broken[] = {
        {R"({"clients": {"google_quaden": [{"client_id": "a", "client_secret": "b"}]}, "redirector_shared_key": "k")", "syntax"},
        {R"([{"clients": {}}])", "top level an array"},
        {R"({"clients": [], "redirector_shared_key": "k"})", "clients an array"},
        {R"({"clients": {"microsoft_quaden": [{"client_id": "a", "client_secret": "b"}]}, "redirector_shared_key": "k"})", "no entry"},
        {R"({"clients": {"google_quaden": {"client_id": "a", "client_secret": "b"}}, "redirector_shared_key": "k"})", "entry an object"},
        {R"({"clients": {"google_quaden": []}, "redirector_shared_key": "k"})", "empty entry"},
        {R"({"clients": {"google_quaden": ["a"]}, "redirector_shared_key": "k"})", "first element a string"},
        {R"({"clients": {"google_quaden": [{"client_id": 5, "client_secret": "b"}]}, "redirector_shared_key": "k"})", "numeric id"},
        {R"({"clients": {"google_quaden": [{"client_id": "a"}]}, "redirector_shared_key": "k"})", "no secret"},
        {R"({"clients": {"google_quaden": [{"client_id": "a", "client_secret": "b"}]}})", "no key"},
        {R"({"clients": {"google_quaden": [{"client_id": "a", "client_secret": "b"}]}, "redirector_shared_key": null})", "null key"},
        {R"({"clients": {"google_quaden": [{"client_id": "a", "client_secret": "b"}]}, "redirector_shared_key": "k"} x)", "trailing text"},
        {R"({"clients": {"google_quaden": [{"client_id": "a", "client_secret": "b", "n": -1e999}]}, "redirector_shared_key": "k"})", "a number beyond a double"},
        {"", "empty"},
    };
    for (const auto& entry : broken)
        EXPECT_EQ(ThrownCode<HServerException>([&] { ParseOAuthJson(entry.text, "google", config); }), 101) << entry.why;
    // Valid brackets nested 100000 deep. A parser that recursed without a limit could run out of
    // stack here, so the text has to be refused with the ordinary error.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(ThrownCode<HServerException>([&] { ParseOAuthJson(deep, "google", config); }), 101);
}

TEST(OAuthJson, ReadsTheFileOfTheWorkingFolder)
{
    ScratchDirectory scratch;
    // Declared after scratch and therefore destroyed before it, so the folder is not removed while
    // this object is still in use.
    CurrentDirectory inside(scratch.Path());  // where "oauth.json" is read from
    ASSERT_TRUE(inside.IsOk());
    HOAuthClientConfig config;
    // A file that cannot be opened gives 10302, while a readable file with unsuitable content
    // gives 101. This keeps a missing setup apart from a wrong one.
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetOAuthClientSettings("google", config); }), 10302);
    EXPECT_EQ(ThrownCode<HServerException>([] { ReadOAuthRedirectorKey(); }), 10302);
    EXPECT_EQ(ThrownCode<HServerException>([] { ReadOAuthJson("no-such-file.json"); }), 10302);

    // Mixes CRLF and LF line ends between the tokens, to show that the reader copes with both.
    scratch.Write("oauth.json", "{\r\n \"clients\": {\"microsoft_quaden\": [\r\n{\"client_id\": \"ms-id\",\n"
                                "\"client_secret\": \"ms-secret\"}]},\r\n\"redirector_shared_key\": \"kk\"\r\n}\r\n");
    // The text is returned with its line breaks taken out, so callers receive the JSON as one
    // line.
    EXPECT_EQ(ReadOAuthJson("oauth.json").find_first_of("\r\n"), std::string::npos);
    // One call fills both halves of the configuration: the endpoints known for the provider and
    // the client data from the file.
    GetOAuthClientSettings("microsoft", config);
    EXPECT_EQ(config.tokenEndpoint, "https://login.microsoftonline.com/common/oauth2/v2.0/token");
    EXPECT_EQ(config.clientId, "ms-id");
    EXPECT_EQ(config.clientSecret, "ms-secret");
    EXPECT_EQ(config.redirectorSharedKey, "kk");
    // Here the provider is known but has no entry in the file. On the next line the provider
    // itself is unknown. Both give 101.
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetOAuthClientSettings("google", config); }), 101);
    EXPECT_EQ(ThrownCode<HServerException>([&] { GetOAuthClientSettings("other", config); }), 101);

    // The key can be read from a file with no clients at all, which ParseOAuthJson would refuse.
    scratch.Write("oauth.json", R"({"redirector_shared_key": "only-the-key"})");
    EXPECT_EQ(ReadOAuthRedirectorKey(), "only-the-key");
    scratch.Write("oauth.json", R"({"redirector_shared_key": 7})");
    EXPECT_EQ(ThrownCode<HServerException>([] { ReadOAuthRedirectorKey(); }), 101);
}

TEST(OAuthState, SignatureAgreesWithPythonsHmac)
{
    const std::string state = MakeOAuthState(kSession, kRedirect, kKey, kInstallation, kIssued);
    // Python's hmac, hashlib and base64 build the same three parts
    const std::string expected = RunPythonReference(
        "oauth_state_reference.py",
        kSession + "\n" + kRedirect + "\n" + kKey + "\n" + kInstallation + "\n" + std::to_string(kIssued));
    // An empty reference means the script gave no answer. Stopping here keeps that apart from a
    // real difference in the signature.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(state, expected);
    EXPECT_EQ(VerifyOAuthState(state, kKey, kInstallation, kIssued + 5, Accepts(kSession)), kSession);
    // The age limit is inclusive: a state exactly kOAuthStateMaxAgeSeconds old still passes, and
    // Refusals shows that one second more does not.
    EXPECT_EQ(VerifyOAuthState(state, kKey, kInstallation, kIssued + kOAuthStateMaxAgeSeconds, Accepts(kSession)),
              kSession);
}

// Starts from one valid state and changes one thing at a time. Since the unchanged state passes in
// the test above, each refusal comes from the change named in its row.
TEST(OAuthState, Refusals)
{
    const std::string state = MakeOAuthState(kSession, kRedirect, kKey, kInstallation, kIssued);
    // A state has three parts joined by dots, so the last dot is where the signature begins.
    const size_t second = state.rfind('.');
    // Properly signed, but for another redirect address. Its middle part is borrowed below to
    // build a state whose data and signature do not belong together.
    const std::string otherData = MakeOAuthState(kSession, "https://evil.example/oauth", kKey, kInstallation, kIssued);
    std::string flippedSignature = state;
    // The choice between two letters makes sure the character changes whatever it was.
    flippedSignature.back() = flippedSignature.back() == 'A' ? 'B' : 'A';
    const std::string otherSession = "fedcba9876543210fedcba9876543210";
    // All rows expect the same code, so the answer does not reveal which test failed. For the
    // changed middle part, states "s.d.g" and "s.e.h" are combined into "s.e.g". The installation
    // id "install-7f3" is one character short of the real one, so a comparison by prefix would
    // wrongly pass. The "ABCDEF" state is correctly signed and its id is accepted by the
    // predicate, yet it is refused for the form of the id.
    const struct {
        std::string state;
        std::string key;
        std::string installation;
        std::time_t now;
        std::string sessionAccepted;
        const char* why;
    } cases[] = {
        {state, kKey, kInstallation, kIssued + 5, otherSession, "another session's state"},
        {state, kKey, kInstallation, kIssued + kOAuthStateMaxAgeSeconds + 1, kSession, "too old"},
        {state, kKey, kInstallation, kIssued - 1, kSession, "issued in the future"},
        {state.substr(0, state.find('.') + 1) + otherData.substr(otherData.find('.') + 1, otherData.rfind('.') - otherData.find('.') - 1) +
             state.substr(second),
         kKey, kInstallation, kIssued + 5, kSession, "middle part changed"},
        {flippedSignature, kKey, kInstallation, kIssued + 5, kSession, "signature changed"},
        {otherSession + state.substr(state.find('.')), kKey, kInstallation, kIssued + 5, otherSession, "session id changed"},
        {state + ".x", kKey, kInstallation, kIssued + 5, kSession, "a fourth part"},
        {state.substr(0, second), kKey, kInstallation, kIssued + 5, kSession, "two parts"},
        {"", kKey, kInstallation, kIssued + 5, kSession, "empty"},
        {state, "another-installations-key", kInstallation, kIssued + 5, kSession, "another key"},
        {state, kKey, "install-other", kIssued + 5, kSession, "another installation, same shared key"},
        {state, kKey, "install-7f3", kIssued + 5, kSession, "installation id a prefix"},
        {state, "", kInstallation, kIssued + 5, kSession, "empty key"},
        {state, kKey, "", kIssued + 5, kSession, "no installation id"},
        {MakeOAuthState("ABCDEF", kRedirect, kKey, kInstallation, kIssued), kKey, kInstallation, kIssued + 5, "ABCDEF",
         "not a session id"},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(ThrownCode<HServerException>([&] { VerifyOAuthState(entry.state, entry.key, entry.installation, entry.now,
                                                   Accepts(entry.sessionAccepted)); }), 10201)
            << entry.why;
    // Without a function to ask about the session the state is refused, not accepted unchecked.
    EXPECT_EQ(ThrownCode<HServerException>([&] { VerifyOAuthState(state, kKey, kInstallation, kIssued + 5, nullptr); }), 10201);

    // the caller forgets the id it accepted: a state serves once
    std::set<std::string> asked{kSession};
    // erase returns 1 the first time and 0 afterwards, so the question and the forgetting are one
    // step. The single use depends on the caller doing this, since VerifyOAuthState gets no other
    // record of used states.
    const auto take = [&asked](const std::string& id) { return asked.erase(id) == 1; };
    EXPECT_EQ(VerifyOAuthState(state, kKey, kInstallation, kIssued + 5, take), kSession);
    // One second later the state is still young enough and its signature still matches, so only
    // the forgotten session id can cause the refusal.
    EXPECT_EQ(ThrownCode<HServerException>([&] { VerifyOAuthState(state, kKey, kInstallation, kIssued + 6, take); }), 10201);

    // A state is not created with an empty key, an empty installation id, or a line break in the
    // address or the id. std::string() is written out so that the tuples all have the same type,
    // which a braced list in a loop requires.
    for (const auto& [uri, key, installation] : {std::tuple{kRedirect, std::string(), kInstallation},
                                                 std::tuple{kRedirect + "\n1", kKey, kInstallation},
                                                 std::tuple{kRedirect, kKey, std::string()},
                                                 std::tuple{kRedirect, kKey, kInstallation + "\r"}})
        EXPECT_EQ(ThrownCode<HServerException>([&] { MakeOAuthState(kSession, uri, key, installation, kIssued); }), 101);
}

TEST(OAuthState, RandomSessionIds)
{
    std::set<std::string> seen;
    // With 32 hex digits an id has 128 bits, so a repeat within 100 rounds would point to a broken
    // random source and not to chance.
    for (int round = 0; round < 100; ++round) {
        const std::string id = MakeOAuthRandomID();
        EXPECT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(OAuthTokenResponse, Parses)
{
    const struct {
        const char* body;
        bool ok;
        const char* access;
        const char* refresh;
    } cases[] = {
        {R"({"access_token": "ya29.a", "refresh_token": "1//r", "expires_in": 3599})", true, "ya29.a", "1//r"},
        {R"({"access_token": "ya29.a", "expires_in": 3599})", true, "ya29.a", ""},
        {R"({"access_token": "ya29.a", "refresh_token": 7})", true, "ya29.a", ""},
        {" \r\n{\"access_token\": \"\\u00e9\"}\n", true, "\xc3\xa9", ""},
        {R"({"access_token": 12345, "refresh_token": "r"})", false, "", ""},
        {R"({"refresh_token": "r"})", false, "", ""},
        {R"(["access_token", "a"])", false, "", ""},
        {R"("access_token")", false, "", ""},
        {R"({"access_token": "a"} {"access_token": "b"})", false, "", ""},
        {R"({"access_token": "a")", false, "", ""},
        {R"({"access_token": "a", "expires_in": 1e400})", false, "", ""},
        {"<html>sign in</html>", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& entry : cases) {
        // The old values show that success replaces both strings, so a reply without a refresh
        // token yields "" and not a leftover. After a failure their content is not checked.
        std::string access = "old", refresh = "old";
        EXPECT_EQ(ParseOAuthTokenResponse(entry.body, std::strlen(entry.body), access, refresh), entry.ok) << entry.body;
        if (entry.ok) {
            EXPECT_EQ(access, entry.access);
            EXPECT_EQ(refresh, entry.refresh);
        }
    }
    std::string access, refresh;
    // A null body of length zero is an ordinary failure, as an empty reply is.
    EXPECT_FALSE(ParseOAuthTokenResponse(nullptr, 0, access, refresh));
    // Only opening braces, given with an explicit length, so the parser meets a long and hopeless
    // input and has to return false.
    const std::string deep = std::string(100000, '{');
    EXPECT_FALSE(ParseOAuthTokenResponse(deep.data(), deep.size(), access, refresh));
}

// fixtures/oauth_server.py: a token endpoint over TLS on loopback, with a
// certificate of a private test CA that the client trusts through SSL_CERT_FILE.
class FakeOAuthProvider : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Set before any test sends its first request, so that the TLS client finds the private
        // authority when it loads its trusted certificates.
        setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
        port = FindFreePort();
        // The server writes its logs and issued tokens into the scratch folder, which is how the
        // tests see the provider's side of each exchange.
        if (!server.Start({"/usr/bin/python3", QV_TEST_SOURCE_DIR "/fixtures/oauth_server.py", std::to_string(port),
                           certificate.certificatePath, certificate.keyPath, scratch.Path()},
                          port, scratch / "oauth.log"))
            GTEST_SKIP() << "the fake provider cannot start: " << server.Failure();
        // The host must be "localhost" because that is the name the certificate was issued for.
        config.tokenEndpoint = "https://localhost:" + std::to_string(port) + "/token";
        config.clientId = "qv-client.apps.example";
        // Holds characters with a meaning in form data. Without percent-encoding the server would
        // see the secret end at "&".
        config.clientSecret = "s3cr&t=+ /x%";
    }
    // Runs even when SetUp skipped the test, so the variable does not reach the next one.
    void TearDown() override { unsetenv("SSL_CERT_FILE"); }

    std::string Requests() const { return ScratchDirectory::Read(scratch / "requests.log"); }
    std::string IssuedAccessTokens() const { return ScratchDirectory::Read(scratch / "access_tokens.txt"); }

    // The order of these members matters: the authority needs the scratch path and the certificate
    // needs the authority, and members are initialized in the order of declaration.
    ScratchDirectory scratch;
    TestCertificateAuthority authority{scratch.Path(), "oauth"};
    TestCertificate certificate = authority.Issue("oauth", "localhost");
    ServerProcess server;
    uint16_t port = 0;
    HHttpService http;
    HOAuthClientConfig config;
};

TEST_F(FakeOAuthProvider, ExchangesACodeAndRefreshesWithRotation)
{
    std::string access, refresh;
    // Has no return value and reports failure by throwing, in contrast to the refresh function,
    // which returns false.
    ExchangeOAuthCode(http, config, kRedirect, "code-good", access, refresh);
    // rfind with position 0 can match only at the beginning, so this tests for a prefix.
    EXPECT_EQ(access.rfind("ya29.", 0), 0u) << access;
    EXPECT_EQ(refresh.rfind("1//", 0), 0u) << refresh;
    // The file has one token a line, and the added line break keeps a token that is merely the
    // start of a longer one from matching.
    EXPECT_NE(IssuedAccessTokens().find(access + "\n"), std::string::npos);
    // what the provider's form reader (Python's urllib.parse) took from our body
    const std::string requests = Requests();
    EXPECT_NE(requests.find(R"("type": "application/x-www-form-urlencoded")"), std::string::npos) << requests;
    // The secret appears here as it was configured, so the encoding in the request and Python's
    // decoding cancel out exactly. The fields are also expected in this order.
    EXPECT_NE(requests.find(R"("code": "code-good", "client_id": "qv-client.apps.example", "client_secret": "s3cr&t=+ /x%", )"
                            R"("redirect_uri": "https://qv.example/cgi-bin/qv.cgi/oauth", "grant_type": "authorization_code")"),
              std::string::npos)
        << requests;

    std::string newAccess, rotated;
    // The new refresh token has a string of its own, so the old one remains available for the
    // check that it is refused.
    ASSERT_TRUE(RefreshOAuthAccessToken(http, config, refresh, newAccess, rotated));
    EXPECT_NE(newAccess, access);
    EXPECT_FALSE(rotated.empty());
    EXPECT_NE(rotated, refresh);
    EXPECT_NE(Requests().find(R"("refresh_token": ")" + refresh + R"(", "client_id": "qv-client.apps.example", )"
                              R"("client_secret": "s3cr&t=+ /x%", "grant_type": "refresh_token")"),
              std::string::npos);
    // the provider rotated the token: the old one is refused, the new one works
    std::string again, againRotated;
    EXPECT_FALSE(RefreshOAuthAccessToken(http, config, refresh, again, againRotated));
    EXPECT_TRUE(RefreshOAuthAccessToken(http, config, rotated, again, againRotated));
    EXPECT_FALSE(againRotated.empty());

    // a refresh answered without a refresh token keeps the caller's
    ASSERT_TRUE(RefreshOAuthAccessToken(http, config, "static-refresh", again, againRotated));
    EXPECT_FALSE(again.empty());
    EXPECT_EQ(againRotated, "");
}

TEST_F(FakeOAuthProvider, ExchangeFailures)
{
    HOAuthClientConfig wrongSecret = config;
    wrongSecret.clientSecret = "s3cr&t";
    HOAuthClientConfig wrongId = config;
    wrongId.clientId = "someone-else";
    HOAuthClientConfig wrongPath = config;
    wrongPath.tokenEndpoint = "https://localhost:" + std::to_string(port) + "/other";
    HOAuthClientConfig closedPort = config;
    // A port that was free a moment ago and on which the test starts nothing, so the connection is
    // refused.
    closedPort.tokenEndpoint = "https://localhost:" + std::to_string(FindFreePort()) + "/token";
    // Each row breaks one part of a request that would otherwise work. The redirect address
    // belongs to the exchange as well: a valid code sent with another address is refused.
    const struct {
        const HOAuthClientConfig* config;
        const char* redirect;
        const char* code;
        const char* why;
    } cases[] = {
        {&wrongSecret, kRedirect.c_str(), "code-second", "client secret"},
        {&wrongId, kRedirect.c_str(), "code-second", "client id"},
        {&config, "https://qv.example/cgi-bin/qv.cgi/other", "code-second", "redirect URI"},
        {&config, kRedirect.c_str(), "code-unknown", "unknown code"},
        {&config, kRedirect.c_str(), "code-no-refresh", "no refresh token"},
        {&config, kRedirect.c_str(), "code-numeric-access", "numeric access token"},
        {&config, kRedirect.c_str(), "code-not-json", "an HTML page"},
        {&wrongPath, kRedirect.c_str(), "code-second", "status 404"},
        {&closedPort, kRedirect.c_str(), "code-second", "nobody listening"},
    };
    for (const auto& entry : cases) {
        std::string access, refresh;
        // Refused requests, unusable replies and a failed connection all become the same exception
        // code, so a caller has one case to handle.
        EXPECT_EQ(ThrownCode<HMailException>([&] { ExchangeOAuthCode(http, *entry.config, entry.redirect, entry.code, access, refresh); }), 1125)
            << entry.why;
    }
    // the code the failures did not use still works once, then not again
    std::string access, refresh;
    // The attempts above sent this code with wrong data and did not use it up. Its success also
    // shows that those failures came from the changed values.
    ExchangeOAuthCode(http, config, kRedirect, "code-second", access, refresh);
    EXPECT_EQ(ThrownCode<HMailException>([&] { ExchangeOAuthCode(http, config, kRedirect, "code-second", access, refresh); }), 1125);

    // The same broken configurations with a valid refresh token. Here failure is a plain false
    // with no exception.
    for (const auto* failing : {&wrongSecret, &wrongId, &wrongPath, &closedPort}) {
        std::string newAccess, rotated;
        EXPECT_FALSE(RefreshOAuthAccessToken(http, *failing, refresh, newAccess, rotated));
    }
    std::string newAccess, rotated;
    EXPECT_FALSE(RefreshOAuthAccessToken(http, config, "1//never-issued", newAccess, rotated));
    // The refresh token survived the failed attempts, so an error does not force the user to sign
    // in again.
    EXPECT_TRUE(RefreshOAuthAccessToken(http, config, refresh, newAccess, rotated));
}

TEST_F(FakeOAuthProvider, CertificateOfAnotherCaIsRefused)
{
    TestCertificateAuthority other{scratch.Path(), "other"};
    // Replaces the trusted authority after the server has started. The server keeps its
    // certificate from the first authority, which the client now cannot verify.
    setenv("SSL_CERT_FILE", other.CertificatePath().c_str(), 1);
    std::string access, refresh;
    EXPECT_EQ(ThrownCode<HMailException>([&] { ExchangeOAuthCode(http, config, kRedirect, "code-good", access, refresh); }), 1125);
    EXPECT_FALSE(RefreshOAuthAccessToken(http, config, "static-refresh", access, refresh));
    EXPECT_EQ(Requests(), "");  // nothing, not even the client secret, went to the untrusted peer
}

// XOAUTH2 logins with the provider's tokens: fixtures/pop3_xoauth2_server.py
// and aiosmtpd (fixtures/smtp_server.py) accept exactly the access tokens
// the fake provider has issued.
class XOAuth2Logins : public FakeOAuthProvider {
protected:
    void SetUp() override
    {
        FakeOAuthProvider::SetUp();
        // A skip inside the base SetUp returns only from that function. Without this test the code
        // below would go on to start servers for a test that is already skipped.
        if (IsSkipped())
            return;
        std::filesystem::create_directories(scratch / "maildrop");
        // The file names serve as the UIDLs. The line with a leading dot matters because POP3
        // sends such a line with the dot doubled, and the client has to undo that.
        scratch.Write("maildrop/a-1", "From: a@example.com\r\nSubject: first\r\n\r\n.dot line\r\n");
        scratch.Write("maildrop/b-2", "From: b@example.com\r\nSubject: second\r\n\r\nbody\r\n");
        popPort = FindFreePort();
        // Receives the path of the token file before any token exists, so it has to read the file
        // at login time to know what the provider issued later.
        if (!pop.Start({"/usr/bin/python3", QV_TEST_SOURCE_DIR "/fixtures/pop3_xoauth2_server.py",
                        std::to_string(popPort), scratch / "access_tokens.txt", scratch / "maildrop"},
                       popPort, scratch / "pop3-server.log"))
            GTEST_SKIP() << "the POP3 server cannot start: " << pop.Failure();
        smtpPort = FindFreePort();
        std::filesystem::create_directories(scratch / "spool");
        // The division binds more tightly than the plus, so the path is built first and the option
        // name is then put in front of it.
        if (!smtp.Start({"/usr/bin/python3", QV_TEST_SOURCE_DIR "/fixtures/smtp_server.py", std::to_string(smtpPort),
                         "plain", certificate.certificatePath, certificate.keyPath, scratch / "spool",
                         "--xoauth2-tokens=" + scratch / "access_tokens.txt"},
                        smtpPort, scratch / "smtp-server.log"))
            GTEST_SKIP() << "aiosmtpd cannot start: " << smtp.Failure();
    }

    // Logs in with token and counts the messages; 0 with the client's error on failure.
    uint32_t PopLogin(HPop3Client& client, const char* user, const std::string& token, const std::string& transcript = "")
    {
        // The access token takes the place of the password in the account.
        EXPECT_TRUE(client.SetAccount(user, token.c_str(), "localhost", popPort, Pop3Client::Plain));
        // An empty name is turned into null, which asks for no transcript.
        return client.Open(Pop3Client::XOAuth2, transcript.empty() ? nullptr : transcript.c_str());
    }

    // Takes the client from the caller so that its error and last reply can be examined after a
    // refusal. The setup steps are expected to succeed even with a bad token, so only Send decides
    // the result.
    bool SendWith(const char* user, const std::string& token, HSmtpClient& client, const std::string& transcript)
    {
        EXPECT_TRUE(client.SetServer("localhost", smtpPort, SmtpClient::Unencrypted));
        client.SetHeloName("client.example");
        client.timeoutMs = 20000;
        client.SetAuth(SmtpClient::XOAuth2, user, token.c_str());
        EXPECT_TRUE(client.SetFrom("alice@example.com"));
        EXPECT_TRUE(client.AddTo("bob@example.com"));
        EXPECT_TRUE(client.SetSubject("token mail"));
        EXPECT_TRUE(client.SetBody("sent with a bearer token\r\n", "text/plain", nullptr));
        return client.Send(nullptr, transcript.c_str());
    }

    ServerProcess pop;
    ServerProcess smtp;
    uint16_t popPort = 0;
    uint16_t smtpPort = 0;
};

TEST_F(XOAuth2Logins, Pop3WithTheProvidersTokens)
{
    std::string access, refresh;
    ExchangeOAuthCode(http, config, kRedirect, "code-good", access, refresh);
    {
        HPop3Client client;
        // Open returns the message count, and the fixture put two messages in the maildrop.
        ASSERT_EQ(PopLogin(client, "alice@example.com", access), 2u) << client.error;
        char** uids = client.GetUidl();
        ASSERT_NE(uids, nullptr);
        EXPECT_STREQ(uids[0], "a-1");
        EXPECT_STREQ(uids[1], "b-2");
        MimeEntity message;
        // Init and Free form a pair: the entity is prepared by hand before the fetch and released
        // by hand after its text has been compared.
        message.Init();
        ASSERT_TRUE(client.Fetch(0, message, false)) << client.error;
        // The text is taken by its length and must equal the stored file byte for byte, with the
        // dot line having a single dot again.
        EXPECT_EQ(std::string(message.text, message.length), "From: a@example.com\r\nSubject: first\r\n\r\n.dot line\r\n");
        message.Free();
        client.Quit();
    }
    // the refreshed token logs in as well
    std::string refreshed, rotated;
    ASSERT_TRUE(RefreshOAuthAccessToken(http, config, refresh, refreshed, rotated));
    HPop3Client again;
    EXPECT_EQ(PopLogin(again, "alice@example.com", refreshed), 2u) << again.error;
    again.Quit();

    // Three near misses: a token with the right prefix that was never issued, a genuine token of
    // the wrong kind, and a genuine access token used under another user's name.
    const struct {
        const char* user;
        std::string token;
        const char* why;
    } refused[] = {
        {"alice@example.com", "ya29.never-issued", "a token the provider never issued"},
        {"alice@example.com", refresh, "the refresh token in place of an access token"},
        {"bob@example.com", access, "another user's login"},
    };
    for (const auto& entry : refused) {
        HPop3Client client;
        const std::string transcript = scratch / "pop-refused.log";
        EXPECT_EQ(PopLogin(client, entry.user, entry.token, transcript), 0u) << entry.why;
        // The refusal has its own error value, so a caller can tell a rejected token from a
        // connection problem.
        EXPECT_EQ(client.error, uint32_t(Pop3Client::TokenRefused)) << entry.why;
        // The transcript is meant to be readable for diagnosis, so the token text must not appear
        // in it.
        EXPECT_EQ(ScratchDirectory::Read(transcript).find(entry.token), std::string::npos) << entry.why;
    }
    // Two logins followed by three refusals, one line for each Open, so the client does not
    // quietly try again after a refusal.
    EXPECT_EQ(ScratchDirectory::Read(scratch / "pop3.log"), "login\nlogin\nrefused\nrefused\nrefused\n");
}

TEST_F(XOAuth2Logins, SmtpWithTheProvidersTokens)
{
    std::string access, refresh;
    ExchangeOAuthCode(http, config, kRedirect, "code-good", access, refresh);
    // Every send in this test names the same transcript file, which is searched for the tokens at
    // the end.
    const std::string transcript = scratch / "smtp-session.log";
    {
        HSmtpClient client;
        // The operator ?: without a middle part is a GNU extension. It replaces a null reply with
        // "", since a null pointer must not be streamed as text.
        ASSERT_TRUE(SendWith("alice@example.com", access, client, transcript))
            << client.error << " " << (client.GetLastReply() ?: "");
    }
    std::string refreshed, rotated;
    ASSERT_TRUE(RefreshOAuthAccessToken(http, config, refresh, refreshed, rotated));
    {
        HSmtpClient client;
        ASSERT_TRUE(SendWith("alice@example.com", refreshed, client, transcript)) << client.error;
    }
    // The spool numbers its files, so 2.eml shows that both accepted messages arrived. The absence
    // of 3.eml below shows that the refused logins delivered nothing.
    EXPECT_TRUE(std::filesystem::exists(scratch / "spool/2.eml"));
    // The pair type is spelled out because the token has to be a std::string while the user stays
    // a plain pointer.
    for (const auto& [user, token] : {std::pair<const char*, std::string>{"alice@example.com", "ya29.never-issued"},
                                      std::pair<const char*, std::string>{"bob@example.com", access}}) {
        HSmtpClient client;
        EXPECT_FALSE(SendWith(user, token, client, transcript)) << user;
        // The send must fail at the login itself and not at a later step such as the recipient.
        EXPECT_EQ(client.error, SmtpClient::AuthRefused) << user;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch / "spool/3.eml"));
    const std::string log = ScratchDirectory::Read(transcript);
    EXPECT_EQ(log.find(access), std::string::npos);
    EXPECT_EQ(log.find(refreshed), std::string::npos);
}

}  // namespace
