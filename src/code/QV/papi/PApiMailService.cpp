// The Mail service's actions (see PApiMailService.h). Items are handled in
// document order and each keeps its effect when a later one fails; the
// changes are written by the request's own commit.
#include "QV/papi/PApiMailService.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "QV/papi/HPApiCommand.h"
#include "QV/papi/HPApiMailParamsFinder.h"
#include "QV/papi/HPApiVersionMap.h"
#include "QV/papi/PApiConventions.h"
#include "QV/papi/PApiFileAnswer.h"
#include "QV/system/root/HQVSystem.h"
#include "QVObject/cabinet/CabinetClasses.h"
#include "QVObject/cabinet/HCabinetLogic.h"
#include "QVObject/common/HQVModules.h"
#include "QVObject/common/LoginUserID.h"
#include "QVObject/mail/HMail.h"
#include "QVObject/mail/HMailSearchCollection.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/MailElements.h"
#include "QVObject/mail/MailFolders.h"
#include "QVObject/mail/MailForwardFiles.h"
#include "QVObject/mail/MailReceive.h"
#include "QVObject/mail/MailServers.h"
#include "QVObject/mail/MailSettings.h"
#include "QVObject/mail/MailSend.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "TXTools/process/HException.h"
#include "TXTools/values/LocalTime.h"
#include "objects/model/HCollection.h"
#include "objects/model/HContainerList.h"
#include "QVObject/common/HFolder.h"
#include "objects/model/HIterator.h"
#include "objects/model/HProperties.h"
#include "objects/model/HSearch.h"
#include "objects/model/HTarget.h"
#include "objects/model/HVector.h"
#include "objects/btree/HTimeStampMap.h"
#include "objects/model/ObjectLookup.h"
#include "script/HXmlRpcValue.h"

namespace {

constexpr int kBadFolder = 14603;
constexpr int kUnknownAccount = 14707;
constexpr int kNotAMail = 14708;

const HValue* Answer(HXmlRpcValue* result)
{
    return &papi::ReturnValue().SetObject(result);
}

// A result holding one integer, for the page to read as its scalar.
const HValue* AnswerInt(HPApiCommand& command, uint32_t number)
{
    HXmlRpcValue* result = command.NewResult();
    if (!result->SetInt(static_cast<int32_t>(number)))
        HTHROW(HBadAllocException);
    return Answer(result);
}

void Append(HXmlRpcValue& result, uint32_t id)
{
    if (!result.AddIntItem(static_cast<int32_t>(id)))
        HTHROW(HBadAllocException);
}

// The number of parameter elements; none: the fault names the item.
int32_t RequireItems(HPApiParamsFinder& finder, const char* cause)
{
    int32_t count = 0;
    if (!finder.CountItems(count, nullptr))
        PAPI_PARAMETER_ERROR(cause, papi::kMissingParameter);
    return count;
}

uint32_t RequireItemText(HPApiParamsFinder& finder, const char* item, int32_t i)
{
    uint32_t id = 0;
    if (!finder.GetItemULong(item, i, id))
        PAPI_PARAMETER_ERROR(item, papi::kMissingParameter);
    return id;
}

uint32_t RequireItemAttr(HPApiMailParamsFinder& finder, const char* item, int32_t i, const char* attr)
{
    uint32_t value = 0;
    if (!finder.GetItemAttrULong(item, i, attr, value))
        PAPI_PARAMETER_ERROR(attr, papi::kMissingParameter);
    return value;
}

uint32_t RequireAttr(HPApiParamsFinder& finder, const char* name)
{
    uint32_t value = 0;
    if (!finder.GetAttrULong(name, value))
        PAPI_PARAMETER_ERROR(name, papi::kMissingParameter);
    return value;
}

using papi::BoundInstant;

bool IsUsersMailKind(HObject* element)
{
    return IsMailElement(element) || IsSentMailElement(element) || IsMailNoteElement(element);
}

// The client's items of that name against the stored map.
const HValue* AnswerVersionDiff(HPApiCommand& command, HPApiParamsFinder& finder, const char* item,
                                const HPApiVersionMap& stored)
{
    HPApiVersionMap sent;
    ReadItemIdVersions(finder, item, sent);
    HXmlRpcValue* result = command.NewResult();
    WriteVersionDiff(*result, sent, stored);
    return Answer(result);
}

// The stored file of the login user's personal area under that id.
HBasicString<> PersonalFilePath(uint32_t id)
{
    HBasicString<> path;
    path.Format("%s/%s/%lu/%lu", HSystem::GetInstance().GetFileDirectory(), "Personal",
                static_cast<unsigned long>(LoginUserID()), static_cast<unsigned long>(id));
    return path;
}

// A stored file as base64 text: 501 when it is missing, 10103 when it
// cannot be read.
const HValue* AnswerStoredFile(HPApiCommand& command, const HBasicString<>& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path.GetText(), error))
        HTHROW(HServerException, 501);
    return AnswerFileInBase64(command, path.GetText());
}

// Whether the draft lists the cabinet file among its attachments.
bool DraftHoldsFile(HObject* draft, uint32_t fileID)
{
    auto* ids = InterfaceOf<HVector>(draft->GetObject("FileIDs"));
    for (int32_t k = 0; ids && k < ids->GetCount(); ++k) {
        const HValue* id = ids->GetAt(k);
        if (id && id->GetDWord() == fileID)
            return true;
    }
    return false;
}

// A received mail, sent mail or draft of the user; an unknown id is 501.
HTarget* RequireMailOfUser(uint32_t id)
{
    HTarget* element = GetMailElement(id);
    if (!IsUsersMailKind(element))
        HTHROW(HQVException, kNotAMail);
    return element;
}

void RequireAccount(uint32_t accountID)
{
    if (!FindMailAccount(accountID))
        HTHROW(HQVException, kUnknownAccount);
}

// A parent is the mail root or a named folder; an unknown id is 501.
void CheckParentFolder(uint32_t parentID)
{
    if (parentID == 0)
        return;
    HFolder* parent = GetMailFolder(parentID);
    if (IsMailRootFolder(parent))
        return;
    const char* name = parent->GetProperty("Name")->GetString();
    if (!name || !*name)
        HTHROW(HQVException, kBadFolder);
}

const HValue* SaveFolders(HPApiCommand& command, const char* item, bool modify)
{
    HPApiMailParamsFinder finder(command.GetDocument());
    const int32_t count = RequireItems(finder, item);
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        uint32_t accountID = 0, parentID = 0, key = 0;
        if (!finder.GetItemAttrULong(item, i, "account_id", accountID))
            PAPI_PARAMETER_ERROR(item, papi::kMissingParameter);
        finder.GetItemAttrULong(item, i, "parent_folder_id", parentID);
        if (modify && !finder.GetFolderAttrULong(item, i, "key", key))
            PAPI_PARAMETER_ERROR("key", papi::kMissingParameter);
        HBasicString<> name, description;
        if (!finder.GetFolderAttrText(item, i, "name", name))
            PAPI_PARAMETER_ERROR("name", papi::kMissingParameter);
        finder.GetFolderAttrText(item, i, "description", description);
        int subscribe = 0;
        const bool hasSubscribe = finder.GetFolderAttrBool(item, i, "subscribe", subscribe) != 0;
        if (modify && key == 0)
            HTHROW(HQVException, kBadFolder);
        CheckParentFolder(parentID);
        uint32_t id = key;
        if (modify) {
            GetMailFolder(key);
            ModifyMailFolder(key, name.GetText(), description.GetText(), parentID);
        } else {
            id = AddMailFolder(name.GetText(), description.GetText(), parentID);
        }
        // Without the attribute the subscription stays as it is (a new
        // folder is subscribed already).
        if (hasSubscribe)
            SetMailFolderSubscribe(GetMailFolder(id), subscribe != 0, false);
        Append(*result, id);
    }
    return Answer(result);
}

}  // namespace

const HValue* MailAddFolders(HPApiCommand& command)
{
    return SaveFolders(command, "add_folder", false);
}

const HValue* MailModifyFolders(HPApiCommand& command)
{
    return SaveFolders(command, "modify_folder", true);
}

const HValue* MailRemoveFolders(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    const int32_t count = RequireItems(finder, "folder_id");
    for (int32_t i = 1; i <= count; ++i)
        RemoveEmptyMailFolder(RequireItemText(finder, "folder_id", i));
    return &HValue::GetNullValue();
}

const HValue* MailRemoveMails(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    const int32_t count = RequireItems(finder, "mail_id");
    for (int32_t i = 1; i <= count; ++i) {
        const uint32_t id = RequireItemText(finder, "mail_id", i);
        RequireMailOfUser(id);
        if (!DeleteMail(id, false))
            HTHROW(HServerException, 501);
    }
    return &HValue::GetNullValue();
}

const HValue* MailMoveMailsToOtherFolder(HPApiCommand& command)
{
    HPApiMailParamsFinder finder(command.GetDocument());
    const int32_t count = RequireItems(finder, "mail_id");
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const uint32_t folderID = RequireItemAttr(finder, "operation", i, "folder_id");
        const uint32_t mailID = RequireItemAttr(finder, "operation", i, "mail_id");
        HTarget* element = RequireMailOfUser(mailID);
        MoveMailElement(element, GetMailFolder(folderID));
        Append(*result, mailID);
    }
    return Answer(result);
}

const HValue* MailOpenDispositionNotifications(HPApiCommand& command)
{
    HPApiMailParamsFinder finder(command.GetDocument());
    const int32_t count = RequireItems(finder, "operation");
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const uint32_t accountID = RequireItemAttr(finder, "operation", i, "account_id");
        const uint32_t mailID = RequireItemAttr(finder, "operation", i, "mail_id");
        HBasicString<> type;
        if (!finder.GetItemAttrText("operation", i, "type", type))
            PAPI_PARAMETER_ERROR("type", papi::kMissingParameter);
        RequireAccount(accountID);
        RequireMailOfUser(mailID);
        Append(*result, mailID);
    }
    return Answer(result);
}

const HValue* MailGetAccountsById(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    const int32_t count = RequireItems(finder, "account_id");
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const uint32_t id = RequireItemText(finder, "account_id", i);
        RequireAccount(id);
        Append(*result, id);
    }
    return Answer(result);
}

const HValue* MailGetMailsById(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    const int32_t count = RequireItems(finder, "mail_id");
    HXmlRpcValue* result = command.NewResult();
    for (int32_t i = 1; i <= count; ++i) {
        const uint32_t id = RequireItemText(finder, "mail_id", i);
        RequireMailOfUser(id);
        Append(*result, id);
    }
    return Answer(result);
}

const HValue* MailGetFilters(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    const uint32_t id = RequireAttr(finder, "account_id");
    RequireAccount(id);
    return AnswerInt(command, id);
}

const HValue* MailGetSignatures(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    // The page lists the user's own signatures.
    return AnswerInt(command, RequireAttr(finder, "account_id"));
}

const HValue* MailGetProfiles(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    int include = 0;
    finder.GetAttrBool("include_system_profile", include);
    GetPersonalMailObject();
    return AnswerInt(command, include ? 1 : 0);
}

const HValue* MailGetAccountVersions(HPApiCommand& command)
{
    HPApiVersionMap stored;
    uint32_t folders = 0;
    HCollection* folderList = GetMailFolderList();
    for (HIterator* it = folderList->GetIterator(); it && it->HasNext();) {
        HObject* folder = it->GetNext();
        const uint32_t version = folder ? folder->GetProperty("Version")->GetDWord() : 0;
        if (version > folders)
            folders = version;
    }
    // Read as stored: making the list would write to the main store, which
    // a reading request holds open for reading only.
    HObject* list = GetActingMailUser()->GetObject("MailAccounts");
    auto* accounts = list ? InterfaceOf<HCollection>(list) : nullptr;
    for (HIterator* it = accounts ? accounts->GetIterator() : nullptr; it && it->HasNext();) {
        HObject* account = it->GetNext();
        if (!account)
            continue;
        uint32_t version = account->GetProperty("Version")->GetDWord();
        if (folders > version)
            version = folders;
        const uint32_t serverID = account->GetProperty("MailServerID")->GetDWord();
        if (serverID) {
            // A server that is gone counts as a change of the account.
            HObject* server = FindMailServer(serverID);
            if (!server)
                ++version;
            else if (server->GetProperty("Version")->GetDWord() > version)
                version = server->GetProperty("Version")->GetDWord();
        }
        stored.Insert(HValue().SetInt(static_cast<int32_t>(account->GetID())), version);
    }
    HPApiParamsFinder finder(command.GetDocument());
    return AnswerVersionDiff(command, finder, "account_item", stored);
}

const HValue* MailSetProfiles(HPApiCommand& command)
{
    HPApiMailParamsFinder finder(command.GetDocument());
    RequireItems(finder, "account_id");
    HObject* mail = GetPersonalMailObject();
    const bool mailCheck = mail->GetProperty("MailCheck")->GetInt() != 0;
    const uint32_t interval = mail->GetProperty("MailCheckInterval")->GetDWord();
    int sendCard = mail->GetProperty("SendCard")->GetInt();
    const int32_t signatureAbove = mail->GetProperty("SignatureAboveQuotedMessage")->GetInt();
    const bool saveFiles = mail->GetProperty("SaveFiles")->GetInt() != 0;
    const int32_t preferPlain = mail->GetProperty("PreferDisplayPlainPart")->GetInt();
    int showPreview = 0, useTrash = 0, wrap = 0;
    uint32_t lineWidth = 70;
    HBasicString<> path;
    auto profileBool = [&](const char* name, int& out) {
        return HPApiParamsFinder::MakeParamPath(path, "/*[name()='personal_profile']/@%s", name) &&
               finder.GetBool(path.GetText(), out);
    };
    if (!profileBool("show_preview", showPreview))
        PAPI_PARAMETER_ERROR("show_preview", papi::kMissingParameter);
    if (!profileBool("use_trash", useTrash))
        PAPI_PARAMETER_ERROR("use_trash", papi::kMissingParameter);
    profileBool("send_vcard", sendCard);
    profileBool("wrap", wrap);
    if (HPApiParamsFinder::MakeParamPath(path, "/*[name()='personal_profile']/@%s", "linewidth"))
        finder.GetULong(path.GetText(), lineWidth);
    // Only the first sender name counts.
    HBasicString<> name;
    uint32_t accountID = 0;
    HPApiParamsFinder::MakeParamPath(path, "/*[name()='personal_profile']/*[name()='from_name']", nullptr);
    if (finder.Count(path.GetText()) > 0) {
        HPApiParamsFinder::MakeParamPath(path, "/*[name()='personal_profile']/*[name()='from_name'][1]/@account_id",
                                         nullptr);
        if (!finder.GetULong(path.GetText(), accountID))
            PAPI_PARAMETER_ERROR("account_id", papi::kMissingParameter);
        HPApiParamsFinder::MakeParamPath(path, "/*[name()='personal_profile']/*[name()='from_name'][1]/@name", nullptr);
        if (!finder.GetText(path.GetText(), name))
            PAPI_PARAMETER_ERROR("name", papi::kMissingParameter);
        SetMailAccountTitle(accountID, name.GetText());
    }
    SetMailUserSettings(wrap != 0, static_cast<int32_t>(lineWidth), saveFiles, showPreview != 0, mailCheck, interval,
                        sendCard, signatureAbove, preferPlain);
    HProperties trash;
    SetArgumentInt(trash, "UseTrash", useTrash ? 1 : 0);
    SetMailTrashSettings(trash);
    return &HValue::GetNullValue();
}

const HValue* MailSourceDownload(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    const uint32_t id = RequireAttr(finder, "mail_id");
    if (!IsMailElement(GetMailElement(id)))
        HTHROW(HServerException, 501);
    // Where receiving stored the user's raw message; the id is a number.
    return AnswerStoredFile(command, PersonalFilePath(id));
}

const HValue* MailFileDownload(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    const uint32_t mailID = RequireAttr(finder, "mail_id");
    const uint32_t fileID = RequireAttr(finder, "file_id");
    HTarget* element = GetMailElement(mailID);
    HXmlRpcValue* result = command.NewResult();
    if (IsMailElement(element)) {
        auto* mail = dynamic_cast<HMail*>(FindMailElement(mailID));
        if (!mail)
            HTHROW(HServerException, 10302);
        HBasicString<> encoded;
        // A part number past the mail's parts answers nothing, not a fault.
        if (!GetMailPartContentBase64(mail, static_cast<int32_t>(fileID), encoded))
            return &HValue::GetNullValue();
        if (!result->SetString(encoded))
            HTHROW(HBadAllocException);
        return Answer(result);
    }
    if (IsSentMailElement(element))
        return AnswerStoredFile(command, PersonalFilePath(fileID));
    if (IsMailNoteElement(element)) {
        // Only a file the draft carries: any other cabinet id would reach
        // files the draft never held.
        if (!DraftHoldsFile(element, fileID) || HCabinetLogic::IsFileRemoved(fileID))
            HTHROW(HServerException, 10103);
        HSharedFile* shared = HCabinetLogic::GetSharedFileObject(fileID);
        const HValue* denied = shared ? shared->GetProperty("DenyRead") : nullptr;
        if (denied && denied->GetInt() != 0)
            HTHROW(HServerException, 10103);
        HBasicString<> path;
        path.Format("%s/%s/%lu", HSystem::GetInstance().GetFileDirectory(), "Cabinet",
                    static_cast<unsigned long>(fileID));
        return AnswerStoredFile(command, path);
    }
    if (!result->SetString(HBasicString<>("")))
        HTHROW(HBadAllocException);
    return Answer(result);
}

namespace {

// The mails of one folder changed from start on (to end when it is
// given), newest first as the folder's change index lists them.
void CollectFolderMailVersions(HPApiVersionMap& stored, uint32_t folderID, int64_t start, bool bounded, int64_t end)
{
    HTimeStampMap* whatsNew = FindMailFolderWhatsNew(folderID);
    auto* rows = whatsNew ? dynamic_cast<HObject*>(whatsNew->GetRowSet()) : nullptr;
    auto* list = rows ? InterfaceOf<HCollection>(rows) : nullptr;
    if (!list)
        return;
    rows->SetProperty("Rows", *whatsNew->GetProperty("Count"));
    bool beforeEnd = bounded;
    for (HIterator* it = list->GetIterator(); it && it->HasNext();) {
        HObject* element = it->GetNext();
        if (!element)
            continue;
        int64_t time = element->GetProperty("RTime")->GetInt();
        if (element->GetProperty("RTime")->IsEmpty())
            time = element->GetProperty("MTime")->GetInt();
        if (beforeEnd) {
            if (time > end)
                continue;
            beforeEnd = false;
        }
        if (time < start)
            break;
        if (IsUsersMailKind(element))
            stored.Insert(HValue().SetInt(static_cast<int32_t>(element->GetID())), static_cast<uint32_t>(time));
    }
}

}  // namespace

const HValue* MailGetMailVersions(HPApiCommand& command)
{
    if (HQVModules().IsAvailable("Mail")) {
        // New mail first; a server that cannot be reached still lets the
        // client compare what is stored.
        try {
            ReceiveMails(1, 0);
        } catch (const HException&) {
        }
    }
    HPApiParamsFinder finder(command.GetDocument());
    HDateTime start = HDateTime::None(), end = HDateTime::None();
    if (!finder.GetAttrDateTime("start", start))
        PAPI_PARAMETER_ERROR("start", papi::kMissingParameter);
    const bool bounded = finder.GetAttrDateTime("end", end) != 0;
    int64_t from = 0, to = 0;
    BoundInstant(start, from);
    if (bounded)
        BoundInstant(end, to);
    std::vector<uint32_t> folders;
    int32_t count = 0;
    finder.CountItems(count, "folder_id");
    for (int32_t i = 1; i <= count; ++i)
        folders.push_back(RequireItemText(finder, "folder_id", i));
    if (folders.empty()) {
        HCollection* list = GetMailFolderList();
        for (HIterator* it = list->GetIterator(); it && it->HasNext();) {
            if (HObject* folder = it->GetNext())
                folders.push_back(folder->GetID());
        }
    }
    HPApiVersionMap stored;
    for (const uint32_t folderID : folders)
        CollectFolderMailVersions(stored, folderID, from, bounded, to);
    return AnswerVersionDiff(command, finder, "mail_item", stored);
}

namespace {

// A bound that is absent or no valid date-time leaves that side open.
bool IsModifiedInRange(HObject* element, const HDateTime& start, const HDateTime& end)
{
    const int64_t modified = element->GetProperty("MTime")->GetInt();
    int64_t bound = 0;
    if (BoundInstant(start, bound) && modified < bound)
        return false;
    return !(BoundInstant(end, bound) && modified > bound);
}

int RequireBool(HPApiParamsFinder& finder, const char* name)
{
    int value = 0;
    if (!finder.GetAttrBool(name, value))
        PAPI_PARAMETER_ERROR(name, papi::kMissingParameter);
    return value;
}

}  // namespace

const HValue* MailSearchMails(HPApiCommand& command)
{
    HPApiParamsFinder finder(command.GetDocument());
    HBasicString<> text;
    if (!finder.GetAttrText("text", text))
        PAPI_PARAMETER_ERROR("text", papi::kMissingParameter);
    HDateTime start = HDateTime::None(), end = HDateTime::None();
    finder.GetAttrDateTime("start", start);
    finder.GetAttrDateTime("end", end);
    const bool allAccounts = RequireBool(finder, "search_all_accounts") != 0;
    uint32_t accountID = 0, folderID = 0;
    if (!allAccounts)
        finder.GetAttrULong("account_id", accountID);
    finder.GetAttrULong("folder_id", folderID);
    int subFolders = 0;
    finder.GetAttrBool("search_sub_folders", subFolders);
    // In this order, each with its search code.
    static const struct {
        const char* flag;
        const char* code;
    } kFields[] = {{"title_search", "SB"}, {"body_search", "DT"}, {"from_search", "FR"},
                   {"to_search", "TO"},    {"cc_search", "CC"},   {"bcc_search", "BCC"}};
    bool on[6] = {};
    for (size_t k = 0; k < 6; ++k)
        on[k] = RequireBool(finder, kFields[k].flag) != 0;
    HMailSearchCollection& search = GetMailSearch();
    search.SetProperty("SearchText", HValue().SetString(text));
    search.SetProperty("FID", HValue().SetInt(static_cast<int32_t>(folderID)));
    search.SetProperty("SubFolder", HValue().SetInt(subFolders ? 1 : 0));
    for (size_t k = 0; k < 6; ++k) {
        if (on[k])
            search.GetSearchItems().Add(HValue().SetString(kFields[k].code));
    }
    search.SetProperty("SearchNum", HValue().SetInt(0));
    if (accountID != 0)
        search.SetProperty("MailAccountID", HValue().SetInt(static_cast<int32_t>(accountID)));
    HXmlRpcValue* result = command.NewResult();
    for (HIterator* it = search.GetIterator(); it && it->HasNext();) {
        HObject* hit = it->GetNext();
        HObject* element = hit ? hit->GetObject("HitElement") : nullptr;
        if (!element || !IsUsersMailKind(element))
            continue;
        if (IsModifiedInRange(element, start, end))
            Append(*result, element->GetID());
    }
    return Answer(result);
}
