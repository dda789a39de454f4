// LoginUserID: the id of the request's logged-in user, 0 for a guest; the
// one answer of "who is acting" that the schedule's logic files share.
#pragma once

#include <cstdint>

#include "objects/HGeneralSystem.h"
#include "objects/HObject.h"
#include "objects/ObjectLookup.h"

inline uint32_t LoginUserID()
{
    HObject* user = GetGeneralSystem()->GetLoginUser();
    return user ? user->GetID() : 0;
}
