// Runs an action in a forked child once the test process has begun to wait
// in a retry loop, for tests of such loops: the test process meets the
// obstacle at its first try and sees it go while it retries. The child
// watches the test process's state instead of guessing a delay, so a slow
// machine changes nothing; the loops get kPatientTries tries kRetryWait
// milliseconds apart, which a quick machine ends at the second try.
#pragma once

#include <functional>
#include <sys/types.h>

constexpr int kPatientTries = 6000;
constexpr int kRetryWait = 10;

class LaterInChild {
public:
    // Make it right before the retrying call: the child acts at the test
    // process's first sleep after that, which is the loop's first wait.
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
