// HTimeSpanFormat: the display settings of a time-span value, read once from
// the properties of a settings object ("UnitDay", "UnitHour", "UnitMinute",
// "UnitSecond", "ViewFormat"). The viewer that owns it interprets them. The
// settings object is any type with GetProperty(name) -> const HValue*, so
// this layer needs no object-model header.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"
#include "TXTools/values/HValue.h"

class HTimeSpanFormat {
public:
    template <typename Settings>
    explicit HTimeSpanFormat(Settings& settings)
        : unitDay(settings.GetProperty("UnitDay")->GetInt()),
          unitHour(settings.GetProperty("UnitHour")->GetInt()),
          unitMinute(settings.GetProperty("UnitMinute")->GetInt()),
          unitSecond(settings.GetProperty("UnitSecond")->GetInt()),
          viewFormat(settings.GetProperty("ViewFormat")->GetString())
    {
    }

    int32_t unitDay;
    int32_t unitHour;
    int32_t unitMinute;
    int32_t unitSecond;
    HBasicString<> viewFormat;
};
