// HSearchCommand: the command object "Search", what a user typed into a
// search form ("2024/3/5", "2024/3/5 9:07") turned into date values and
// back. Numbers are read the way the C library's atol reads them.
#pragma once

#include "QV/command/HCommandBase.h"

class HSearchCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // A date as "Y/M/D", a time stamp as "Y/M/D h:mm" of its local time,
    // anything else its text.
    const HValue* GetSearchString(HArgs& args);
    // A date and time; without a typed time, hour and minute 255.
    const HValue* GetSearchDateTime(HArgs& args);
    const HValue* GetSearchDate(HArgs& args);
};
