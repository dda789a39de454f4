// The Message service's writing actions (see PApiMessageWriting.h). An
// item is read whole, its files stored as the user's draft files, before
// the message logic is called; the logic's own checks decide who may. Files
// sent in a request become draft files through the upload path, so the
// cabinet's attachment size limit applies to them as to a page's upload.
#include "QV/papi/PApiMessageWriting.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiMessageParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiFileAnswer.h"
#include "QV/papi/PApiIdItems.h"
#include "QV/papi/PApiThreadIds.h"
#include "QV/server/HFileItem.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "QVObject/message/DistributedFollows.h"
#include "QVObject/message/DistributedMessages.h"
#include "QVObject/message/FollowNumbering.h"
#include "QVObject/message/FollowRemoval.h"
#include "QVObject/message/MessageConfirmation.h"
#include "QVObject/message/MessageFollows.h"
#include "QVObject/message/MessageImport.h"
#include "QVObject/message/MessageLookups.h"
#include "QVObject/message/MessageMaintenance.h"
#include "QVObject/message/MessageModify.h"
#include "QVObject/message/MessageReceiverChange.h"
#include "QVObject/myfolder/MyFolderElements.h"
#include "QVObject/myfolder/MyFolderLookups.h"
#include "QVObject/myfolder/MyFolders.h"
#include "QVObject/notify/AlertQueueFiles.h"
#include "QVObject/notify/AlertQueueProcessing.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/files/Directories.h"
#include "TXTools/files/HTempFile.h"
#include "TXTools/process/HException.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/HCollection.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"
#include "script/HXmlRpcValue.h"

namespace {

constexpr int kFileTooLarge = 14906;
constexpr int kNotFound = 501;
constexpr int kNoAccess = 10103;

HQVSystem& System()
{
    // The cast is to a reference, so a system object of another class throws std::bad_cast here
    // and does not hand a null on to the callers.
    return dynamic_cast<HQVSystem&>(HSystem::GetInstance());
}

// Edits, follows and the "ATime" marks take their time from the request and not from the clock, as
// new messages do.
int32_t RequestTime()
{
    return GetGeneralSystem()->GetRequestTime();
}

// Before any parameter is read: the stores the action writes open for
// writing, the message store's numbered files among them.
void PrepareWrite(bool cabinet)
{
    // The cabinet is opened only for actions that may store or remove files; confirming passes
    // false because it touches none.
    if (cabinet)
        System().SetStoreMode("Cabinet", HQVSystem::kWriteMode);
    System().SetStoreMode("Message", HQVSystem::kWriteMode);
    SetMessageDatabaseOpenMode(HValue(), HQVSystem::kWriteMode);
}

const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}

// The number of items; none is the fault of the action's list.
int32_t RequireItems(HPApiMessageParamsFinder& finder, const char* cause)
{
    int32_t count = 0;
    // The error macro leaves by throwing, so a count is returned only when the list has been
    // counted.
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR(cause, papi::kMissingParameter);
    return count;
}

void AddFileEntry(HProperties& properties, uint32_t draftFileID)
{
    // "File" repeats, one entry per attachment.
    properties.Add("File")->GetValue().SetInt(static_cast<int32_t>(draftFileID));
}

// Reads back what AddFileEntry wrote, in the order of the list and past entries of other names:
// "File" 12, "Group", "File" 15 gives 12 and 15. The name is compared exactly, case included.
std::vector<uint32_t> FileEntries(HProperties& properties)
{
    std::vector<uint32_t> ids;
    for (auto position = properties.GetHeadPosition(); position; position = position->pNext) {
        HProperty* entry = HProperties::ItemAt(position);
        if (entry && std::strcmp(entry->GetName().GetText(), "File") == 0)
            ids.push_back(entry->GetValue().GetDWord());
    }
    return ids;
}

// Storing a draft file only queues the work on its bytes; this carries it out. The uploads must
// still be alive at that moment, as their temporary files are the source.
void RunQueuedFileActions()
{
    System().GetFileActions().RunFileActions();
}

// The request's files of one item, held until their saves have run.
using PApiUploads = std::vector<std::unique_ptr<HFileItem>>;

// Decoded bytes as a temporary file, handed over as an upload named
// "File" whose value is the file name.
HFileItem* MakeUpload(const HByteBuffer& bytes, const char* name, const char* contentType, PApiUploads& uploads)
{
    const char* folder = System().GetTempDirectory();
    // The temporary folder is created when it is missing, so the first upload on a new system does
    // not fail for lack of it.
    if (!folder || !CreateDirectoryPath(folder, true))
        HTHROW(HFileException, HFileException::badPath);
    HTempFile file;
    HFileException error;
    if (!file.Open(folder, 0, &error))
        HTHROW(HFileException, error.GetCause());
    const std::string path = file.GetFilePath().GetText();
    // Until an item has taken the path over, nobody else knows of the temporary file, so each
    // failure from here to SetFile deletes it before throwing.
    try {
        // Empty content is allowed: nothing is written, and the upload is a file of length 0.
        if (bytes.length > 0)
            file.Write(bytes.Text(), static_cast<uint32_t>(bytes.length));
        // Closed before the item is given the path, so that all bytes are on disk when the file is
        // read through its name.
        file.Close();
    } catch (...) {
        std::remove(path.c_str());
        throw;
    }
    auto item = std::make_unique<HFileItem>();
    item->SetName("File");
    item->GetValue().SetString(name);
    if (!item->SetFile(contentType, path.c_str())) {
        std::remove(path.c_str());
        HTHROW(HServerException, 101);
    }
    // uploads owns the item and the caller only borrows the pointer. It stays valid while uploads
    // lives, even when the vector grows, since growing moves the unique_ptrs and not the items.
    uploads.push_back(std::move(item));
    return uploads.back().get();
}

// The files below the item's "follow" or "thread" as the user's draft
// files, each a "File" entry of properties. Every file is read and checked
// before the first is stored.
void ReadAttachedFiles(int32_t i, const char* element, HPApiMessageParamsFinder& finder, PApiUploads& uploads,
                       HProperties& properties)
{
    const int32_t count = finder.CountFiles(i, element);
    struct Attached {
        HBasicString<> name, type;
        HByteBuffer bytes;
    };
    // Filled completely by the first loop before the second one stores anything, so a bad third
    // file is reported while the first two are still only in memory.
    std::vector<std::unique_ptr<Attached>> files;
    for (int32_t k = 1; k <= count; ++k) {
        auto file = std::make_unique<Attached>();
        HBasicString<> id, content;
        // "id" is not a cabinet id: it ties the file's entry to its content, which GetFileContent
        // finds elsewhere in the same item.
        if (!finder.GetFileAttr(i, element, k, "id", id))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        if (!finder.GetFileAttr(i, element, k, "name", file->name))
            PAPI_PARAMETER_ERROR("name", papi::kMissingParameter);
        // The type is optional and stays empty when it is not sent.
        finder.GetFileAttr(i, element, k, "mime_type", file->type);
        if (!finder.GetFileContent(i, id.GetText(), content))
            PAPI_PARAMETER_ERROR("content", papi::kMissingParameter);
        const size_t length = std::strlen(content.GetText());
        // The decoder takes a 32-bit length, so a longer text is refused before the cast could
        // shorten it. Checking the alphabet first lets bad text be answered as a bad parameter;
        // after that, a decoding error is treated as lack of memory.
        if (length > UINT32_MAX || !IsBase64Text(content.GetText(), length))
            PAPI_PARAMETER_ERROR("content", papi::kBadParameter);
        Base64Decode(file->bytes, content.GetText(), static_cast<uint32_t>(length));
        if (file->bytes.error != ByteBuffer::NoError)
            HTHROW(HBadAllocException);
        files.push_back(std::move(file));
    }
    // Without files nothing was queued, so the file actions are not run either.
    if (files.empty())
        return;
    for (const auto& file : files) {
        HFileItem* upload = MakeUpload(file->bytes, file->name.GetText(), file->type.GetText(), uploads);
        const uint32_t draftID = HPersonalLogic::AddDraftFileFromUpload(*upload, false, nullptr, 0);
        // An id of 0 means that the upload path refused the file, which is answered as one over
        // the size limit.
        if (draftID == 0)
            HTHROW(HQVException, kFileTooLarge);
        AddFileEntry(properties, draftID);
    }
    // Run once for all files of the item, while the caller's uploads still hold the temporary
    // files.
    RunQueuedFileActions();
}

// One item's "thread" as read from the request. properties gathers the "File" entries of kept and
// newly sent files, and when a thread is modified it also carries the files to delete, so it can
// be handed to the message logic as it is.
struct ThreadRecord {
    HBasicString<> id, subject, body, html;
    std::vector<uint32_t> addressees;
    std::vector<uint32_t> removedFiles;
    int confirm = 0;
    HProperties properties;
};

// The login user's draft element of that id: a memo of the message form.
HTarget* GetThreadDraft(uint32_t draftID)
{
    HTarget* element = GetMyFolderElement(draftID);
    // Whatever is not a memo ends the request with 501, so callers need not ask for the kind of
    // element again.
    if (!IsMemoElement(element))
        HTHROW(HServerException, kNotFound);
    return element;
}

// The item's "thread" element; with draftID the draft's files the client
// keeps become draft files too. The "remove_file_id" ids are only listed:
// each action decides which files of its own they may name.
void ReadThreadElement(int32_t i, uint32_t draftID, bool requireId, HPApiMessageParamsFinder& finder,
                       PApiUploads& uploads, ThreadRecord& record)
{
    // The id is read even when it is not required: saving a draft uses it to tell an existing
    // draft from a new one.
    if (!finder.GetThreadAttr(i, "id", record.id) && requireId)
        PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
    record.confirm = 0;
    const int32_t addressees = finder.CountAddressees(i);
    for (int32_t k = 1; k <= addressees; ++k) {
        // An unreadable one names nobody; the logic takes in existing users.
        uint32_t id = 0;
        // Id 0 is dropped like an unreadable one, so the list holds no zeros. Repeated ids are
        // kept as sent.
        if (finder.GetAddresseeId(i, k, id) && id != 0)
            record.addressees.push_back(id);
    }
    const int32_t removed = finder.CountRemoveFileIds(i);
    for (int32_t k = 1; k <= removed; ++k) {
        uint32_t id = 0;
        if (finder.GetRemoveFileId(i, k, id) && id != 0)
            record.removedFiles.push_back(id);
    }
    // Subject, body and confirm must be present, while the HTML body may be missing and is then
    // empty.
    if (!finder.GetThreadAttr(i, "subject", record.subject))
        PAPI_PARAMETER_ERROR("subject", papi::kMissingParameter);
    if (!finder.GetContentAttr(i, "body", record.body))
        PAPI_PARAMETER_ERROR("body", papi::kMissingParameter);
    finder.GetContentAttr(i, "html_body", record.html);
    if (!finder.GetThreadConfirm(i, record.confirm))
        PAPI_PARAMETER_ERROR("confirm", papi::kMissingParameter);
    // Only sending a saved draft comes here with an id. Its files are copied to new draft files
    // because the draft itself is removed once the message exists. With files 12, 15 and 18 and
    // "remove_file_id" 15, the record gets entries for copies of 12 and 18.
    if (draftID != 0) {
        bool copied = false;
        for (uint32_t id : ElementFileIds(GetThreadDraft(draftID))) {
            if (std::find(record.removedFiles.begin(), record.removedFiles.end(), id) != record.removedFiles.end())
                continue;
            HTarget* file = HCabinetLogic::FindFile(id);
            // A file the draft still lists but the cabinet no longer finds is left out, and the
            // message is sent without it.
            if (!file)
                continue;
            const char* name = file->GetProperty("FileName")->GetString();
            AddFileEntry(record.properties,
                         HPersonalLogic::AddDraftFileFromStoredFile(name ? name : "", "Cabinet", id, 0));
            copied = true;
        }
        if (copied)
            RunQueuedFileActions();
    }
    // Comes last, so the entries list the kept files first and the newly sent ones after them.
    ReadAttachedFiles(i, "thread", finder, uploads, record.properties);
}

// The files of the draft that the client drops leave the cabinet (the
// user's full control of each is asked first) and the draft. Ids of other
// files are passed over: a request names only its own draft's files.
void RemoveDraftFiles(HTarget* draft, const std::vector<uint32_t>& removed)
{
    auto* ids = InterfaceOf<HVector>(draft->GetObject("FileIDs"));
    for (uint32_t id : ElementFileIds(draft)) {
        // Goes by the draft's list and not by the request's: with draft files 12 and 15 and a
        // request for 15 and 99, file 15 is removed and 99 is not even looked up.
        if (std::find(removed.begin(), removed.end(), id) == removed.end())
            continue;
        // The request token stands for the page's form key here; the user's
        // own right on the file is still asked.
        HCabinetLogic::CheckFileFullAccess(HCabinetLogic::GetFile(id));
        HCabinetLogic::RemoveFile(id, "", true, false);
        // The draft's own list is corrected as well, or it would go on naming a file that has left
        // the cabinet.
        if (ids)
            ids->RemoveEqual(HValue().SetInt(static_cast<int32_t>(id)));
    }
}

// The name of the login user's first group: its relation "Group", else the
// first of "Groups"; empty without either.
HBasicString<> UserGroupName()
{
    HObject* user = GetGeneralSystem()->GetLoginUser();
    auto* groups = user ? InterfaceOf<HCollection>(user->GetObject("Groups")) : nullptr;
    // "Group" is consulted only for a user who has a "Groups" collection; without one the name is
    // empty whatever "Group" holds.
    if (!groups)
        return HBasicString<>();
    HObject* group = user->GetObject("Group");
    if (!group)
        group = groups->GetHead();
    const char* name = group ? group->GetProperty("Name")->GetString() : nullptr;
    return HBasicString<>(name ? name : "");
}

// The login user's elements of the thread; false, nothing found, for a
// message that does not exist or that the user has no element of.
bool FindThreadElements(const char* text, bool both, MessageElements& found)
{
    const PApiThreadId id = ParsePApiThreadId(text);
    // Draft ids such as "-1-17" are turned away by their negative DBID, and a text that did not
    // parse by its MID 0. "0-42" goes on if that message exists.
    if (id.mid <= 0 || id.dbid < 0 || !FindMessage(id.dbid, static_cast<uint32_t>(id.mid), true))
        return false;
    // both is set by removal, which has to see the sent and the received element; the other
    // actions need one element and take it through FirstElement.
    return CollectMessageElements(id.dbid, static_cast<uint32_t>(id.mid), !both, found);
}

// The received element wins when the user has both: received 57 and sent 31 gives 57, received 0
// and sent 31 gives 31.
uint32_t FirstElement(const MessageElements& found)
{
    return found.receivedID != 0 ? found.receivedID : found.sentID;
}

// Each item's own text, a thread or follow id; a missing one is the fault
// of cause.
template <class Visit>
void ForEachItemText(HPApiMessageParamsFinder& finder, const char* cause, Visit visit)
{
    // Each text is visited as soon as it is read. When a later item has no text, the visits to the
    // earlier ones have already taken place, so a visit that changes data has done so by then.
    const int32_t count = RequireItems(finder, cause);
    for (int32_t i = 1; i <= count; ++i) {
        HBasicString<> text;
        if (!finder.GetItemOwnText(i, text))
            PAPI_PARAMETER_ERROR(cause, papi::kMissingParameter);
        visit(text.GetText());
    }
}

}  // namespace

const HValue* MessageCreateThreads(HPApiCommand& command)
{
    PrepareWrite(true);
    HPApiMessageParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = RequireItems(finder, "create_thread");
    for (int32_t i = 1; i <= count; ++i) {
        HBasicString<> draftText;
        finder.GetItemAttr(i, "draft_id", draftText);
        // 0 means that no draft is being sent; it turns off both the copying of the draft's files
        // and the removal of the draft below.
        const uint32_t draftID = draftText.IsEmpty() ? 0 : ParsePApiDraftId(draftText.GetText());
        // Fresh for each item, so one item's files cannot end up in the next message, and its
        // temporary files are held until the item is finished.
        PApiUploads uploads;
        ThreadRecord record;
        ReadThreadElement(i, draftID, false, finder, uploads, record);
        const HBasicString<> group = UserGroupName();
        NewMessageText text;
        text.subject = record.subject.GetText();
        text.data = record.body.GetText();
        text.htmlData = record.html.GetText();
        text.group = group.GetText();
        text.useConfirm = record.confirm != 0;
        text.draftFileIDs = FileEntries(record.properties);
        int32_t dbid = 0;
        // CreateMessage chooses the database and reports it through dbid, which is needed with the
        // returned number to form the thread's id in the answer.
        const uint32_t mid = CreateMessage(text, RequestTime(), record.addressees.data(),
                                           static_cast<int32_t>(record.addressees.size()), dbid);
        AppendPApiThread(*result, dbid, static_cast<int32_t>(mid));
        // The draft goes only after the message has been created; if creating it throws, the user
        // still has his draft.
        if (draftID != 0)
            RemoveMyFolderElements(draftID, false);
    }
    // The new messages are written now, so that the sender's folders and
    // the receivers' notices that follow see them.
    CommitOpenMessageDatabases();
    FlushAlertQueue(false);
    // These steps run once after the loop and in this order: messages are committed, their notices
    // flushed, then the import files what was committed and the queue is processed. Importing
    // earlier would miss the threads just made.
    ImportNewMessagesToMyFolder();
    HAlertLogic::ProcessAlertQueue("Message", false, 0);
    return Answer(result);
}

const HValue* MessageModifyThreads(HPApiCommand& command)
{
    PrepareWrite(true);
    HPApiMessageParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = RequireItems(finder, "modify_thread");
    for (int32_t i = 1; i <= count; ++i) {
        PApiUploads uploads;
        ThreadRecord record;
        // Files to drop go to the message's own edit, which asks the edit
        // right first, not straight to the cabinet.
        ReadThreadElement(i, 0, true, finder, uploads, record);
        MessageElements found;
        // A thread the user has no element of is passed over without an error, so the answer may
        // hold fewer threads than the request.
        if (!FindThreadElements(record.id.GetText(), false, found))
            continue;
        // One entry of the same name per id, as with "File". The ids are not compared with the
        // message's files here.
        for (uint32_t id : record.removedFiles)
            record.properties.Add("DeleteFileIDs")->GetValue().SetInt(static_cast<int32_t>(id));
        const char* group = found.message->GetProperty("Group")->GetString();
        // The message keeps its group, since the request does not carry one. The name is copied so
        // that the edit does not hold a pointer into the very message it changes.
        const std::string groupText = group ? group : "";
        MessageEdit edit;
        edit.time = RequestTime();
        edit.subject = record.subject.GetText();
        edit.data = record.body.GetText();
        edit.htmlData = record.html.GetText();
        edit.group = groupText.c_str();
        // DBID 0 is the ordinary message store; any other number names a distributed database,
        // which has its own edit function.
        if (found.dbid != 0)
            ModifyDistributedMessage(record.properties, found.dbid, found.messageID, edit);
        else
            ModifyMessage(record.properties, found.messageID, edit);
        // Follows the edit of the text, so when that edit refuses the user by throwing, the
        // receivers stay as they were.
        ModifyMessageReceivers(FirstElement(found), found.dbid, found.messageID, record.addressees.data(),
                               static_cast<int32_t>(record.addressees.size()));
        HObject* map = GetMyFolderElementMap();
        // Looked up afresh after the edits. The creation time is copied into a value of its own
        // and, with the two ids, identifies the user's elements in the map.
        HObject* message = FindMessage(found.dbid, found.messageID, true);
        const HValue created = message ? *message->GetProperty("CTime") : HValue();
        // The sent and the received element are both marked, as a user who wrote to himself has
        // the two. A missing one is skipped.
        for (bool sent : {true, false}) {
            if (HObject* element = FindMessageElementInFolder(map, found.dbid, found.messageID, created, sent))
                element->SetProperty("ATime", HValue().SetTimeStamp(RequestTime()));
        }
        AppendPApiThread(*result, found.dbid, static_cast<int32_t>(found.messageID));
    }
    return Answer(result);
}

const HValue* MessageSaveDraftThreads(HPApiCommand& command)
{
    PrepareWrite(true);
    HPApiMessageParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    const int32_t count = RequireItems(finder, "save_draft_thread");
    for (int32_t i = 1; i <= count; ++i) {
        PApiUploads uploads;
        ThreadRecord record;
        // The draft id passed is 0 even when a draft exists: its kept files are already attached
        // to it and must not be copied, unlike when a draft is sent.
        ReadThreadElement(i, 0, false, finder, uploads, record);
        // Decides between the two cases: "-1-17" changes the draft element 17, while 0 makes a new
        // one.
        uint32_t draftID = ParsePApiDraftId(record.id.GetText());
        HBasicString<> group;
        if (draftID != 0) {
            HTarget* kept = GetThreadDraft(draftID);
            const char* name = kept->GetProperty("Group")->GetString();
            // An existing draft keeps the group it was saved with, even if the user's first group
            // has changed since; only a new draft takes the current one.
            group = name ? name : "";
            RemoveDraftFiles(kept, record.removedFiles);
        } else {
            group = UserGroupName();
        }
        const std::vector<uint32_t> files = FileEntries(record.properties);
        // Refused before the memo is made or changed.
        CheckMemoFiles(files);
        if (draftID != 0)
            ModifyMemo(draftID, record.subject.GetText(), record.body.GetText(), record.html.GetText());
        else
            draftID = AddMemo(record.subject.GetText(), record.body.GetText(), GetMyFolderUnsent()->GetID(),
                              record.html.GetText());
        HTarget* draft = GetMyFolderElement(draftID);
        AttachFilesToMemo(draft, files, group.GetText());
        DropRemovedFiles(draft);
        // This turns the memo into a thread draft: the listings recognise one by "DataType"
        // "Message" and would otherwise leave it out as a plain memo.
        draft->SetProperty("DataType", HValue().SetString("Message"));
        draft->SetProperty("Group", HValue().SetString(group.GetText()));
        draft->SetProperty("UseConfirm", record.confirm ? GetTrueValue() : GetFalseValue());
        auto* receivers = InterfaceOf<HVector>(GetChildObject(draft, "UIDs", IFACE_VECTOR, "Items"));
        if (!receivers)
            HTHROW(HServerException, 101);
        // The receivers are replaced, not merged: a draft for 3 and 5 saved again with 5 and 8 is
        // left with 5 and 8, and one saved without addressees has none.
        receivers->RemoveAll();
        for (uint32_t id : record.addressees)
            receivers->Add(HValue().SetInt(static_cast<int32_t>(id)));
        AppendPApiThread(*result, 0, static_cast<int32_t>(draftID), true);
    }
    return Answer(result);
}

const HValue* MessageConfirmThreads(HPApiCommand& command)
{
    PrepareWrite(false);
    HPApiMessageParamsFinder finder(command.GetDocument());
    HXmlRpcValue* result = command.NewResult();
    // Asked once, before any item is handled, as every confirmation is entered for this same user.
    const uint32_t me = RequireLoginUserID();
    ForEachItemText(finder, "thread_id", [&](const char* text) {
        MessageElements found;
        if (!FindThreadElements(text, false, found))
            return;
        const uint32_t element = FirstElement(found);
        ConfirmMessage(GetElementDatabaseType(element), found.dbid, found.messageID, found.created, element, me);
        AppendPApiThread(*result, found.dbid, static_cast<int32_t>(found.messageID));
    });
    // The status files are flushed once after all items and not for each message.
    FlushMessageStatusFiles();
    return Answer(result);
}

const HValue* MessageRemoveThreads(HPApiCommand& command)
{
    PrepareWrite(true);
    HPApiMessageParamsFinder finder(command.GetDocument());
    // The visits only collect, and removal is a single call at the end. A thread id missing in a
    // later item therefore fails the request before anything is removed.
    std::vector<uint32_t> elements;
    ForEachItemText(finder, "thread_id", [&](const char* text) {
        MessageElements found;
        if (!FindThreadElements(text, true, found))
            return;
        // 0 means that the user has no element of that kind. Repeats are dropped: a thread named
        // twice, with sent element 31 and received element 57, still gives just 31 and 57.
        for (uint32_t id : {found.sentID, found.receivedID}) {
            if (id != 0 && std::find(elements.begin(), elements.end(), id) == elements.end())
                elements.push_back(id);
        }
    });
    // When none of the threads was found, nothing is called and the answer is the same null as
    // after a removal.
    if (!elements.empty())
        RemoveMessageElements(elements, false, nullptr);
    return &HValue::GetNullValue();
}

const HValue* MessageAddFollows(HPApiCommand& command)
{
    PrepareWrite(true);
    HPApiMessageParamsFinder finder(command.GetDocument());
    const int32_t count = RequireItems(finder, "add_follow");
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        HBasicString<> threadText, text, html;
        if (!finder.GetItemAttr(i, "thread_id", threadText))
            PAPI_PARAMETER_ERROR("thread_id", papi::kMissingParameter);
        // Parsed before the follow's text and files are read, but used only once they are
        // complete, so a faulty item leaves its thread as it was.
        const PApiThreadId id = ParsePApiThreadId(threadText.GetText());
        if (!finder.GetFollowAttr(i, "text", text))
            PAPI_PARAMETER_ERROR("text", papi::kMissingParameter);
        finder.GetFollowAttr(i, "html_text", html);
        const HBasicString<> group = UserGroupName();
        PApiUploads uploads;
        HProperties properties;
        ReadAttachedFiles(i, "follow", finder, uploads, properties);
        const uint32_t mid = static_cast<uint32_t>(id.mid);
        // The two stores take the follow differently: the distributed one gets a struct with the
        // file ids picked out, the ordinary one the properties themselves, which already hold the
        // "File" entries.
        if (id.dbid != 0) {
            NewFollowText follow;
            follow.data = text.GetText();
            follow.htmlData = html.GetText();
            follow.group = group.GetText();
            follow.time = RequestTime();
            follow.draftFileIDs = FileEntries(properties);
            AddDistributedMessageFollow(id.dbid, mid, follow);
        } else {
            properties.Add("Data")->GetValue().SetString(text.GetText());
            properties.Add("HtmlData")->GetValue().SetString(html.GetText());
            properties.Add("Group")->GetValue().SetString(group.GetText());
            FollowRequest request;
            // The request only points to properties, which must therefore live until
            // AddMessageFollow has returned.
            request.args = &properties;
            AddMessageFollow(mid, request, true);
        }
        // One thread is answered per follow added, so a thread that gets two follows in a request
        // appears twice.
        AppendPApiThread(*result, id.dbid, id.mid);
    }
    return Answer(result);
}

const HValue* MessageRemoveFollows(HPApiCommand& command)
{
    PrepareWrite(true);
    HPApiMessageParamsFinder finder(command.GetDocument());
    ForEachItemText(finder, "follow_id", [&](const char* text) {
        const PApiThreadId id = ParsePApiThreadId(text);
        const uint32_t mid = static_cast<uint32_t>(id.mid);
        // The id names the follow by its number; the logic takes its object.
        HObject* message = id.mid > 0 && id.dbid >= 0 ? FindMessage(id.dbid, mid, true) : nullptr;
        // A message that is not found ends the request with 501, whereas a follow number that the
        // message no longer has is passed over below. Removing the same follow twice is thus no
        // error.
        if (!message)
            HTHROW(HServerException, kNotFound);
        const uint32_t follow = FindFollowIdByNumber(message, id.follow);
        if (follow == 0)
            return;
        if (id.dbid != 0)
            RemoveDistributedMessageFollow(id.dbid, mid, follow, false);
        else
            RemoveMessageFollow(mid, follow, true, false);
    });
    return &HValue::GetNullValue();
}

const HValue* MessageFileDownload(HPApiCommand& command)
{
    HPApiMessageParamsFinder finder(command.GetDocument());
    int32_t fileID = 0;
    if (!finder.GetAttrLong("file_id", fileID))
        PAPI_PARAMETER_ERROR("file_id", papi::kMissingParameter);
    // Zero and negative ids are refused before the cast, which would turn -1 into 4294967295.
    // Removed files get the same answer as those the user may not read.
    if (fileID <= 0 || HCabinetLogic::IsFileRemoved(static_cast<uint32_t>(fileID)))
        HTHROW(HServerException, kNoAccess);
    // Throws 10103 itself for a file the user may not read.
    HSharedFile* file = HCabinetLogic::GetSharedFileObject(static_cast<uint32_t>(fileID));
    // Even a file the lookup hands out is refused when it carries "DenyRead".
    if (!file || file->GetProperty("DenyRead")->GetInt() != 0)
        HTHROW(HServerException, kNoAccess);
    // The path is made from the number alone and never from a name in the request: file 57 is read
    // from "Cabinet/57" below the system's file directory.
    const std::string path =
        std::string(GetGeneralSystem()->GetFileDirectory()) + "/Cabinet/" + std::to_string(fileID);
    return AnswerFileInBase64(command, path.c_str());
}
