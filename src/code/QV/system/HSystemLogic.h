// HSystemLogic: the installation's password constraint as the login asks it
// (the stored "PasswordConstraint" below "Config": who may change a
// password, its minimum length, how long it is valid and when the alert
// starts). Without the constraint, "Config"'s older "PasswordLength" gives
// the minimum and nothing expires.
#pragma once

#include <cstdint>

#include "TXTools/HBasicString.h"

class HObject;

class HSystemLogic {
public:
    // The constraint object; null when there is none.
    static HObject* GetPasswordConstraint();
    static bool IsPasswordModifyDenied();
    static bool IsPasswordLengthOK(const char* password);
    // setTime 0 stands for the constraint's "MTime". With honourDeny a
    // user who may not change the password is never asked to.
    // HServerException 101 when no set time can be found.
    static bool IsPasswordExpired(int32_t setTime, bool honourDeny);
    static bool IsPasswordAlertDue(int32_t setTime, bool honourDeny);
    // -1 without constraint or set time, 0 when expired, else the days
    // left, a part of a day counting as a whole one.
    static int32_t GetPasswordDaysLeft(int32_t setTime);

    // A new installation id "%08lx-%08lx-%08lx-%08lx": the request time, the
    // milliseconds of the clock, the free space of the current folder's file
    // system (its two 32-bit halves combined by exclusive or) and the number
    // two characters after the last "/" of X_TARVEX_QUADEN_USER_DIR.
    static void MakeSystemID(HBasicString<>& out);
    // The database application's root "DB" has a "Version" that is a number
    // below 9.0 (data of the older separate product).
    static bool IsOldDBStore();
};
