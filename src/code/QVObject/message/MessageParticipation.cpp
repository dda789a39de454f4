// Participation in a private message (see MessageParticipation.h).
#include "QVObject/message/MessageParticipation.h"

#include <cstring>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Finds a user's part in a message by looking the id up in the message's own lists, and gives the
// answer as a yes or no or as a thrown refusal. IsMessageParticipant treats receivers, deleters
// and leavers alike, and MaySeeMessage adds the administrator. CheckMessageAccess tells these
// groups apart and makes no exception for the administrator.
constexpr int kListMissing = 101;
constexpr int kNoRight = 10103;
constexpr int kWriteRefused = 14802;
constexpr int kDeleteRefused = 14809;

} // namespace

HObject* FindSystemUser(uint32_t id)
{
    auto* users = InterfaceOf<HCollection>(GetSystem()->GetObject("Users"));
    return users && id != 0 ? users->GetByID(id) : nullptr;
}

HVector* GetIdListOf(HObject* message, const char* name)
{
    return InterfaceOf<HVector>(message->GetObject(name));
}

bool IsMessageParticipant(HObject* message, uint32_t userID)
{
    if (!message || userID == 0)
        return false;
    if (message->GetProperty("UID")->GetDWord() == userID)
        return true;
    for (const char* list : {"UIDs", "DeleteUIDs", "OutUIDs"}) {
        if (VectorHoldsId(GetIdListOf(message, list), userID))
            return true;
    }
    return false;
}

bool MaySeeMessage(HObject* message)
{
    const uint32_t me = LoginUserID();
    // A null message gives false, so a lookup's result can be passed in directly. The id test
    // comes first, so a guest fails before the administrator question is asked.
    return message && me != 0 && (IsMessageParticipant(message, me) || GetGeneralSystem()->IsAdmin());
}

void CheckMessageAccess(HObject* message, const char* action)
{
    if (!action || !*action)
        return;
    HVector* receivers = GetIdListOf(message, "UIDs");
    if (!receivers)
        HTHROW(HServerException, kListMissing);
    // Zero means the action is not refused to a user who deleted or left the message; an outsider
    // is still turned away at the end, whatever the action.
    const int refusal = std::strcmp(action, "write") == 0    ? kWriteRefused
                        : std::strcmp(action, "delete") == 0 ? kDeleteRefused
                                                             : 0;
    const uint32_t me = RequireLoginUserID();
    const bool deleted = VectorHoldsId(GetIdListOf(message, "DeleteUIDs"), me);
    // A deleter can still be in "UIDs": user 7 in both lists gets 14802 for "write" but passes for
    // "read".
    if ((message->GetProperty("UID")->GetDWord() == me || VectorHoldsId(receivers, me))) {
        if (deleted && refusal)
            HTHROW(HQVException, refusal);
        return;
    }
    // Reached only by users no longer in "UIDs", so here deleted covers somebody who deleted the
    // message and was then taken off the list.
    if ((deleted || VectorHoldsId(GetIdListOf(message, "OutUIDs"), me))) {
        if (refusal)
            HTHROW(HQVException, refusal);
        return;
    }
    HTHROW(HServerException, kNoRight);
}
