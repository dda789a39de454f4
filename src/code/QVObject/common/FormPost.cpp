// The cross-site guard of the changing operations (see FormPost.h).
#include "QVObject/common/FormPost.h"

#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kTicketMismatch = 14011;

} // namespace

void RequireFormPost()
{
    if (!GetGeneralSystem()->IsFormPost())
        HTHROW(HQVException, kTicketMismatch);
}

void RequireAdministratorPost()
{
    RequireAdministratorSession();
    RequireFormPost();
}
