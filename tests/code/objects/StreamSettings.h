// Test helper: changes the process-wide store stream settings for one scope
// and puts the defaults back afterwards, so no test leaks them into another.
#pragma once

#include <cstdint>

#include "objects/store/HDatabaseBuffer.h"

class StreamSettings {
public:
    StreamSettings(bool strict, int32_t maxLength)
    {
        SetReadLengthCheck(strict);
        SetMaxReadLength(maxLength);
    }
    ~StreamSettings()
    {
        SetReadLengthCheck(true);
        SetMaxReadLength(-1);
    }
    StreamSettings(const StreamSettings&) = delete;
    StreamSettings& operator=(const StreamSettings&) = delete;
};
