// The login user's mail settings and receive state: the child "Mail" of the
// user's personal store root, reached through the system object's
// "Personal". Only the numbering of stored notification mails lives here so
// far: ten numbered files per user are reused in turn, each only once it is
// gone (read), and numbers above ten take the mails that find it still there.
#pragma once

#include <cstdint>
#include <functional>

class HObject;

// The object, created (class "Object") when missing; HServerException 501
// when the system object has no "Personal", 502 when it cannot be made.
HObject* GetPersonalMailObject();

// The number for the next notification-mail file: "NotifyMailLastID" + 1
// when that lies in 1 to 9, else 1.
int32_t GetNextNotifyMailID();
// Stores n as "NotifyMailLastID", or 1 when n lies outside 1 to 10.
void SetNotifyMailLastID(int32_t n);
// The number of the file for the next notification mail: the next of 1 to
// 10 in turn ("NotifyMailLastID" moves on to it) when claim takes it, else
// the first number above 10 that claim takes. claim(n) takes the file of n
// only when it does not exist. HServerException 101 when no number is taken.
int32_t ClaimNotifyMailID(const std::function<bool(int32_t)>& claim);
