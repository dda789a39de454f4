// A pinned time zone and a clean log state for the log tests.
#include "LogTestSupport.h"

#include "TXTools/LogChannels.h"
#include "TXTools/LogContext.h"

#include <cstdlib>
#include <ctime>

namespace logtest {

ScopedTimeZone::ScopedTimeZone(const char* zone)
{
    const char* current = std::getenv("TZ");
    m_wasSet = current != nullptr;
    m_saved = m_wasSet ? current : "";
    setenv("TZ", zone, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_wasSet)
        setenv("TZ", m_saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

void ResetLogState()
{
    CloseAllLogFiles();
    SetLogContext(0, "", "", "");
}

} // namespace logtest
