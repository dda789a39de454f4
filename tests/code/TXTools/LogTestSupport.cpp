// A clean log state for the log tests.
#include "LogTestSupport.h"

#include "TXTools/logs/LogChannels.h"
#include "TXTools/logs/LogContext.h"

namespace logtest {

void ResetLogState()
{
    CloseAllLogFiles();
    SetLogContext(0, "", "", "");
}

} // namespace logtest
