// The product server's request side in this process: which stores a request
// opens read-only or for writing, the page flags the request sets, the WSDL
// query, the forced page charsets and the user-sync credential. Each case runs in a child process,
// because the server, the environment and the request parameters are
// process-wide; the child writes what it saw to a file for the parent.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <utility>

#include "ChildProcesses.h"
#include "OpenAuthReference.h"
#include "QV/program/HQVServer.h"
#include "QV/server/HCGIArgs.h"
#include "QV/system/root/HQVSystem.h"
#include "ScratchDirectory.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HException.h"
#include "TXTools/files/UserDirectory.h"
#include "objects/store/DatabasePath.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"
#include "script/HScript.h"

namespace {

struct Request {
    Request(std::string query = "", std::string method = "GET", std::string pathInfo = "", std::string contentType = "",
            std::string body = "")
        : query(std::move(query)), method(std::move(method)), pathInfo(std::move(pathInfo)),
          contentType(std::move(contentType)), body(std::move(body))
    {
    }
    std::string query, method, pathInfo, contentType, body;
};

class QVServerRequest : public testing::Test {
protected:
    // What look(server, system) answers after the server read the request.
    std::string AfterReading(const Request& request, const std::function<std::string(HQVServer&, HQVSystem&)>& look)
    {
        const std::string input = m_scratch.Write("input", request.body);
        const std::string answer = m_scratch / "answer";
        std::remove(answer.c_str());
        RunInChildProcess([&] {
            const int descriptor = open(input.c_str(), O_RDONLY);
            if (descriptor < 0 || dup2(descriptor, 0) < 0)
                return false;
            PutEnv(("REQUEST_METHOD=" + request.method).c_str());
            PutEnv(("QUERY_STRING=" + request.query).c_str());
            PutEnv(("PATH_INFO=" + request.pathInfo).c_str());
            PutEnv(("CONTENT_TYPE=" + request.contentType).c_str());
            PutEnv(("CONTENT_LENGTH=" + std::to_string(request.body.size())).c_str());
            HQVServer server;
            if (request.method == "POST")
                server.SetRequestMethod(HServer::kPost);
            std::string seen;
            try {
                server.ReadRequest(0, nullptr);
                seen = look(server, dynamic_cast<HQVSystem&>(HSystem::GetInstance()));
            } catch (const HToolsException& error) {
                seen = "error " + std::to_string(error.GetCode());
            }
            std::ofstream(answer) << seen;
            return true;
        });
        std::ifstream file(answer);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // The main store with the shared-login settings of that switch and mode.
    void MakeSharedLoginStore(int enable, int mode)
    {
        const std::string path = m_scratch / "tx5/data/quaden.odbx";
        std::filesystem::create_directories(m_scratch / "tx5/data");
        std::filesystem::remove(path);
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
        HPersist* config = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Config", config), 1);
        HPersist* settings = store.CreateObject("Object");
        ASSERT_EQ(config->SetObject("CommonAuth", settings), 1);
        settings->SetProperty("Enable", enable);
        settings->SetProperty("Mode", mode);
        settings->SetProperty("Domain", " example.jp ");
        settings->SetProperty("_Password", "shared secret");
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }

    ScratchDirectory m_scratch;
};

// The stores whose mode differs from a fresh system's (the user's own store
// writable, the main store and the database application's read-only, the
// rest following the request), as "name=mode" (1 read-only, 2 writable); "databases" for the
// database application's own stores.
std::string ChangedModes(HQVServer&, HQVSystem& system)
{
    const struct {
        const char* name;
        int freshMode;
    } stores[] = {{"Quaden", 1}, {"DB", 1}, {"Calendar", 0}, {"Cabinet", 0}, {"Personal", 2}, {"Message", 0}};
    std::string out;
    for (const auto& store : stores) {
        const int mode = system.FindStoreEntry(store.name)->mode;
        if (mode != store.freshMode)
            out += std::string(out.empty() ? "" : " ") + store.name + "=" + std::to_string(mode);
    }
    if (system.GetDatabaseOpenMode() != HQVSystem::kFollowRequest)
        out += std::string(out.empty() ? "" : " ") + "databases=" + std::to_string(system.GetDatabaseOpenMode());
    return out;
}

std::string PageFlags(HQVServer& server, HQVSystem& system)
{
    std::string out = "page=" + std::string(GetRequestArgs().GetValue("page").GetString());
    if (GetScript().IsFooterDone())
        out += " no-footer";
    if (server.IsUserSyncRequest())
        out += " user-sync";
    if (server.IsWsdlRequest())
        out += " wsdl";
    if (system.IsRestoreMode())
        out += " restore";
    return out;
}

// "passed", or the code the user-sync check refused auth with.
std::string UserSyncCheck(HQVServer& server, const char* auth)
{
    try {
        server.CheckUserSyncRequest(auth);
    } catch (const HServerException& error) {
        return std::to_string(error.GetCode());
    }
    return "passed";
}

constexpr const char* kAllButPersonalReadOnly = "Calendar=1 Cabinet=1 Message=1 databases=1";

} // namespace

TEST_F(QVServerRequest, StoreModesFromTheRequest)
{
    const Request soap = {"rw=Personal&rall=&r=", "POST", "", "application/soap+xml; charset=utf-8", "<e/>"};
    const struct {
        Request request;
        const char* modes;
    } cases[] = {
        {{"rw=1"}, "Quaden=2"},
        {{"rw=0"}, ""},
        {{"rw="}, ""},
        {{"rw=2.5"}, ""},  // a real number is no store
        {{"rw=DIO"}, "Quaden=2 DB=2 databases=2"},
        {{"rw=dio"}, "Quaden=2 DB=2 databases=2"},
        {{"rw=in"}, "databases=2"},
        {{"rw=db"}, "DB=2"},
        {{"rw=OF"}, "Quaden=2"},
        {{"rw=do"}, "Quaden=2 DB=2"},
        {{"rw=di"}, "DB=2 databases=2"},
        {{"rw=calendar"}, "Calendar=2"},
        {{"rw=NoSuchStore"}, ""},
        {{"rw=db&r=DB"}, ""},  // later steps win: read-only again
        {{"r=Cabinet"}, "Cabinet=1"},
        {{"r=Personal"}, "Personal=1"},
        {{"r=7"}, ""},  // only a text names a store
        {{"rall=1"}, kAllButPersonalReadOnly},
        {{"rall=1", "POST", "", "application/x-www-form-urlencoded", "a=1"}, kAllButPersonalReadOnly},
        {{"rw=Calendar&rall=1"}, kAllButPersonalReadOnly},
        {{"rw=1", "GET", "/v1/schedule"}, "Quaden=2 Calendar=1 Cabinet=1 Message=1 databases=1"},
        {{"", "GET", "/oauth/token"}, "Quaden=2"},
        {soap, kAllButPersonalReadOnly},  // a SOAP request ignores rw, rall and r
        {{"page=DBWistarUserSync&auth=x&users=1"}, "Quaden=2"},
        {{"page=dbwistarusersync&auth=x&groups=1"}, "Quaden=2"},
        {{"page=DBWistarUserSync&auth=x"}, ""},
        {{"page=DBWistarUserSync&users=1"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AfterReading(c.request, ChangedModes), c.modes) << c.request.query << " " << c.request.pathInfo;
}

TEST_F(QVServerRequest, PageFlagsAndTheWsdlQuery)
{
    const struct {
        Request request;
        const char* flags;
    } cases[] = {
        {{"page=QVIndex"}, "page=QVIndex"},
        {{"PT=1&Page=qvsearch"}, "page=qvsearch no-footer"},
        {{"PT=&page=QVSearch"}, "page=QVSearch"},
        {{"PT=1&page=QVSearchX"}, "page=QVSearchX"},
        {{"page=DBWistarUserSync"}, "page=DBWistarUserSync no-footer user-sync"},
        {{"page=DBWistarUserSyncX"}, "page=DBWistarUserSyncX"},
        {{"_RestoreMode=0&page=A"}, "page=A restore"},
        {{"wsdl"}, "page=Wsdl no-footer wsdl"},
        {{"WSDLx&page=Other"}, "page=Wsdl no-footer wsdl"},
        {{"wsd"}, "page="},
        {{"page=A", "POST", "", "application/soap+xml", "<e/>"}, "page=A no-footer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AfterReading(c.request, PageFlags), c.flags) << c.request.query;
}

TEST_F(QVServerRequest, PagesWithAForcedCharset)
{
    const struct {
        const char* page;
        bool shiftJis;
    } cases[] = {
        {"RMImport", true},   {"rm", true},          {"TXApiUser", true},   {"txapi", true},
        {"BizNewsIn", true},  {"bizdatain", true},   {"BizToolIn", true},   {"BizDataImport", true},
        {"BizNewsInX", false}, {"BizData", false},   {"Biz", false},        {"R", false},
        {"QVIndex", false},   {"XRM", false},        {nullptr, false},
    };
    for (const auto& c : cases) {
        const std::string answer = AfterReading({}, [&](HQVServer& server, HQVSystem&) {
            const char* charset = server.GetPageEncoding(c.page, true);
            return std::string(charset ? charset : "none");
        });
        EXPECT_EQ(answer, c.shiftJis ? "Shift_JIS;NCR" : "none") << (c.page ? c.page : "null");
    }
}

TEST_F(QVServerRequest, UserSyncCredentialsAreRefusedWithoutTheSharedLogin)
{
    // No value passes while no shared login is configured, a user-sync
    // request or not.
    const auto check = [](const char* auth) {
        return [auth](HQVServer& server, HQVSystem&) { return UserSyncCheck(server, auth); };
    };
    EXPECT_EQ(AfterReading({"page=DBWistarUserSync&auth=token"}, check("token")), "10112");
    EXPECT_EQ(AfterReading({"page=DBWistarUserSync"}, check(nullptr)), "10112");
    EXPECT_EQ(AfterReading({"page=QVIndex&auth=token"}, check("token")), "10112");
}

// The shared login in its cookie mode signs the user-sync client in: only a
// valid, unexpired login value of the user-sync account, signed with the
// shared secret for the configured domain (made here by Python's hmac and
// base64), on a user-sync request that does not ask for "sync".
TEST_F(QVServerRequest, UserSyncCredentialsOfTheSharedLogin)
{
    const time_t now = time(nullptr);
    const std::string valid = OpenAuthValue("qd_wstsync", "login", now + 3600, "shared secret", ".example.jp");
    ASSERT_FALSE(valid.empty());
    const struct {
        int enable;
        int mode;
        const char* query;
        std::string auth;
        const char* expected;
    } cases[] = {
        {1, 1, "page=DBWistarUserSync", valid, "passed"},
        {1, 1, "page=DBWistarUserSync", OpenAuthValue("qd_wstsync", "login", now - 3600, "shared secret", ".example.jp"),
         "10112"},
        {1, 1, "page=DBWistarUserSync", OpenAuthValue("taro", "login", now + 3600, "shared secret", ".example.jp"), "10112"},
        {1, 1, "page=DBWistarUserSync", OpenAuthValue("qd_wstsync", "logout", now + 3600, "shared secret", ".example.jp"),
         "10112"},
        {1, 1, "page=DBWistarUserSync", OpenAuthValue("qd_wstsync", "login", now + 3600, "guessed", ".example.jp"), "10112"},
        {1, 1, "page=DBWistarUserSync", OpenAuthValue("qd_wstsync", "login", now + 3600, "shared secret", ".other.jp"),
         "10112"},
        {1, 1, "page=DBWistarUserSync", valid.substr(0, valid.size() - 1), "10112"},
        {1, 1, "page=DBWistarUserSync", "", "10112"},
        {1, 1, "page=DBWistarUserSync&sync=1", valid, "10112"},
        {1, 1, "page=QVIndex", valid, "10112"},
        {1, 0, "page=DBWistarUserSync", valid, "10112"},
        {0, 1, "page=DBWistarUserSync", valid, "10112"},
    };
    for (const auto& c : cases) {
        MakeSharedLoginStore(c.enable, c.mode);
        const std::string answer = AfterReading({c.query}, [&](HQVServer& server, HQVSystem&) {
            SetUserDirectory((m_scratch.Path() + "/").c_str());
            SetDataFolderName("tx5/data");
            return UserSyncCheck(server, c.auth.c_str());
        });
        EXPECT_EQ(answer, c.expected) << c.query << " " << c.auth << " " << c.enable << c.mode;
    }
}
