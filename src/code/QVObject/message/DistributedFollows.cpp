// Follows and reactions of distributed messages (see DistributedFollows.h).
#include "QVObject/message/DistributedFollows.h"

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/TextLines.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/FollowMentions.h"
#include "QVObject/message/FollowNumbering.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageAttachments.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageSimpleReply.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/CreatorInfo.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HRecord.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// Adds a follow to a message in a numbered store file, and sets or withdraws reaction marks there.
// Adding first checks the writer, the mentions, the drafts and the text, and only then creates the
// follow in the message's "Follows" set, numbers it, fills it, gives it its files and announces
// it. The message object carries the shared state: "UIDs" decides whether the writer counts as a
// receiver, and "TimeStamp", "Version" and "LastFollowIDs" record the outcome. Reactions share the
// lookup and the access check and leave the rest to ApplySimpleReply.
constexpr int kListMissing = 101;
constexpr int kNoTextNorFile = 14804;

// The source is taken by value, so path and name go into a private copy of the caller's access
// settings. When no file is kept (id 0), the follow simply has no "FileID".
void AttachFirstUpload(HObject* follow, const FollowUpload& upload, CabinetFileSource source)
{
    source.path = upload.path;
    source.fileName = upload.fileName;
    if (const uint32_t file = KeepCabinetFile(source))
        follow->SetProperty("FileID", IdValue(file));
}

// A receiver's answer counts as reading a message that asks for it.
void RecordReaderAnswer(HObject* message, int32_t dbid, uint32_t writer, int32_t time)
{
    MessageFollowHooks& hooks = GetMessageFollowHooks();
    if (hooks.recordReading)
        hooks.recordReading(message, writer, time);
    if (hooks.updateMessageStatus)
        hooks.updateMessageStatus(message);
    MessageHooks& elements = GetMessageHooks();
    HObject* map = elements.getElementMap ? elements.getElementMap() : nullptr;
    // A writer who both created and receives the message counts as the sender here, so the sent
    // element is looked up rather than the received one.
    const bool sent = message->GetProperty("UID")->GetDWord() == writer;
    HObject* element =
        map ? FindMessageElementInFolder(map, dbid, message->GetID(), *message->GetProperty("CTime"), sent) : nullptr;
    if (element && hooks.confirmMessageElements)
        hooks.confirmMessageElements(element);
}

} // namespace

std::string ReactionText(HObject* target, bool isFollow)
{
    std::string text = target->GetProperty("Data")->GetString();
    auto* files = InterfaceOf<HVector>(target->GetObject("FileIDs"));
    auto fileName = GetMessageHooks().getCabinetFileName;
    // Text wins over files: a follow with "Data" "ok" and one file is quoted as "ok". A message
    // without text gives an empty string even when it has files.
    if (isFollow && text.empty() && files && files->GetCount() > 0 && fileName)
        text = fileName(files->GetAt(0)->GetDWord());
    return text;
}

bool IsBlankFollowText(const char* text)
{
    return IsBlankText(text);
}

uint32_t AddDistributedMessageFollow(int32_t dbid, uint32_t messageID, const NewFollowText& text)
{
    const uint32_t writer = RequireLoginUserID();
    HObject* message = GetDistributedMessage(dbid, messageID);
    HObject* receivers = message->GetObject("UIDs");
    if (!InterfaceOf<HVector>(receivers))
        HTHROW(HServerException, kListMissing);
    // False for a creator who is not in "UIDs", whose own follow therefore records no reading
    // below.
    const bool isReceiver = VectorHoldsId(receivers, writer);
    CheckMessageAccess(message, "write");
    RequireMentionTargets(message, text.mentioned);
    const std::vector<HObject*> drafts = FindDraftEntries(text.draftFileIDs);
    // Refused before anything changes, so a refusal leaves no empty follow.
    if (drafts.empty() && text.uploads.empty() && IsBlankFollowText(text.data))
        HTHROW(HQVException, kNoTextNorFile);

    // Runs before the new follow joins the set, so it works on the earlier follows only.
    EnsureFollowNumbers(message, true);
    HObject* follows = GetChildObject(message, "Follows", IFACE_COLLECTION, "TreeSet");
    HPersist* follow = CreateObjectByClassName("Object", follows);
    if (!InterfaceOf<HCollection>(follows)->Add(follow))
        HTHROW(HServerException, 502);
    NumberNewFollow(message, follow, true);
    if (text.reply && *text.reply)
        follow->SetProperty("Reply", text.reply);
    // Null text is stored as an empty string, while "Reply" and "URL" are left unset when null or
    // empty.
    follow->SetProperty("Data", text.data ? text.data : "");
    follow->SetProperty("HtmlData", text.htmlData ? text.htmlData : "");
    if (text.url && *text.url)
        follow->SetProperty("URL", text.url);
    follow->SetProperty("CTime", HValue().SetTimeStamp(text.time));
    follow->SetProperty("UID", IdValue(writer));
    follow->SetProperty("Creator", HValue(*GetGeneralSystem()->GetLoginUser()->GetProperty("Name")));
    follow->SetProperty("Group", text.group ? text.group : "");

    const CabinetFileSource access = ParticipantFileAccess(message, writer, text.group);
    // Drafts go before uploads: with two drafts and one upload, only the drafts are attached.
    // Without drafts just the first upload is used.
    if (!drafts.empty())
        KeepDraftFiles(follow, drafts, access);
    else if (!text.uploads.empty())
        AttachFirstUpload(follow, text.uploads.front(), access);
    RecordFollowMentions(true, dbid, message->GetID(), message, follow, text.mentioned);
    SetModifierInfo(message, text.group);
    if (isReceiver && HasReadTimes(message))
        RecordReaderAnswer(message, dbid, writer, text.time);
    message->SetProperty("TimeStamp", HValue().SetTimeStamp(text.time));
    message->SetProperty("Version", HValue().SetTimeStamp(text.time));
    if (auto queue = GetMessageHooks().queueMessageEvent)
        queue(1, 1, message, nullptr, 0);
    // Keyed by writer: a second follow by user 7 replaces the id stored under 7 and leaves the
    // other writers' entries alone.
    auto* last = InterfaceOf<HRecord>(GetChildObject(message, "LastFollowIDs", IFACE_RECORD, "Record"));
    last->SetValue(writer, IdValue(follow->GetID()));
    return follow->GetID();
}

int SetDistributedSimpleReply(int32_t dbid, uint32_t messageID, uint32_t followID, const char* mark, bool remove)
{
    const uint32_t me = RequireLoginUserID();
    HObject* message = GetDistributedMessage(dbid, messageID);
    CheckMessageAccess(message, "write");
    // The key is built from both numbers because a message id alone does not say which file holds
    // the message.
    return ApplySimpleReply(message, me, followID, mark, remove, BuildReactionKey(dbid, messageID), "");
}
