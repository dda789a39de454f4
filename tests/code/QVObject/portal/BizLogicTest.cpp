// The business-information client: the access token (Python's base64 and
// json read it back), when contents are due and the fetch lock's times,
// the administration switches with who may set them, and the fetch itself
// against a real TLS server on loopback (fixtures/portal_server.py): the
// header lines it sent, gzip, redirects, 404, slow, stalled and cut-short
// answers, an untrusted certificate and a server that speaks TLS 1.1 only.
#include "QVObject/portal/BizLogic.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "PortalServer.h"
#include "PortalTestSystem.h"
#include "PythonReference.h"
#include "QVObject/portal/BizAccessToken.h"
#include "TXTools/values/Clock.h"
#include "TXTools/files/Environment.h"
#include "ThrownCode.h"
#include "objects/model/SharedValues.h"
#include "script/TextEncodings.h"

namespace {

TEST(BizToken, TheJsonHasSixMembersInNameOrderWithoutBlanks)
{
    // Apart from cloud every member is a string, the numbers included. The largest 32-bit user id
    // must come out as 4294967295 and not as -1, and an empty uniqueId keeps its member.
    struct Case {
        HBizTokenFields fields;
        std::string json;
    } const cases[] = {
        {{false, "install-1", 42, 1700086400},
         R"({"cloud":false,"expiration":"1700086400","product":"quaden","uniqueId":"install-1","userId":"42","version":"1"})"},
        {{true, "a.example", 0, 86400},
         R"({"cloud":true,"expiration":"86400","product":"quaden","uniqueId":"a.example","userId":"0","version":"1"})"},
        {{false, "", 4294967295u, 0},
         R"({"cloud":false,"expiration":"0","product":"quaden","uniqueId":"","userId":"4294967295","version":"1"})"},
        // picojson's escapes: quote, backslash, slash and control characters
        {{true, "a\"b\\c/d\n\x01", 7, 5},
         R"({"cloud":true,"expiration":"5","product":"quaden","uniqueId":"a\"b\\c\/d\n\u0001","userId":"7","version":"1"})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeBizTokenJson(c.fields), c.json);
}

TEST(BizToken, PythonReadsTheMembersBack)
{
    const std::string token = MakeBizTokenText({true, "テナント\"<x>/1", 12, 1700086400});
    // The token is sent as the value of one header line, so its base64 must not be wrapped or hold
    // blanks.
    EXPECT_EQ(token.find_first_of("\r\n "), std::string::npos);
    // The blanks after colons and commas come from the script's printing; the token's own JSON has
    // none. Quote, slash and Japanese text must survive both the JSON escapes and the base64.
    EXPECT_EQ(RunPythonScript(QV_TEST_SOURCE_DIR "/portal/fixtures/read_token.py", token),
              R"({"cloud": true, "expiration": "1700086400", "product": "quaden", "uniqueId": "テナント\"<x>/1", )"
              R"("userId": "12", "version": "1"})"
              "\n");
}

using BizTokenFields = PortalStoreTest;

TEST_F(BizTokenFields, TheInstallationOrTheHostedDomainAndTheUser)
{
    SetNow(1700000000);
    // The domain is set while cloud is still false, which shows that an installation of its own
    // ignores the header and uses its installation id.
    PutEnv("HTTP_X_NORVEX_DOMAIN=tenant.example");
    HBizTokenFields fields = HBizLogic::CurrentBizTokenFields();
    EXPECT_FALSE(fields.cloud);
    EXPECT_EQ(fields.uniqueId, "install-1");
    EXPECT_EQ(fields.userId, alice);
    // One day after the set time: 1700000000 + 86400 = 1700086400, with less than a minute allowed
    // on top.
    EXPECT_GE(fields.expiration, 1700086400);
    EXPECT_LT(fields.expiration, 1700086400 + 60);

    server.cloud = true;
    // Nobody logged in is no error here; the token then carries user id 0.
    ActAs(0);
    fields = HBizLogic::CurrentBizTokenFields();
    EXPECT_TRUE(fields.cloud);
    EXPECT_EQ(fields.uniqueId, "tenant.example");
    EXPECT_EQ(fields.userId, 0u);

    // A hosted system without a domain gives an empty id and does not fall back to the
    // installation id, which is still "install-1" at this point.
    PutEnv("HTTP_X_NORVEX_DOMAIN=");
    EXPECT_EQ(HBizLogic::CurrentBizTokenFields().uniqueId, "");
    server.cloud = false;
    system.installationID = "";
    EXPECT_EQ(HBizLogic::CurrentBizTokenFields().uniqueId, "");
    SetNow(0);
}

using BizTimes = PortalStoreTest;

TEST_F(BizTimes, ContentsAreDueAnHourAfterTheLastWeatherFetchOrWhenAheadByMoreThanADay)
{
    // Both limits are exclusive: 3600 seconds old is still fresh and 3601 is due, 86400 seconds
    // ahead is accepted and 86401 is due. The second limit keeps a stored time far in the future
    // from holding back the fetch until that time has come.
    struct Case {
        const char* what;
        int32_t offset;  // stored time minus the request time
        bool due;
    } const cases[] = {
        {"just now", 0, false},       {"3600 s old", -3600, false}, {"3601 s old", -3601, true},
        {"a day ahead", 86400, false}, {"86401 s ahead", 86401, true},
    };
    HObject* biz = Root("Biz");
    // Contents are due as well when no time is stored yet, or when the stored value is not a time.
    EXPECT_TRUE(HBizLogic::IsDistributeTime());
    biz->SetProperty("TimeStamp", "not a time");
    EXPECT_TRUE(HBizLogic::IsDistributeTime());
    for (const Case& c : cases) {
        biz->SetProperty("TimeStamp", HValue().SetTimeStamp(system.now + c.offset));
        EXPECT_EQ(HBizLogic::IsDistributeTime(), c.due) << c.what;
    }
}

// The lock's store hook as a store of its own would do it: the work on the
// root, kept when it says so.
struct LockStore {
    // What the work answered on each call of the hook; empty means that the write lock was not
    // even asked for.
    std::vector<bool> kept;
    explicit LockStore(HObject* root)
    {
        // The hook keeps a pointer to this object, so the LockStore has to live as long as
        // TakeFetchLock may be called; the destructor takes the hook away again.
        GetBizServices().writeBizStoreNow = [this, root](const std::function<bool(HObject*)>& work) {
            kept.push_back(work(root));
            return kept.back();
        };
    }
    // Resets all the services, not just the hook set here.
    ~LockStore() { GetBizServices() = HBizServices(); }
};

TEST_F(BizTimes, TheLockIsHeldFor300SecondsAfterItWasTaken)
{
    // The lock is free again at exactly 300 seconds. A lock time ahead of the request, even by one
    // second, does not hold either, so a clock that was set back cannot block the fetch.
    struct Case {
        const char* what;
        int32_t age;  // the request time minus the stored lock time
        bool taken;
    } const cases[] = {
        {"299 s old", 299, false}, {"300 s old", 300, true}, {"just taken", 0, false}, {"ahead", -1, true},
    };
    HObject* biz = Root("Biz");
    LockStore lock(biz);
    for (const Case& c : cases) {
        // Each case writes its own lock time, so a lock taken in one case does not count in the
        // next. Age -1 stores a time one second ahead.
        biz->SetProperty("LTime", HValue().SetTimeStamp(system.now - c.age));
        EXPECT_EQ(HBizLogic::TakeFetchLock(), c.taken) << c.what;
        if (c.taken) {
            EXPECT_EQ(biz->GetProperty("LTime")->GetTimeStamp(), system.now) << c.what;
        }
    }
    // A store in which no lock was ever taken counts as free.
    biz->RemoveProperty("LTime");
    EXPECT_TRUE(HBizLogic::TakeFetchLock());
}

// Another request took the lock between the first look and the write
// lock: the second look under the write lock refuses.
TEST_F(BizTimes, TheLockIsLookedAtAgainUnderTheWriteLock)
{
    HObject* biz = Root("Biz");
    // No lock time is stored at the first look, so the call goes on to the hook. The hook then
    // writes a lock 10 seconds old before it runs the work, which must see it and return false.
    GetBizServices().writeBizStoreNow = [&](const std::function<bool(HObject*)>& work) {
        biz->SetProperty("LTime", HValue().SetTimeStamp(system.now - 10));
        return work(biz);
    };
    EXPECT_FALSE(HBizLogic::TakeFetchLock());
    // The refused request must leave the other one's lock time as it was, or it would prolong a
    // lock it does not hold.
    EXPECT_EQ(biz->GetProperty("LTime")->GetTimeStamp(), system.now - 10);
    GetBizServices() = HBizServices();
}

TEST_F(BizTimes, WithoutTheBizStoreNoLockIsTaken)
{
    LockStore lock(Root("Biz"));
    // Removed after the hook was set up with a pointer to it, so the hook must not run; the empty
    // kept list confirms that.
    store.GetRoot()->RemoveObject("Biz");
    EXPECT_FALSE(HBizLogic::TakeFetchLock());
    EXPECT_TRUE(lock.kept.empty());
    // Asking whether contents are due throws in the same situation in which taking the lock just
    // returns false.
    EXPECT_EQ(ThrownCode<HServerException>([] { HBizLogic::IsDistributeTime(); }), 501);
}

using BizSwitches = PortalStoreTest;

TEST_F(BizSwitches, TheLevelSetsHideAndSuspend)
{
    // Letter case does not matter, and no level at all means the same as All. The cases run on one
    // store, so Link after None must take back HideBiz and All must clear BizSuspend too.
    struct Case {
        const char* level;
        bool hidden;
        bool suspended;
    } const cases[] = {
        {"None", true, true}, {"none", true, true}, {"Link", false, true},
        {"LINK", false, true}, {"All", false, false}, {nullptr, false, false},
    };
    ActAs(administrator);
    HObject* config = Root("Config");
    for (const Case& c : cases) {
        HBizLogic::SetGeneral(c.level);
        const char* name = c.level ? c.level : "(none)";
        EXPECT_EQ(config->GetProperty("HideBiz")->GetInt(), c.hidden ? 1 : 0) << name;
        // GetInt gives 0 for an empty property as well; IsEmpty shows that a switch turned off
        // holds no value rather than a stored 0.
        EXPECT_EQ(config->GetProperty("HideBiz")->IsEmpty(), !c.hidden) << name;
        EXPECT_EQ(config->GetProperty("BizSuspend")->GetInt(), c.suspended ? 1 : 0) << name;
        EXPECT_EQ(config->GetProperty("BizSuspend")->IsEmpty(), !c.suspended) << name;
    }
}

TEST_F(BizSwitches, OnlyTheAdministratorWithAFormPostSetsThem)
{
    HObject* config = Root("Config");
    const auto unchanged = [&] {
        return config->GetProperty("HideBiz")->IsEmpty() && config->GetProperty("BizSuspend")->IsEmpty();
    };
    // Three separate refusals: nobody logged in gives 10102, a user who is not the administrator
    // 10104, and the administrator without a form post 14011 in another exception class. None of
    // them may have set a switch by then.
    ActAs(0);
    EXPECT_EQ(ThrownCode<HServerException>([] { HBizLogic::SetGeneral("None"); }), 10102);
    ActAs(alice);
    EXPECT_EQ(ThrownCode<HServerException>([] { HBizLogic::SetGeneral("None"); }), 10104);
    ActAs(administrator);
    system.formPost = false;
    EXPECT_EQ(ThrownCode<HQVException>([] { HBizLogic::SetGeneral("None"); }), 14011);
    EXPECT_TRUE(unchanged());
    system.formPost = true;
    // The same call with a form post does set the switches, so the check above really could have
    // failed.
    HBizLogic::SetGeneral("None");
    EXPECT_FALSE(unchanged());
}

// Fetches from a portal server that the base class provides as peer. Tests choose the server's
// behaviour by the path in services.serviceBase, such as /slow/v1/ or /cut/v1/, and afterwards ask
// the peer which requests arrived.
class BizFetch : public WithPortalServer<PortalStoreTest> {
protected:
    void SetUp() override
    {
        // The base class goes first: the server has to exist before it can be given a document.
        WithPortalServer::SetUp();
        peer.Serve("v1/weather/forecasts.xml", kWeather);
    }
    std::string Fetch(const char* path)
    {
        HBasicString<> body;
        HBizLogic::FetchBizDocument(path, body);
        // Taken with its length, so a zero byte would not cut the body short; a null text becomes
        // an empty string.
        return body.GetText() ? std::string(body.GetText(), body.GetLength()) : "";
    }
    // Gives the code of the HQVException the fetch throws, which the tests compare with
    // kFetchFailed.
    int FetchFails(const char* path)
    {
        return ThrownCode<HQVException>([&] { Fetch(path); });
    }

    static constexpr const char* kWeather = "<event><id>tab_weather</id></event>\n";
};

TEST_F(BizFetch, OneGetWithTheFiveHeaderLinesAndTheToken)
{
    SetNow(1700000000);
    EXPECT_EQ(Fetch("weather/forecasts.xml"), kWeather);
    EXPECT_EQ(services.closes, 1);
    const std::vector<picojson::value> requests = peer.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const picojson::value& request = requests[0];
    EXPECT_EQ(request.get("path").to_str(), "/v1/weather/forecasts.xml");
    EXPECT_EQ(request.get("version").to_str(), "HTTP/1.1");
    std::vector<std::string> names;
    // The token differs with each run, so its value is blanked here and its members are checked
    // below as the server decoded them. The other lines are compared with value and order: Host
    // and Connection, then the five of the title.
    for (const picojson::value& line : request.get("headers").get<picojson::array>())
        names.push_back(line.get(0).to_str() + ": " + (line.get(0).to_str() == "AuthorizationToken" ? "" : line.get(1).to_str()));
    const std::string host = "Host: 127.0.0.1:" + std::to_string(peer.port);
    EXPECT_EQ(names, (std::vector<std::string>{host, "Connection: close",
                                               "Cache-Control: no-cache", "Pragma: no-cache", "Expires: -1",
                                               "AuthorizationToken: ", "Accept-Encoding: gzip"}));
    const picojson::value& members = request.get("token").get("members");
    EXPECT_EQ(members.get("userId").to_str(), std::to_string(alice));
    EXPECT_EQ(members.get("uniqueId").to_str(), "install-1");
    EXPECT_EQ(members.get("product").to_str(), "quaden");
    EXPECT_GE(std::stol(members.get("expiration").to_str()), 1700086400);
    EXPECT_FALSE(members.get("cloud").get<bool>());
    SetNow(0);
}

TEST_F(BizFetch, RedirectedSlowAndGzipAnswersAreReadWhole)
{
    // Every answer of the server is gzip-encoded, as the request accepts it.
    const std::string big(200000, 'x');
    // 200000 equal characters shrink to very little under gzip, so a body returned still packed or
    // only in part would not compare equal.
    peer.Serve("v1/rokuyo.xml", "<a>" + big + "</a>");
    services.serviceBase = peer.URL("/redirect/v1/");
    EXPECT_EQ(Fetch("weather/forecasts.xml"), kWeather);
    services.serviceBase = peer.URL("/slow/v1/");
    EXPECT_EQ(Fetch("rokuyo.xml"), "<a>" + big + "</a>");
    // The redirected fetch shows as two requests, first the redirecting path and then the real
    // one; the slow one is a single request.
    EXPECT_EQ(peer.RequestedPaths(),
              (std::vector<std::string>{"/redirect/v1/weather/forecasts.xml", "/v1/weather/forecasts.xml",
                                        "/slow/v1/rokuyo.xml"}));
    EXPECT_TRUE(services.recorded.empty());
}

TEST_F(BizFetch, AnyOtherAnswerIsAFailure)
{
    // The status 404 is recorded for the system besides the exception; the successful fetches of
    // the test before record nothing.
    EXPECT_EQ(FetchFails("missing.xml"), HBizLogic::kFetchFailed);
    EXPECT_EQ(services.recorded, std::vector<int>{404});
    // The beginning of the document does arrive here, but a partial body must count as a failure
    // and not as contents.
    services.serviceBase = peer.URL("/cut/v1/");
    EXPECT_EQ(FetchFails("weather/forecasts.xml"), HBizLogic::kFetchFailed);
    // Nothing listens on a port just found free, so the connection itself fails.
    services.serviceBase = "https://127.0.0.1:" + std::to_string(FindFreePort()) + "/v1/";
    EXPECT_EQ(FetchFails("weather/forecasts.xml"), HBizLogic::kFetchFailed);
    services.serviceBase = "not a url/";
    EXPECT_EQ(FetchFails("weather/forecasts.xml"), HBizLogic::kFetchFailed);
}

TEST_F(BizFetch, AStalledAnswerEndsAtTheClientsTimeOut)
{
    services.serviceBase = peer.URL("/stall/v1/");
    // Set on the client that the fetch itself uses, so it is this limit that ends the wait for the
    // stalled server.
    services.http.GetClient().SetTimeout(1000);
    EXPECT_EQ(FetchFails("weather/forecasts.xml"), HBizLogic::kFetchFailed);
}

TEST_F(BizFetch, WithoutTheSystemsServicesNothingIsFetched)
{
    // First only the HTTP service is missing, then every service. Both end in the same code as a
    // network failure, so a caller has one case to handle.
    GetBizServices().httpService = nullptr;
    EXPECT_EQ(FetchFails("weather/forecasts.xml"), HBizLogic::kFetchFailed);
    GetBizServices() = HBizServices();
    EXPECT_EQ(FetchFails("weather/forecasts.xml"), HBizLogic::kFetchFailed);
    EXPECT_TRUE(peer.Requests().empty());
}

TEST_F(BizFetch, AServerOfAnotherAuthorityIsRefused)
{
    // SSL_CERT_FILE names the authorities OpenSSL accepts. With only the stranger's certificate in
    // it, the server's own certificate has no known issuer.
    TestCertificateAuthority stranger(peer.keys.Path(), "stranger");
    setenv("SSL_CERT_FILE", stranger.CertificatePath().c_str(), 1);
    EXPECT_EQ(FetchFails("weather/forecasts.xml"), HBizLogic::kFetchFailed);
    // The handshake fails before any HTTP is sent, so neither the request nor its token reaches
    // the server.
    EXPECT_TRUE(peer.Requests().empty());
}

// openssl s_server limited to one protocol version (with the old ciphers
// allowed on its side): the client offers TLS 1.2 and later only, so the
// same server limited to TLS 1.2 answers and limited to TLS 1.1 does not.
TEST_F(BizFetch, AServerOfTls11IsRefused)
{
    const std::string openssl = FindProgram("openssl");
    if (openssl.empty())
        GTEST_SKIP() << "no openssl program";
    // The TLS 1.2 pass goes first and shows that program, certificate and port work, which leaves
    // the protocol version as the reason for the second result.
    for (const char* version : {"-tls1_2", "-tls1_1"}) {
        const uint16_t port = FindFreePort();
        // Made anew in each pass, with a port of its own, so the two servers do not meet.
        ServerProcess old;
        // With -www the program answers a GET with a status page, which is why the TLS 1.2 pass
        // only expects some text and no particular document.
        if (!old.Start({openssl, "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                        peer.certificate.certificatePath, "-key", peer.certificate.keyPath, version, "-cipher",
                        "DEFAULT@SECLEVEL=0", "-www", "-quiet"},
                       port, peer.keys.Path() + "/s_server.log"))
            GTEST_SKIP() << old.Failure();
        services.serviceBase = "https://127.0.0.1:" + std::to_string(port) + "/v1/";
        if (std::string(version) == "-tls1_2")
            EXPECT_NE(Fetch("weather/forecasts.xml"), "");
        else
            EXPECT_EQ(FetchFails("weather/forecasts.xml"), HBizLogic::kFetchFailed);
    }
}

TEST_F(BizFetch, TheTransitLinkCarriesTheTokenUrlEncoded)
{
    // These characters have a meaning in a URL, so an id put in without encoding would break the
    // link apart.
    system.installationID = "install/+=?&";
    const std::string url = HBizLogic::GetTransitURL();
    const std::string prefix = services.serviceBase + "transit?token=";
    ASSERT_EQ(url.compare(0, prefix.size(), prefix), 0) << url;
    const std::string token = url.substr(prefix.size());
    // Plus, slash and equals sign belong to base64; in the link they may appear only as percent
    // escapes. A bare plus would be decoded as a blank and spoil the token.
    EXPECT_EQ(token.find_first_of("+/="), std::string::npos) << token;
    HBasicString<> decoded = token.c_str();
    // Decodes in place and gives back the base64 text that the script reads.
    UrlDecode(decoded);
    const std::string members = RunPythonScript(QV_TEST_SOURCE_DIR "/portal/fixtures/read_token.py", decoded.GetText());
    EXPECT_NE(members.find("install/+=?&"), std::string::npos) << members;
    // A URL is kept by browsers and proxies: its token lives five minutes.
    std::smatch expiration;
    ASSERT_TRUE(std::regex_search(members, expiration, std::regex("\"expiration\": \"([0-9]+)\""))) << members;
    // The clock is read after the link was made, so time passing in between can only lower the
    // result: a five-minute token leaves at most 300 seconds, while the one-day token of the
    // header would leave about 86400.
    const int64_t left = std::stoll(expiration[1].str()) - static_cast<int64_t>(GetNow());
    EXPECT_GT(left, 0);
    EXPECT_LE(left, 300);
}

} // namespace
