// Who acts in this request (see LoginUserID.h).
#include "QVObject/common/LoginUserID.h"

#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kNotLoggedIn = 10102;
constexpr int kAdministratorOnly = 10104;

} // namespace

uint32_t LoginUserID()
{
    HObject* user = GetGeneralSystem()->GetLoginUser();
    return user ? user->GetID() : 0;
}

HObject* RequireLoginUser()
{
    // The session is asked on each call and nothing is cached here, so the result follows a login
    // or logout within the request.
    HObject* user = GetGeneralSystem()->GetLoginUser();
    if (!user)
        HTHROW(HServerException, kNotLoggedIn);
    return user;
}

uint32_t RequireLoginUserID()
{
    // No null test is needed, because a guest has already left through the exception.
    return RequireLoginUser()->GetID();
}

void RequireAdministratorSession()
{
    HGeneralSystem* system = GetGeneralSystem();
    if (!system->IsLoggedIn())
        HTHROW(HServerException, kNotLoggedIn);
    if (!system->IsAdmin())
        HTHROW(HServerException, kAdministratorOnly);
}

uint32_t RequireAdministratorID()
{
    // The login check comes first so that a guest gets 10102; testing for the administrator first
    // would answer 10104 instead.
    const uint32_t id = RequireLoginUserID();
    if (!GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kAdministratorOnly);
    return id;
}
