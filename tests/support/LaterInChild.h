// Runs an action in a forked child after a short pause, for tests of retry
// loops: the test process meets the obstacle first and sees it go while it
// retries. Such loops get kPatientTries tries kRetryWait milliseconds apart,
// so a quick machine ends early and only one stalled for seconds fails.
#pragma once

#include <functional>
#include <sys/types.h>

constexpr int kPatientTries = 1000;
constexpr int kRetryWait = 10;

class LaterInChild {
public:
    explicit LaterInChild(const std::function<bool()>& action);
    // Waits for the child if Succeeded has not.
    ~LaterInChild();
    LaterInChild(const LaterInChild&) = delete;
    LaterInChild& operator=(const LaterInChild&) = delete;

    // Waits for the child; whether the action ran and returned true.
    bool Succeeded();

private:
    pid_t m_child;
    int m_status = 0;
    bool m_waited = false;
};
