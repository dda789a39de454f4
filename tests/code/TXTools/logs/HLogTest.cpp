// The fields of an operation-log record: when a field is quoted, what the
// request contributes (URL with secrets masked, user, client address), and
// a process without a system object.
#include "TXTools/logs/HLog.h"

#include <gtest/gtest.h>

#include <string>

#include "FakeRequest.h"
#include "TXTools/files/Environment.h"
#include "TXTools/process/HRequestServices.h"

namespace {

// Connects the log functions to a fake request. The services pointer and the environment variables
// are process-wide, so TearDown resets them; the pointer must not outlive the request member it
// refers to.
class HLogFields : public ::testing::Test {
protected:
    void SetUp() override { SetRequestServices(&request); }
    void TearDown() override
    {
        SetRequestServices(nullptr);
        PutEnv("SCRIPT_NAME=");
        PutEnv("QUERY_STRING=");
    }
    static void SetRequestEnv(const std::string& scriptName, const std::string& query)
    {
        PutEnv(("SCRIPT_NAME=" + scriptName).c_str());
        PutEnv(("QUERY_STRING=" + query).c_str());
    }

    FakeRequest request;
};

}  // namespace

TEST(HLogField, QuotedOnlyWhenACSVReaderWouldMisreadIt)
{
    // A comma, a quote or a line break forces quotes, and inner quotes are doubled. The flag adds
    // quotes to plain text too, but an empty or null text stays empty in either case.
    const struct {
        const char* text;
        bool quote;
        const char* written;
    } cases[] = {
        {"plain", false, "plain"},
        {"", false, ""},
        {nullptr, false, ""},
        {"a,b", false, "\"a,b\""},
        {"say \"hi\"", false, "\"say \"\"hi\"\"\""},
        {"two\r\nlines", false, "\"two\r\nlines\""},
        {"lf\nonly", false, "\"lf\nonly\""},
        {"日本語", false, "日本語"},
        {"detail", true, "\"detail\""},
        {"", true, ""},
    };
    for (const auto& c : cases) {
        HBasicString<> line;
        AppendLogField(line, c.text, c.quote);
        EXPECT_STREQ(line.GetText(), c.written) << (c.text ? c.text : "(null)");
    }
}

TEST(HLogField, CommaOnlyBetweenFields)
{
    HBasicString<> line;
    AppendLogField(line, "NOTIFY");
    // An empty field still gets its separating comma; otherwise the later fields would move one
    // column to the left.
    AppendLogField(line, "");
    AppendLogField(line, "x,y");
    EXPECT_STREQ(line.GetText(), "NOTIFY,,\"x,y\"");
}

TEST(HLogField, TimeStampText)
{
    HDateTime now;
    // The final 99 is a fraction of the second and must not show up in the text.
    now.Set(2024, 3, 1, 9, 5, 7, 99);
    HBasicString<> text;
    HLog::GetTimeStampText(now, text);
    EXPECT_STREQ(text.GetText(), "2024-03-01 09:05:07");
}

TEST_F(HLogFields, RequestURLIsScriptFileNameAndMaskedQuery)
{
    // Only the part after the last slash is kept. When that part is empty the whole URL is empty,
    // query included, but an empty query still leaves the question mark. The name of a password
    // parameter stays and its value becomes three asterisks.
    const struct {
        const char* scriptName;
        const char* query;
        const char* url;
    } cases[] = {
        {"/cgi-bin/qv.cgi", "page=AdminUser&id=12", "qv.cgi?page=AdminUser&id=12"},
        {"/cgi-bin/qv.cgi", "", "qv.cgi?"},
        {"qv.cgi", "page=Top", "qv.cgi?page=Top"},
        {"/cgi-bin/qv.cgi", "page=Login&Password=hunter2", "qv.cgi?page=Login&Password=***"},
        {"", "page=Top", ""},
        {"/cgi-bin/", "page=Top", ""},
    };
    for (const auto& c : cases) {
        SetRequestEnv(c.scriptName, c.query);
        HBasicString<> url;
        HLog::GetRequestURL(url);
        EXPECT_STREQ(url.GetText(), c.url) << c.scriptName << " ? " << c.query;
    }
}

TEST_F(HLogFields, UserAndAddressComeFromTheRequest)
{
    // The strings start out filled to show that the calls clear them when nobody is logged in,
    // rather than leave old text.
    HBasicString<> id("stale"), name("stale"), address("stale");
    HLog::GetLoginUser(id, name);
    HLog::GetRemoteAddress(address);
    EXPECT_STREQ(id.GetText(), "");
    EXPECT_STREQ(name.GetText(), "");
    EXPECT_STREQ(address.GetText(), "");

    request.loggedIn = true;
    // Larger than a signed 32-bit number can hold (2147483647), so treating the id as signed would
    // show up as a negative number.
    request.userId = 4000000000u;
    request.userName = "山田 太郎";
    request.remoteAddress = "192.0.2.7";
    HLog::GetLoginUser(id, name);
    HLog::GetRemoteAddress(address);
    EXPECT_STREQ(id.GetText(), "4000000000");
    EXPECT_STREQ(name.GetText(), "山田 太郎");
    EXPECT_STREQ(address.GetText(), "192.0.2.7");
}

TEST_F(HLogFields, NoSystemObjectMeansNoUserAndNoAddress)
{
    // Takes away the request that SetUp installed, leaving the functions without an object to ask.
    SetRequestServices(nullptr);
    HBasicString<> id, name, address;
    EXPECT_NO_THROW(HLog::GetLoginUser(id, name));
    EXPECT_NO_THROW(HLog::GetRemoteAddress(address));
    EXPECT_TRUE(id.IsEmpty());
    EXPECT_TRUE(address.IsEmpty());
}

TEST_F(HLogFields, ToCSVLineAppendsTheCommonFieldsAndTheList)
{
    SetRequestEnv("/cgi-bin/qv.cgi", "page=User&pwd=x");
    request.loggedIn = true;
    request.userId = 12;
    request.userName = "Suzuki, Ichiro";
    request.remoteAddress = "203.0.113.9";
    HLog log;
    // List items are written with forced quotes: "last" needs none and gets them all the same,
    // while the empty item remains two adjacent commas.
    log.AddTail("first \"one\"");
    log.AddTail("");
    log.AddTail("last");
    // The line already holds three fields, so the first appended one, the time, starts with a
    // comma. User id, user name, URL, address and the list items follow, then the line end.
    HBasicString<> line("NOTIFY,System,UserAdd");
    log.ToCSVLine(line, "2024-03-31 12:00:00");
    EXPECT_STREQ(line.GetText(),
                 "NOTIFY,System,UserAdd,2024-03-31 12:00:00,12,\"Suzuki, Ichiro\",qv.cgi?page=User&pwd=***,"
                 "203.0.113.9,\"first \"\"one\"\"\",,\"last\"\r\n");

    HBasicString<> bare;
    // An empty log adds no trailing comma after the address, only the line end.
    HLog().ToCSVLine(bare, "2024-03-31 12:00:00");
    EXPECT_STREQ(bare.GetText(), "2024-03-31 12:00:00,12,\"Suzuki, Ichiro\",qv.cgi?page=User&pwd=***,203.0.113.9\r\n")
        << "no comma before the first field of an empty line";
}
