// The lock-retry rule of the SQLite stores: while a store opens (or is
// rebuilt), a locked or busy file is retried in 10 ms steps for a budget of
// seconds; outside those operations the budget is 0 and a busy file fails at
// once. The budget is process-wide because SQLite's busy handler of every
// connection made during the open consults it.
#pragma once

// Sets the budget for the life of the scope and restarts the clock; the
// budget is 0 again afterwards.
class HRetryBudgetScope {
public:
    explicit HRetryBudgetScope(int seconds);
    ~HRetryBudgetScope();
    HRetryBudgetScope(const HRetryBudgetScope&) = delete;
    HRetryBudgetScope& operator=(const HRetryBudgetScope&) = delete;
};

// With no budget: false at once. Otherwise the clock starts at the first
// call; while no more than the budget has passed, waits 10 ms and answers
// true; after that sets lastResult to SQLITE_BUSY and answers false.
bool CheckRetry(int& lastResult);
