// Follows of messages and threads (see MessageFollows.h).
#include "QVObject/message/MessageFollows.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "QVObject/common/IdVectors.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/message/FollowMentions.h"
#include "QVObject/message/FollowNumbering.h"
#include "QVObject/message/HMessage.h"
#include "QVObject/message/MessageFollowHooks.h"
#include "QVObject/message/MessageFollowTree.h"
#include "QVObject/message/MessageHooks.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageParticipation.h"
#include "QVObject/message/MessageStoreNames.h"
#include "QVObject/message/MessageTerm.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/access/HAccess.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HRecord.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"

namespace {

// The numbers depend on the exception class they travel in: kFolderUnavailable goes with
// HToolsException, the two mention codes and kFollowEmpty with HQVException, the other four with
// HServerException. A caller catching one class sees only that class's codes.
constexpr int kListMissing = 101;
constexpr int kWrongClass = 405;
constexpr int kNotFound = 501;
constexpr int kNoRight = 10103;
constexpr int kMentionNotSeeing = 13983;
constexpr int kMentionNoUser = 13984;
constexpr int kFollowEmpty = 14804;
constexpr int kFolderUnavailable = 2;

// A missing argument gives the shared null value instead of a null pointer, so callers chain
// GetString or IsEmpty without testing first.
const HValue& Argument(const HProperties& args, const char* name)
{
    const HProperty* found = args.Find(name);
    return found ? found->GetValue() : HValue::GetNullValue();
}

// An unknown id ends the request at once. The mention checks below call it for this throw alone
// and ignore the returned object.
HObject* RequireUser(uint32_t id)
{
    HObject* user = FindSystemUser(id);
    if (!user)
        HTHROW(HQVException, kMentionNoUser);
    return user;
}

// Only white space: bytes 9 to 13, the space and the ideographic space.
bool IsBlank(const char* text)
{
    // Empty text counts as blank too, because the loop never runs. A tab, an ideographic space and
    // a space advance p by 1, 3 and 1 bytes and give true; a letter anywhere gives false. strncmp
    // stops at the terminating zero, so a cut-off multibyte sequence at the end is not read past.
    for (const char* p = text; *p;) {
        if ((*p >= 9 && *p <= 13) || *p == ' ') {
            ++p;
        } else if (std::strncmp(p, "\xE3\x80\x80", 3) == 0) {
            p += 3;
        } else {
            return false;
        }
    }
    return true;
}

// Two outcomes are kept apart: an id that is no user throws immediately, while a user who may not
// see the thread is added to errors, so that the caller can report all of them together.
void CheckThreadMentions(HObject* thread, HObject* box, const std::vector<uint32_t>& ids,
                         std::vector<uint32_t>& errors)
{
    if (ids.empty())
        return;
    if (!dynamic_cast<HMessage*>(thread))
        HTHROW(HServerException, kWrongClass);
    // While the thread is waiting, its creator is the one user who may be mentioned; the box's
    // access is not consulted. With creator 5 and ids 5 and 8, errors receives 8.
    if (IsMessageWaiting(thread, false)) {
        const uint32_t creator = thread->GetProperty("UID")->GetDWord();
        for (uint32_t id : ids) {
            RequireUser(id);
            if (id != creator)
                errors.push_back(id);
        }
        return;
    }
    HObject* accessObject = box ? box->GetObject("Access") : nullptr;
    auto* access = dynamic_cast<HAccess*>(accessObject);
    // A box without an "Access" object restricts nobody, but an object of another class must not
    // pass for that case, so it is refused before the cast's null is used below.
    if (accessObject && !access)
        HTHROW(HServerException, kWrongClass);
    for (uint32_t id : ids) {
        RequireUser(id);
        if (access && access->IsDenied(HAccess::kRead, id))
            errors.push_back(id);
    }
}

// The readers of a private message's files: its creator and receivers, as
// stored.
std::vector<uint32_t> FileReaders(HObject* message, bool isPrivate)
{
    std::vector<uint32_t> readers;
    // For a thread the list stays empty, so the file's access is then set with the owner alone and
    // no readers.
    if (!isPrivate)
        return readers;
    // The creator comes first and is not filtered from the receivers, so a creator who also
    // receives the message appears twice.
    readers.push_back(message->GetProperty("UID")->GetDWord());
    HVector* receivers = GetIdListOf(message, "UIDs");
    for (int32_t i = 0; receivers && i < receivers->GetCount(); ++i)
        readers.push_back(receivers->GetAt(i)->GetDWord());
    return readers;
}

// Finds the hidden folder on first use and remembers its id. AddMessageFollow calls Get before the
// follow exists, so a missing folder throws while nothing has been created; StoreAttachments later
// gets the remembered id from the same object.
class AttachmentFolder {
public:
    AttachmentFolder(bool isPrivate, HObject* box) : m_isPrivate(isPrivate), m_box(box) {}

    uint32_t Get()
    {
        auto hidden = GetMessageHooks().getHiddenFolder;
        // An id of 0 means both "not asked yet" and "could not be had"; an unbound hook leaves it
        // 0 and ends in the same exception.
        if (m_id == 0 && hidden)
            m_id = m_isPrivate ? hidden(kMessageStoreName, 0, nullptr) : hidden("Forum", m_box->GetID(), m_box);
        if (m_id == 0)
            HTHROW(HToolsException, kFolderUnavailable);
        return m_id;
    }

private:
    bool m_isPrivate;
    HObject* m_box;
    uint32_t m_id = 0;
};

// Turns the 0 of a failed or unbound storing hook into an exception, so that no follow refers to
// file 0.
uint32_t Stored(uint32_t fileID)
{
    if (fileID == 0)
        HTHROW(HToolsException, kFolderUnavailable);
    return fileID;
}

void GrantFileAccess(uint32_t fileID, const std::vector<uint32_t>& readers, uint32_t owner)
{
    if (GetMessageHooks().setFileAccess)
        GetMessageHooks().setFileAccess(fileID, readers.data(), static_cast<int32_t>(readers.size()), owner);
}

// The login user's draft file (HServerException 501 when there is none).
HObject* FindDraftFile(uint32_t draftID)
{
    // The id comes from the request, so it is looked up only below "Personal". A missing
    // "Personal", "Draft" or file all end in the same 501.
    HObject* personal = GetGeneralSystem()->GetObject("Personal");
    HObject* draft = personal ? personal->GetObject("Draft") : nullptr;
    auto* files = draft ? InterfaceOf<HCollection>(draft->GetObject("Files")) : nullptr;
    HObject* file = files ? files->GetByID(draftID) : nullptr;
    if (!file)
        HTHROW(HServerException, kNotFound);
    return file;
}

std::vector<uint32_t> DraftFileIDs(const HProperties& args)
{
    std::vector<uint32_t> ids;
    // Find yields a single property, while "File" may be repeated, so the whole list is walked.
    // "File" 7 followed by "file" 9 gives 7, 9: the case of the name is ignored, and order and
    // duplicates are kept.
    for (auto position = args.GetHeadPosition(); position; position = position->pNext) {
        const HProperty* item = HProperties::ItemAt(position);
        if (StrICmp(item->GetName().GetText(), "File") == 0)
            ids.push_back(item->GetValue().GetDWord());
    }
    return ids;
}

// Draft files first (all of them, into "FileIDs"), else the first upload
// (into "FileID"); whether a file was stored.
bool StoreAttachments(HObject* follow, HObject* message, const FollowRequest& request, bool isPrivate,
                      AttachmentFolder& folder)
{
    const uint32_t me = LoginUserID();
    const std::string group = Argument(*request.args, "Group").GetString();
    const std::vector<uint32_t> readers = FileReaders(message, isPrivate);
    MessageHooks& hooks = GetMessageHooks();
    const std::vector<uint32_t> drafts = DraftFileIDs(*request.args);
    // Drafts take precedence: when at least one is named, the uploads of the same request are not
    // stored.
    if (!drafts.empty()) {
        auto* ids = InterfaceOf<HVector>(GetIdList(follow, "FileIDs"));
        for (uint32_t draftID : drafts) {
            HObject* draft = FindDraftFile(draftID);
            const std::string name = draft->GetProperty("FileName")->GetString();
            const uint32_t target = folder.Get();
            const uint32_t fileID = Stored(hooks.copyDraftFile ? hooks.copyDraftFile(target, group.c_str(), me, draftID,
                                                                                     name.c_str())
                                                               : 0);
            GrantFileAccess(fileID, readers, me);
            ids->Add(IdValue(fileID));
            // These properties go only after the copy has succeeded, and the name was taken into a
            // string beforehand, so the copy still receives it.
            for (const char* stale : {"FileName", "Size", "TimeStamp", "ExifOrientation"})
                draft->RemoveProperty(stale);
        }
        return true;
    }
    if (request.uploadCount <= 0)
        return false;
    const uint32_t target = folder.Get();
    // Index 0 is the only one asked for: with three uploads, the second and third are left out.
    const uint32_t fileID = Stored(hooks.storeUpload ? hooks.storeUpload(target, group.c_str(), 0) : 0);
    GrantFileAccess(fileID, readers, me);
    follow->SetProperty("FileID", IdValue(fileID));
    return true;
}

void CopyTextIfGiven(HObject* follow, const HProperties& args, const char* name)
{
    // An empty value leaves the property unset, unlike "Data" and "HtmlData", which the caller
    // sets in either case.
    const HValue& value = Argument(args, name);
    if (!value.IsEmpty())
        follow->SetProperty(name, value.GetString());
}

// Runs after the follow's "CTime" is set, since that is the time recorded as the reading. Writing
// a follow thus counts as having read the message, but only for a receiver and only when the
// message keeps read times.
void AfterPrivateFollow(HObject* message, HObject* follow, bool wasReceiver)
{
    const uint32_t me = LoginUserID();
    auto recordReading = GetMessageFollowHooks().recordReading;
    if (wasReceiver && HasReadTimes(message) && recordReading)
        recordReading(message, me, follow->GetProperty("CTime")->GetTimeStamp());
    MessageHooks& hooks = GetMessageHooks();
    HObject* elements = hooks.getElementMap ? hooks.getElementMap() : nullptr;
    const bool sent = message->GetProperty("UID")->GetDWord() == me;
    HObject* element = elements ? FindMessageElement(elements, message, sent) : nullptr;
    auto confirm = GetMessageFollowHooks().confirmMessageElements;
    if (element && confirm)
        confirm(element);
    PushMessageToUserLists(message);
    // One entry per user id, replaced by each later follow: if user 5 writes follows 3 and 7, the
    // entry for 5 ends as 7.
    auto* latest = InterfaceOf<HRecord>(GetChildObject(message, "LastFollowIDs", IFACE_RECORD, "Record"));
    latest->SetValue(me, IdValue(follow->GetID()));
}

} // namespace

HObject* GetThreadBox(HObject* thread)
{
    auto* target = InterfaceOf<HTarget>(thread);
    return target ? target->GetRelation("BoxMessages", RELATION_MAP_LINK, nullptr) : nullptr;
}

void RecordFollowMentions(bool isPrivate, int32_t dbid, uint32_t messageID, HObject* message, HObject* follow,
                          const std::vector<uint32_t>& ids)
{
    // A follow without mentions gets no "Mention" object at all.
    if (ids.empty())
        return;
    HObject* mention = GetChildObject(follow, "Mention", IFACE_TARGET, "Object");
    auto* users = InterfaceOf<HVector>(GetIdList(mention, "Users"));
    auto* names = InterfaceOf<HRecord>(GetChildObject(mention, "Names", IFACE_RECORD, "Record"));
    if (!users || !names)
        HTHROW(HServerException, kListMissing);
    for (uint32_t id : ids) {
        if (HObject* user = FindSystemUser(id)) {
            users->Add(IdValue(id));
            names->SetValue(id, *user->GetProperty("Name"));
        }
    }
    if (auto queue = GetMessageFollowHooks().queueMentions) {
        // The key contains the follow's "No", so the follow must have been numbered before this is
        // called.
        const std::string key = BuildMentionKey(isPrivate, dbid, messageID, follow->GetProperty("No")->GetInt());
        queue(key.c_str(), message, follow, ids.data(), static_cast<int32_t>(ids.size()));
    }
}

void PushMessageToUserLists(HObject* message)
{
    const HValue now = HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime());
    message->SetProperty("TimeStamp", now);
    message->SetProperty("Version", now);
    HObject* systemUsers = GetSystem()->GetObject("Users");
    HObject* storeUsers = GetStoreUsers(true);
    // A creator who is also a receiver is served in both lists: with creator 5 and receivers 5 and
    // 8, the message enters the "SIDs" of 5 and the "WIDs" of 5 and 8.
    PushIdToUserList(systemUsers, storeUsers, message->GetProperty("UID")->GetDWord(), message->GetID(), "SIDs");
    HVector* receivers = GetIdListOf(message, "UIDs");
    for (int32_t i = 0; receivers && i < receivers->GetCount(); ++i)
        PushIdToUserList(systemUsers, storeUsers, receivers->GetAt(i)->GetDWord(), message->GetID(), "WIDs");
}

// Works in three stages: checks that may throw, then the follow and its files, then the traces on
// the message. New checks belong before AddNumberedFollow, because a throw after it comes when the
// follow already exists.
uint32_t AddMessageFollow(uint32_t messageID, FollowRequest& request, bool isPrivate)
{
    HObject* user = RequireLoginUser();
    const uint32_t me = user->GetID();
    HObject* message = GetStoreMessage(messageID, isPrivate);
    std::vector<uint32_t> errors;
    bool wasReceiver = false;
    HObject* box = nullptr;
    if (isPrivate) {
        HObject* receivers = message->GetObject("UIDs");
        if (!InterfaceOf<HVector>(receivers))
            HTHROW(HServerException, kListMissing);
        wasReceiver = VectorHoldsId(InterfaceOf<HVector>(receivers), me);
        CheckMessageAccess(message, "write");
        CheckMentionTargets(message->GetProperty("UID")->GetDWord(), receivers, message->GetObject("DeleteUIDs"),
                            request.mentioned, errors);
    } else {
        // A closed thread is no error: 0 is returned before mentions, text or files are looked at.
        if (message->GetProperty("DisableFollow")->GetInt() != 0)
            return 0;
        box = GetThreadBox(message);
        HObject* access = box ? box->GetObject("Access") : nullptr;
        if (access && access->GetProperty("DenyWrite")->GetInt() != 0)
            HTHROW(HServerException, kNoRight);
        CheckThreadMentions(message, box, request.mentioned, errors);
    }
    // The ids are written back into the request's arguments before the throw, so whoever handles
    // the exception can name the users. Errors 12 and 40 become two "ErrorUID" entries.
    if (!errors.empty()) {
        for (uint32_t id : errors)
            request.args->Add("ErrorUID")->GetValue().SetInt(static_cast<int32_t>(id));
        HTHROW(HQVException, kMentionNotSeeing);
    }
    const HProperties& args = *request.args;
    const std::vector<uint32_t> drafts = DraftFileIDs(args);
    // Blank text is accepted as soon as one draft or upload comes with it.
    if (IsBlank(Argument(args, "Data").GetString()) && drafts.empty() && request.uploadCount <= 0)
        HTHROW(HQVException, kFollowEmpty);
    AttachmentFolder folder(isPrivate, box);
    if (!drafts.empty() || request.uploadCount > 0)
        folder.Get();
    // Called for its 501 only; a wrong draft id must surface before the follow is made.
    for (uint32_t draftID : drafts)
        FindDraftFile(draftID);

    HObject* follow = AddNumberedFollow(message, true);
    CopyTextIfGiven(follow, args, "Reply");
    follow->SetProperty("Data", Argument(args, "Data").GetString());
    follow->SetProperty("HtmlData", Argument(args, "HtmlData").GetString());
    CopyTextIfGiven(follow, args, "URL");
    // One value serves the follow's "CTime" and the message's "MTime", so the two are equal.
    const HValue now = HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime());
    follow->SetProperty("CTime", now);
    follow->SetProperty("UID", IdValue(me));
    follow->SetProperty("Creator", user->GetProperty("Name")->GetString());
    follow->SetProperty("Group", Argument(args, "Group").GetString());
    StoreAttachments(follow, message, request, isPrivate, folder);

    RecordFollowMentions(isPrivate, 0, messageID, message, follow, request.mentioned);
    message->SetProperty("MTime", now);
    message->SetProperty("MID", IdValue(me));
    message->SetProperty("Modifier", user->GetProperty("Name")->GetString());
    message->SetProperty("ModifierGroup", Argument(args, "Group").GetString());
    // Both branches come last because they build on what was just stored: the private one reads
    // the follow's "CTime" and id, and refiling a thread places it by its new "MTime".
    if (isPrivate)
        AfterPrivateFollow(message, follow, wasReceiver);
    else if (auto refile = GetMessageFollowHooks().refileBulletinThread)
        refile(message);
    return follow->GetID();
}
