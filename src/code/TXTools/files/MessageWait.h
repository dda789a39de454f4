// The pause between retries of file operations, and the retry loop itself.
// A POSIX process has no window messages to dispatch, so waiting is all that
// is left to do between attempts.
#pragma once

// Waits about the given number of milliseconds (nothing for 0 or less).
void PumpMessagesAndWait(int milliseconds);

// Up to tries calls of attempt (at least one) until one returns true, waiting
// wait milliseconds between calls; whether one succeeded.
template <typename Attempt>
bool RetryWithWait(int tries, int wait, Attempt attempt)
{
    for (int done = 1;; ++done) {
        if (attempt())
            return true;
        if (done >= tries)
            return false;
        PumpMessagesAndWait(wait);
    }
}
