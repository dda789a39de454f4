// Sending through the Mail service (see PApiMailServiceSending.h). An item
// is read and its account checked before anything is stored; uploaded
// files become the user's draft files and go along as the mail's
// attachments. Each mail sent is committed before the next item is read.
// Continuing a stored draft ("draft_id") is not supported
// here: such an item is refused before anything is sent, so that no mail
// leaves without the draft's files.
#include "QV/papi/PApiMailServiceSending.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiMailParamsFinder.h"
#include "QV/papi/PApiConventions.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailSend.h"
#include "TXTools/charset/MailTransferEncoding.h"
#include "TXTools/process/HException.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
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
    HBasicString<> to, cc, bcc, subject, body;
};

void RequireMailText(HPApiMailParamsFinder& finder, const char* item, int32_t i, const char* name,
                     HBasicString<>& out)
{
    if (!finder.GetMailAttrText(item, i, name, out))
        PAPI_PARAMETER_ERROR(name, papi::kMissingParameter);
}

ComposedItem ReadItem(HPApiMailParamsFinder& finder, const char* item, int32_t i)
{
    ComposedItem mail;
    if (!finder.GetItemAttrULong(item, i, "account_id", mail.accountID))
        PAPI_PARAMETER_ERROR("account_id", papi::kMissingParameter);
    finder.GetItemAttrText(item, i, "to_string", mail.to);
    finder.GetItemAttrText(item, i, "cc_string", mail.cc);
    finder.GetItemAttrText(item, i, "bcc_string", mail.bcc);
    finder.GetItemAttrULong(item, i, "draft_id", mail.draftID);
    HObject* account = FindMailAccount(mail.accountID);
    if (!account)
        HTHROW(HQVException, kUnknownAccount);
    if (IsMailAccountSuspended(account))
        HTHROW(HQVException, kSuspendedAccount);
    const char* name = account->GetProperty("Name")->GetString();
    if (!name || !*name)
        HTHROW(HMailException, kNoAccountName);
    uint32_t version = 0;
    if (!finder.GetMailAttrULong(item, i, "key", mail.key))
        PAPI_PARAMETER_ERROR("key", papi::kMissingParameter);
    if (!finder.GetMailAttrULong(item, i, "version", version))
        PAPI_PARAMETER_ERROR("version", papi::kMissingParameter);
    RequireMailText(finder, item, i, "subject", mail.subject);
    RequireMailText(finder, item, i, "body", mail.body);
    if (mail.to.IsEmpty() && mail.cc.IsEmpty() && mail.bcc.IsEmpty())
        HTHROW(HServerException, kNoAddressee);
    if (mail.draftID != 0)
        PAPI_PARAMETER_ERROR("draft_id", papi::kBadParameter);
    return mail;
}

// The item's uploaded files as draft files of the user, each a "File" of
// the composition; a file without content is left out.
void AddUploadedFiles(HPApiMailParamsFinder& finder, const char* item, int32_t i, HProperties& args)
{
    const int32_t count = finder.CountMailFiles(item, i);
    for (int32_t j = 1; j <= count; ++j) {
        HBasicString<> name, id, content;
        if (!finder.GetMailFileAttrText(item, i, j, "name", name))
            PAPI_PARAMETER_ERROR("name", papi::kMissingParameter);
        if (!finder.GetMailFileAttrText(item, i, j, "id", id))
            PAPI_PARAMETER_ERROR("id", papi::kMissingParameter);
        if (!finder.GetFileContent(item, i, id.GetText(), content))
            continue;
        const char* text = content.GetText();
        if (!IsBase64Text(text, std::strlen(text)))
            PAPI_PARAMETER_ERROR("content", papi::kBadParameter);
        HByteBuffer bytes;
        Base64Decode(bytes, text, static_cast<uint32_t>(std::strlen(text)));
        const uint32_t fileID = AddDraftFileFromData(LoginUserID(), bytes.Text(), bytes.length, name.GetText());
        if (fileID == 0)
            HTHROW(HServerException, 101);
        // "File" repeats, one entry per attachment.
        args.Add("File")->GetValue().SetInt(static_cast<int32_t>(fileID));
    }
}

// What left is stored at once, its files too: a later item's failure
// must not lose the record of a mail that was sent.
void KeepSentMail()
{
    const HMailStoreHooks& stores = GetMailStoreHooks();
    if (!stores.releaseStores || !stores.reopenStores)
        return;
    const uint32_t userID = LoginUserID();
    stores.releaseStores();
    stores.reopenStores(userID);
    // The next mail's stamps differ from this one's.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

const HValue* SendItems(HPApiCommand& command, const char* item, const char* iconType)
{
    HPApiMailParamsFinder finder(command.GetDocument());
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR(item, papi::kMissingParameter);
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const ComposedItem mail = ReadItem(finder, item, i);
        HProperties args;
        AddUploadedFiles(finder, item, i, args);
        SetArgumentInt(args, "MailAccountID", static_cast<int32_t>(mail.accountID));
        SetArgumentString(args, "To", mail.to.GetText());
        SetArgumentString(args, "CC", mail.cc.GetText());
        SetArgumentString(args, "BCC", mail.bcc.GetText());
        SetArgumentString(args, "Subject", mail.subject.GetText());
        SetArgumentString(args, "Data", mail.body.GetText());
        if (iconType) {
            SetArgumentInt(args, "MailIconOID", static_cast<int32_t>(mail.key));
            SetArgumentString(args, "MailIconType", iconType);
        }
        const uint32_t sentID = SendComposedMail(args, true, nullptr);
        KeepSentMail();
        if (!result->AddIntItem(static_cast<int32_t>(sentID)))
            HTHROW(HBadAllocException);
    }
    return &papi::ReturnValue().SetObject(result);
}

}  // namespace

const HValue* MailSendMails(HPApiCommand& command)
{
    return SendItems(command, "send_mail", nullptr);
}

const HValue* MailReplyMails(HPApiCommand& command)
{
    HPApiMailParamsFinder finder(command.GetDocument());
    int replyAll = 0;
    if (!finder.GetAttrBool("reply_all", replyAll))
        PAPI_PARAMETER_ERROR("reply_all", papi::kMissingParameter);
    return SendItems(command, "reply_mail", replyAll ? "replyall" : "reply");
}
