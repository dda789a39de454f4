// Request cookies and Set-Cookie lines. Each case runs in a child process:
// the environment cache and the secure-cookie decision last for a process.
// The lines are read back with Python's http.cookies and http.cookiejar.
#include "QV/server/Cookies.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <functional>

#include "CapturedOutput.h"
#include "ChildProcesses.h"
#include "PythonReference.h"
#include "QV/program/HQVServer.h"
#include "QV/system/root/HCookie.h"
#include "QV/system/root/HSystem.h"
#include "QV/system/login/LoginCookie.h"
#include "TXTools/files/Environment.h"
#include "TXTools/crypto/TextScrambler.h"

namespace {

// The text body gives back in a child process with these variables set.
std::string InChild(const std::map<std::string, std::string>& environment, const std::function<std::string()>& body)
{
    return TextFromChildProcess([&] {
        for (const auto& [name, value] : environment)
            PutEnv((name + "=" + value).c_str());
        return body();
    });
}

picojson::array ReadBack(const std::vector<std::string>& lines)
{
    picojson::array input;
    for (const std::string& line : lines)
        input.emplace_back(line);
    picojson::value answer;
    const std::string output = RunPythonReference("set_cookie_lines.py", picojson::value(input).serialize());
    EXPECT_EQ(picojson::parse(answer, output), "") << output;
    return answer.is<picojson::array>() ? answer.get<picojson::array>() : picojson::array{};
}

const char kHeader[] = "a=1; b=\"x;y\"; A=2; \t c = \" v \" ;d=; noequals";

} // namespace

TEST(RequestCookies, PairsQuotesAndCase)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"a", "1"}, {"A", "1"}, {"b", "x;y"}, {"B", "x;y"}, {"c", "v"}, {"d", ""},
        {"y\"", "<missing>"}, {"noequals", "<missing>"}, {"", "<missing>"}, {"e", "<missing>"},
    };
    for (const auto& c : cases) {
        const std::string got = InChild({{"HTTP_COOKIE", kHeader}}, [&] {
            HBasicString<> value;
            return GetCookie(c.name, value) ? std::string(value.GetText()) : "<missing>";
        });
        EXPECT_EQ(got, c.expected) << c.name;
    }
    EXPECT_EQ(InChild({{"HTTP_COOKIE", kHeader}},
                      [] {
                          HStringList values;
                          std::string out = std::to_string(GetCookieValues("a", values));
                          for (auto p = values.GetHeadPosition(); p;)
                              out += "|" + std::string(values.GetNext(p).GetText());
                          return out;
                      }),
              "2|1|2");
}

TEST(RequestCookies, UnclosedQuoteDropsTheLastPieceOnly)
{
    const std::string got = InChild({{"HTTP_COOKIE", "a=1; b=\"x;y"}}, [] {
        HBasicString<> a;
        HBasicString<> b;
        const bool hasA = GetCookie("a", a);
        return std::string(hasA ? a.GetText() : "-") + (GetCookie("b", b) ? "|b" : "|no b");
    });
    EXPECT_EQ(got, "1|no b");
    EXPECT_EQ(InChild({}, [] {
                  HBasicString<> value = "stale";
                  return GetCookie("a", value) ? "found" : "none:" + std::string(value.GetText());
              }),
              "none:");
}

TEST(RequestCookies, ParseCookiesKeepsTheLastOfANameAnyCase)
{
    HCookieMap pairs;
    EXPECT_TRUE(ParseCookies("path=/a/; Domain=example.com; PATH=/b/; =x", pairs));
    EXPECT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs["path"], "/b/");
    EXPECT_EQ(pairs["domain"], "example.com");
    HCookieMap none;
    EXPECT_FALSE(ParseCookies("", none));
    EXPECT_FALSE(ParseCookies("flag; =x", none));
    EXPECT_TRUE(none.empty());
}

TEST(SetCookieLine, AttributesAsABrowserReadsThem)
{
    struct Case {
        const char* name;
        const char* value;
        time_t expires;
        const char* path;
        const char* domain;
        bool httpOnly;
    };
    const Case cases[] = {
        {"n", "v", 0, nullptr, nullptr, false},
        {"n", "v", 1700000000, "", "example.com", true},
        {"n", "", 1700000000, "/own/", nullptr, false},
        {"n", "v;", 0, "/p\r\n", nullptr, false},
    };
    const std::string lines = InChild({{"SCRIPT_NAME", "/cgi-bin/qv.cgi"}}, [&] {
        HQVServer server;
        std::string out;
        for (const Case& c : cases)
            out += FormatSetCookie(c.name, c.value, c.expires, c.path, c.domain, c.httpOnly).GetText();
        return out;
    });
    std::vector<std::string> split;
    for (size_t start = 0, end; (end = lines.find("\r\n", start)) != std::string::npos; start = end + 2)
        split.push_back(lines.substr(start, end + 2 - start));
    ASSERT_EQ(split.size(), 4u) << lines;
    EXPECT_EQ(split[0], "Set-Cookie: n=v; path=/cgi-bin/; SameSite=Lax\r\n");
    EXPECT_EQ(split[3], "Set-Cookie: n=v; path=/p  ; SameSite=Lax\r\n");
    const picojson::array read = ReadBack(split);
    ASSERT_EQ(read.size(), 4u);
    auto field = [&](int i, const char* key) { return read[i].get<picojson::object>().at(key); };
    EXPECT_TRUE(field(0, "expires").is<picojson::null>());
    EXPECT_EQ(field(1, "expires").get<double>(), 1700000000.0);
    EXPECT_EQ(field(1, "path").get<std::string>(), "");
    EXPECT_EQ(field(1, "domain").get<std::string>(), "example.com");
    EXPECT_TRUE(field(1, "httponly").get<bool>());
    EXPECT_FALSE(field(0, "httponly").get<bool>());
    // An empty value deletes: it expires at 1970 whatever time was given.
    EXPECT_EQ(field(2, "expires").get<double>(), 0.0);
    EXPECT_EQ(field(2, "path").get<std::string>(), "/own/");
    EXPECT_EQ(field(3, "value").get<std::string>(), "v");
}

TEST(SetCookieLine, LineBreaksCannotAddHeaders)
{
    const std::string line = InChild({}, [] {
        HQVServer server;
        return std::string(FormatSetCookie("n\r\nX-Evil: 1", "a\r\nSet-Cookie: evil=1", 0, "", "d\nX: y", false)
                               .GetText());
    });
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    EXPECT_EQ(line.find('\r'), line.size() - 2) << line;
    const picojson::array read = ReadBack({line});
    for (const picojson::value& cookie : read)
        EXPECT_EQ(cookie.get<picojson::object>().at("lines").get<double>(), 1.0);
}

TEST(SetCookieLine, DefaultPathSecureAndTheFrontEnd)
{
    const struct {
        std::map<std::string, std::string> environment;
        const char* defaultPath;
        const char* expected;
    } cases[] = {
        {{{"SCRIPT_NAME", "/gw/qv.cgi"}}, "", "Set-Cookie: n=v; path=/gw/; secure; SameSite=Lax\r\n"},
        {{{"SCRIPT_NAME", "/gw/qv.cgi"}}, "/configured/",
         "Set-Cookie: n=v; path=/configured/; secure; SameSite=Lax\r\n"},
        {{{"SCRIPT_NAME", "/gw/qv.cgi"}, {"HTTP_X_TARVEX_REMOTE_ID", "1"}}, "", "Set-Cookie: n=v; SameSite=Lax\r\n"},
        {{{"SCRIPT_NAME", "/gw/qv.cgi"}, {"HTTP_X_TARVEX_REMOTE_ID", "1"}, {"HTTP_X_TARVEX_REMOTE_SSL", "1"}},
         "",
         "Set-Cookie: n=v; path=/gw/; secure; SameSite=Lax\r\n"},
        {{}, "", "Set-Cookie: n=v; secure; SameSite=Lax\r\n"},
    };
    for (const auto& c : cases) {
        const std::string line = InChild(c.environment, [&] {
            HQVServer server;
            server.GetSettings().baseURL = "https://gw.example/gw/";
            server.GetSettings().defaultCookiePath = c.defaultPath;
            return std::string(FormatSetCookie("n", "v", 0, nullptr, nullptr, false).GetText());
        });
        EXPECT_EQ(line, c.expected) << c.defaultPath;
    }
    // Over HTTPS the cookie is secure whatever the base URL says (and an
    // upper-case scheme does not count as https).
    const struct {
        std::map<std::string, std::string> environment;
        const char* expected;
    } plain[] = {
        {{}, "Set-Cookie: n=v; SameSite=Lax\r\n"},
        {{{"HTTPS", "on"}}, "Set-Cookie: n=v; secure; SameSite=Lax\r\n"},
        {{{"HTTPS", "off"}}, "Set-Cookie: n=v; SameSite=Lax\r\n"},
        {{{"HTTPS", "on"}, {"HTTP_X_TARVEX_REMOTE_ID", "1"}}, "Set-Cookie: n=v; SameSite=Lax\r\n"},
    };
    for (const auto& c : plain) {
        EXPECT_EQ(InChild(c.environment,
                          [] {
                              HQVServer server;
                              server.GetSettings().baseURL = "HTTPS://gw.example/";
                              return std::string(FormatSetCookie("n", "v", 0, "", nullptr, false).GetText());
                          }),
                  c.expected);
    }
}

TEST(CookieObject, TypedValuesAndAssignmentWhileHeadersAreOpen)
{
    const std::string got = InChild({{"HTTP_COOKIE", "num=123; text=abc; big=1234567890"}}, [] {
        HQVServer server;
        HObject* cookies = HSystem::GetInstance().GetObject("Cookie");
        std::string out;
        for (const char* name : {"num", "text", "big", "missing"}) {
            const HValue* value = cookies->GetProperty(name);
            out += std::string(value->GetTag() == HValue::kInteger ? "int:" : "text:") + value->GetString() + "|";
        }
        CapturedOutput output;
        HValue value;
        cookies->SetProperty("late", value.SetInt(5));
        server.MarkHeaderWritten();
        cookies->SetProperty("later", value.SetInt(6));
        return out + output.Text();
    });
    EXPECT_EQ(got, "int:123|text:abc|text:1234567890|text:|Set-Cookie: late=5; SameSite=Lax\r\n");
}

// A page's value cannot add attributes of its own, as Python's cookie
// readers see the line.
TEST(CookieObject, APageValueAddsNoAttributes)
{
    const std::string line = InChild({}, [] {
        HQVServer server;
        CapturedOutput output;
        HValue value;
        HSystem::GetInstance().GetObject("Cookie")->SetProperty(
            "note", value.SetString("a; domain=evil.example; Secure;\r\nSet-Cookie: evil=1; path=/x"));
        return output.Text();
    });
    const picojson::array read = ReadBack({line});
    ASSERT_EQ(read.size(), 1u) << line;
    const picojson::object& cookie = read[0].get<picojson::object>();
    EXPECT_EQ(cookie.at("lines").get<double>(), 1.0) << line;
    const picojson::array& pairs = cookie.at("pairs").get<picojson::array>();
    ASSERT_EQ(pairs.size(), 2u) << line;
    EXPECT_EQ(pairs[0].get<picojson::array>()[0].get<std::string>(), "note") << line;
    EXPECT_EQ(pairs[1].get<picojson::array>()[0].get<std::string>(), "SameSite") << line;
    EXPECT_EQ(line.find(';'), line.find("; SameSite=Lax")) << line;
}

TEST(LoginCookie, SignedValueReadsBackOnlyWithItsKey)
{
    const HBasicString<> value = MakeLoginCookieValue("taro", "ctx", 1700000000, "KEY0KEY1KEY2KEY3");
    HLoginCookie cookie;
    ASSERT_TRUE(ReadLoginCookieValue(value.GetText(), "KEY0KEY1KEY2KEY3", cookie));
    EXPECT_STREQ(cookie.account.GetText(), "taro");
    EXPECT_STREQ(cookie.context.GetText(), "ctx");
    EXPECT_EQ(cookie.expires, 1700000000);
    EXPECT_FALSE(ReadLoginCookieValue(value.GetText(), "OTHERKEY00000000", cookie));
    EXPECT_FALSE(ReadLoginCookieValue("not scrambled", "KEY0KEY1KEY2KEY3", cookie));
    EXPECT_FALSE(ReadLoginCookieValue("", "KEY0KEY1KEY2KEY3", cookie));

    // The plain form ends in the HMAC-SHA-256 of the fields under the key,
    // as Python's hmac computes it.
    HBasicString<> plain;
    ASSERT_TRUE(UnscrambleText(plain, value.GetText(), nullptr));
    const std::string digest = RunPythonReference("hmac_sha256_hex.py", "KEY0KEY1KEY2KEY3\ntaro:ctx:1700000000");
    EXPECT_EQ(std::string(plain.GetText()), "taro:ctx:1700000000:" + digest);
}

TEST(LoginCookie, AlteredFieldsOrAColonInTheAccountFail)
{
    const HBasicString<> value = MakeLoginCookieValue("taro", "ctx", 1700000000, "K");
    HBasicString<> plain;
    ASSERT_TRUE(UnscrambleText(plain, value.GetText(), nullptr));
    const std::string original = plain.GetText();
    for (const std::string& forged : {"jiro" + original.substr(4), original.substr(0, 9) + "2" + original.substr(10),
                                      std::string("taro:ctx:1700000000")}) {
        HBasicString<> scrambled;
        ScrambleText(scrambled, forged.c_str(), -1);
        HLoginCookie cookie;
        EXPECT_FALSE(ReadLoginCookieValue(scrambled.GetText(), "K", cookie)) << forged;
    }
    HLoginCookie cookie;
    EXPECT_FALSE(ReadLoginCookieValue(MakeLoginCookieValue("a:b", "ctx", 1700000000, "K").GetText(), "K", cookie));
}

// Without a signing key of its own an installation accepts and writes no
// login cookie, so a key known from elsewhere opens nothing.
TEST(LoginCookie, AcceptedUntilItsExpirySecondForItsContextAndKeyOnly)
{
    const HBasicString<> value = MakeLoginCookieValue("taro", "ctx", 1700000000, "Q7V2L9C4K8X1M5T3");
    const struct {
        const char* key;
        int32_t now;
        const char* context;
        const char* expected;
    } cases[] = {
        {"Q7V2L9C4K8X1M5T3", 1700000000, "ctx", "taro"},
        {"Q7V2L9C4K8X1M5T3", 1700000001, "ctx", "-"},
        {"Q7V2L9C4K8X1M5T3", 1699999000, "other", "-"},
        {"", 1699999000, "ctx", "-"},
    };
    for (const auto& c : cases) {
        HBasicString<> account;
        const bool valid = CheckLoginCookieValue(
            value.GetText(),
            [&](const char* name) { return HBasicString<>(std::string(name) == "taro" ? c.key : "other"); }, c.now,
            c.context, account);
        EXPECT_EQ(valid ? std::string(account.GetText()) : "-", c.expected) << c.key << " " << c.now << " " << c.context;
    }
    const std::string written = InChild({}, [] {
        HQVServer server;
        CapturedOutput output;
        return std::to_string(WriteLoginCookie("taro", "ctx", "", 1700000000)) + output.Text();
    });
    EXPECT_EQ(written, "0");
}

TEST(LoginCookie, WrittenHttpOnlyWithTheAttributesPathAndDomain)
{
    const std::string lines = InChild({{"SCRIPT_NAME", "/gw/qv.cgi"}}, [] {
        HQVServer server;
        CapturedOutput output;
        SetLoginCookie("VALUE", "path=/shared/; domain=example.com");
        SetLoginCookie("VALUE", "");
        const bool deletedNull = DeleteLoginCookie(nullptr);
        DeleteLoginCookie("domain=example.com");
        return output.Text() + (deletedNull ? "null deleted" : "null refused");
    });
    EXPECT_EQ(lines,
              "Set-Cookie: TX_CLOGIN=VALUE; path=/shared/; domain=example.com; HttpOnly; SameSite=Lax\r\n"
              "Set-Cookie: TX_CLOGIN=VALUE; HttpOnly; SameSite=Lax\r\n"
              "Set-Cookie: TX_CLOGIN=; expires=Thu, 01-Jan-1970 00:00:00 GMT; domain=example.com; HttpOnly; "
              "SameSite=Lax\r\n"
              "null refused");
}
