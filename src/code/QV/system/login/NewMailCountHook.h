// The new-mail count that the system object asks for after a login: the
// mail application sits above the system object, so the program binds it
// here at start-up. Unbound, nothing is counted.
#pragma once

struct HNewMailCountHooks {
    // The count of the login user's waiting mails (useCache, lockWait).
    int (*count)(int useCache, int lockWait) = nullptr;
    // True when the system's mail settings turn the count at login off.
    bool (*isDeniedAtLogin)() = nullptr;
};
HNewMailCountHooks& GetNewMailCountHooks();

// Counts the login user's new mails. On the first page after a login
// (atLogin) nothing is counted while the mail settings deny it, and a
// receive lock held by another request (HMailException 11301) is no error;
// otherwise every failure passes through.
void CountNewMailForLogin(bool atLogin);
