// HUtilCommand: the command object "Util", small helpers of the pages: every
// value of a repeated request parameter, a one-line preview of a text, the
// date a year back and the name of a value's kind.
#pragma once

#include "QV/command/HCommandBase.h"

class HUtilCommand : public HCommandBase {
public:
    const HValue* Call(const char* method, HArgs& args) override;

    // A new value list, kept until the process ends.
    const HValue* GetMultiVariable(HArgs& args);
    // The first line, trimmed on the right, and "..." when more follows.
    const HValue* GetCSVPreview(HArgs& args);
    // The same month and day a year before the date argument, else today.
    const HValue* GetPrevYear(HArgs& args);
    const HValue* ValueType(HArgs& args);
};
