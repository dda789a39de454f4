// The Schedule service's readers of follows, candidates and the free-time
// search (see HPApiScheduleParamsFinder.h). Every tail is built from fixed
// names and numbers, so no request text becomes part of an expression.
#include "QV/papi/HPApiScheduleParamsFinder.h"

#include <cstdio>

#include "QV/papi/PApiConventions.h"

int HPApiScheduleParamsFinder::TextAt(const std::string& tail, HBasicString<>& out)
{
    HBasicString<> path;
    return MakeParamPath(path, tail.c_str(), nullptr) && GetText(path.GetText(), out);
}

int HPApiScheduleParamsFinder::ULongAt(const std::string& tail, uint32_t& out)
{
    HBasicString<> path;
    return MakeParamPath(path, tail.c_str(), nullptr) && GetULong(path.GetText(), out);
}

int32_t HPApiScheduleParamsFinder::CountAt(const std::string& tail)
{
    HBasicString<> path;
    return MakeParamPath(path, tail.c_str(), nullptr) ? Count(path.GetText()) : 0;
}

int HPApiScheduleParamsFinder::GetFollowDate(int32_t i, HDate& out)
{
    HBasicString<> text;
    HDate date = HDate::None();
    if (!TextAt(Element("follow", i) + "/@date", text) || !ParseParamDate(text.GetText(), date))
        return 0;
    out = date;
    return 1;
}

int HPApiScheduleParamsFinder::GetFollowId(int32_t i, uint32_t& eventId, uint32_t& followId)
{
    HBasicString<> text;
    unsigned long event = 0, follow = 0;
    if (!TextAt(Element("follow_id", i) + "/text()", text) ||
        std::sscanf(text.GetText(), "%lu-%lu", &event, &follow) != 2 || event > UINT32_MAX || follow > UINT32_MAX)
        return 0;
    eventId = static_cast<uint32_t>(event);
    followId = static_cast<uint32_t>(follow);
    return 1;
}

int HPApiScheduleParamsFinder::GetCandidateBound(int32_t i, const char* bound, HDateTime& local, time_t& instant)
{
    HBasicString<> text;
    if (!TextAt(Element("candidate", i) + "/@" + bound, text))
        return 0;
    HDateTime read{};
    time_t stamp = 0;
    if (!ParseParamTimeStamp(text.GetText(), stamp) || !ParseParamDateTime(text.GetText(), read))
        PAPI_PARAMETER_ERROR(bound, papi::kBadParameter);
    local = read;
    instant = stamp;
    return 1;
}

int HPApiScheduleParamsFinder::GetMemberId(int32_t k, const char* kind, uint32_t& out)
{
    if (!IsPlainName(kind))
        return 0;
    return ULongAt(Element("member", k) + "/*[name()='" + kind + "']/@id", out);
}

int HPApiScheduleParamsFinder::GetSearchTime(int32_t& minutes)
{
    HBasicString<> text;
    long hours = 0, rest = 0, seconds = 0;
    if (!GetAttrText("search_time", text) || std::sscanf(text.GetText(), "%ld:%ld:%ld", &hours, &rest, &seconds) != 3)
        return 0;
    const long total = hours * 60 + rest;
    if (total < INT32_MIN || total > INT32_MAX)
        return 0;
    minutes = static_cast<int32_t>(total);
    return 1;
}

int HPApiScheduleParamsFinder::GetOperationText(int32_t i, const char* name, HBasicString<>& out)
{
    return IsPlainName(name) && TextAt(Element("operation", i) + "/@" + name, out);
}
