// Editing a sent private message (see MessageModify.h).
#include "QVObject/message/MessageModify.h"

#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/common/SimpleReplyOptions.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/MessageAttachments.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageReadState.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/CreatorInfo.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Runs one edit for both stores: ApplyMessageModification tests the login user's right and the
// draft files, then writes the texts, settings, files and modifier fields onto the message object
// it is given. The two entry points differ in how they fetch the message and in what follows the
// edit, either a push to the users' lists or a queued notice. A refusal is thrown, so neither of
// these follows a refused edit.
constexpr int kNotEditable = 14817;
constexpr int kChangedNotice = 1;
constexpr int kContentsChange = 0;

} // namespace

// Reads the login user's object directly, so the caller must have ruled out a guest first. A null
// group is stored as the empty string.
void SetContentsModifier(HObject* message, int32_t time, const char* group)
{
    HObject* user = GetGeneralSystem()->GetLoginUser();
    message->SetProperty("ContentsMTime", HValue().SetTimeStamp(time));
    message->SetProperty("ContentsModifier", *user->GetProperty("Name"));
    message->SetProperty("ContentsMID", HValue().SetInt(static_cast<int32_t>(user->GetID())));
    message->SetProperty("ContentsModifierGroup", group ? group : "");
}

void ApplyMessageModification(HObject* message, const HProperties& args, const MessageEdit& edit)
{
    const uint32_t me = RequireLoginUserID();
    if (!MayEditMessage(message, me))
        HTHROW(HQVException, kNotEditable);
    const std::vector<HObject*> drafts = FindDraftEntries(ArgumentIDs(args, "File"));
    CheckDraftSizes(drafts);

    // Called for its effect alone: a creator passes the check above even on a message without
    // "UIDs", and this call makes the list exist before the steps below.
    GetIdList(message, "UIDs");
    message->SetProperty("Subject", edit.subject);
    message->SetProperty("Data", edit.data);
    message->SetProperty("HtmlData", edit.htmlData);
    // For an editing receiver the stored flag stays, whatever the request says. Any non-zero
    // number is stored as 1, so 5 becomes 1.
    if (message->GetProperty("UID")->GetDWord() == me)
        message->SetProperty("EditableByReceivers",
                             HValue().SetInt(ArgumentValue(args, "EditableByReceivers").GetInt() != 0 ? 1 : 0));
    ApplySimpleReplySettings(message, args, false);
    // Removal comes before the drafts are attached, so the ids to delete are matched against the
    // files the message already had.
    RemoveNamedFiles(message, true, ArgumentIDs(args, "DeleteFiles"), ArgumentIDs(args, "DeleteFileIDs"));
    DropRemovedFiles(message);
    if (!drafts.empty())
        KeepDraftFiles(message, drafts, ParticipantFileAccess(message, me, edit.group));

    SetModifierInfo(message, edit.group);
    ApplyEnqueteChanges(message, args);
    // Both properties take the edit's own time, the same value that "ContentsMTime" gets below.
    for (const char* name : {"TimeStamp", "Version"})
        message->SetProperty(name, HValue().SetTimeStamp(edit.time));
    SetContentsModifier(message, edit.time, edit.group);
}

uint32_t ModifyMessage(const HProperties& args, uint32_t messageID, const MessageEdit& edit)
{
    RequireLoginUserID();
    HObject* message = GetStoreMessage(messageID, true);
    ApplyMessageModification(message, args, edit);
    PushMessageToUserLists(message);
    return messageID;
}

uint32_t ModifyDistributedMessage(const HProperties& args, int32_t dbid, uint32_t messageID, const MessageEdit& edit)
{
    RequireLoginUserID();
    HObject* message = GetDistributedMessage(dbid, messageID);
    ApplyMessageModification(message, args, edit);
    // The hook may be unbound; the edit then stands without a notice. Null and 0 pass an empty
    // user list.
    if (auto queue = GetMessageHooks().queueMessageEvent)
        queue(kChangedNotice, kContentsChange, message, nullptr, 0);
    return messageID;
}
