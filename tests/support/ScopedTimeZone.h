// Test helper: pins the process's TZ for the life of the object and puts
// back what was there before (or nothing), re-reading it both times.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        const char* current = std::getenv("TZ");
        m_wasSet = current != nullptr;
        m_saved = m_wasSet ? current : "";
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_wasSet)
            setenv("TZ", m_saved.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::string m_saved;
    bool m_wasSet;
};
