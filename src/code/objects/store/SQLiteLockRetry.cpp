// The process-wide retry budget (see SQLiteLockRetry.h). A monotonic clock
// measures the budget so that a change of the wall clock cannot stretch or
// cut the wait.
#include "objects/store/SQLiteLockRetry.h"

#include <sqlite3.h>

#include <chrono>

#include "TXTools/files/MessageWait.h"

namespace {

constexpr int kRetryStepMilliseconds = 10;

using Clock = std::chrono::steady_clock;

int g_budgetSeconds = 0;
bool g_started = false;
Clock::time_point g_start;

}  // namespace

HRetryBudgetScope::HRetryBudgetScope(int seconds)
{
    g_budgetSeconds = seconds > 0 ? seconds : 0;
    g_started = false;
}

HRetryBudgetScope::~HRetryBudgetScope()
{
    g_budgetSeconds = 0;
    g_started = false;
}

bool CheckRetry(int& lastResult)
{
    if (g_budgetSeconds <= 0)
        return false;
    const Clock::time_point now = Clock::now();
    if (!g_started) {
        g_start = now;
        g_started = true;
    }
    if (now - g_start > std::chrono::seconds(g_budgetSeconds)) {
        lastResult = SQLITE_BUSY;
        return false;
    }
    PumpMessagesAndWait(kRetryStepMilliseconds);
    return true;
}
