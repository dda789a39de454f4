// Mail settings and signatures (see MailSettings.h).
#include "QVObject/mail/MailSettings.h"

#include <cstring>

#include "QVObject/common/RequestArguments.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailAccounts.h"
#include "QVObject/mail/PersonalMailObject.h"
#include "TXTools/process/HException.h"
#include "TXTools/strings/TextChecks.h"
#include "objects/model/HCollection.h"
#include "objects/shell/HGeneralServer.h"
#include "objects/shell/HGeneralSystem.h"
#include "objects/model/HObject.h"
#include "objects/model/HPersist.h"
#include "objects/model/HProperties.h"
#include "objects/model/HTarget.h"
#include "objects/model/ObjectLookup.h"
#include "objects/model/SharedValues.h"

namespace {

constexpr uint32_t kMinMailCheckInterval = 10;
constexpr int32_t kDefaultDustDays = 5;
constexpr int32_t kMaxDustDays = 10;

void (*g_removeAutoReceiveFile)() = nullptr;

const HValue& Boolean(bool on)
{
    return on ? GetTrueValue() : GetFalseValue();
}

bool IsOn(const HProperties& args, const char* name)
{
    return ArgumentValue(args, name).GetInt() != 0;
}

// The acting user's personal mail object; 10102 for a guest.
HObject* OwnMailObject()
{
    RequireMailLogin();
    return GetPersonalMailObject();
}

HCollection* Signatures()
{
    return InterfaceOf<HCollection>(GetSignatureList());
}

void SetSignatureText(HObject* signature, const char* name, const char* data)
{
    if (!IsWellFormedUTF8(name, static_cast<int32_t>(std::strlen(name))))
        HTHROW(HServerException, 10204);
    signature->SetProperty("Name", name);
    signature->SetProperty("Data", data);
}

}  // namespace

HObject* GetMailConfigObject()
{
    HObject* config = GetChildObject(GetGeneralSystem(), "Config", IFACE_TARGET, nullptr);
    return GetChildObject(config, "Mail", IFACE_TARGET, "Object");
}

HObject* FindMailConfigObject()
{
    HObject* config = GetChildObject(GetGeneralSystem(), "Config", IFACE_TARGET, nullptr);
    HObject* mail = config ? config->GetObject("Mail") : nullptr;
    return mail && mail->GetInterface(IFACE_TARGET) ? mail : nullptr;
}

void SetRemoveAutoReceiveFileHook(void (*removeFile)())
{
    g_removeAutoReceiveFile = removeFile;
}

void SetMailGeneralProperties(HProperties& args)
{
    RequireMailAdmin();
    RequireMailFormPost();
    HObject* settings = GetMailConfigObject();
    settings->SetProperty("DenyMailCheckAtLogin", Boolean(!IsOn(args, "MailCheckAtLogin")));
    if (GetGeneralServer()->IsCloudMode()) {
        const bool wasOn = settings->GetProperty("EnableAutoReceive")->GetInt() != 0;
        const bool on = IsOn(args, "MailAutoReceive");
        settings->SetProperty("EnableAutoReceive", Boolean(on));
        if (on && !wasOn && g_removeAutoReceiveFile) {
            // The switch holds even when the old schedule cannot be
            // removed now; the receive run still reads the switch.
            try {
                g_removeAutoReceiveFile();
            } catch (const HException&) {
            }
        }
    }
    settings->SetProperty("EnableDLWarning", Boolean(IsOn(args, "DLWarning")));
    settings->SetProperty("DenyMailAddressSearch", Boolean(!IsOn(args, "MailAddressSearch")));
}

bool TakeDenyMailUse(int32_t& out)
{
    HObject* settings = GetMailConfigObject();
    const HValue* value = settings->GetProperty("DenyMailUse");
    out = value->GetInt();
    if (value->IsEmpty())
        return false;
    settings->RemoveProperty("DenyMailUse");
    return true;
}

void SetMailUserSettings(bool autoNewLine, int32_t maxRows, bool saveFiles, bool usePreview, bool mailCheck,
                         uint32_t mailCheckInterval, int32_t sendCard, int32_t signatureAbove, int32_t preferPlain)
{
    HObject* mail = OwnMailObject();
    mail->SetProperty("AutoNewLine", Boolean(autoNewLine));
    mail->SetProperty("MaxRows", maxRows);
    mail->SetProperty("SaveFiles", Boolean(saveFiles));
    mail->SetProperty("UsePreview", Boolean(usePreview));
    // Only read: a user's save must not make the system's settings (its
    // request may hold the main store for reading only).
    HObject* config = FindMailConfigObject();
    if (!config || config->GetProperty("DenyMailCheck")->GetInt() == 0) {
        mail->SetProperty("MailCheck", Boolean(mailCheck));
        mail->SetProperty("MailCheckInterval",
                          mailCheckInterval < kMinMailCheckInterval ? kMinMailCheckInterval : mailCheckInterval);
    }
    mail->SetProperty("SendCard", sendCard);
    mail->SetProperty("SignatureAboveQuotedMessage", signatureAbove);
    mail->SetProperty("PreferDisplayPlainPart", preferPlain);
}

bool IsMailPreviewUsed()
{
    return OwnMailObject()->GetProperty("UsePreview")->GetInt() != 0;
}

void SetMailPreview(bool on)
{
    OwnMailObject()->SetProperty("UsePreview", Boolean(on));
}

bool IsMailTrashUsed()
{
    const HValue* value = OwnMailObject()->GetProperty("UseTrash");
    return value->IsEmpty() || value->GetInt() != 0;
}

int32_t GetTrashDustDays()
{
    const int32_t days = OwnMailObject()->GetProperty("Dusts")->GetInt();
    if (days < 1)
        return kDefaultDustDays;
    return days > kMaxDustDays ? kMaxDustDays : days;
}

void SetMailTrashSettings(HProperties& args)
{
    HObject* mail = OwnMailObject();
    const HValue& dusts = ArgumentValue(args, "Dusts");
    if (!dusts.IsEmpty() && (dusts.GetInt() < 1 || dusts.GetInt() > kMaxDustDays))
        HTHROW(HServerException, 10201);
    mail->SetProperty("UseTrash", ArgumentValue(args, "UseTrash").GetInt());
    if (!dusts.IsEmpty())
        mail->SetProperty("Dusts", dusts.GetInt());
}

HObject* GetUserSignatureList(HObject* user)
{
    return GetChildObject(user, "Signatures", IFACE_COLLECTION, "List");
}

HObject* GetSignatureList()
{
    return GetUserSignatureList(GetActingMailUser());
}

uint32_t AddSignature(const char* name, const char* data)
{
    HObject* list = GetSignatureList();
    HPersist* signature = CreateObjectByClassName("Object", list);
    SetSignatureText(signature, name, data);
    if (!InterfaceOf<HCollection>(list)->AddTail(signature))
        HTHROW(HServerException, 502);
    return signature->GetID();
}

void ModifySignature(uint32_t signatureID, const char* name, const char* data)
{
    HObject* signature = signatureID ? Signatures()->GetByID(signatureID) : nullptr;
    if (!signature)
        HTHROW(HServerException, 501);
    SetSignatureText(signature, name, data);
}

void DeleteSignature(uint32_t signatureID)
{
    Signatures()->RemoveByID(signatureID);
}

void SetDefaultSignature(uint32_t accountID, uint32_t signatureID)
{
    auto* account = InterfaceOf<HTarget>(FindMailAccount(accountID));
    if (!account)
        return;
    if (signatureID == 0) {
        account->RemoveRelation("DefaultSignature");
        return;
    }
    HObject* signature = Signatures()->GetByID(signatureID);
    if (!signature)
        return;
    GetRelationObject(signature, "MailAccounts", RELATION_LIST, "DefaultSignature", "Relation");
    account->RemoveRelation("DefaultSignature");
    if (!account->AddRelation("DefaultSignature", signature, "MailAccounts", RELATION_LIST_LINK))
        HTHROW(HServerException, 502);
}
