// The mail-to-record settings: fields, lists, copies and the free functions
// (see HDBMailRecordConf.h); the account side is HDBMailRecordAccount.cpp.
#include "QVObject/db/mailimport/HDBMailRecordConf.h"

#include <openssl/crypto.h>

#include <cstring>
#include <vector>

#include "QVObject/common/LoginUserID.h"
#include "QVObject/db/access/DBDesignRight.h"
#include "QVObject/db/calc/DBCalcFields.h"
#include "QVObject/db/catalogue/DBChildSettings.h"
#include "QVObject/db/catalogue/DBNavigation.h"
#include "QVObject/db/fields/HDBField.h"
#include "QVObject/db/fields/HDBFieldDefs.h"
#include "QVObject/db/mailimport/HDBMailRecordLists.h"
#include "QVObject/db/records/DBStamps.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/HStringList.h"
#include "TXTools/strings/ZeroTerminatedText.h"
#include "objects/model/HIterator.h"
#include "objects/model/HObjectRegistry.h"
#include "objects/model/HValues.h"
#include "objects/model/ObjectLookup.h"

namespace {

constexpr int kMissingObject = 501;
constexpr int kNotFromType = 13681;
constexpr int kNotSubjectType = 13682;
constexpr int kNotDateType = 13683;
constexpr int kNotHeaderType = 13684;
constexpr int kNotContentType = 13685;
constexpr int kNotFileType = 13686;
constexpr int kNotSourceType = 13687;
constexpr const char* kFieldIDNames[] = {"FromFieldID",    "SubjectFieldID", "DateFieldID",
                                         "ContentFieldID", "FileFieldID",    "MailSourceFieldID"};

std::string Text(HObject* object, const char* name)
{
    const char* text = object->GetProperty(name)->GetText();
    return text ? text : "";
}

std::vector<HObject*> Items(HObject* list)
{
    std::vector<HObject*> items;
    auto* collection = InterfaceOf<HCollection>(list);
    for (HIterator* walk = collection ? collection->GetIterator() : nullptr; walk && walk->HasNext();)
        if (HObject* item = walk->GetNext())
            items.push_back(item);
    return items;
}

bool IsStringOrText(int32_t type)
{
    return type == HDBFieldDefs::kString || type == HDBFieldDefs::kText;
}

// The field of the settings' database; 501 when there is none.
HDBField* RequireField(HObject* inner, uint32_t fieldID)
{
    HDBField* field = inner ? FindField(inner, fieldID) : nullptr;
    if (!field)
        HTHROW(HServerException, kMissingObject);
    return field;
}

int CompareBytes(const char* a, const char* b)
{
    return std::strcmp(a ? a : "", b ? b : "");
}

} // namespace

HDBMailRecordConf::~HDBMailRecordConf()
{
    OPENSSL_cleanse(m_token.data(), m_token.size());
}

const HValue* HDBMailRecordConf::GetProperty(const char* name)
{
    if (StrICmp(name, "NoField") == 0)
        return &m_answer.SetInt(HasNoField() ? 1 : 0);
    if (StrICmp(name, "IsValidAdmittedUser") == 0)
        return &m_answer.SetInt(IsValidAdmittedUser() ? 1 : 0);
    return HTarget::GetProperty(name);
}

uint32_t HDBMailRecordConf::DatabaseID()
{
    return GetDatabaseIDOf(this);
}

HObject* HDBMailRecordConf::GetDatabaseInner()
{
    if (!m_inner)
        m_inner = GetDatabaseInnerOf(this);
    return m_inner;
}

void HDBMailRecordConf::RequireChangeRight()
{
    RequireDesignRightOf(this);
}

bool HDBMailRecordConf::IsValid()
{
    return HTarget::GetProperty("IsValid")->GetInt() != 0;
}

std::string HDBMailRecordConf::GetPOP3Server()
{
    return Text(this, "POP3Server");
}

std::string HDBMailRecordConf::GetPOP3Account()
{
    return Text(this, "POP3Account");
}

std::string HDBMailRecordConf::GetOAuthIdentityProvider()
{
    return Text(this, "OAuthIdentityProvider");
}

std::string HDBMailRecordConf::GetPOP3Port()
{
    return Text(this, "POP3Port");
}

int32_t HDBMailRecordConf::GetPOP3EncryptionType()
{
    return HTarget::GetProperty("POP3EncryptionType")->GetInt();
}

bool HDBMailRecordConf::GetAPOP()
{
    return HTarget::GetProperty("APOP")->GetInt() != 0;
}

bool HDBMailRecordConf::GetReceiveAdmittedAddress()
{
    return HTarget::GetProperty("ReceiveAdmittedAddress")->GetInt() != 0;
}

int32_t HDBMailRecordConf::GetLimittedMailSize()
{
    return HTarget::GetProperty("LimittedMailSize")->GetInt();
}

bool HDBMailRecordConf::GetNotDeleteServerMail()
{
    return HTarget::GetProperty("NotDeleteServerMail")->GetInt() != 0;
}

bool HDBMailRecordConf::GetDeleteServerMailNotAdmitted()
{
    return HTarget::GetProperty("DeleteServerMailNotAdmitted")->GetInt() != 0;
}

int32_t HDBMailRecordConf::GetAuthKind()
{
    if (UsesOAuth())
        return 1;
    return GetAPOP() ? 2 : 0;
}

bool HDBMailRecordConf::HasNoField()
{
    HObject* inner = GetDatabaseInner();
    if (!inner)
        return true;
    for (const char* name : kFieldIDNames)
        if (const uint32_t id = FieldID(name); id != 0 && FindField(inner, id))
            return false;
    for (HObject* item : Items(HTarget::GetObject("FieldHeaders")))
        if (const uint32_t id = item->GetProperty("FID")->GetDWord(); id != 0 && FindField(inner, id))
            return false;
    return true;
}

void HDBMailRecordConf::SetIsValid(bool on)
{
    RequireChangeRight();
    SetProperty("IsValid", on ? 1 : 0);
}

void HDBMailRecordConf::DropPasswordWhenChanged(const char* name, const std::string& now)
{
    const std::string before = Text(this, name);
    const bool same = std::strcmp(name, "POP3Server") == 0 ? StrICmp(before.c_str(), now.c_str()) == 0 : before == now;
    if (!same)
        RemoveProperty("_POP3Password");
}

void HDBMailRecordConf::SetPOP3Server(const char* host)
{
    RequireChangeRight();
    DropPasswordWhenChanged("POP3Server", host ? host : "");
    SetProperty("POP3Server", host ? host : "");
}

void HDBMailRecordConf::SetPOP3Account(const char* account)
{
    RequireChangeRight();
    DropPasswordWhenChanged("POP3Account", account ? account : "");
    SetProperty("POP3Account", account ? account : "");
}

void HDBMailRecordConf::SetPOP3Port(const char* port)
{
    RequireChangeRight();
    // "", "0" and "110" all reach port 110: only a different port counts.
    const auto number = [](const std::string& text) { return text.empty() ? 0L : std::atol(text.c_str()); };
    const auto effective = [&](const std::string& text) { return number(text) == 0 ? 110L : number(text); };
    if (effective(GetPOP3Port()) != effective(port ? port : ""))
        RemoveProperty("_POP3Password");
    SetProperty("POP3Port", port ? port : "");
}

void HDBMailRecordConf::SetOAuthIdentityProvider(const char* provider)
{
    RequireChangeRight();
    SetProperty("OAuthIdentityProvider", provider ? provider : "");
}

void HDBMailRecordConf::SetAPOP(bool on)
{
    RequireChangeRight();
    SetProperty("APOP", on ? 1 : 0);
}

void HDBMailRecordConf::SetPOP3EncryptionType(int32_t type)
{
    RequireChangeRight();
    SetProperty("POP3EncryptionType", type);
}

void HDBMailRecordConf::SetReceiveAdmittedAddress(bool on)
{
    RequireChangeRight();
    SetProperty("ReceiveAdmittedAddress", on ? 1 : 0);
}

void HDBMailRecordConf::SetLimittedMailSize(int32_t kib)
{
    RequireChangeRight();
    SetProperty("LimittedMailSize", kib);
}

void HDBMailRecordConf::SetNotDeleteServerMail(bool on)
{
    RequireChangeRight();
    SetProperty("NotDeleteServerMail", on ? 1 : 0);
}

void HDBMailRecordConf::SetDeleteServerMailNotAdmitted(bool on)
{
    RequireChangeRight();
    SetProperty("DeleteServerMailNotAdmitted", on ? 1 : 0);
}

namespace {

// The stored name of each part's field and the field types it takes.
struct HFieldChoiceRule {
    const char* name;
    int badTypeCode;
    int32_t type;
    int32_t otherType;
};
constexpr HFieldChoiceRule kFieldChoiceRules[] = {
    {"FromFieldID", kNotFromType, HDBFieldDefs::kString, HDBFieldDefs::kString},
    {"SubjectFieldID", kNotSubjectType, HDBFieldDefs::kString, HDBFieldDefs::kString},
    {"DateFieldID", kNotDateType, HDBFieldDefs::kString, HDBFieldDefs::kDateTime},
    {"ContentFieldID", kNotContentType, HDBFieldDefs::kText, HDBFieldDefs::kText},
    {"FileFieldID", kNotFileType, HDBFieldDefs::kFile, HDBFieldDefs::kFile},
    {"MailSourceFieldID", kNotSourceType, HDBFieldDefs::kFile, HDBFieldDefs::kFile},
};

const HFieldChoiceRule& RuleOf(HDBMailRecordConf::MailPart part)
{
    return kFieldChoiceRules[static_cast<int>(part)];
}

} // namespace

void HDBMailRecordConf::CheckFieldChoice(MailPart part, uint32_t fieldID)
{
    if (fieldID == 0)
        return;
    const HFieldChoiceRule& rule = RuleOf(part);
    const int32_t found = RequireField(GetDatabaseInner(), fieldID)->GetType();
    if (found != rule.type && found != rule.otherType)
        HTHROW(HQVException, rule.badTypeCode);
}

void HDBMailRecordConf::SetFieldChoice(MailPart part, uint32_t fieldID)
{
    RequireChangeRight();
    CheckFieldChoice(part, fieldID);
    if (fieldID == 0)
        RemoveProperty(RuleOf(part).name);
    else
        SetProperty(RuleOf(part).name, fieldID);
}

void HDBMailRecordConf::SetFromFieldID(uint32_t fieldID)
{
    SetFieldChoice(MailPart::kFrom, fieldID);
}

void HDBMailRecordConf::SetSubjectFieldID(uint32_t fieldID)
{
    SetFieldChoice(MailPart::kSubject, fieldID);
}

void HDBMailRecordConf::SetDateFieldID(uint32_t fieldID)
{
    SetFieldChoice(MailPart::kDate, fieldID);
}

void HDBMailRecordConf::SetContentFieldID(uint32_t fieldID)
{
    SetFieldChoice(MailPart::kContent, fieldID);
}

void HDBMailRecordConf::SetFileFieldID(uint32_t fieldID)
{
    SetFieldChoice(MailPart::kFile, fieldID);
}

void HDBMailRecordConf::SetMailSourceFieldID(uint32_t fieldID)
{
    SetFieldChoice(MailPart::kSource, fieldID);
}

// The list child of that class, made when missing; 502 for another class.
template <class List>
List* GetListChild(HObject* owner, const char* name)
{
    auto* list = dynamic_cast<List*>(GetChildObject(owner, name, IFACE_COLLECTION, List::kClassName));
    if (!list)
        HTHROW(HServerException, 502);
    return list;
}

HDBMailRecordFieldConfList* HDBMailRecordConf::GetFieldHeaders()
{
    return GetListChild<HDBMailRecordFieldConfList>(this, "FieldHeaders");
}

void HDBMailRecordConf::AddFieldHeader(uint32_t fieldID, const char* header)
{
    RequireChangeRight();
    if (fieldID == 0 || !header || !*header)
        return;
    CheckHeaderField(fieldID);
    GetFieldHeaders()->AddFieldHeader(fieldID, header);
}

void HDBMailRecordConf::CheckHeaderField(uint32_t fieldID)
{
    if (fieldID != 0 && !IsStringOrText(RequireField(GetDatabaseInner(), fieldID)->GetType()))
        HTHROW(HQVException, kNotHeaderType);
}

void HDBMailRecordConf::ClearFieldHeaders()
{
    RequireChangeRight();
    if (auto* list = FindChildOfClass<HDBMailRecordFieldConfList>(this, "FieldHeaders"))
        list->RemoveAll();
}

const char* HDBMailRecordConf::GetFieldHeader(uint32_t fieldID)
{
    auto* list = FindChildOfClass<HDBMailRecordFieldConfList>(this, "FieldHeaders");
    return list ? list->GetHeader(fieldID) : nullptr;
}

HDBMailRecordAdmittedList* HDBMailRecordConf::GetAdmittedList()
{
    return GetListChild<HDBMailRecordAdmittedList>(this, "Admitted");
}

bool HDBMailRecordConf::IsValidAdmittedUser()
{
    if (m_validAdmittedUser < 0)
        m_validAdmittedUser = IsChangedSinceConnect(HTarget::GetProperty("MTime")) ? 1 : 0;
    return m_validAdmittedUser != 0;
}

bool HDBMailRecordConf::IsAdmitted(const char* sender)
{
    auto* list = FindChildOfClass<HDBMailRecordAdmittedList>(this, "Admitted");
    return list && list->IsAdmitted(sender, IsValidAdmittedUser());
}

void HDBMailRecordConf::BeforeAdmittedChange()
{
    RequireChangeRight();
    if (!IsValidAdmittedUser())
        GetAdmittedList()->RemoveUserEntries();
}

void HDBMailRecordConf::AfterAdmittedChange()
{
    TouchMTime(this);
    // The list is now newer than any connect: its user items count again.
    m_validAdmittedUser = -1;
}

void HDBMailRecordConf::AddAdmittedAddress(const char* address)
{
    RequireChangeRight();
    HBasicString<> text(address ? address : "");
    text.Trim();
    if (text.IsEmpty())
        return;
    BeforeAdmittedChange();
    GetAdmittedList()->AddAddress(text.GetText());
    AfterAdmittedChange();
}

void HDBMailRecordConf::AddAdmittedUser(uint32_t userID)
{
    RequireChangeRight();
    if (!HasSystemUser(userID) || UserMailAddress(userID).IsEmpty())
        return;
    BeforeAdmittedChange();
    GetAdmittedList()->AddUser(userID);
    AfterAdmittedChange();
}

void HDBMailRecordConf::RemoveAdmitted(uint32_t itemID)
{
    BeforeAdmittedChange();
    GetAdmittedList()->RemoveByID(itemID);
    AfterAdmittedChange();
}

void HDBMailRecordConf::ClearAdmitted()
{
    RequireChangeRight();
    GetAdmittedList()->RemoveAll();
    AfterAdmittedChange();
}

HVector* HDBMailRecordConf::GetNotDeletedMailUIDs()
{
    return InterfaceOf<HVector>(GetChildObject(this, "NotDeletedMailUIDs", IFACE_VECTOR, "Items"));
}

void HDBMailRecordConf::AddNotDeletedMailUID(const char* uid)
{
    HVector* uids = GetNotDeletedMailUIDs();
    int32_t low = 0;
    int32_t high = uids->GetCount();
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        const int order = CompareBytes(uids->GetAt(middle)->GetText(), uid);
        if (order == 0)
            return;
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
    uids->InsertAt(low, HValue().SetString(uid ? uid : ""));
}

void HDBMailRecordConf::RemoveNotDeletedMailUID(const char* uid)
{
    HVector* uids = GetNotDeletedMailUIDs();
    int32_t low = 0;
    int32_t high = uids->GetCount();
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        const int order = CompareBytes(uids->GetAt(middle)->GetText(), uid);
        if (order == 0) {
            uids->RemoveAt(middle);
            return;
        }
        if (order < 0)
            low = middle + 1;
        else
            high = middle;
    }
}

void HDBMailRecordConf::ClearNotDeletedMailUIDs()
{
    GetNotDeletedMailUIDs()->RemoveAll();
}

void HDBMailRecordConf::CopyNotDeletedMailUIDs(HStringList& out)
{
    out.RemoveAll();
    HVector* uids = GetNotDeletedMailUIDs();
    for (int32_t i = 0; i < uids->GetCount(); ++i) {
        const char* text = uids->GetAt(i)->GetText();
        out.AddTail(text ? text : "");
    }
}

HObject* HDBMailRecordConf::GetReceivedInfo()
{
    return GetChildObject(this, "ReceivedInfo", IFACE_TARGET, "Object");
}

void HDBMailRecordConf::Reset()
{
    RequireChangeRight();
    SetProperty("IsValid", 0);
    for (const char* name : {"POP3Server", "POP3Port", "POP3Account", "_POP3Password"})
        RemoveProperty(name);
    SetProperty("APOP", 0);
    for (const char* name : kFieldIDNames)
        RemoveProperty(name);
    SetProperty("ReceiveAdmittedAddress", 0);
    SetProperty("LimittedMailSize", kDefaultMailSizeKiB);
    SetProperty("NotDeleteServerMail", 0);
    SetProperty("DeleteServerMailNotAdmitted", 0);
    if (auto* headers = FindChildOfClass<HDBMailRecordFieldConfList>(this, "FieldHeaders"))
        headers->RemoveAll();
    if (auto* admitted = FindChildOfClass<HDBMailRecordAdmittedList>(this, "Admitted"))
        admitted->RemoveAll();
    if (HVector* uids = InterfaceOf<HVector>(HTarget::GetObject("NotDeletedMailUIDs")))
        uids->RemoveAll();
}

void HDBMailRecordConf::CopyFieldsAndLists(HDBMailRecordConf& other, bool onlyExisting)
{
    HObject* inner = GetDatabaseInner();
    const auto usable = [&](uint32_t id) { return !onlyExisting || (id != 0 && inner && FindField(inner, id)); };
    const auto copy = [&](uint32_t id, void (HDBMailRecordConf::*set)(uint32_t)) {
        (this->*set)(usable(id) ? id : 0);
    };
    copy(other.GetFromFieldID(), &HDBMailRecordConf::SetFromFieldID);
    copy(other.GetSubjectFieldID(), &HDBMailRecordConf::SetSubjectFieldID);
    copy(other.GetDateFieldID(), &HDBMailRecordConf::SetDateFieldID);
    copy(other.GetContentFieldID(), &HDBMailRecordConf::SetContentFieldID);
    copy(other.GetFileFieldID(), &HDBMailRecordConf::SetFileFieldID);
    copy(other.GetMailSourceFieldID(), &HDBMailRecordConf::SetMailSourceFieldID);
    SetReceiveAdmittedAddress(other.GetReceiveAdmittedAddress());
    SetLimittedMailSize(other.GetLimittedMailSize());
    SetNotDeleteServerMail(other.GetNotDeleteServerMail());
    SetDeleteServerMailNotAdmitted(other.GetDeleteServerMailNotAdmitted());

    GetFieldHeaders()->RemoveAll();
    for (HObject* item : Items(other.HTarget::GetObject("FieldHeaders"))) {
        const uint32_t id = item->GetProperty("FID")->GetDWord();
        if (!onlyExisting || usable(id))
            AddFieldHeader(id, Text(item, "Header").c_str());
    }

    ClearAdmitted();
    const bool usersTrusted = other.IsValidAdmittedUser();
    for (HObject* item : Items(other.HTarget::GetObject("Admitted"))) {
        const uint32_t userID = item->GetProperty("UID")->GetDWord();
        if (userID == 0)
            AddAdmittedAddress(Text(item, "Address").c_str());
        else if (usersTrusted)
            AddAdmittedUser(userID);
    }
}

void HDBMailRecordConf::CopyFrom(HDBMailRecordConf& other)
{
    RequireChangeRight();
    SetIsValid(other.IsValid());
    SetPOP3Account(other.GetPOP3Account().c_str());
    if (other.UsesOAuth()) {
        const bool sameProvider = StrICmp(GetOAuthIdentityProvider().c_str(), other.GetOAuthIdentityProvider().c_str()) == 0;
        SetOAuthIdentityProvider(other.GetOAuthIdentityProvider().c_str());
        std::string token = other.GetOAuthToken();
        // A copy without a new token keeps the stored one for its provider only.
        if (!token.empty())
            SetOAuthToken(token.c_str());
        else if (!sameProvider)
            DeleteOAuthTokenFile();
        OPENSSL_cleanse(token.data(), token.size());
    } else {
        SetPOP3Server(other.GetPOP3Server().c_str());
        SetPOP3Port(other.GetPOP3Port().c_str());
        std::string password = other.GetPOP3Password();
        // An editing copy holds only a newly typed password.
        if (!password.empty())
            SetPOP3Password(password.c_str());
        OPENSSL_cleanse(password.data(), password.size());
        SetPOP3EncryptionType(other.GetPOP3EncryptionType());
        SetAPOP(other.GetAPOP());
    }
    CopyFieldsAndLists(other, false);
    SealPlainSecrets();
}

uint32_t HDBMailRecordConfDraft::DatabaseID()
{
    return HTarget::GetProperty("DID")->GetDWord();
}

void HDBMailRecordConfDraft::SetDatabaseID(uint32_t did)
{
    if (did != DatabaseID())
        m_inner = nullptr;
    SetProperty("DID", did);
}

HObject* HDBMailRecordConfDraft::GetDatabaseInner()
{
    if (!m_inner && DatabaseID() != 0)
        m_inner = ::GetDatabaseInner(DatabaseID(), 0);
    return m_inner;
}

HBasicString<> HDBMailRecordConfDraft::SecretPlace(const char* name)
{
    HBasicString<> place;
    place.Format("%s\ndbdraft\n%lu\n%lu", name, static_cast<unsigned long>(LoginUserID()),
                 static_cast<unsigned long>(GetID()));
    return place;
}

void HDBMailRecordConfDraft::AddFieldHeader(uint32_t fieldID, const char* header)
{
    if (fieldID == 0) {
        GetFieldHeaders()->AddFieldHeader(0, header);
        return;
    }
    HDBMailRecordConf::AddFieldHeader(fieldID, header);
}

void HDBMailRecordConfDraft::CopyFrom(HDBMailRecordConf& other)
{
    const uint32_t did = other.DatabaseID();
    if (did == 0)
        HTHROW(HServerException, kMissingObject);
    RequireDesignRight(did);
    if (DatabaseID() == 0)
        SetDatabaseID(did);
    SetIsValid(other.IsValid());
    SetPOP3Server(other.GetPOP3Server().c_str());
    SetPOP3Account(other.GetPOP3Account().c_str());
    // The copy is shown on pages: it never takes the stored password.
    RemoveProperty("_POP3Password");
    SetAPOP(other.GetAPOP());
    // Kept, so that storing the copy back keeps the port and the encryption.
    SetPOP3Port(other.GetPOP3Port().c_str());
    SetPOP3EncryptionType(other.GetPOP3EncryptionType());
    CopyFieldsAndLists(other, true);
}

HDBMailRecordConf* FindMailRecordConf(HObject* inner)
{
    return FindChildOfClass<HDBMailRecordConf>(inner, "MailRecord");
}

HDBMailRecordConf* FindMailRecordConfByDID(uint32_t did)
{
    return FindMailRecordConf(GetDatabaseInner(did, 0));
}

HDBMailRecordConf* GetMailRecordConfByDID(uint32_t did)
{
    HObject* inner = GetDatabaseInner(did, 0);
    if (HDBMailRecordConf* conf = FindMailRecordConf(inner))
        return conf;
    RequireDesignRight(did);
    return GetOrCreateChild<HDBMailRecordConf>(inner, "MailRecord");
}

HObject* GetMailReceivedInfo(HObject* inner)
{
    HDBMailRecordConf* conf = FindMailRecordConf(inner);
    if (!conf)
        HTHROW(HServerException, kMissingObject);
    return conf->GetReceivedInfo();
}

HObject* GetMailReceivedInfoByDID(uint32_t did)
{
    return GetMailReceivedInfo(GetDatabaseInner(did, 0));
}

void RemoveMailRecordConf(HObject* inner)
{
    RequireDesignRightOf(inner);
    const uint32_t did = GetDatabaseIDOf(inner);
    if (inner->GetObject("MailRecord"))
        inner->RemoveObject("MailRecord");
    if (did != 0)
        DeleteOAuthTokenFileByDID(did);
}

void RemoveMailRecordConfByDID(uint32_t did)
{
    RemoveMailRecordConf(GetDatabaseInner(did, 0));
}

void RegisterMailRecordClasses()
{
    static const HObjectRegister<HDBMailRecordConf> conf;
    static const HObjectRegister<HDBMailRecordConfDraft> draft;
    static const HObjectRegister<HDBMailRecordFieldConf> fieldConf;
    static const HObjectRegister<HDBMailRecordFieldConfList> fieldConfList;
    static const HObjectRegister<HDBMailRecordAdmitted> admitted;
    static const HObjectRegister<HDBMailRecordAdmittedList> admittedList;
}
