// A value as the Python models of the search conditions read it: its tag,
// its text form and its payload ("v": number, [year, month, day] or text).
#pragma once

#include <picojson.h>

#include <string>

#include "TXTools/values/HDate.h"
#include "TXTools/values/HValue.h"

inline picojson::value Describe(const HValue& value)
{
    picojson::object out;
    out["tag"] = picojson::value(static_cast<double>(value.GetTag()));
    out["text"] = picojson::value(std::string(value.GetString()));
    switch (value.GetTag()) {
    case HValue::kInteger:
    case HValue::kTimeStamp:
        out["v"] = picojson::value(static_cast<double>(value.GetInt()));
        break;
    case HValue::kReal:
        out["v"] = picojson::value(value.GetDouble());
        break;
    case HValue::kDate: {
        const HDate date = *value.GetDate();
        out["v"] = picojson::value(picojson::array{picojson::value(static_cast<double>(date.year)),
                                                   picojson::value(static_cast<double>(date.month)),
                                                   picojson::value(static_cast<double>(date.day))});
        break;
    }
    default:
        out["v"] = picojson::value(std::string(value.GetString()));
    }
    return picojson::value(out);
}
