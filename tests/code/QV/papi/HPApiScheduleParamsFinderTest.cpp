// The Schedule service's readers of follows, candidates, members and the
// free-time search on parsed envelopes: the texts each accepts and refuses,
// and a candidate's bound that is no date-time naming itself as the fault.
#include "QV/papi/HPApiScheduleParamsFinder.h"

#include <gtest/gtest.h>

#include <string>

#include "QV/papi/PApiConventions.h"
#include "TXTools/process/HException.h"
#include "script/HXPathDocument.h"

namespace {

// The envelope around the parameters, parsed into the document.
bool ParseScheduleParameters(HXPathDocument& document, const std::string& parameters)
{
    const std::string text = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>"
                             "<ScheduleX>" + parameters + "</ScheduleX></soap:Body></soap:Envelope>";
    // The prefix is registered only after a successful parse, since && stops at the first failure;
    // either failing makes the caller's ASSERT_TRUE end the test.
    return document.Parse(HBasicString<>(text.c_str(), static_cast<int>(text.size()))) == 1 &&
           document.RegisterNamespace("soap", "http://www.w3.org/2003/05/soap-envelope") == 1;
}

TEST(ScheduleParamsFinder, FollowIdsAreTwoNumbers)
{
    // Text after the second number is ignored, as in "12-34x", but both numbers must be there. In
    // "1-" the first is readable, yet both outputs keep their 7, so nothing is written until the
    // whole id has been read. 4294967296 is one above the 32-bit maximum and is refused rather
    // than wrapped to 0.
    const struct {
        const char* text;
        bool read;
        uint32_t event, follow;
    } cases[] = {
        {"12-34", true, 12, 34},     {"12-34x", true, 12, 34}, {"12", false, 7, 7},
        {"x-1", false, 7, 7},        {"1-", false, 7, 7},      {"4294967296-1", false, 7, 7},
        {"4294967295-0", true, 4294967295u, 0},
    };
    for (const auto& c : cases) {
        // A fresh document and finder for each row, so no row can read what an earlier one left.
        HXPathDocument document;
        ASSERT_TRUE(ParseScheduleParameters(document, std::string("<parameters><follow_id>") + c.text +
                                                          "</follow_id></parameters>"));
        HPApiScheduleParamsFinder finder(&document);
        uint32_t event = 7, follow = 7;
        EXPECT_EQ(finder.GetFollowId(1, event, follow) != 0, c.read) << c.text;
        EXPECT_EQ(event, c.event) << c.text;
        EXPECT_EQ(follow, c.follow) << c.text;
    }
}

TEST(ScheduleParamsFinder, SearchTimeIsHoursAndMinutes)
{
    // All three fields are required, so "1:00" is refused. Seconds are dropped, not rounded:
    // "0:30:59" gives 30. Hours may pass a day: "25:00:00" gives 25 * 60 = 1500.
    const struct {
        const char* text;
        bool read;
        int32_t minutes;
    } cases[] = {
        {"1:30:00", true, 90}, {"0:30:59", true, 30}, {"25:00:00", true, 1500},
        {"1:00", false, 7},    {"one", false, 7},     {"", false, 7},
    };
    for (const auto& c : cases) {
        HXPathDocument document;
        ASSERT_TRUE(ParseScheduleParameters(document, std::string("<parameters search_time=\"") + c.text + "\"/>"));
        HPApiScheduleParamsFinder finder(&document);
        int32_t minutes = 7;
        EXPECT_EQ(finder.GetSearchTime(minutes) != 0, c.read) << c.text;
        EXPECT_EQ(minutes, c.minutes) << c.text;
    }
}

TEST(ScheduleParamsFinder, CandidatesMembersAndTheirFaults)
{
    HXPathDocument document;
    // The first candidate has a good start and an unreadable end; the second has neither bound.
    ASSERT_TRUE(ParseScheduleParameters(document,
        "<parameters><candidate event_id=\"5\" start=\"2024-07-01T09:00:00Z\" end=\"soon\" facility_id=\"3\"/>"
        "<candidate event_id=\"6\"/><member><user id=\"8\"/></member><member><facility id=\"x\"/></member>"
        "<member><organization id=\"9\"/></member></parameters>"));
    HPApiScheduleParamsFinder finder(&document);
    EXPECT_EQ(finder.CountCandidates(), 2);
    EXPECT_EQ(finder.CountMembers(), 3);
    uint32_t id = 0;
    EXPECT_EQ(finder.GetCandidateEventId(2, id), 1);
    EXPECT_EQ(id, 6u);
    EXPECT_EQ(finder.GetCandidateFacilityId(1, id), 1);
    EXPECT_EQ(id, 3u);
    HDateTime local = HDateTime::None();
    time_t instant = 0;
    EXPECT_EQ(finder.GetCandidateBound(1, "start", local, instant), 1);
    EXPECT_EQ(instant, 1719824400);
    // A missing bound answers 0, while one that is present but unreadable throws, so a caller can
    // tell an open bound from a wrong one.
    EXPECT_EQ(finder.GetCandidateBound(2, "start", local, instant), 0);
    try {
        finder.GetCandidateBound(1, "end", local, instant);
        ADD_FAILURE() << "no fault";
    } catch (const HQVException& e) {
        EXPECT_EQ(e.GetCode(), papi::kBadParameter);
        EXPECT_STREQ(papi::GetErrorCause(), "end");
    }
    // The position counts member elements whatever they hold, and the kind picks the child to
    // read: organization 9 is reached at position 3, not 1. The facility id "x" is no number, so
    // that read answers 0 and leaves the 7 in place.
    uint32_t member = 7;
    EXPECT_EQ(finder.GetMemberId(1, "user", member), 1);
    EXPECT_EQ(member, 8u);
    member = 7;
    EXPECT_EQ(finder.GetMemberId(2, "facility", member), 0);
    EXPECT_EQ(member, 7u);
    EXPECT_EQ(finder.GetMemberId(3, "organization", member), 1);
    EXPECT_EQ(member, 9u);
    // A kind that is no plain name finds nothing.
    EXPECT_EQ(finder.GetMemberId(1, "user']|//*[@id", member), 0);
}

}  // namespace
