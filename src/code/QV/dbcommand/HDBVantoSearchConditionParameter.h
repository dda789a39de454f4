// HDBVantoSearchConditionParameter: the search form of a database read from
// the request's parameters. The form sends each condition as several inputs
// (a date as year, month and day, a time span as days, hours, minutes and
// seconds); the reader joins them into the one text per condition that the
// search conditions read, after the condition's field type, and refuses
// parts that spell no value. Group 1's names are the bare words ("FID0"),
// groups 2 and 3 add the group number and "_" ("FID2_0").
#pragma once

#include <cstdint>
#include <string>

#include "QVObject/db/search/DBSearchConditionParameter.h"
#include "TXTools/values/HValue.h"

class HCGIArgs;
class HDBField;

class HDBVantoSearchConditionParameter : public HDBSearchConditionParameter {
public:
    static constexpr uint32_t kGroups = 3;

    explicit HDBVantoSearchConditionParameter(HCGIArgs& args) : m_args(&args) {}

    // Always 3.
    uint32_t GetGroupCount() override { return kGroups; }
    // The parameters as integers, 0 when absent.
    int GetOR(uint32_t group) override;
    int GetFuzzy(uint32_t group) override;
    uint32_t GetConditionCount(uint32_t group) override;
    HBasicString<> GetFID(uint32_t group, uint32_t index) override;
    // By the condition's field: "Day" with date and time parts gives the
    // date, time or date-time they spell, a time or date span the total of
    // its parts; other texts pass unchanged. HServerException 501 for a
    // field the request's database "DID" lacks, 10401, 10404 or 10415 for
    // date, time or date-time parts that spell none, HQVException 13911 for
    // a span part that is not digits (or a total beyond 32 bits).
    HBasicString<> GetText(uint32_t group, uint32_t index) override;
    HBasicString<> GetExpr(uint32_t group, uint32_t index) override;
    // 1 when the parameter is there and not empty.
    int IsLogin(uint32_t group, uint32_t index) override;
    // 1 unless the value text is "DaySpan"; then the count parameter, which
    // must be an integer of at least 1 (HQVException 13912) whose span from
    // today stays within the years 1 to 32766 (13913).
    int32_t GetDaySpanValue(uint32_t group, uint32_t index) override;
    HBasicString<> GetDaySpanExpr(uint32_t group, uint32_t index) override;
    uint32_t GetDayValue(uint32_t group, uint32_t index) override;

private:
    // The group-level name ("OR", "OR2"); empty for a group outside 1 to 3.
    static std::string GroupName(const char* word, uint32_t group);
    // The condition-level prefix ("FID", "FID2_"); empty outside 1 to 3.
    static std::string Prefix(const char* word, uint32_t group);
    // The request parameter of prefix and index; null value when absent.
    const HValue& Parameter(const char* word, uint32_t group, uint32_t index) const;
    HBasicString<> ParameterText(const char* word, uint32_t group, uint32_t index) const;
    // A date or time part ("Date0.Year") through the page's name lookup.
    static HValue Part(const std::string& prefix, uint32_t index, const char* part);

    HBasicString<> DateText(uint32_t group, uint32_t index) const;
    HBasicString<> TimeText(uint32_t group, uint32_t index, bool seconds) const;
    HBasicString<> DateTimeText(uint32_t group, uint32_t index, bool seconds) const;
    HBasicString<> TimeSpanText(uint32_t group, uint32_t index, HDBField& field) const;
    HBasicString<> DateSpanText(uint32_t group, uint32_t index, HDBField& field) const;

    HCGIArgs* m_args;
};

// The field a condition on the field id compares, and its type: a lookup
// field's related field (none while its relation cannot be used), a time
// calculation's result type. exists is false for an id the database lacks.
struct HDBConditionField {
    HDBField* field = nullptr;
    int32_t type = -1;
    bool exists = false;
};
HDBConditionField ResolveConditionField(uint32_t did, uint32_t fid);

// The process's reader over the request's parameters.
HDBVantoSearchConditionParameter& GetSearchConditionParameter();
