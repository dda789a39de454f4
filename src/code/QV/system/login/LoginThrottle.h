// Failed password logins slow the next attempts at the same account and
// from the same client address, so that passwords cannot be guessed at the
// speed of the server. Each account and each address has a small record in
// the temporary folder ("login-" and a digest of its name: failures, time of
// the last one); the records stay locked from the check to the outcome, so
// that attempts sent at once are answered one after another.
//
// The rule: failures count while each comes within 15 minutes of the one
// before. Four are free; after the fifth the next attempt must wait 1
// second, and the wait doubles with each further failure, up to 5 minutes
// (2^(n-5) seconds after failure n, n >= 5, counted in whole seconds: the
// second of the failure itself does not count). An attempt that
// comes too early is refused without looking at the password and counts
// for nothing. A successful login clears its account's count, not its
// address's.
#pragma once

#include <cstdint>

#include "TXTools/strings/HBasicString.h"

class HLoginThrottle {
public:
    static constexpr int32_t kFailuresBeforeWait = 5;
    static constexpr int32_t kWindowSeconds = 900;
    static constexpr int32_t kLongestWait = 300;

    // Locks the records of account and address (an empty one is skipped) in
    // folder for the lifetime of the object; without a folder nothing is
    // kept and every attempt may go on.
    HLoginThrottle(const char* folder, const char* account, const char* address, int32_t now);
    ~HLoginThrottle();
    HLoginThrottle(const HLoginThrottle&) = delete;
    HLoginThrottle& operator=(const HLoginThrottle&) = delete;

    // False while the account or the address must still wait.
    bool MayTry() const;
    void RecordFailure();
    void RecordSuccess();

    // The seconds an attempt must wait after the last of failures counted.
    static int32_t WaitAfter(int32_t failures);

private:
    struct Record {
        int descriptor = -1;
        int32_t failures = 0;
        int32_t last = 0;
    };
    void Open(Record& record, const char* folder, const char* kind, const char* name);
    void Store(Record& record);

    Record m_account;
    Record m_address;
    int32_t m_now;
};
