// Test support for the log channels: a pinned time zone and a clean channel
// state (no open files, no request context).
#pragma once

#include <string>

namespace logtest {

// Pins TZ for the life of the object (the prefix's local time depends on it).
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::string m_saved;
    bool m_wasSet;
};

// Closes every log file and clears the request context.
void ResetLogState();

} // namespace logtest
