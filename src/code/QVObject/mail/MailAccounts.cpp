// Mail accounts and their receive state (see MailAccounts.h).
#include "QVObject/mail/MailAccounts.h"

#include "QVObject/common/RequestArguments.h"
#include "QVObject/mail/MailAccess.h"
#include "QVObject/mail/MailSecrets.h"
#include "TXTools/HException.h"
#include "objects/HCollection.h"
#include "objects/HGeneralSystem.h"
#include "objects/HIterator.h"
#include "objects/HMap.h"
#include "objects/HObject.h"
#include "objects/HPersist.h"
#include "objects/HProperties.h"
#include "objects/ObjectLookup.h"
#include "objects/SharedValues.h"

namespace {

constexpr int32_t kMinLeaveSpan = 1;
constexpr int32_t kMaxLeaveSpan = 100;

HCollection* AccountList(HObject* user)
{
    return InterfaceOf<HCollection>(GetMailAccountList(user));
}

// The stored user of that id; 501 when there is none.
HObject* StoredUser(uint32_t userID)
{
    return GetItemByID(GetGeneralSystem()->GetObject("Users"), userID, 0);
}

bool IsUsable(HObject* account)
{
    return !IsMailAccountSuspended(account) && !account->GetProperty("Mail")->IsEmpty() &&
           account->GetProperty("MailServerID")->GetDWord() != 0 && !account->GetProperty("Name")->IsEmpty();
}

}  // namespace

HObject* GetActingMailUser()
{
    return StoredUser(RequireMailLogin()->GetID());
}

HObject* GetMailAccountList(HObject* user)
{
    return GetChildObject(user, "MailAccounts", IFACE_COLLECTION, "List");
}

HObject* GetUserMailAccountList(uint32_t userID)
{
    return GetMailAccountList(StoredUser(RequireMailSelfOrAdmin(userID)));
}

HObject* FindUserMailAccount(HObject* user, uint32_t accountID)
{
    return accountID ? AccountList(user)->GetByID(accountID) : nullptr;
}

HObject* GetUserMailAccount(HObject* user, uint32_t accountID)
{
    if (HObject* account = FindUserMailAccount(user, accountID))
        return account;
    HTHROW(HServerException, 501);
}

HObject* FindMailAccount(uint32_t accountID)
{
    return FindUserMailAccount(GetActingMailUser(), accountID);
}

HObject* GetMailAccount(uint32_t accountID)
{
    return GetUserMailAccount(GetActingMailUser(), accountID);
}

HObject* FindDefaultMailAccount(HObject* user)
{
    return AccountList(user)->GetHead();
}

HObject* GetDefaultMailAccount(HObject* user)
{
    if (HObject* account = FindDefaultMailAccount(user))
        return account;
    HTHROW(HServerException, 501);
}

HObject* GetCurrentDefaultMailAccount()
{
    return GetDefaultMailAccount(GetActingMailUser());
}

bool IsMailAccountSuspended(HObject* account)
{
    return account->GetProperty("Suspend")->GetInt() != 0;
}

bool HasUsableMailAccount()
{
    if (!GetGeneralSystem()->GetLoginUser())
        return false;
    HCollection* accounts = AccountList(GetActingMailUser());
    for (HIterator* it = accounts->GetIterator(); it && it->HasNext();) {
        if (HObject* account = it->GetNext(); account && IsUsable(account))
            return true;
    }
    return false;
}

HObject* GetMailAccountData(HObject* personalMail, uint32_t accountID)
{
    HObject* map = GetChildObject(personalMail, "MailAccounts", IFACE_MAP, "DWordMap");
    HMap* accounts = InterfaceOf<HMap>(map);
    HValue key;
    key.SetInt(static_cast<int32_t>(accountID));
    if (HObject* data = accounts->Lookup(key))
        return data;
    HPersist* data = CreateObjectByClassName("Object", map);
    data->SetProperty("MailAccountID", accountID);
    if (!accounts->Add(key, data))
        HTHROW(HServerException, 502);
    return data;
}

uint32_t CreateUserMailAccount(uint32_t userID)
{
    HObject* user = StoredUser(RequireMailSelfOrAdmin(userID));
    RequireMailFormPost();
    HCollection* accounts = AccountList(user);
    HPersist* account = CreateObjectByClassName("Object", GetMailAccountList(user));
    if (!accounts->AddTail(account))
        HTHROW(HServerException, 502);
    return account->GetID();
}

void DeleteMailAccount(uint32_t userID, uint32_t accountID)
{
    HObject* user = StoredUser(RequireMailSelfOrAdmin(userID));
    RequireMailFormPost();
    AccountList(user)->RemoveByID(accountID);
}

void SetMailAccountTitle(uint32_t accountID, const char* title)
{
    GetMailAccount(accountID)->SetProperty("Title", title);
}

void SetMailAccountLeave(HObject* account, HProperties& args)
{
    const bool leave = ArgumentValue(args, "Leave").GetInt() != 0;
    if (leave) {
        const int32_t span = ArgumentValue(args, "LeaveSpan").GetInt();
        if (span < kMinLeaveSpan || span > kMaxLeaveSpan)
            HTHROW(HServerException, 10201);
        account->SetProperty("LeaveSpan", span);
    }
    account->SetProperty("Leave", leave ? GetTrueValue() : GetFalseValue());
}

void SetMailAccountSuspend(HObject* account, int32_t value)
{
    account->SetProperty("Suspend", value);
}

int GetMailPasswordCode(uint32_t userID, uint32_t accountID, HBasicString<>& out)
{
    HObject* user = StoredUser(RequireMailSelfOrAdmin(userID));
    out.Empty();
    if (!FindUserMailAccount(user, accountID))
        return 0;
    GetMailPasswordCode(out);
    return 1;
}
