// LoginUserID: who acts in this request, the logged-in user or a guest.
// Every operation that needs a login asks here, so that a guest always
// meets the same refusal.
#pragma once

#include <cstdint>

class HObject;

// The logged-in user's id, 0 for a guest.
uint32_t LoginUserID();
// The logged-in user, or its id; HServerException 10102 for a guest.
HObject* RequireLoginUser();
uint32_t RequireLoginUserID();
// The logged-in administrator's id; HServerException 10102 for a guest,
// 10104 for anybody else.
uint32_t RequireAdministratorID();
// The same check from the session alone, never reading the user's object:
// for the rows of an import, each of which may roll back the store that
// holds it.
void RequireAdministratorSession();
