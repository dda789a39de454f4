// The parameter readers on real parsed envelopes: where the root is found,
// how items and attributes are read and counted, the text conversions, and
// names that would change an expression's meaning finding nothing.
#include "QV/papi/HPApiParamsFinder.h"

#include <gtest/gtest.h>

#include <string>

#include "QV/papi/PApiConventions.h"
#include "TXTools/process/HException.h"
#include "script/HXPathDocument.h"

namespace {

// Exercises the general parameter finder on parsed SOAP envelopes, and the free text conversions
// it shares its rules with. Envelope supplies the SOAP shell; the fixture's Load parses it and
// returns the finder tied to that document, so reading comes after loading. A missing value is
// answered with 0, while a date attribute that is present but unreadable raises an HQVException
// whose cause names the attribute. The last tests need no envelope: they call the conversions
// directly or use a finder with no document.
std::string Envelope(const std::string& body)
{
    return "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>" + body +
           "</soap:Body></soap:Envelope>";
}

class ParamsFinder : public testing::Test {
protected:
    HPApiParamsFinder& Load(const std::string& body)
    {
        const std::string text = Envelope(body);
        EXPECT_EQ(m_document.Parse(HBasicString<>(text.c_str(), static_cast<int>(text.size()))), 1);
        EXPECT_EQ(m_document.RegisterNamespace("soap", "http://www.w3.org/2003/05/soap-envelope"), 1);
        return m_finder;
    }
    // Must stay above the finder, which is built from its address and has to be destroyed first.
    HXPathDocument m_document;
    HPApiParamsFinder m_finder{&m_document};
};

TEST_F(ParamsFinder, ItemsAreReadFromTheFirstParametersElementAtAnyDepth)
{
    HPApiParamsFinder& finder = Load("<x:Wrap xmlns:x=\"urn:a\"><x:Inner><parameters start=\"2024-03-05T09:00:00Z\">"
                                     "<request_token>t</request_token><user_id>5</user_id>"
                                     "<user_id>12abc</user_id><user_id>-1</user_id>"
                                     "<event id=\"7\" version=\"1700000000\"/></parameters></x:Inner></x:Wrap>");
    int32_t count = 0;
    EXPECT_EQ(finder.CountItems(count, "user_id"), 1);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(finder.CountItems(count, nullptr), 1);
    EXPECT_EQ(count, 4);  // three user_id and one event; the token not counted
    uint32_t number = 0;
    // Numbers are read from the front of the text: "12abc" gives 12, and "-1" wraps to 4294967295,
    // the largest 32-bit value. Position 4 is past the last user_id and answers 0.
    EXPECT_EQ(finder.GetItemULong("user_id", 1, number), 1);
    EXPECT_EQ(number, 5u);
    EXPECT_EQ(finder.GetItemULong("user_id", 2, number), 1);
    EXPECT_EQ(number, 12u);
    EXPECT_EQ(finder.GetItemULong("user_id", 3, number), 1);
    EXPECT_EQ(number, 4294967295u);
    EXPECT_EQ(finder.GetItemULong("user_id", 4, number), 0);
    EXPECT_EQ(finder.GetItemId("event", 1, number), 1);
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(finder.GetItemVersion("event", 1, number), 1);
    EXPECT_EQ(number, 1700000000u);
    HDateTime start{};
    EXPECT_EQ(finder.GetAttrDateTime("start", start), 1);
    // An absent attribute is no fault: the call answers 0 without throwing.
    EXPECT_EQ(finder.GetAttrDateTime("end", start), 0);
}

TEST_F(ParamsFinder, TwoParametersElementsFindNothing)
{
    // With two parameters elements there is no single root, so not even the first one's item is
    // read.
    HPApiParamsFinder& finder = Load("<a><parameters><n>1</n></parameters></a><b><parameters><n>2</n></parameters></b>");
    HBasicString<> text;
    EXPECT_EQ(finder.GetItemText("n", 1, text), 0);
}

TEST_F(ParamsFinder, AnUnreadableDateAttributeIsAFaultNamingIt)
{
    HPApiParamsFinder& finder = Load("<parameters start=\"tomorrow\" day=\"2023/02/03\" other=\"2023-02-30\"/>");
    HDateTime start{};
    // The try block is used instead of EXPECT_THROW because the exception's code is checked too.
    // ADD_FAILURE catches the case where nothing is thrown.
    try {
        finder.GetAttrDateTime("start", start);
        ADD_FAILURE() << "no exception";
    } catch (const HQVException& e) {
        EXPECT_EQ(e.GetCode(), papi::kBadParameter);
        EXPECT_STREQ(papi::GetErrorCause(), "start");
    }
    HDate date{};
    EXPECT_THROW(finder.GetAttrDate("day", date), HQVException);
    EXPECT_STREQ(papi::GetErrorCause(), "day");
    // Read as written, valid or not.
    EXPECT_EQ(finder.GetAttrDate("other", date), 1);
    // 30 February has the right form, so it is read as it stands; whether such a day exists is
    // left to IsValid.
    EXPECT_EQ(date.month, 2);
    EXPECT_EQ(date.day, 30);
    EXPECT_FALSE(date.IsValid());
}

// Names are part of the expression: one that is not a plain XML name finds
// nothing, however it is shaped, while the real names beside it are found.
TEST_F(ParamsFinder, NamesThatWouldWidenTheExpressionFindNothing)
{
    HPApiParamsFinder& finder = Load("<parameters secret=\"s\"><user_id>5</user_id><hidden>h</hidden></parameters>");
    for (const char* name : {"user_id' or '1'='1", "*", "user_id'][1]|//*[name()='hidden", "hidden']|//*['",
                             "", "1abc", "a b", "user_id\"", "@secret", "a:b:c", ":x", "x:",
                             "x' or name()='user_id", "x|//@secret", "x]|//*[1"}) {
        HBasicString<> text;
        int32_t count = -1;
        EXPECT_EQ(finder.GetItemText(name, 1, text), 0) << name;
        EXPECT_EQ(finder.GetAttrText(name, text), 0) << name;
        // The count starts at -1, so a call that never wrote it would fail. An empty name counts
        // like a null one, giving 2 for user_id and hidden, whereas a malformed name gives 0.
        finder.CountItems(count, name);
        EXPECT_EQ(count, *name ? 0 : 2) << name;
    }
    HBasicString<> text;
    EXPECT_EQ(finder.GetItemText("user_id", 1, text), 1);
    EXPECT_STREQ(text.GetText(), "5");
    EXPECT_EQ(finder.GetAttrText("secret", text), 1);
}

TEST(ParamConversions, FollowTheScanfForms)
{
    // Leading blanks and trailing text are tolerated, but some digits must be there: "abc" and the
    // empty text answer 0.
    const struct {
        const char* text;
        int ok;
        uint32_t value;
    } unsignedCases[] = {{"12abc", 1, 12}, {"-1", 1, 4294967295u}, {"abc", 0, 0}, {"  42", 1, 42}, {"", 0, 0}};
    for (const auto& c : unsignedCases) {
        uint32_t out = 0;
        EXPECT_EQ(ParseParamULong(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.text;
        }
    }
    // Unlike numbers, booleans must match as a whole: "true " with its trailing blank is refused,
    // and so is "1".
    const struct {
        const char* text;
        int ok;
        int value;
    } boolCases[] = {{"TRUE", 1, 1}, {"false", 1, 0}, {"1", 0, 0}, {"true ", 0, 0}};
    for (const auto& c : boolCases) {
        int out = -1;
        EXPECT_EQ(ParseParamBool(c.text, out), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out, c.value) << c.text;
        }
    }
    HTime time{};
    // Hour 24 is accepted and kept as 24, not turned into 0 of the next day.
    EXPECT_EQ(ParseParamTime("24:00:00", time), 1);
    EXPECT_EQ(time.hour, 24);
    EXPECT_EQ(ParseParamTime("9.00", time), 0);
    int32_t number = 0;
    EXPECT_EQ(ParseParamLong("-17x", number), 1);
    EXPECT_EQ(number, -17);
}

TEST(ParamConversions, ADateTimeWithAZoneIsThatInstantWithoutOneLocalTime)
{
    time_t stamp = 0;
    ASSERT_EQ(ParseParamTimeStamp("2024-03-05T00:00:00Z", stamp), 1);
    EXPECT_EQ(stamp, 1709596800);
    // Nine in the morning at +09:00 is midnight UTC, so the stamp equals the one above.
    ASSERT_EQ(ParseParamTimeStamp("2024-03-05T09:00:00+09:00", stamp), 1);
    EXPECT_EQ(stamp, 1709596800);
    std::tm local{};
    // struct tm counts years from 1900 and months from 0, so 124 and 2 mean March 2024. A tm_isdst
    // of -1 lets mktime decide on daylight saving, which keeps the test independent of the
    // machine's zone.
    local.tm_year = 124;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_isdst = -1;
    ASSERT_EQ(ParseParamTimeStamp("2024-03-05T00:00:00", stamp), 1);
    EXPECT_EQ(stamp, std::mktime(&local));
}

TEST(ParamsFinderWithoutDocument, FindsNothing)
{
    HPApiParamsFinder finder(nullptr);
    // Starts at 5 to show that the count is set to 0 even when there is no document to look in.
    int32_t count = 5;
    HBasicString<> text;
    EXPECT_EQ(finder.CountItems(count, nullptr), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(finder.GetItemText("a", 1, text), 0);
}

}  // namespace
