// HSchedEvent: one scheduler entry handed to page scripts: its weekday,
// start and end time, any key of its section and any argument of its
// argument text.
#pragma once

#include "TXTools/files/HConfigSection.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HObject.h"

class HHashMapStringToValue;

class HSchedEvent : public HObject {
public:
    explicit HSchedEvent(const HConfigSection& section);

    // "WDay", "StartTime" and "EndTime" (ASCII case ignored); other names are
    // the section's keys, then the arguments; else the null value.
    const HValue* GetProperty(const char* name) override;

    // The option and name=value pieces of an argument text as values; quotes
    // written when the text was stored stay in the values.
    static void ParseArgumentMap(const char* text, HHashMapStringToValue& out);
    // The argument name of argumentsValue: false with out null when absent,
    // false with out unchanged when its value is empty, else true.
    static bool GetArgument(const char* name, const HValue& argumentsValue, HValue& out);

private:
    HConfigSection m_section;
    HValue m_result;
};
