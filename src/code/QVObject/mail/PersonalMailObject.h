// The login user's mail settings and receive state: the child "Mail" of the
// user's personal store root, reached through the system object's
// "Personal". Only the numbering of stored notification mails lives here so
// far: ten numbered files per user are reused in turn.
#pragma once

#include <cstdint>

class HObject;

// The object, created (class "Object") when missing; HServerException 501
// when the system object has no "Personal", 502 when it cannot be made.
HObject* GetPersonalMailObject();

// The number for the next notification-mail file: "NotifyMailLastID" + 1
// when that lies in 1 to 9, else 1.
int32_t GetNextNotifyMailID();
// Stores n as "NotifyMailLastID", or 1 when n lies outside 1 to 10.
void SetNotifyMailLastID(int32_t n);
