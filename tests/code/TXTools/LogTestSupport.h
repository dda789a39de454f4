// Test support for the log channels: a pinned time zone and a clean channel
// state (no open files, no request context).
#pragma once

#include "ScopedTimeZone.h"

namespace logtest {

// Pins TZ for the life of the object (the prefix's local time depends on it).
using ::ScopedTimeZone;

// Closes every log file and clears the request context.
void ResetLogState();

} // namespace logtest
