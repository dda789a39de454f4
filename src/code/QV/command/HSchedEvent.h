// HSchedEvent: one timed entry of a batch job handed to page scripts: its
// weekday ("WDay", -1 for every day or a list), start ("StartTime") and end
// ("EndTime", the start plus the "-e" time limit of its arguments), any key
// of its section, or any argument of its argument text.
#pragma once

#include "TXTools/files/HConfigSection.h"
#include "objects/model/HObject.h"

class HSchedEvent : public HObject {
public:
    explicit HSchedEvent(const HConfigSection& section);

    const HValue* GetProperty(const char* name) override;

    // The value of the argument of that name in the argument text; false
    // (out the null value) when it is absent, false with out unchanged when
    // its value is empty.
    static bool GetArgument(const char* name, const HValue& arguments, HValue& out);

private:
    HConfigSection m_section{"event"};
    HValue m_result;
};
