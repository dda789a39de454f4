// The participation rule of private messages (see MessageParticipation.h).
#include "QVObject/MessageParticipation.h"

#include <cstring>

#include "QVObject/HCalendarEvent.h"
#include "TXTools/HException.h"
#include "objects/HGeneralSystem.h"
#include "objects/HVector.h"
#include "objects/ObjectLookup.h"

namespace {

constexpr int kListMissing = 101;
constexpr int kNotLoggedIn = 10102;
constexpr int kNoRight = 10103;
constexpr int kMayNotWrite = 14802;
constexpr int kMayNotDelete = 14809;

void RefuseAction(const char* action)
{
    if (std::strcmp(action, "write") == 0)
        HTHROW(HQVException, kMayNotWrite);
    if (std::strcmp(action, "delete") == 0)
        HTHROW(HQVException, kMayNotDelete);
}

} // namespace

uint32_t RequireMessageLogin()
{
    HObject* user = GetGeneralSystem()->GetLoginUser();
    if (!user)
        HTHROW(HServerException, kNotLoggedIn);
    return user->GetID();
}

void CheckMessageAccess(HObject* message, const char* action)
{
    if (!action || !*action)
        return;
    const uint32_t me = RequireMessageLogin();
    HObject* receivers = message->GetObject("UIDs");
    if (!InterfaceOf<HVector>(receivers))
        HTHROW(HServerException, kListMissing);
    const bool deleted = VectorHoldsId(message->GetObject("DeleteUIDs"), me);
    if (message->GetProperty("UID")->GetDWord() == me || VectorHoldsId(receivers, me)) {
        if (deleted)
            RefuseAction(action);
        return;
    }
    if (VectorHoldsId(message->GetObject("OutUIDs"), me) || deleted) {
        RefuseAction(action);
        return;
    }
    HTHROW(HServerException, kNoRight);
}
