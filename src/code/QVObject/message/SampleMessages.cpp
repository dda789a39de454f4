// Sample private messages (see SampleMessages.h).
#include "QVObject/message/SampleMessages.h"

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageAttachments.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageSentElements.h"
#include "QVObject/message/MessageStoreNames.h"
#include "QVObject/message/MessageTermEntry.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// CreateSampleMessage first runs its checks on receivers, term and draft files, and only then lets
// NewStoreMessage create the message in the private tree and fill it from the arguments.
// Receivers, attachments and the sender's sent element follow in that order, each step working on
// the message as the earlier ones left it.
constexpr int kListFailure = 101;
constexpr int kNoReceiver = 14801;

// One known user is enough; an empty list gives false and so ends in code 14801.
bool AnyUser(const uint32_t* ids, int32_t count)
{
    for (int32_t i = 0; i < count; ++i)
        if (FindSystemUser(ids[i]))
            return true;
    return false;
}

bool IsSet(const HProperties& args, const char* name)
{
    return ArgumentValue(args, name).GetInt() != 0;
}

HObject* NewStoreMessage(const HProperties& args)
{
    HObject* tree = GetMessageTree(true);
    HPersist* message = CreateObjectByClassName(kMessageClassName, tree);
    if (!InterfaceOf<HCollection>(tree)->Add(message))
        HTHROW(HServerException, kListFailure);
    for (const char* name : {"Subject", "Data", "HtmlData", "URL"})
        CopyArgument(message, args, name);
    message->SetProperty("MaxFollowNum", HValue().SetInt(0));
    const char* group = ArgumentValue(args, "Group").GetString();
    // An empty "Group" is treated like a missing one.
    SetCreatorInfo(message, group && *group ? group : nullptr);
    // One request time is used for all three properties, so they start out equal.
    const HValue now = HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime());
    for (const char* name : {"MTime", "TimeStamp", "Version"})
        message->SetProperty(name, now);
    ApplyTerm(message, args, true);
    // The "ReadTimes" record is requested for its creation; the returned object is not needed
    // here.
    if (IsSet(args, "UseConfirm"))
        GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record");
    message->SetProperty("EditableByReceivers", HValue().SetInt(IsSet(args, "EditableByReceivers") ? 1 : 0));
    return message;
}

} // namespace

uint32_t CreateSampleMessage(const HProperties& args, const std::vector<FollowUpload>& uploads,
                             const uint32_t* receiverIDs, int32_t count)
{
    const uint32_t me = RequireLoginUserID();
    if (!AnyUser(receiverIDs, count))
        HTHROW(HQVException, kNoReceiver);
    // ApplyTerm stores the term later, when the message is already in the tree, so a bad term has
    // to be refused here.
    CheckNewTerm(args);
    // Direct uploads take precedence: when there are some, the "File" drafts are neither checked
    // nor attached.
    const std::vector<uint32_t> drafts = uploads.empty() ? ArgumentIDs(args, "File") : std::vector<uint32_t>();
    CheckDraftSizes(FindDraftEntries(drafts));

    HObject* message = NewStoreMessage(args);
    ReceiverIntake intake;
    TakeInReceivers(message, receiverIDs, count, false, intake);
    // Goes by the receivers taken in, not by receiverIDs, so the "RIDs" lists follow what the
    // message accepted.
    for (uint32_t id : intake.added)
        PushIdToUserList(id, message->GetID(), "RIDs");
    if (!uploads.empty() || !drafts.empty())
        AddMessageAttachments(message, drafts, uploads, ArgumentValue(args, "Group").GetString(), nullptr);
    // Reads "UIDs" back from the message to tell whether the sender is also a receiver, so it must
    // come after TakeInReceivers.
    AddSentMessageElement(message, VectorHoldsId(GetIdListOf(message, "UIDs"), me));
    return message->GetID();
}
