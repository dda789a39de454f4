// A clean log state for the log tests.
#include "LogTestSupport.h"

#include "TXTools/LogChannels.h"
#include "TXTools/LogContext.h"

namespace logtest {

void ResetLogState()
{
    CloseAllLogFiles();
    SetLogContext(0, "", "", "");
}

} // namespace logtest
