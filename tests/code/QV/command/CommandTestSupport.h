// Test helpers of the command objects: argument lists made in one
// expression, request parameters set for one test, and the dispatch check
// every command class shares.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ArgumentsHost.h"
#include "QV/server/HCGIArgs.h"
#include "ValueMakers.h"
#include "objects/model/HArgs.h"

struct CommandArgs : HArgs {
    CommandArgs() = default;
    CommandArgs(std::initializer_list<HValue> values)
    {
        for (const HValue& value : values)
            Add(value);
    }
    explicit CommandArgs(const std::vector<HValue>& values)
    {
        for (const HValue& value : values)
            Add(value);
    }
};

// The request parameters of the process, empty at the start and the end of
// a test; the page language reads the same list.
class RequestParameters : public ArgumentsHost {
public:
    RequestParameters() { GetRequestArgs().DeleteAll(); }
    ~RequestParameters() override { GetRequestArgs().DeleteAll(); }
    HProperties& GetRequestParameters() override { return GetRequestArgs(); }

    // Adds one more parameter of that name (a repeated name keeps both).
    void Add(const char* name, const HValue& value) { GetRequestArgs().Add(name)->GetValue() = value; }
    void Set(const char* name, const char* text) { Add(name, TextValue(text)); }
};

inline HValue DateOf(int year, int month, int day)
{
    HDate date = HDate::None();
    date.Set(year, month, day);
    return HValue().SetDate(date);
}

inline HValue TimeOf(int hour, int minute, int second = 0)
{
    HTime time = HTime::None();
    time.Set(hour, minute, second, 0);
    return HValue().SetTime(time);
}

// Every method name of a table in three letter cases: the name as written,
// all lower case, all upper case.
inline std::vector<std::string> LetterCases(const char* name)
{
    std::string lower = name, upper = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return {name, lower, upper};
}

// Names that no command table holds.
inline const char* const kUnknownMethods[] = {"", "Unknown", " GetDate", "Get Date", "GetDate2"};
