// Sample private messages (see SampleMessages.h).
#include "QVObject/SampleMessages.h"

#include "QVObject/DistributedMessages.h"
#include "QVObject/HFolder.h"
#include "QVObject/IdVectors.h"
#include "QVObject/LoginUserID.h"
#include "QVObject/MessageAttachments.h"
#include "QVObject/MessageLookups.h"
#include "QVObject/MessageParticipation.h"
#include "QVObject/MessageStoreNames.h"
#include "QVObject/MessageTermEntry.h"
#include "QVObject/MyFolderElements.h"
#include "QVObject/MyFolderLookups.h"
#include "QVObject/RequestArguments.h"
#include "TXTools/HException.h"
#include "TXTools/HValue.h"
#include "objects/CreatorInfo.h"
#include "objects/HCollection.h"
#include "objects/HGeneralSystem.h"
#include "objects/HPersist.h"
#include "objects/HProperties.h"
#include "objects/HTarget.h"
#include "objects/HVector.h"
#include "objects/ObjectLookup.h"

namespace {

constexpr int kListFailure = 101;
constexpr int kNoReceiver = 14801;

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
    SetCreatorInfo(message, group && *group ? group : nullptr);
    const HValue now = HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime());
    for (const char* name : {"MTime", "TimeStamp", "Version"})
        message->SetProperty(name, now);
    ApplyTerm(message, args, true);
    if (IsSet(args, "UseConfirm"))
        GetChildObject(message, "ReadTimes", IFACE_RECORD, "Record");
    message->SetProperty("EditableByReceivers", HValue().SetInt(IsSet(args, "EditableByReceivers") ? 1 : 0));
    return message;
}

int32_t FileCount(HObject* message)
{
    auto* files = InterfaceOf<HVector>(message->GetObject("FileIDs"));
    return files ? files->GetCount() : 0;
}

// The sender's copy, filed under the message's creation time in the
// element map and in both lists of "Sent".
HTarget* FileSentElement(HObject* message)
{
    const int32_t created = message->GetProperty("CTime")->GetTimeStamp();
    HTarget* element = CreateMyFolderElement(GetMyFolderElementMap(), "Message", created, created);
    element->SetProperty("EID", HValue().SetInt(static_cast<int32_t>(message->GetID())));
    for (const char* name : {"Subject", "UID", "Creator"})
        element->SetProperty(name, *message->GetProperty(name));
    element->SetProperty("Sent", HValue().SetInt(1));
    element->SetProperty("FileCount", HValue().SetInt(FileCount(message)));
    PutElementIntoFolder(element, GetMyFolderSent(), false);
    return element;
}

} // namespace

uint32_t CreateSampleMessage(const HProperties& args, const std::vector<FollowUpload>& uploads,
                             const uint32_t* receiverIDs, int32_t count)
{
    const uint32_t me = RequireLoginUserID();
    if (!AnyUser(receiverIDs, count))
        HTHROW(HQVException, kNoReceiver);
    CheckNewTerm(args);
    const std::vector<uint32_t> drafts = uploads.empty() ? ArgumentIDs(args, "File") : std::vector<uint32_t>();
    CheckDraftSizes(FindDraftEntries(drafts));

    HObject* message = NewStoreMessage(args);
    ReceiverIntake intake;
    TakeInReceivers(message, receiverIDs, count, false, intake);
    for (uint32_t id : intake.added)
        PushIdToUserList(id, message->GetID(), "RIDs");
    if (!uploads.empty() || !drafts.empty())
        AddMessageAttachments(message, drafts, uploads, ArgumentValue(args, "Group").GetString(), nullptr);
    HTarget* element = FileSentElement(message);
    if (!VectorHoldsId(GetIdListOf(message, "UIDs"), me))
        RegisterSenderElement(element);
    return message->GetID();
}
