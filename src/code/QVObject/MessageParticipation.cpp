// Participation in a private message (see MessageParticipation.h).
#include "QVObject/MessageParticipation.h"

#include <cstring>

#include "TXTools/HException.h"
#include "TXTools/HValue.h"
#include "objects/HCollection.h"
#include "objects/HGeneralSystem.h"
#include "objects/HObject.h"
#include "objects/HVector.h"
#include "objects/ObjectLookup.h"

namespace {

constexpr int kListMissing = 101;
constexpr int kNotLoggedIn = 10102;
constexpr int kNoRight = 10103;
constexpr int kWriteRefused = 14802;
constexpr int kDeleteRefused = 14809;

} // namespace

uint32_t GetLoginUserID()
{
    HObject* user = GetGeneralSystem()->GetLoginUser();
    return user ? user->GetID() : 0;
}

uint32_t RequireMessageLogin()
{
    const uint32_t me = GetLoginUserID();
    if (me == 0)
        HTHROW(HServerException, kNotLoggedIn);
    return me;
}

HObject* FindSystemUser(uint32_t id)
{
    auto* users = InterfaceOf<HCollection>(GetSystem()->GetObject("Users"));
    return users && id != 0 ? users->GetByID(id) : nullptr;
}

bool HoldsID(HVector* list, uint32_t id)
{
    return list && list->Contains(HValue().SetInt(static_cast<int32_t>(id)));
}

std::vector<uint32_t> GetIdsOf(HVector* list)
{
    std::vector<uint32_t> ids;
    if (!list)
        return ids;
    ids.reserve(static_cast<size_t>(list->GetCount()));
    for (HVectorIterator* walk = list->GetIterator(); walk && walk->HasNext();)
        ids.push_back(walk->GetNext()->GetDWord());
    return ids;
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
        if (HoldsID(GetIdListOf(message, list), userID))
            return true;
    }
    return false;
}

bool MaySeeMessage(HObject* message)
{
    const uint32_t me = GetLoginUserID();
    return message && me != 0 && (IsMessageParticipant(message, me) || GetGeneralSystem()->IsAdmin());
}

void CheckMessageAccess(HObject* message, const char* action)
{
    if (!action || !*action)
        return;
    HVector* receivers = GetIdListOf(message, "UIDs");
    if (!receivers)
        HTHROW(HServerException, kListMissing);
    const int refusal = std::strcmp(action, "write") == 0    ? kWriteRefused
                        : std::strcmp(action, "delete") == 0 ? kDeleteRefused
                                                             : 0;
    const uint32_t me = RequireMessageLogin();
    const bool deleted = HoldsID(GetIdListOf(message, "DeleteUIDs"), me);
    if ((message->GetProperty("UID")->GetDWord() == me || HoldsID(receivers, me))) {
        if (deleted && refusal)
            HTHROW(HQVException, refusal);
        return;
    }
    if ((deleted || HoldsID(GetIdListOf(message, "OutUIDs"), me))) {
        if (refusal)
            HTHROW(HQVException, refusal);
        return;
    }
    HTHROW(HServerException, kNoRight);
}
