// The access checks of the mail operations (see MailAccess.h).
#include "QVObject/mail/MailAccess.h"

#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Settles whose mail data an operation works on: the session's user is found first, so a guest is
// refused before the target id is looked at.
constexpr int kOtherUsersData = 10103;

} // namespace

HObject* RequireMailLogin()
{
    return RequireLoginUser();
}

uint32_t RequireMailSelfOrAdmin(uint32_t targetUserID)
{
    const uint32_t actor = RequireLoginUserID();
    // For actor 7, targets 0 and 7 both give 7 without an administrator check; target 9 gives 9 to
    // an administrator and error 10103 to others.
    if (targetUserID == 0 || targetUserID == actor)
        return actor;
    if (!GetGeneralSystem()->IsAdmin())
        HTHROW(HServerException, kOtherUsersData);
    return targetUserID;
}

uint32_t RequireMailSelf(uint32_t targetUserID)
{
    const uint32_t actor = RequireLoginUserID();
    if (targetUserID != 0 && targetUserID != actor)
        HTHROW(HServerException, kOtherUsersData);
    return actor;
}

uint32_t RequireMailAdmin()
{
    return RequireAdministratorID();
}

void RequireMailFormPost()
{
    RequireFormPost();
}
