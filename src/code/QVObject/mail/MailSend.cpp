// Sending a composed mail (see MailSend.h).
#include "QVObject/mail/MailSend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "QVObject/common/AttachedFiles.h"
#include "QVObject/common/HQVModules.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/common/PropertyText.h"
#include "QVObject/common/RequestArguments.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/HMailCabinetHooks.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailCompose.h"
#include "QVObject/mail/MailDrafts.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailHistory.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "QVObject/mail/MailReceiveLock.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSizes.h"
#include "QVObject/mail/MailSmtpAccounts.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "QVObject/mail/ReceiveAccounts.h"
#include "QVObject/mailclient/MailHostCheck.h"
#include "QVObject/mailclient/SmtpClient.h"
#include "QVObject/mailformat/HMailPart.h"
#include "QVObject/mailformat/HVCard.h"
#include "QVObject/mailformat/MimeEntity.h"
#include "QVObject/myfolder/MyFolders.h"
#include "TXTools/collections/ByteBuffer.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/HValue.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "objects/shell/HFileActions.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/shell/ImageFiles.h"
#include "objects/model/ObjectLookup.h"
#include "objects/shell/StoredFilePaths.h"
#include "script/HScriptHost.h"
#include "script/HtmlToText.h"
#include "script/ScriptObjectSupport.h"

namespace {

constexpr int kMailModuleOff = 14707;
constexpr int kNoMemory = 2;
constexpr int kNotFound = 501;
constexpr int kRefused = 10201;
constexpr int kFileFailed = 10302;
constexpr int kSenderRefused = 14702;
constexpr int kNoRecipient = 14703;
constexpr int kSendLimitExceeded = 14704;
constexpr int kQuotaExceeded = 14706;
constexpr int kTokenRefreshFailed = 1125;
constexpr int64_t kLargestLimitKB = 2097150;
constexpr char kMailer[] = "Tarvex Quaden 10.8";

std::string ArgumentText(const HProperties& args, const char* name)
{
    const char* text = ArgumentValue(args, name).GetString();
    return text ? text : "";
}

HBasicString<> ArgumentString(const HProperties& args, const char* name)
{
    return HBasicString<>(ArgumentText(args, name).c_str());
}

int32_t ArgumentInt(const HProperties& args, const char* name)
{
    return ArgumentValue(args, name).GetInt();
}

// Milliseconds to wait before the session for a server that relays after a
// POP3 login; -1 for none.
int32_t PopBeforeSmtpWait(HObject* account)
{
    HObject* server = FindMailServer(account->GetProperty("MailServerID")->GetDWord());
    if (!server || GetGeneralServer()->IsCloudMode() || server->GetProperty("POPBeforeSMTP")->GetInt() == 0 ||
        !PropertyText(server, "OAuthIdentityProvider").empty())
        return -1;
    return server->GetProperty("WaitingTimeBeforeSMTP")->GetInt();
}

HQVSendAccountItem* FindSendAccount(const MailSendContext& context, uint32_t accountID)
{
    if (!context.accounts)
        return nullptr;
    for (auto position = context.accounts->GetHeadPosition(); position;) {
        HQVSendAccountItem* item = context.accounts->GetNextItem(position);
        if (item->accountID == accountID)
            return item;
    }
    return nullptr;
}

// The cabinet files that may go along: not removed, readable, and not taken
// off the form.
std::vector<uint32_t> AttachableCabinetFiles(const HProperties& args)
{
    const std::vector<uint32_t> dropped = ArgumentIDs(args, "DeleteFileIDs");
    const HMailCabinetHooks& cabinet = GetMailCabinetHooks();
    std::vector<uint32_t> ids;
    for (uint32_t id : ArgumentIDs(args, "AttachedFileIDs")) {
        if (!cabinet.isFileRemoved || cabinet.isFileRemoved(id) || !cabinet.isFileReadDenied ||
            cabinet.isFileReadDenied(id) || !cabinet.getFileName ||
            std::find(dropped.begin(), dropped.end(), id) != dropped.end())
            continue;
        ids.push_back(id);
    }
    return ids;
}

HBasicString<> StoredSignature(uint32_t signatureID)
{
    HObject* signature = InterfaceOf<HCollection>(GetSignatureList())->GetByID(signatureID);
    if (!signature)
        HTHROW(HServerException, kNotFound);
    return HBasicString<>(PropertyText(signature, "Data").c_str());
}

void RefreshOAuthToken(SmtpAuthSettings& auth, uint32_t userID, uint32_t accountID)
{
    if (auth.provider.empty())
        return;
    if (SaveOAuthRefreshToken(auth.provider.c_str(), userID, accountID, auth.refreshToken, auth.password) == 0) {
        SetRequestParameterInt("LastErrorOccurredAccountId", static_cast<int32_t>(accountID));
        HTHROW(HMailException, kTokenRefreshFailed);
    }
}

// The page's or the API's account: server, login, sender and limits.
void TakeAccount(ComposedMail& mail, int32_t& popWait)
{
    HObject* user = GetActingMailUser();
    mail.userID = LoginUserID();
    HObject* account = GetMailAccount(mail.accountID);
    const uint32_t serverID = account->GetProperty("MailServerID")->GetDWord();
    ResolveAccountSmtpServer(account, mail.userID, serverID, mail.server.host, mail.server.port,
                             mail.server.encryption, true);
    mail.sendLimitBytes = GetMailSendLimitBytes();
    SetMailLimitTexts(GetScriptHost().GetRequestParameters());
    MakeAccountFromAddress(account, mail.from);
    mail.quotaMB = std::max(GetUserMailLimit(0), 0);
    if (mail.settings->GetProperty("SendCard")->GetInt() != 0)
        MakeUserVCard(user, mail.vCard);
    popWait = PopBeforeSmtpWait(account);
    GetSmtpAuthSettings(account, mail.userID, mail.auth, false);
}

void TakeContextAccount(const MailSendContext& context, ComposedMail& mail)
{
    mail.userID = LoginUserID();
    mail.sendLimitBytes = context.sendLimitBytes;
    mail.quotaMB = context.quotaMB;
    if (HQVSendAccountItem* item = FindSendAccount(context, mail.accountID)) {
        mail.server.host = item->host;
        mail.server.port = item->port;
        mail.server.encryption = item->encryption;
        mail.auth = item->auth;
        mail.from = item->from;
    }
}

void TakeComposition(const HProperties& args, ComposedMail& mail)
{
    mail.to = ArgumentText(args, "To");
    mail.cc = ArgumentText(args, "CC");
    mail.bcc = ArgumentText(args, "BCC");
    mail.subject = ArgumentText(args, "Subject");
    mail.html = ArgumentInt(args, "EditMode") == 1;
    const HBasicString<> data = ArgumentString(args, "Data");
    if (mail.html)
        mail.body = data;
    else
        ApplyAutoNewLine(mail.settings, data, mail.body);
    mail.quoted = ArgumentString(args, "QuotedMessage");
    const HBasicString<> quotedHtml = ArgumentString(args, "QuotedHtmlMessage");
    if (mail.html && !quotedHtml.IsEmpty())
        mail.quoted = quotedHtml;
    mail.signature = ArgumentString(args, "Signature");
    const uint32_t signatureID = ArgumentValue(args, "SigID").GetDWord();
    if (mail.signature.IsEmpty() && ArgumentInt(args, "Smart") != 0 && signatureID != 0)
        mail.signature = StoredSignature(signatureID);
    mail.references = ArgumentText(args, "References");
    mail.forwardID = ArgumentValue(args, "Forward").GetDWord();
    mail.charset = "ISO-2022-JP";
}

// The SentMail being filled and the running count of its bytes.
class SentMailBuilder {
public:
    SentMailBuilder(ComposedMail& mail, SmtpClient& client, HTarget* element)
        : m_mail(mail), m_client(client), m_element(element),
          m_saveFiles(mail.settings->GetProperty("SaveFiles")->GetInt() != 0)
    {
    }

    void AddBodyBytes(uint64_t bytes) { Grow(bytes, false); }
    void AttachForwardedParts();
    void AttachDraftFiles();
    void AttachCabinetFiles();
    // What "Size" holds: the body, and the files when they are kept.
    uint64_t StoredSize() const { return m_saveFiles ? m_total : m_total - m_fileBytes; }

private:
    class PartAttacher;

    void Grow(uint64_t bytes, bool isFile)
    {
        m_total += bytes;
        if (isFile)
            m_fileBytes += bytes;
        if (m_mail.sendLimitBytes > 0 && m_total > static_cast<uint64_t>(m_mail.sendLimitBytes))
            HTHROW(HQVException, kSendLimitExceeded);
    }
    HObject* Files() { return GetChildObject(m_element, "Files", IFACE_COLLECTION, "List"); }
    HObject* NewFileEntry(const char* fileName);
    // Reads the stored file at path and attaches it under fileName; its
    // length, 0 (nothing attached) for an empty file.
    int64_t AttachStoredFile(const char* path, const char* fileName);
    void KeepFileSize(HObject* entry, int64_t length, const char* path);

    ComposedMail& m_mail;
    SmtpClient& m_client;
    HTarget* m_element;
    bool m_saveFiles;
    uint64_t m_total = 0;
    uint64_t m_fileBytes = 0;
};

// Each attachment part of the forwarded mail, with the SentMail's entry.
class SentMailBuilder::PartAttacher : public HMail::MultiPartFunctor {
public:
    explicit PartAttacher(SentMailBuilder& builder) : m_builder(builder) {}

    int operator()(HMailPart* part) override
    {
        MimeEntity* entity = part->GetEntity();
        HByteBuffer body;
        if (!entity || !entity->GetBody(body, false, nullptr) || body.length == 0)
            return 1;
        m_builder.Grow(body.length, false);
        const char* name = part->GetProperty("Name")->GetString();
        const char* type = part->GetProperty("MIMEType")->GetString();
        if (!m_builder.m_client.AddAttachment(body.data, body.length, type, name ? name : "", false) ||
            !AddFileEntryFromData(m_builder.m_mail.userID, m_builder.Files(), body.Text(), body.length,
                                  name ? name : ""))
            HTHROW(HServerException, kFileFailed);
        return 1;
    }

private:
    SentMailBuilder& m_builder;
};

void SentMailBuilder::AttachForwardedParts()
{
    if (m_mail.forwardID == 0)
        return;
    auto* forwarded = dynamic_cast<HMail*>(FindMailElement(m_mail.forwardID));
    if (!forwarded || !IsMailElement(forwarded))
        HTHROW(HServerException, kNotFound);
    forwarded->SetPersonalOwner(std::to_string(m_mail.userID).c_str());
    PartAttacher attacher(*this);
    forwarded->WalkParts(attacher, false, true);
}

HObject* SentMailBuilder::NewFileEntry(const char* fileName)
{
    HObject* list = Files();
    HPersist* entry = CreateObjectByClassName("Object", list);
    if (!entry || !InterfaceOf<HCollection>(list)->AddTail(entry))
        HTHROW(HServerException, kFileFailed);
    entry->SetProperty("FileName", HValue().SetString(fileName));
    return entry;
}

int64_t SentMailBuilder::AttachStoredFile(const char* path, const char* fileName)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, "rb"), &std::fclose);
    if (!file || std::fseek(file.get(), 0, SEEK_END) != 0)
        HTHROW(HServerException, kFileFailed);
    const long length = std::ftell(file.get());
    if (length < 0 || std::fseek(file.get(), 0, SEEK_SET) != 0)
        HTHROW(HServerException, kFileFailed);
    if (length == 0)
        return 0;
    Grow(static_cast<uint64_t>(length), true);
    ByteBuffer bytes;
    bytes.Init();
    if (!bytes.Reserve(static_cast<uint32_t>(length)))
        HTHROW(HToolsException, kNoMemory);
    const bool read = std::fread(bytes.data, 1, static_cast<size_t>(length), file.get()) ==
                      static_cast<size_t>(length);
    const std::string type = MailContentTypeOf(fileName);
    const bool attached =
        read && m_client.AddAttachment(bytes.data, static_cast<uint32_t>(length), type.c_str(), fileName, false);
    bytes.Free();
    if (!attached)
        HTHROW(HServerException, kFileFailed);
    return length;
}

void SentMailBuilder::KeepFileSize(HObject* entry, int64_t length, const char* path)
{
    entry->SetProperty("TimeStamp", HValue().SetTimeStamp(GetGeneralSystem()->GetRequestTime()));
    if (!m_saveFiles) {
        entry->SetProperty("Size", HValue().SetInt(0));
        return;
    }
    entry->SetProperty("Size", HValue().SetInt(static_cast<int32_t>(std::min<int64_t>(length, INT32_MAX))));
    if (const int orientation = GetJpegExifOrientation(path))
        entry->SetProperty("ExifOrientation", HValue().SetInt(orientation));
}

void SentMailBuilder::AttachDraftFiles()
{
    HContainerList* drafts = m_mail.draftFileIDs.empty() ? nullptr : FindDraftFiles();
    HFileActions& actions = GetGeneralSystem()->GetFileActions();
    for (uint32_t id : m_mail.draftFileIDs) {
        HObject* draft = drafts ? drafts->GetByID(id) : nullptr;
        if (!draft)
            HTHROW(HServerException, kNotFound);
        const std::string name = PropertyText(draft, "FileName");
        const std::string path = DraftFilePath(id);
        if (path.empty())
            HTHROW(HServerException, kFileFailed);
        const int64_t length = AttachStoredFile(path.c_str(), name.c_str());
        if (length == 0)
            continue;
        // The draft list owns its entries, so the file moves to an entry of
        // the SentMail's own; the draft entry goes.
        HObject* entry = NewFileEntry(name.c_str());
        KeepFileSize(entry, length, path.c_str());
        if (m_saveFiles)
            CopyAttachedFile(actions, "Personal", m_mail.userID, id, "Personal", m_mail.userID, entry->GetID(), true);
        else
            RemoveAttachedFile(actions, "Personal", m_mail.userID, id);
        drafts->RemoveByID(id);
    }
}

void SentMailBuilder::AttachCabinetFiles()
{
    const HMailCabinetHooks& cabinet = GetMailCabinetHooks();
    for (uint32_t id : m_mail.cabinetFileIDs) {
        HObject* entry = NewFileEntry(cabinet.getFileName(id).c_str());
        const std::string name = PropertyText(entry, "FileName");
        HBasicString<> path;
        if (!MakeFilePath(path, "Cabinet", id, 0))
            HTHROW(HServerException, kFileFailed);
        const int64_t length = AttachStoredFile(path.GetText(), name.c_str());
        if (length == 0)
            continue;
        KeepFileSize(entry, length, path.GetText());
        if (m_saveFiles)
            CopyAttachedFile(GetGeneralSystem()->GetFileActions(), "Cabinet", id, 0, "Personal", m_mail.userID,
                             entry->GetID(), false);
    }
}

void AddRecipients(SmtpClient& client, HTarget* element, ComposedMail& mail)
{
    if (mail.to.empty() && mail.cc.empty() && mail.bcc.empty())
        HTHROW(HQVException, kNoRecipient);
    const struct {
        const char* name;
        const std::string& list;
        bool (SmtpClient::*add)(const char*);
    } lists[] = {{"To", mail.to, &SmtpClient::AddTo}, {"CC", mail.cc, &SmtpClient::AddCc},
                 {"BCC", mail.bcc, &SmtpClient::AddBcc}};
    for (const auto& list : lists) {
        if (list.list.empty())
            continue;
        if (!(client.*list.add)(list.list.c_str()))
            HTHROW(HQVException, kNoRecipient);
        element->SetProperty(list.name, HValue().SetString(list.list.c_str()));
    }
}

// Body with signature, subject, headers; the stored texts.
void SetMessageTexts(SmtpClient& client, HTarget* element, ComposedMail& mail)
{
    HBasicString<> body = mail.body;
    if (!mail.signature.IsEmpty())
        body = ComposeBodyWithSignature(
            mail.body, mail.html, mail.signature,
            FindQuotedMessagePosition(mail.settings, mail.body, mail.html, mail.quoted));
    HBasicString<> text;
    if (mail.html)
        HtmlToText(body, text);
    if (!client.SetSubject(mail.subject.c_str()) ||
        !client.SetBody(body.GetText(), mail.html ? "text/html" : "text/plain",
                        mail.html ? text.GetText() : nullptr))
        HTHROW(HServerException, kRefused);
    client.SetMailer(kMailer);
    if (!mail.references.empty() &&
        (!client.SetReferences(mail.references.c_str()) || !client.SetInReplyTo(mail.references.c_str())))
        HTHROW(HServerException, kRefused);
    element->SetProperty("Subject", HValue().SetString(mail.subject.c_str()));
    element->SetProperty("Data", HValue().SetString(mail.html ? text : body));
    if (mail.html)
        element->SetProperty("HtmlData", HValue().SetString(body));
    else
        element->RemoveProperty("HtmlData");
    mail.body = body;
}

} // namespace

int64_t GetMailSendLimitBytes()
{
    int64_t limitKB = 0;
    GetMailSizeLimits(&limitKB, nullptr);
    return limitKB >= 1 && limitKB <= kLargestLimitKB ? limitKB * 1024 : 0;
}

void SetArgumentString(HProperties& args, const char* name, const char* value)
{
    HProperty* slot = args.Find(name);
    (slot ? slot : args.Add(name))->GetValue().SetString(value);
}

void SetArgumentInt(HProperties& args, const char* name, int32_t value)
{
    HProperty* slot = args.Find(name);
    (slot ? slot : args.Add(name))->GetValue().SetInt(value);
}

uint32_t SendComposedMail(const HProperties& args, bool releaseStore, const MailSendContext* context)
{
    if (!HQVModules().IsAvailable("Mail"))
        HTHROW(HQVException, kMailModuleOff);
    ComposedMail mail;
    mail.accountID = ArgumentValue(args, "MailAccountID").GetDWord();
    mail.settings = GetPersonalMailObject();
    int32_t popWait = -1;
    if (context)
        TakeContextAccount(*context, mail);
    else
        TakeAccount(mail, popWait);
    mail.draftFileIDs = ArgumentIDs(args, "File");
    mail.cabinetFileIDs = AttachableCabinetFiles(args);
    TakeComposition(args, mail);
    // What is given up for the session is taken back after it, also when it
    // fails, so that the rest of the request (the page, its error page)
    // finds the main store and the user again.
    bool released = false;
    if (releaseStore) {
        if (auto* release = GetMailStoreHooks().releaseMainStore) {
            release();
            released = true;
        }
    }
    const auto takeBack = [&] {
        if (released && GetMailStoreHooks().reopenStores) {
            released = false;
            GetMailStoreHooks().reopenStores(mail.userID);
        }
    };
    uint32_t sentID = 0;
    try {
        SleepMilliseconds(popWait);
        RefreshOAuthToken(mail.auth, mail.userID, mail.accountID);
        mail.checkCount = context == nullptr;
        sentID = TransmitComposedMail(mail);
    } catch (...) {
        takeBack();
        throw;
    }
    takeBack();
    if (const uint32_t toDoID = ArgumentValue(args, "TDID").GetDWord()) {
        if (auto* finish = GetMailCabinetHooks().setToDoFinish)
            finish(toDoID, true);
    }
    if (const uint32_t iconID = ArgumentValue(args, "MailIconOID").GetDWord())
        SetMailIconType(iconID, ArgumentText(args, "MailIconType").c_str());
    RecordMailHistoryByID(sentID);
    if (!context)
        AddToInputHistory(sentID);
    return sentID;
}

uint32_t TransmitComposedMail(ComposedMail& mail)
{
    const bool queue = UsesMailQueue(mail.queue);
    const std::string address =
        queue ? std::string() : CheckMailServerHostAllowed(mail.server.host.c_str(), mail.server.port);
    HSmtpClient client;
    if (!client.SetServer(mail.server.host.c_str(), mail.server.port, mail.server.encryption) ||
        (!address.empty() && !client.SetCheckedAddress(address.c_str())))
        HTHROW(HToolsException, kNoMemory);
    if (!IsUserWithinMailLimit(static_cast<uint32_t>(mail.quotaMB), 0)) {
        SetRequestParameterInt("UserLimit", mail.quotaMB);
        HTHROW(HQVException, kQuotaExceeded);
    }
    if (!client.SetCharset(mail.charset.c_str()))
        client.SetCharset("UTF-8");
    if (mail.from.empty() || !client.SetFrom(mail.from.c_str()))
        HTHROW(HQVException, kSenderRefused);
    const int32_t now = GetGeneralSystem()->GetRequestTime();
    HTarget* element = CreateMailElement(GetMailElementMap(), "SentMail", now, now, "SentMail", mail.checkCount);
    element->SetProperty("TimeStamp", HValue().SetTimeStamp(now));
    element->SetProperty("MailAccountID", HValue().SetInt(static_cast<int32_t>(mail.accountID)));
    element->SetProperty("From", HValue().SetString(mail.from.c_str()));
    AddRecipients(client, element, mail);
    SetMessageTexts(client, element, mail);

    SentMailBuilder builder(mail, client, element);
    builder.AddBodyBytes(std::strlen(mail.body.GetText()));
    if (!mail.vCard.IsEmpty() &&
        !client.AddAttachment(mail.vCard.GetText(), static_cast<uint32_t>(mail.vCard.GetLength()), "text/x-vcard",
                              "user.vcf", false))
        HTHROW(HServerException, kFileFailed);
    builder.AttachForwardedParts();
    builder.AttachDraftFiles();
    builder.AttachCabinetFiles();
    // What this mail keeps must fit the quota too.
    if (!IsUserWithinMailLimit(static_cast<uint32_t>(mail.quotaMB), builder.StoredSize())) {
        SetRequestParameterInt("UserLimit", mail.quotaMB);
        HTHROW(HQVException, kQuotaExceeded);
    }
    if (mail.auth.enabled)
        client.SetAuth(mail.auth.type, mail.auth.user.c_str(), mail.auth.password.c_str());
    if (queue)
        DeliverThroughMailQueue(client, mail.userID);
    RunSmtpSession(client, mail.userID);

    const uint64_t size = builder.StoredSize();
    element->SetProperty("Size", HValue().SetInt(static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX))));
    AdjustMailSize(false, true, false, false, size);
    AddMailToFolder(element, GetMailSentFolder(), false);
    return element->GetID();
}

void MakeUserVCard(HObject* user, HBasicString<0, char>& out)
{
    out = HBasicString<0, char>();
    HVCard card;
    card.SetField(HVCard::kFirstName, PropertyText(user, "Name").c_str());
    card.SetField(HVCard::kFirstYomi, PropertyText(user, "Yomi").c_str());
    card.SetField(HVCard::kPersonalMail, PropertyText(user, "Mail").c_str());
    if (HObject* company = GetGeneralSystem()->GetObject("Quaden")) {
        card.SetField(HVCard::kCompanyName, PropertyText(company, "Name").c_str());
        card.SetField(HVCard::kCompanyURL, PropertyText(company, "URL").c_str());
        card.SetField(HVCard::kCompanyMemo, PropertyText(company, "Memo").c_str());
    }
    card.Write(out);
}

void SetMailIconType(uint32_t elementID, const char* type)
{
    if (!type || !*type)
        return;
    if (HTarget* element = FindMailElement(elementID))
        element->SetProperty("MailIconType", HValue().SetString(type));
}
