// The administration's access check (see AdminAccess.h).
#include "QVObject/admin/AdminAccess.h"

#include "TXTools/HException.h"
#include "objects/HGeneralSystem.h"
#include "objects/ObjectLookup.h"

namespace {

// Tests the session in two steps, login first, so that a guest gets 10102 and only a logged-in
// user can get 10104; success returns silently.
constexpr int kNotLoggedIn = 10102;
constexpr int kAdministratorOnly = 10104;

} // namespace

void RequireAdministratorSession()
{
    HGeneralSystem* system = GetGeneralSystem();
    if (!system->IsLoggedIn())
        HTHROW(HServerException, kNotLoggedIn);
    if (!system->IsAdmin())
        HTHROW(HServerException, kAdministratorOnly);
}
