// HPApiScheduleParamsFinder: the parameters of the Schedule service's
// follows, temporary-event candidates and free-time search: the i-th
// "follow", "follow_id" and "candidate" element, the k-th "member" with
// its user, organization or facility, and the search's attributes. Each
// reader answers 1 when the value was found and converted, else 0 with its
// output unchanged; the candidates' bounds throw as noted.
#pragma once

#include <cstdint>
#include <ctime>

#include <string>

#include "QV/papi/HPApiParamsFinder.h"

class HPApiScheduleParamsFinder : public HPApiParamsFinder {
public:
    using HPApiParamsFinder::HPApiParamsFinder;

    int GetFollowEventId(int32_t i, uint32_t& out) { return ULongAt(Element("follow", i) + "/@event_id", out); }
    int GetFollowContent(int32_t i, HBasicString<>& out) { return TextAt(Element("follow", i) + "/@content", out); }
    // A date that is present but does not read is no date.
    int GetFollowDate(int32_t i, HDate& out);
    // "<event id>-<follow id>".
    int GetFollowId(int32_t i, uint32_t& eventId, uint32_t& followId);

    int32_t CountCandidates() { return CountAt("/*[name()='candidate']"); }
    int GetCandidateEventId(int32_t i, uint32_t& out)
    {
        return ULongAt(Element("candidate", i) + "/@event_id", out);
    }
    int GetCandidateFacilityId(int32_t i, uint32_t& out)
    {
        return ULongAt(Element("candidate", i) + "/@facility_id", out);
    }
    // The bound "start" or "end" of the i-th candidate as a local date-time
    // and as seconds since 1970; present but no ISO 8601 date-time: the
    // cause is the bound's name and HQVException 19106 is thrown.
    int GetCandidateBound(int32_t i, const char* bound, HDateTime& local, time_t& instant);

    int32_t CountMembers() { return CountAt("/*[name()='member']"); }
    // kind is "user", "organization" or "facility".
    int GetMemberId(int32_t k, const char* kind, uint32_t& out);

    int GetSearchCondition(HBasicString<>& out) { return GetAttrText("search_condition", out); }
    // "h:m:s" as minutes (h * 60 + m; the seconds are not used).
    int GetSearchTime(int32_t& minutes);

    // The attribute of the i-th "operation" element.
    int GetOperationText(int32_t i, const char* name, HBasicString<>& out);

private:
    static std::string Element(const char* name, int32_t i)
    {
        return std::string("/*[name()='") + name + "'][" + std::to_string(i) + "]";
    }
    int TextAt(const std::string& tail, HBasicString<>& out);
    int ULongAt(const std::string& tail, uint32_t& out);
    int32_t CountAt(const std::string& tail);
};
