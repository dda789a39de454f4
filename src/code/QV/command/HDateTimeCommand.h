// HDateTimeCommand: the command object "DateTime", dates and times built and
// checked from the numbers or the form fields (N.Year, N.Month, N.Day;
// N.Hour, N.Minute, N.Second) that a page posts, so that a bad field leaves
// the combined request value N empty or today rather than a wrong date.
#pragma once

#include "QV/command/HCommandBase.h"

class HDateTimeCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // The date, time or date and time of the numbers; null when not valid.
    const HValue* GetDate(HArgs& args);
    const HValue* GetTime(HArgs& args);
    const HValue* GetDateTime(HArgs& args);
    // Request value N emptied, set to today (a date) or midnight (a time), or
    // left, by what its fields hold; null.
    const HValue* RegulateDate(HArgs& args);
    const HValue* RegulateTime(HArgs& args);
    // The last year a date field offers: this year + 7 (2000 before 1993).
    const HValue* GetTermYear(HArgs& args);
};
