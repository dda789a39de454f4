// Mentions in follows (see FollowMentions.h).
#include "QVObject/message/FollowMentions.h"

#include <cinttypes>
#include <cstdio>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/RequestNotes.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageParticipation.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMentionNotReceiver = 13983;
constexpr int kMentionNoUser = 13984;

} // namespace

std::string BuildMentionKey(bool isPrivate, int32_t dbid, uint32_t messageID, int32_t followNumber)
{
    char key[64];
    if (isPrivate)
        std::snprintf(key, sizeof key, "m-%" PRIu32 "-%" PRIu32 "-%" PRIu32, static_cast<uint32_t>(dbid), messageID,
                      static_cast<uint32_t>(followNumber));
    else
        std::snprintf(key, sizeof key, "b-%" PRIu32 "-%" PRIu32, messageID, static_cast<uint32_t>(followNumber));
    return key;
}

std::string BuildReactionKey(int32_t dbid, uint32_t messageID)
{
    return "m-" + std::to_string(static_cast<uint32_t>(dbid)) + "-" + std::to_string(messageID);
}

void RemoveFollowMentions(bool isPrivate, int32_t dbid, uint32_t messageID, uint32_t followID, HObject* follow)
{
    HObject* mention = follow->GetObject("Mention");
    if (!mention)
        return;
    const std::vector<uint32_t> users = GetVectorIds(GetChildObject(mention, "Users", IFACE_VECTOR, "Items"));
    const std::string key = BuildMentionKey(isPrivate, dbid, messageID, follow->GetProperty("No")->GetInt());
    if (auto withdraw = GetMessageFollowHooks().withdrawMentions; withdraw && !users.empty())
        withdraw(key.c_str(), followID, users.data(), static_cast<int32_t>(users.size()));
}

void CheckMentionTargets(uint32_t creatorID, HObject* receivers, HObject* deleted, const std::vector<uint32_t>& ids,
                         std::vector<uint32_t>& errors)
{
    for (uint32_t id : ids) {
        if (!SystemCollectionHolds("Users", id))
            HTHROW(HQVException, kMentionNoUser);
        if ((id != creatorID && !VectorHoldsId(receivers, id)) || VectorHoldsId(deleted, id))
            errors.push_back(id);
    }
}

void RequireMentionTargets(HObject* message, const std::vector<uint32_t>& ids)
{
    std::vector<uint32_t> errors;
    CheckMentionTargets(message->GetProperty("UID")->GetDWord(), message->GetObject("UIDs"),
                        message->GetObject("DeleteUIDs"), ids, errors);
    if (errors.empty())
        return;
    for (uint32_t id : errors)
        NoteRequestValue("ErrorUID", id, true);
    HTHROW(HQVException, kMentionNotReceiver);
}
