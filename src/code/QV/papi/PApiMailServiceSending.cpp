// Sending through the Mail service (see PApiMailServiceSending.h). An item
// is read and its account checked before anything is stored; uploaded
// files, the files of a continued draft and the parts of a forwarded mail
// become the user's draft files and go along as the mail's attachments.
// Each mail sent is committed before the next item is read. Saved drafts
// are left to the request's own commit.
#include "QV/papi/PApiMailServiceSending.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiMailParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiFileAnswer.h"
#include "QV/papi/PApiIdItems.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/admin/PersonalLogic.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/OffsetItem.h"
#include "QVObject/db/records/HDBDraftKey.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailCompose.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailSend.h"
#include "QVObject/mailformat/HMailPart.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HCollection.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/HVector.h"
#include "script/HXmlRpcValue.h"

namespace {

constexpr int kUnknownAccount = 14707;
constexpr int kSuspendedAccount = 14709;
constexpr int kNoAccountName = 11102;
constexpr int kNoAddressee = 10204;

struct ComposedItem {
    uint32_t accountID = 0;
    uint32_t draftID = 0;
    uint32_t key = 0;
    uint32_t folderKey = 0;
    HBasicString<> to, cc, bcc, subject, body, htmlBody;
};

void RequireMailText(HPApiMailParamsFinder& finder, const char* item, int32_t i, const char* name,
                     HBasicString<>& out)
{
    if (!finder.GetMailAttrText(item, i, name, out))
        PAPI_PARAMETER_ERROR(name, papi::kMissingParameter);
}

void ReadMailAddresses(HPApiMailParamsFinder& finder, const char* item, int32_t i, ComposedItem& mail)
{
    if (!finder.GetItemAttrULong(item, i, "account_id", mail.accountID))
        PAPI_PARAMETER_ERROR("account_id", papi::kMissingParameter);
    finder.GetItemAttrText(item, i, "to_string", mail.to);
    finder.GetItemAttrText(item, i, "cc_string", mail.cc);
    finder.GetItemAttrText(item, i, "bcc_string", mail.bcc);
    finder.GetItemAttrULong(item, i, "draft_id", mail.draftID);
}

void ReadMailContent(HPApiMailParamsFinder& finder, const char* item, int32_t i, ComposedItem& mail)
{
    uint32_t version = 0;
    if (!finder.GetMailAttrULong(item, i, "key", mail.key))
        PAPI_PARAMETER_ERROR("key", papi::kMissingParameter);
    if (!finder.GetMailAttrULong(item, i, "version", version))
        PAPI_PARAMETER_ERROR("version", papi::kMissingParameter);
    RequireMailText(finder, item, i, "subject", mail.subject);
    RequireMailText(finder, item, i, "body", mail.body);
    finder.GetMailAttrText(item, i, "html_body", mail.htmlBody);
    finder.GetMailAttrULong(item, i, "folder_key", mail.folderKey);
}

void CheckMailAccount(uint32_t accountID)
{
    HObject* account = FindMailAccount(accountID);
    if (!account)
        HTHROW(HQVException, kUnknownAccount);
    if (IsMailAccountSuspended(account))
        HTHROW(HQVException, kSuspendedAccount);
    const char* name = account->GetProperty("Name")->GetString();
    if (!name || !*name)
        HTHROW(HMailException, kNoAccountName);
}

// An unreadable entry counts as 0.
std::vector<uint32_t> ReadRemoveFileIds(HPApiMailParamsFinder& finder, const char* item, int32_t i)
{
    std::vector<uint32_t> removed;
    const int32_t count = finder.CountRemoveFileIds(item, i);
    for (int32_t j = 1; j <= count; ++j) {
        uint32_t id = 0;
        finder.GetRemoveFileId(item, i, j, id);
        removed.push_back(id);
    }
    return removed;
}

bool Lists(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void AddFile(HProperties& args, uint32_t fileID)
{
    // "File" repeats, one entry per attachment.
    args.Add("File")->GetValue().SetInt(static_cast<int32_t>(fileID));
}

// The user's own draft of that id, or null (also for another kind).
HObject* FindDraft(uint32_t draftID)
{
    HTarget* element = draftID ? FindMailElement(draftID) : nullptr;
    return IsMailNoteElement(element) ? element : nullptr;
}

void OpenCabinetForWriting()
{
    dynamic_cast<HQVSystem&>(HSystem::GetInstance()).SetStoreMode("Cabinet", 2);
}

void RunQueuedFileActions()
{
    dynamic_cast<HQVSystem&>(HSystem::GetInstance()).GetFileActions().RunFileActions();
}

// A copy of the cabinet file among the user's draft files (the user must
// be allowed to read it); the draft file's id.
uint32_t AddDraftFileFromCabinetFile(uint32_t fileID)
{
    HCollection* files = HCabinetLogic::GetFiles();
    HObject* file = files ? files->GetByID(fileID) : nullptr;
    const char* name = file ? file->GetProperty("FileName")->GetString() : nullptr;
    return HPersonalLogic::AddDraftFileFromStoredFile(name ? name : "", "Cabinet", fileID, 0);
}

// The files of the user's draft that the client keeps, as attachments.
void AddDraftAttachments(uint32_t draftID, const std::vector<uint32_t>& removed, HProperties& args)
{
    HObject* draft = FindDraft(draftID);
    if (!draft)
        return;
    for (const uint32_t id : ElementFileIds(draft)) {
        if (!Lists(removed, id))
            AddFile(args, AddDraftFileFromCabinetFile(id));
    }
    // The copies must exist before the mail is put together.
    RunQueuedFileActions();
}

bool IsType(HObject* part, const char* name, const char* type)
{
    const char* value = part->GetProperty(name)->GetString();
    return value && StrICmp(value, type) == 0;
}

// The parts of the user's received mail as attachments, but for its plain
// body, the HTML alternative of that body and the parts the client drops.
void AddForwardedMailAttachments(uint32_t mailID, const std::vector<uint32_t>& removed, HProperties& args)
{
    HTarget* element = mailID ? FindMailElement(mailID) : nullptr;
    auto* mail = IsMailElement(element) ? dynamic_cast<HMail*>(element) : nullptr;
    if (!mail)
        return;
    for (int32_t n = 0;; ++n) {
        HBasicString<> content;
        if (!GetMailPartContentBase64(mail, n, content))
            break;
        HMailPart* part = mail->FindLeafPart(n);
        if (Lists(removed, static_cast<uint32_t>(n)) || (n == 0 && IsType(part, "Type", "text/plain")) ||
            (n == 1 && IsType(part, "Type", "text/html") && IsType(part, "ParentType", "multipart/alternative")))
            continue;
        const char* name = part->GetProperty("Name")->GetString();
        if (content.IsEmpty())
            continue;
        AddFile(args, PApiDraftFileFromBase64(content.GetText(), name ? name : ""));
    }
}

// The item's uploaded files as draft files of the user, each a "File" of
// the composition; a file without content is left out.
// The files the client sends with the mail. The installation's limit for
// attached files holds as on the pages; every file is measured before any
// is stored, so that a refusal leaves no file behind.
void AddUploadedAttachments(HPApiMailParamsFinder& finder, const char* item, int32_t i, HProperties& args)
{
    struct Upload {
        HBasicString<> name, content;
    };
    std::vector<Upload> uploads;
    const int32_t count = finder.CountMailFiles(item, i);
    for (int32_t j = 1; j <= count; ++j) {
        HBasicString<> name, id, content;
        if (!finder.GetMailFileAttrText(item, i, j, "name", name))
            PAPI_PARAMETER_ERROR("name", papi::kMissingParameter);
        if (!finder.GetMailFileAttrText(item, i, j, "id", id))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        if (!finder.GetFileContent(item, i, id.GetText(), content))
            continue;
        RequireAttachableSize(content.GetText());
        uploads.push_back({name, content});
    }
    for (const Upload& upload : uploads)
        AddFile(args, PApiDraftFileFromBase64(upload.content.GetText(), upload.name.GetText()));
}

// The reply or forward mark a draft carries goes with the mail sent from it.
void AddDraftIcon(uint32_t draftID, HProperties& args)
{
    HObject* draft = FindDraft(draftID);
    if (!draft)
        return;
    const uint32_t icon = draft->GetProperty("MailIconOID")->GetDWord();
    const char* type = draft->GetProperty("MailIconType")->GetString();
    if (icon == 0 || !type || !*type)
        return;
    SetArgumentInt(args, "MailIconOID", static_cast<int32_t>(icon));
    SetArgumentString(args, "MailIconType", type);
}

// What left is stored at once, its files too: a later item's failure
// must not lose the record of a mail that was sent.
void KeepSentMail(uint32_t draftID)
{
    // The draft the mail was sent from is done with.
    if (FindDraft(draftID))
        DeleteMailElement(GetMailElementMap(), draftID);
    const HMailStoreHooks& stores = GetMailStoreHooks();
    if (!stores.releaseStores || !stores.reopenStores)
        return;
    const uint32_t userID = LoginUserID();
    stores.releaseStores();
    stores.reopenStores(userID);
    // The next mail's stamps differ from this one's.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

enum class Compose { send, reply, forward };

const HValue* SendItems(HPApiCommand& command, const char* item, Compose kind, const char* iconType)
{
    HPApiMailParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR(item, papi::kMissingParameter);
    // A draft sent from goes with its files in the cabinet's hidden folder.
    OpenCabinetForWriting();
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        ComposedItem mail;
        ReadMailAddresses(finder, item, i, mail);
        CheckMailAccount(mail.accountID);
        uint32_t forwarded = 0;
        if (kind == Compose::forward && !finder.GetItemAttrULong(item, i, "mail_id", forwarded))
            PAPI_PARAMETER_ERROR("mail_id", papi::kMissingParameter);
        ReadMailContent(finder, item, i, mail);
        if (mail.to.IsEmpty() && mail.cc.IsEmpty() && mail.bcc.IsEmpty())
            HTHROW(HServerException, kNoAddressee);
        HProperties args;
        const std::vector<uint32_t> removed = ReadRemoveFileIds(finder, item, i);
        if (kind == Compose::forward && mail.draftID == 0)
            AddForwardedMailAttachments(forwarded, removed, args);
        else
            AddDraftAttachments(mail.draftID, removed, args);
        AddUploadedAttachments(finder, item, i, args);
        SetArgumentInt(args, "MailAccountID", static_cast<int32_t>(mail.accountID));
        SetArgumentString(args, "To", mail.to.GetText());
        SetArgumentString(args, "CC", mail.cc.GetText());
        SetArgumentString(args, "BCC", mail.bcc.GetText());
        SetArgumentString(args, "Subject", mail.subject.GetText());
        // Only a forward goes out as HTML; send and reply are plain text.
        // In HTML mode the sending takes "Data" as the HTML body, so that
        // the client's HTML is what leaves.
        const bool html = kind == Compose::forward && !mail.htmlBody.IsEmpty();
        SetArgumentString(args, "Data", html ? mail.htmlBody.GetText() : mail.body.GetText());
        if (kind == Compose::forward) {
            SetArgumentString(args, "HtmlData", mail.htmlBody.GetText());
            SetArgumentInt(args, "EditMode", html ? 1 : 0);
        }
        if (kind == Compose::send) {
            AddDraftIcon(mail.draftID, args);
        } else {
            SetArgumentInt(args, "MailIconOID", static_cast<int32_t>(mail.key));
            SetArgumentString(args, "MailIconType", iconType);
        }
        const uint32_t sentID = SendComposedMail(args, true, nullptr);
        KeepSentMail(mail.draftID);
        if (!result->AddIntItem(static_cast<int32_t>(sentID)))
            HTHROW(HBadAllocException);
    }
    return &papi::ReturnValue().SetObject(result);
}

// The composing operation a saved draft records, by its name.
int32_t DraftOperation(const HBasicString<>& name)
{
    static const char* const kNames[] = {"send", "reply", "reply_all", "forward"};
    for (int32_t k = 0; k < 4; ++k) {
        if (StrICmp(name.GetText(), kNames[k]) == 0)
            return k + 1;
    }
    return 0;
}

}  // namespace

const HValue* MailSendMails(HPApiCommand& command)
{
    return SendItems(command, "send_mail", Compose::send, nullptr);
}

const HValue* MailReplyMails(HPApiCommand& command)
{
    HPApiMailParamsFinder finder(command.GetDocument());
    int replyAll = 0;
    if (!finder.GetAttrBool("reply_all", replyAll))
        PAPI_PARAMETER_ERROR("reply_all", papi::kMissingParameter);
    return SendItems(command, "reply_mail", Compose::reply, replyAll ? "replyall" : "reply");
}

const HValue* MailForwardMails(HPApiCommand& command)
{
    return SendItems(command, "forward_mail", Compose::forward, "forward");
}

const HValue* MailSaveDraftMails(HPApiCommand& command)
{
    HPApiMailParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR("save_mail", papi::kMissingParameter);
    // A draft's files move into the cabinet's hidden folder.
    OpenCabinetForWriting();
    // The page that answers keeps what it drafts under this request's own
    // key, as the mail pages' drafts are kept.
    const HDBDraftKey key(nullptr);
    SetRequestParameter("SSID", HValue().SetString(key.GetText().GetText()));
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        ComposedItem mail;
        ReadMailAddresses(finder, "save_mail", i, mail);
        HBasicString<> operationName;
        finder.GetItemAttrText("save_mail", i, "operation", operationName);
        const int32_t operation = DraftOperation(operationName);
        ReadMailContent(finder, "save_mail", i, mail);
        const std::vector<uint32_t> removed = ReadRemoveFileIds(finder, "save_mail", i);
        HProperties args;
        if (operation == 4 && mail.key != 0)
            AddForwardedMailAttachments(mail.key, removed, args);
        if (HObject* draft = FindDraft(mail.draftID)) {
            for (const uint32_t id : ElementFileIds(draft)) {
                if (!Lists(removed, id))
                    continue;
                // The request token stands for the page's form key here; the
                // user's own right on the file is still asked.
                HCabinetLogic::CheckFileFullAccess(HCabinetLogic::GetFile(id));
                HCabinetLogic::RemoveFile(id, "", true, false);
                // A file gone from the cabinet is no attachment any more: a
                // later send from the draft would fail on it.
                if (auto* ids = InterfaceOf<HVector>(draft->GetObject("FileIDs")))
                    ids->RemoveEqual(HValue().SetInt(static_cast<int32_t>(id)));
            }
        }
        AddUploadedAttachments(finder, "save_mail", i, args);
        SetArgumentString(args, "To", mail.to.GetText());
        SetArgumentString(args, "CC", mail.cc.GetText());
        SetArgumentString(args, "BCC", mail.bcc.GetText());
        SetArgumentString(args, "Subject", mail.subject.GetText());
        SetArgumentString(args, "Data", mail.body.GetText());
        if (mail.folderKey != 0)
            SetArgumentInt(args, "SaveFID", static_cast<int32_t>(mail.folderKey));
        else
            SetArgumentString(args, "SaveFID", "Unsent");
        static const char* const kIcons[] = {"", "", "reply", "replyall", "forward"};
        if (mail.key != 0 && *kIcons[operation]) {
            SetArgumentInt(args, "MailIconOID", static_cast<int32_t>(mail.key));
            SetArgumentString(args, "MailIconType", kIcons[operation]);
        }
        const uint32_t id = SaveMailDraft(args, static_cast<int32_t>(mail.draftID));
        if (!result->AddIntItem(static_cast<int32_t>(id)))
            HTHROW(HBadAllocException);
    }
    return &papi::ReturnValue().SetObject(result);
}
