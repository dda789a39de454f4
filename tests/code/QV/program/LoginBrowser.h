// A scratch installation behind a real lighttpd with three stored users, and
// a browser on Python's urllib and cookie jar that runs steps against it:
// the fixture of the end-to-end tests that need logged-in users.
#pragma once

#include <gtest/gtest.h>
#include <picojson.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "LighttpdServer.h"
#include "PythonReference.h"
#include "TXTools/crypto/MD5.h"
#include "TXTools/crypto/PasswordDigest.h"
#include "TXTools/crypto/Sha256.h"
#include "objects/model/HCollection.h"
#include "objects/model/HPersist.h"
#include "objects/store/HSQLiteDatabase.h"

namespace browser_tests {

struct BrowserAnswer {
    int status = 0;
    std::string location;
    std::string error;
    std::string body;
    std::string bodySha256;
    std::map<std::string, std::string> cookies;
    std::map<std::string, std::string> headers;
    // The name Python's email reader takes from Content-Disposition.
    std::string filename;
    // The Set-Cookie header values of the answer, as sent.
    std::vector<std::string> setCookies;
    // From sending the request to the end of the answer.
    double seconds = 0;
};

struct Step {
    Step(std::string method_, std::string query_, std::string body_ = "")
        : method(std::move(method_)), query(std::move(query_)), body(std::move(body_))
    {
    }
    std::string method;
    std::string query;
    std::string body;
    // The program the step and its form page go to: "qv.cgi" or "db.cgi".
    std::string program = "qv.cgi";
    std::vector<std::string> keep;
    bool restart = false;
    // A page (query) loaded first whose form's ticket the POST sends;
    // with sameTicket, the ticket last read from that page, not loaded again.
    std::string form;
    bool sameTicket = false;
    // Cookies put into the browser before the step.
    std::map<std::string, std::string> set;
    // Request headers sent with the step.
    std::map<std::string, std::string> headers;
    // Files posted with the body's fields as multipart/form-data: field ->
    // (file name, bytes).
    std::map<std::string, std::pair<std::string, std::string>> files;
    // The same as {field, file name, text} triples, for several files of
    // one field or names a map would merge.
    std::vector<std::vector<std::string>> fileParts;
    // A path the answer's body is written to, byte for byte.
    std::string save;
};

inline std::string Md5Hex(const std::string& text)
{
    HBasicString<> digest;
    MD5Hex(digest, text.data(), static_cast<int>(text.size()));
    return digest.GetText();
}

inline std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

inline std::string FileSha256(const std::string& path)
{
    const std::string bytes = FileBytes(path);
    HBasicString<> digest;
    Sha256HexString(digest, bytes.data(), static_cast<int>(bytes.size()), false);
    return digest.GetText();
}

struct StoredUser {
    const char* account;
    std::string digest;
    int suspend;
    int32_t passwordSetAt;
};

class LoginThroughLighttpd : public testing::Test {
protected:
    static void SetUpTestSuite() { s_server = new LighttpdServer(QV_SOURCE_ROOT, QV_EXECUTABLE); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override
    {
        std::filesystem::remove_all(Home() + "/tx5/session");
        std::filesystem::create_directories(Home() + "/tx5/session");
        ForgetFailedLogins();
        WritePage("Members", "'$x = $System.Access \"Login\"\nmember [$System.Login.Account]\n");
        WritePage("Form", "<form method=\"post\"><input type=\"hidden\" name=\"csrf_ticket\" "
                          "value=\"$System.FormKey\"></form>\n");
        WriteStore({});
    }

    static std::string Home() { return s_server->Home(); }
    // The records of failed logins go, so that no test is slowed by another's.
    static void ForgetFailedLogins()
    {
        for (const auto& entry : std::filesystem::directory_iterator(Home() + "/tx5/tmp")) {
            if (entry.path().filename().string().rfind("login-", 0) == 0)
                std::filesystem::remove(entry.path());
        }
    }
    // When set, hanako's "MTime" (her last change).
    int32_t m_hanakoModified = 0;
    // The data version "Config" holds.
    int32_t m_storedVersion = 10851;
    // The stored users' ids by account.
    std::map<std::string, std::string> m_ids;
    static void WritePage(const std::string& name, const std::string& text)
    {
        std::ofstream(Home() + "/tx5/page/" + name + ".html") << text;
    }

    // The main store with taro (an older unsalted digest of "secret1"),
    // hanako (a salted digest of "hana-pw"), and jiro (suspended, "jiro-pw").
    // With constraint, passwords expire after 30 days.
    void WriteStore(const std::map<std::string, int>& commonAuth, bool constraint = false,
                    int32_t taroPasswordSetAt = 0)
    {
        const std::string path = Home() + "/tx5/data/quaden.odbx";
        std::filesystem::remove(path);
        HSQLiteDatabase store;
        ASSERT_TRUE(store.Create(path.c_str(), 3, nullptr));
        HPersist* users = store.CreateObject("Users");
        ASSERT_EQ(store.SetObject("Users", users), 1);
        ASSERT_EQ(store.SetObject("Groups", store.CreateObject("Groups")), 1);
        HBasicString<> salted;
        ASSERT_TRUE(MakePasswordDigest(salted, "hana-pw"));
        const StoredUser stored[] = {
            {"taro", Md5Hex("secret1"), 0, taroPasswordSetAt},
            {"hanako", salted.GetText(), 0, 0},
            {"jiro", Md5Hex("jiro-pw"), 1, 0},
        };
        for (const StoredUser& entry : stored) {
            HPersist* user = store.CreateObject("User");
            user->SetProperty("Account", entry.account);
            user->SetProperty("_md5", entry.digest.c_str());
            user->SetProperty("Suspend", entry.suspend);
            if (std::string(entry.account) == "hanako" && m_hanakoModified)
                user->SetProperty("MTime", static_cast<time_t>(m_hanakoModified));
            if (entry.passwordSetAt)
                user->SetProperty("_PasswordTimeStamp", static_cast<time_t>(entry.passwordSetAt));
            InterfaceOf<HCollection>(users)->Add(user);
            m_ids[entry.account] = std::to_string(user->GetID());
        }
        HPersist* config = store.CreateObject("Object");
        ASSERT_EQ(store.SetObject("Config", config), 1);
        // Data of this version: older ones are refused before any login.
        config->SetProperty("Ver", m_storedVersion);
        config->SetProperty("SchemeVer", 12);
        if (constraint) {
            HPersist* rules = store.CreateObject("Object");
            ASSERT_EQ(config->SetObject("PasswordConstraint", rules), 1);
            rules->SetProperty("ExpirationDays", 30);
            rules->SetProperty("AlertDays", 5);
        }
        if (!commonAuth.empty()) {
            HPersist* settings = store.CreateObject("Object");
            ASSERT_EQ(config->SetObject("CommonAuth", settings), 1);
            for (const auto& [name, value] : commonAuth)
                settings->SetProperty(name.c_str(), value);
            settings->SetProperty("_md5", Md5Hex("shared secret").c_str());
            settings->SetProperty("_Password", "shared secret");
        }
        ASSERT_TRUE(store.Commit(1));
        ASSERT_TRUE(store.Close(nullptr));
    }

    // The stored "_md5" of the account's user.
    std::string StoredDigest(const std::string& account)
    {
        HSQLiteDatabase store;
        if (!store.Open((Home() + "/tx5/data/quaden.odbx").c_str(), 1, nullptr, 10, nullptr))
            return "(no store)";
        HCollection* users = InterfaceOf<HCollection>(store.GetObject("Users"));
        HObject* user = users ? users->GetByID(static_cast<uint32_t>(std::stoul(m_ids[account]))) : nullptr;
        const std::string digest = user ? user->GetProperty("_md5")->GetString() : "(no user)";
        store.Close(nullptr);
        return digest;
    }

    // A query ("?...") of the step's program, or a path of the installation
    // such as "db.cgi?page=...".
    static std::string ProgramURL(const std::string& program, const std::string& query)
    {
        return s_server->BaseURL() + (query.empty() || query[0] == '?' ? program + query : query);
    }

    // Runs the steps in one browser; one answer per step.
    static std::vector<BrowserAnswer> Browse(const std::vector<Step>& steps)
    {
        picojson::array list;
        for (const Step& step : steps) {
            picojson::object item;
            item["method"] = picojson::value(step.method);
            item["url"] = picojson::value(ProgramURL(step.program, step.query));
            if (step.method == "POST")
                item["body"] = picojson::value(step.body);
            if (!step.form.empty())
                item["form"] = picojson::value(ProgramURL(step.program, step.form));
            if (step.sameTicket)
                item["sameTicket"] = picojson::value(true);
            if (!step.set.empty()) {
                picojson::object cookies;
                for (const auto& [name, value] : step.set)
                    cookies[name] = picojson::value(value);
                item["set"] = picojson::value(cookies);
            }
            if (!step.headers.empty()) {
                picojson::object headers;
                for (const auto& [name, value] : step.headers)
                    headers[name] = picojson::value(value);
                item["headers"] = picojson::value(headers);
            }
            if (!step.files.empty()) {
                picojson::object files;
                // Hexadecimal, so that any bytes survive the JSON text.
                for (const auto& [field, file] : step.files) {
                    static const char digits[] = "0123456789abcdef";
                    std::string hex;
                    for (unsigned char c : file.second)
                        hex += std::string{digits[c >> 4], digits[c & 15]};
                    picojson::object upload;
                    upload["filename"] = picojson::value(file.first);
                    upload["hex"] = picojson::value(hex);
                    files[field] = picojson::value(upload);
                }
                item["files"] = picojson::value(files);
            }
            if (!step.fileParts.empty()) {
                picojson::array parts;
                for (const auto& part : step.fileParts) {
                    picojson::array fields;
                    for (const std::string& field : part)
                        fields.emplace_back(field);
                    parts.emplace_back(fields);
                }
                item["fileParts"] = picojson::value(parts);
            }
            if (!step.save.empty())
                item["save"] = picojson::value(step.save);
            if (step.restart) {
                picojson::array keep;
                for (const std::string& name : step.keep)
                    keep.emplace_back(name);
                item["keep"] = picojson::value(keep);
            }
            list.emplace_back(item);
        }
        picojson::object input;
        input["steps"] = picojson::value(list);
        const std::string output = RunPythonReference("browser_steps.py", picojson::value(input).serialize());
        picojson::value parsed;
        std::vector<BrowserAnswer> answers;
        if (!picojson::parse(parsed, output).empty() || !parsed.is<picojson::array>()) {
            ADD_FAILURE() << output;
            return answers;
        }
        for (const picojson::value& item : parsed.get<picojson::array>()) {
            const picojson::object& object = item.get<picojson::object>();
            BrowserAnswer answer;
            answer.status = static_cast<int>(object.at("status").get<double>());
            answer.location = object.at("location").get<std::string>();
            answer.error = object.at("error").get<std::string>();
            answer.body = object.at("body").get<std::string>();
            answer.bodySha256 = object.at("bodySha256").get<std::string>();
            for (const auto& [name, value] : object.at("cookies").get<picojson::object>())
                answer.cookies[name] = value.get<std::string>();
            for (const auto& [name, value] : object.at("headers").get<picojson::object>())
                answer.headers[name] = value.get<std::string>();
            answer.filename = object.at("filename").get<std::string>();
            for (const picojson::value& line : object.at("setCookies").get<picojson::array>())
                answer.setCookies.push_back(line.get<std::string>());
            answer.seconds = object.at("seconds").get<double>();
            answers.push_back(answer);
        }
        return answers;
    }

    // The login form's POST with the token of the login page.
    static Step Login(const std::string& account, const std::string& password, const std::string& more = "")
    {
        return Posted("_System=Login&_Login=1&_Account=" + account + "&Password=" + password + more, "?page=Login");
    }
    static Step AdminLogin(const std::string& password, const std::string& page)
    {
        return Posted("_System=Admin&_SystemMethod=post&Password=" + password + "&page=" + page, "?page=LoginAdmin");
    }
    // A POST of the form on the page of that query, with the form's ticket.
    static Step Posted(const std::string& body, const std::string& formPage)
    {
        Step step{"POST", "", body};
        step.form = formPage;
        return step;
    }
    static Step Get(const std::string& page) { return {"GET", "?page=" + page}; }

    inline static LighttpdServer* s_server = nullptr;
};


inline bool Shows(const BrowserAnswer& answer, const std::string& text)
{
    return answer.body.find(text) != std::string::npos;
}

} // namespace browser_tests
