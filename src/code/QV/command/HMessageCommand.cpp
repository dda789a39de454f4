// The command object "Message": dispatch, and the methods that write,
// change, move, delete, follow, receive, read and confirm messages (see
// HMessageCommand.h; boxes, subscriptions, lists and clean-up are in
// HMessageCommandBoxes.cpp).
#include "QV/command/HMessageCommand.h"

#include <string>
#include <vector>

#include "QV/command/MessageCommandRequest.h"
#include "QV/server/HCGIArgs.h"
#include "QV/server/HMultiPart.h"
#include "QVObject/common/FormPost.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/BulletinBoxes.h"
#include "QVObject/message/BulletinThreads.h"
#include "QVObject/message/DistributedFollows.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/FollowRemoval.h"
#include "QVObject/message/MessageConfirmation.h"
#include "QVObject/message/MessageDeletion.h"
#include "QVObject/message/MessageDrafts.h"
#include "QVObject/message/MessageFollowTree.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/MessageImport.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageMaintenance.h"
#include "QVObject/message/MessageModify.h"
#include "QVObject/message/MessageReadState.h"
#include "QVObject/message/MessageReceiverChange.h"
#include "QVObject/message/MessageSimpleReply.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/HGeneralSystem.h"

using namespace message_command;

namespace {

constexpr int kNoBox = 14805;
constexpr int kUnknownGroup = 14814;
constexpr int kNoThread = 14815;
constexpr int kNotFound = 501;

int32_t RequestTime()
{
    return GetGeneralSystem()->GetRequestTime();
}

bool IsAdministrator()
{
    return GetGeneralSystem()->IsAdmin() && LoginUserID() != 0;
}

// The request's uploads, as saved files the logic keeps.
std::vector<FollowUpload> Uploads()
{
    std::vector<FollowUpload> uploads;
    for (auto position = GetMultiPart().GetHeadPosition(); position; position = position->pNext) {
        HFileItem* item = HMultiPart::ItemAt(position);
        if (item && *item->GetTemporaryPath())
            uploads.push_back({item->GetTemporaryPath(), item->GetFileName() ? item->GetFileName() : ""});
    }
    return uploads;
}

int32_t UploadCount()
{
    return static_cast<int32_t>(Uploads().size());
}

} // namespace

const HValue* HMessageCommand::Call(const char* method, HArgs& args)
{
    static const HCommandMethod<HMessageCommand> table[] = {
        {"GetMessageTop", 0, &HMessageCommand::GetMessageTop},
        {"GetMessageBox", 0, &HMessageCommand::GetMessageBox},
        {"CreateCategory", 1, &HMessageCommand::CreateCategory},
        {"ModifyCategory", 1, &HMessageCommand::ModifyCategory},
        {"IsCategoryMember", 1, &HMessageCommand::IsCategoryMember},
        {"DeleteCategory", 1, &HMessageCommand::DeleteCategory},
        {"DeleteMessages", 0, &HMessageCommand::DeleteMessages},
        {"Send", 0, &HMessageCommand::Send},
        {"Modify", 0, &HMessageCommand::Modify},
        {"SaveData", 0, &HMessageCommand::SaveData},
        {"Save", 0, &HMessageCommand::Save},
        {"MoveMessages", 0, &HMessageCommand::MoveMessages},
        {"SetReceiver", 0, &HMessageCommand::SetReceiver},
        {"IsOutReceiver", 0, &HMessageCommand::IsOutReceiver},
        {"Delete", 0, &HMessageCommand::Delete},
        {"Follow", 0, &HMessageCommand::Follow},
        {"SimpleReply", 0, &HMessageCommand::SimpleReply},
        {"DeleteFollow", 0, &HMessageCommand::DeleteFollow},
        {"Receive", 0, &HMessageCommand::Receive},
        {"Read", 1, &HMessageCommand::Read},
        {"ClearUserProfile", 0, &HMessageCommand::ClearUserProfile},
        {"GetFirstReceiver", 1, &HMessageCommand::GetFirstReceiver},
        {"GetFirstReceiverID", 0, &HMessageCommand::GetFirstReceiverID},
        {"Subscribe", 0, &HMessageCommand::Subscribe},
        {"Unsubscribe", 0, &HMessageCommand::Unsubscribe},
        {"SetFolderAccess", 0, &HMessageCommand::SetFolderAccess},
        {"UpdateAccessTime", 0, &HMessageCommand::UpdateAccessTime},
        {"GetListIndex", 0, &HMessageCommand::GetListIndex},
        {"GetPublicWhatsNewAroundMessageID", 0, &HMessageCommand::GetPublicWhatsNewAroundMessageID},
        {"GetSearch", 0, &HMessageCommand::GetSearch},
        {"DeleteAll", 0, &HMessageCommand::DeleteAll},
        {"GetDeleteMax", 0, &HMessageCommand::GetDeleteMax},
        {"GetDeleteCount", 0, &HMessageCommand::GetDeleteCount},
        {"Confirm", 0, &HMessageCommand::Confirm},
        {"ReadStatus", 0, &HMessageCommand::ReadStatus},
        {"AlreadyRead", 0, &HMessageCommand::AlreadyRead},
        {"GetMessageConfig", 0, &HMessageCommand::GetMessageConfig},
        {"UnclassifiedMessagesExist", 0, &HMessageCommand::UnclassifiedMessagesExist},
        {"GetDatabaseMax", 0, &HMessageCommand::GetDatabaseMax},
        {"SetDatabaseMax", 0, &HMessageCommand::SetDatabaseMax},
        {"ModifyMessage", 0, &HMessageCommand::ModifyMessage},
        {"SeekFollow", 0, &HMessageCommand::SeekFollow},
        {"GetAlertURL", 0, &HMessageCommand::GetAlertURL},
        {"GetElementID", 0, &HMessageCommand::GetElementID},
        {"IsUserEditable", 0, &HMessageCommand::IsUserEditable},
        {"GetPublishingMessageRowSet", 1, &HMessageCommand::GetPublishingMessageRowSet},
        {"GetMyWaitingMessageRowSet", 1, &HMessageCommand::GetMyWaitingMessageRowSet},
        {"FixUpPublishDateTime", 1, &HMessageCommand::FixUpPublishDateTime},
        {"GetPublishingTimeStamp", 1, &HMessageCommand::GetPublishingTimeStamp},
        {"ImportBulletinCSV", 0, &HMessageCommand::ImportBulletinCSV},
    };
    return DispatchCommand(*this, table, method, args);
}

const HValue* HMessageCommand::Send(HArgs&)
{
    if (RequestFlag("BC")) {
        const uint32_t group = RequestID("GID");
        const uint32_t category = RequestID("CID");
        if (group == 0 && category == 0)
            HTHROW(HQVException, kNoBox);
        if (group != 0 && !IsExistingGroup(group))
            HTHROW(HQVException, kUnknownGroup);
        return CommandInt(static_cast<int32_t>(CreateBulletinThread(GetRequestArgs(), group, category)));
    }
    const MessageForm form;
    NewMessageText text;
    text.subject = form.subject.c_str();
    text.data = form.data.c_str();
    text.htmlData = form.htmlData.c_str();
    text.group = form.group.c_str();
    text.url = form.url.c_str();
    text.useConfirm = RequestFlag("UseConfirm");
    text.editableByReceivers = RequestFlag("EditableByReceivers");
    text.draftFileIDs = RequestParameterIDs("File");
    text.uploads = Uploads();
    // Receivers are only whom the message goes to: the logic takes in
    // existing users and grants nothing beyond reading it.
    const std::vector<uint32_t> receivers = RequestParameterIDs("UID");
    int32_t dbid = 0;
    const uint32_t id = CreateMessage(text, RequestTime(), receivers.data(), static_cast<int32_t>(receivers.size()), dbid);
    SetRequestInt("DBID", dbid);
    CleanMyFolderTrash(true);
    return CommandInt(static_cast<int32_t>(id));
}

const HValue* HMessageCommand::Modify(HArgs&)
{
    if (RequestParameter("BID").IsEmpty())
        HTHROW(HQVException, kNoThread);
    ModifyBulletinThread(GetRequestArgs(), RequestID("BID"));
    return CommandNull();
}

const HValue* HMessageCommand::ModifyMessage(HArgs&)
{
    RequireLoginUserID();
    const MessageForm form;
    MessageEdit edit;
    edit.time = RequestTime();
    edit.subject = form.subject.c_str();
    edit.data = form.data.c_str();
    edit.htmlData = form.htmlData.c_str();
    edit.group = form.group.c_str();
    // Who may edit comes from the stored message (its sender, and its
    // receivers only where the sender stored that they may), never from
    // the request.
    const int32_t dbid = RequestInt("DBID");
    if (dbid != 0)
        ModifyDistributedMessage(GetRequestArgs(), dbid, RequestID("MID"), edit);
    else
        ::ModifyMessage(GetRequestArgs(), RequestID("MID"), edit);
    return CommandNull();
}

const HValue* HMessageCommand::SaveData(HArgs&)
{
    return CommandBoolean(SaveMessageDraft(GetRequestArgs()) != 0);
}

const HValue* HMessageCommand::Save(HArgs&)
{
    RequireLoginUserID();
    return CommandInt(static_cast<int32_t>(SaveMessageMemo(GetRequestArgs())));
}

const HValue* HMessageCommand::MoveMessages(HArgs&)
{
    RequireAdministratorID();
    if (!RequestFlag("BC"))
        return CommandNull();
    RequireAdministratorPost();
    const std::vector<uint32_t> ids = RequestParameterIDs("EID");
    return CommandBoolean(MoveBulletinThreads(RequestID("PID"), RequestID("FID"), ids.data(),
                                              static_cast<int32_t>(ids.size())) != 0);
}

const HValue* HMessageCommand::SetReceiver(HArgs&)
{
    // A change of who takes part in a message: only from this site's form.
    RequireLoginUserID();
    RequireFormPost();
    const std::vector<uint32_t> receivers = RequestParameterIDs("UID");
    ModifyMessageReceivers(RequestID("EID"), RequestInt("DBID"), RequestID("MID"), receivers.data(),
                           static_cast<int32_t>(receivers.size()));
    return CommandNull();
}

const HValue* HMessageCommand::IsOutReceiver(HArgs& args)
{
    if (args.GetCount() < 3)
        return CommandFalse();
    return CommandBoolean(::IsOutReceiver(static_cast<int32_t>(CommandArgID(args, 0)), CommandArgID(args, 1),
                                          CommandArgID(args, 2)));
}

const HValue* HMessageCommand::Delete(HArgs&)
{
    const MessageTarget target;
    if (target.none)
        return CommandNull();
    RequireLoginUserID();
    RequireFormPost();
    if (target.dbid != 0)
        DeleteDistributedMessage(target.dbid, target.id, IsAdministrator());
    else
        DeleteStoreMessage(target.id, target.isPrivate, IsAdministrator());
    return CommandNull();
}

const HValue* HMessageCommand::DeleteMessages(HArgs&)
{
    RequireAdministratorPost();
    for (uint32_t id : RequestParameterIDs("EID"))
        DeleteStoreMessage(id, false, true);
    return CommandTrue();
}

const HValue* HMessageCommand::Follow(HArgs&)
{
    const MessageTarget target;
    if (target.none)
        return CommandNull();
    if (target.dbid == 0) {
        FollowRequest request;
        request.args = &GetRequestArgs();
        request.uploadCount = UploadCount();
        request.mentioned = RequestParameterIDs("TUID");
        AddMessageFollow(target.id, request, target.isPrivate);
        return CommandNull();
    }
    const MessageForm form;
    const std::string reply = RequestText("Reply");
    NewFollowText follow;
    follow.data = form.data.c_str();
    follow.htmlData = form.htmlData.c_str();
    follow.group = form.group.c_str();
    follow.url = RequestParameter("URL").IsEmpty() ? nullptr : form.url.c_str();
    follow.reply = reply.empty() ? nullptr : reply.c_str();
    follow.time = RequestTime();
    follow.draftFileIDs = RequestParameterIDs("File");
    follow.uploads = Uploads();
    follow.mentioned = RequestParameterIDs("TUID");
    AddDistributedMessageFollow(target.dbid, target.id, follow);
    return CommandNull();
}

const HValue* HMessageCommand::SimpleReply(HArgs&)
{
    const MessageTarget target;
    if (target.none)
        return CommandNull();
    const std::string value = RequestText("Value");
    // An empty mark is none: the user's mark is taken back.
    const bool remove = RequestID("Cancel") != 0 || value.empty();
    const uint32_t follow = RequestID("FRID");
    if (target.dbid != 0)
        SetDistributedSimpleReply(target.dbid, target.id, follow, value.c_str(), remove);
    else
        SetSimpleReply(target.id, follow, value.c_str(), target.isPrivate, remove);
    return CommandNull();
}

const HValue* HMessageCommand::DeleteFollow(HArgs&)
{
    const MessageTarget target;
    if (target.none)
        return CommandNull();
    RequireLoginUserID();
    RequireFormPost();
    const uint32_t follow = RequestID("FRID");
    if (target.dbid == 0) {
        RemoveMessageFollow(target.id, follow, target.isPrivate, IsAdministrator());
        return CommandNull();
    }
    if (RemoveDistributedMessageFollow(target.dbid, target.id, follow, IsAdministrator()) == 0)
        HTHROW(HServerException, kNotFound);
    return CommandNull();
}

const HValue* HMessageCommand::Receive(HArgs& args)
{
    RequireLoginUserID();
    ImportNewMessagesToMyFolder();
    // The further step after an import on request: the message files are
    // written now, so that the next page of the user's folders sees them.
    if (CommandArgInt(args, 0) != 0)
        CommitOpenMessageDatabases();
    return CommandNull();
}

const HValue* HMessageCommand::Read(HArgs& args)
{
    const int32_t dbid = static_cast<int32_t>(CommandArgID(args, 1));
    if (dbid != 0 && args.GetCount() >= 3)
        ReadDistributedMessageElement(dbid, CommandArgID(args, 0), CommandArg(args, 2));
    else if (dbid == 0)
        ReadMessageElement(CommandArgID(args, 0));
    return CommandNull();
}

const HValue* HMessageCommand::Confirm(HArgs&)
{
    const uint32_t me = RequireLoginUserID();
    const int32_t dbid = RequestInt("DBID");
    ConfirmMessage(dbid != 0 ? 1 : 0, dbid, RequestID("MID"), RequestParameter("CTime").GetInt(), RequestID("EID"), me);
    return CommandNull();
}

const HValue* HMessageCommand::ReadStatus(HArgs& args)
{
    RequireLoginUserID();
    if (args.GetCount() < 1)
        return CommandNull();
    return CommandObject(GetReadStatus(static_cast<int32_t>(CommandArgID(args, 1)), CommandArgID(args, 0)));
}

const HValue* HMessageCommand::AlreadyRead(HArgs& args)
{
    HObject* message = CommandArgObject(args, 0);
    if (!message || args.GetCount() < 2)
        return CommandFalse();
    return CommandBoolean(IsMessageAlreadyRead(message, CommandArgID(args, 1)));
}

const HValue* HMessageCommand::ClearUserProfile(HArgs&)
{
    ClearUserMessageLists();
    return CommandNull();
}

namespace {

// Argument 1 names the store type with three arguments: "Distributed"
// with the DBID of argument 2, else the "Message" store.
int32_t FirstReceiverStore(HArgs& args)
{
    if (args.GetCount() < 3 || StrICmp(CommandArgText(args, 1).GetText(), "Distributed") != 0)
        return 0;
    return static_cast<int32_t>(CommandArgID(args, 2));
}

} // namespace

const HValue* HMessageCommand::GetFirstReceiver(HArgs& args)
{
    const int32_t dbid = FirstReceiverStore(args);
    HBasicString<> name;
    const bool found = dbid != 0 ? GetDistributedFirstReceiver(dbid, CommandArgID(args, 0), name)
                                 : ::GetFirstReceiver(CommandArgID(args, 0), name);
    return CommandText(found ? name : HBasicString<>());
}

const HValue* HMessageCommand::GetFirstReceiverID(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandInt(0);
    const int32_t dbid = FirstReceiverStore(args);
    uint32_t user = 0;
    const bool found = dbid != 0 ? GetDistributedFirstReceiverID(dbid, CommandArgID(args, 0), user)
                                 : ::GetFirstReceiverID(CommandArgID(args, 0), user);
    return CommandInt(found ? static_cast<int32_t>(user) : 0);
}

const HValue* HMessageCommand::IsUserEditable(HArgs& args)
{
    if (args.GetCount() < 3)
        return CommandFalse();
    return CommandBoolean(IsUserEditableByDB(static_cast<int32_t>(CommandArgID(args, 0)), CommandArgID(args, 1),
                                             CommandArgID(args, 2), CommandArgInt(args, 3) != 0));
}

const HValue* HMessageCommand::SeekFollow(HArgs& args)
{
    RequireLoginUserID();
    HObject* follows = CommandArgObject(args, 0);
    if (!follows || !InterfaceOf<HCollection>(follows))
        return CommandNull();
    return CommandInt(static_cast<int32_t>(::SeekFollow(follows, CommandArgID(args, 1))));
}

const HValue* HMessageCommand::GetAlertURL(HArgs& args)
{
    if (args.GetCount() < 1)
        return CommandText("");
    return CommandText(::GetAlertURL(CommandArgText(args, 0).GetText()));
}

const HValue* HMessageCommand::GetElementID(HArgs& args)
{
    if (args.GetCount() < 3)
        return CommandInt(0);
    return CommandInt(static_cast<int32_t>(
        ::GetElementID(CommandArgID(args, 0), static_cast<int32_t>(CommandArgID(args, 1)), CommandArgID(args, 2))));
}
